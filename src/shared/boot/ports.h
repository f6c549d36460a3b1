#pragma once

// Ports: the functions and objects a screen or a module is handed to reach what another part of the
// program owns. Every port is required, save an OptionalPort, which says beside it why it may be
// left empty. A test over the real composition root (tests/app/screen_wiring_test.cpp) builds the
// needs of every screen of the route table and walks their fields with Boost.PFR: an empty required
// port, or a row whose needs nobody registered, fails it.

#include "core/utils/type_label.h"

#include <QPointer>
#include <boost/pfr/core.hpp>

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace glimmerpad::boot {

template <class Signature> class OptionalPort;

// A port a flow may lack here on purpose: empty, the flow says it is not available. The reason is
// given where the port is declared, as its initialiser:
//   OptionalPort<QCoro::Task<bool>(std::int64_t)> completeZeroDue{"no zero-due completion on the panel yet"};
template <class R, class... Args> class OptionalPort<R(Args...)> {
public:
    using Function = std::function<R(Args...)>;

    explicit OptionalPort(const char* whyItMayBeEmpty) : why_(whyItMayBeEmpty) {}

    template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, OptionalPort> &&
             std::is_constructible_v<Function, F>) OptionalPort&
    operator=(F&& function) {
        function_ = std::forward<F>(function);
        return *this;
    }

    explicit operator bool() const { return static_cast<bool>(function_); }
    R operator()(Args... args) const { return function_(std::forward<Args>(args)...); }
    const Function& function() const { return function_; }
    const char* whyItMayBeEmpty() const { return why_; }

private:
    Function function_;
    const char* why_;
};

// A struct of ports the check walks into when it is a field of a walked struct, or what a filled
// shared_ptr field points at. It says so:
//   static constexpr bool checkedPorts = true;
template <class T>
concept CheckedPorts = std::is_aggregate_v<T> && requires {
    requires T::checkedPorts;
};

namespace port_detail {

template <class T> struct IsFunction : std::false_type {};
template <class S> struct IsFunction<std::function<S>> : std::true_type {};
template <class T> struct IsOptional : std::false_type {};
template <class S> struct IsOptional<OptionalPort<S>> : std::true_type {};
template <class T> struct IsShared : std::false_type {};
template <class T> struct IsShared<std::shared_ptr<T>> : std::true_type {};
template <class T> struct IsQPointer : std::false_type {};
template <class T> struct IsQPointer<QPointer<T>> : std::true_type {};

template <class Ports> void collect(const Ports& ports, const std::string& where, std::vector<std::string>& empty);

template <class Field>
void collectField(const Field& field, std::size_t index, const std::string& where, std::vector<std::string>& empty) {
    using F = std::remove_cvref_t<Field>;
    const auto name = [&] { return where + " field " + std::to_string(index) + " (" + utils::typeLabel<F>() + ")"; };
    if constexpr (IsOptional<F>::value) {
        return; // may be empty, for the reason it gives
    } else if constexpr (IsShared<F>::value) {
        if (!field)
            empty.push_back(name());
        else if constexpr (CheckedPorts<std::remove_cv_t<typename F::element_type>>)
            collect(*field, name(), empty);
    } else if constexpr (IsFunction<F>::value || std::is_pointer_v<F>) {
        if (!field)
            empty.push_back(name());
    } else if constexpr (IsQPointer<F>::value) {
        if (field.isNull())
            empty.push_back(name());
    } else if constexpr (CheckedPorts<F>) {
        collect(field, name(), empty);
    }
    // Anything else is no port: a value, or a slot with its own empty behaviour.
}

template <class Ports> void collect(const Ports& ports, const std::string& where, std::vector<std::string>& empty) {
    boost::pfr::for_each_field(ports, [&](const auto& field, auto index) {
        collectField(field, static_cast<std::size_t>(index), where, empty);
    });
}

} // namespace port_detail

// The required ports of `ports` that are empty, each named by the struct, the field's place in it
// (from 0) and its type; nested structs of ports are walked too.
template <class Ports> std::vector<std::string> emptyRequiredPorts(const Ports& ports) {
    static_assert(std::is_aggregate_v<Ports>, "a needs or ports struct is an aggregate the check can walk");
    std::vector<std::string> empty;
    port_detail::collect(ports, utils::typeLabel<Ports>(), empty);
    return empty;
}

} // namespace glimmerpad::boot
