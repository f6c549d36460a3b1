#pragma once

// The rules of online booking deposits that the catalogue and the store settings share: the
// amount of one service or of the store, the whole deposit configuration of the store, and the
// guard that keeps a "selected" scope from losing its last member. A refusal names its code and
// the body member it is about, and is answered 400 {"error": code, "field": member}.

#include "core/network/http/http_types.h"
#include "core/network/http/server_errors.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

struct DepositConfigError {
    std::string error;
    std::string field;
    bool operator==(const DepositConfigError&) const = default;
};

class DepositConfigException : public std::runtime_error {
public:
    explicit DepositConfigException(DepositConfigError error)
        : std::runtime_error(error.error), error_(std::move(error)) {}
    const DepositConfigError& error() const { return error_; }

private:
    DepositConfigError error_;
};

// 400 {"error", "field"}.
HttpResponse depositConfigErrorResponse(const DepositConfigException& e);

inline constexpr std::int64_t kDepositValueMax = 2147483647;

// A JSON integer, or a finite number without a fraction.
bool isWholeNumber(const nlohmann::json& value);
// The integer part of a JSON number; values beyond 64 bits are pinned to its ends, so they stay
// out of every range the rules accept.
std::int64_t truncatedInteger(const nlohmann::json& value);

// The deposit of one service: nothing to test when both are absent; otherwise the mode must be
// "percent" or "fixed" and the value 1..2147483647 (at most 100 for "percent").
std::optional<DepositConfigError> validateDepositAmount(const std::optional<std::string>& mode,
                                                        const std::optional<std::int64_t>& value);

struct DepositConfigInput {
    bool enabled = false;
    std::optional<std::int64_t> minTotalCents;
    std::optional<std::string> mode;
    std::optional<std::string> peakWindows;
    std::int64_t selectedServiceCount = 0;
    std::int64_t selectedStaffCount = 0;
    std::string servicesScope = "all";
    std::string staffScope = "all";
    std::optional<std::int64_t> value;
};

// The store's deposit configuration; the first refusal, in the order the settings screen shows
// the members, or none.
std::optional<DepositConfigError> validateDepositConfig(const DepositConfigInput& in);

// Blank text, or a JSON array of {"weekday" 1..7, "startMinute", "endMinute" 0..1440, start before end}
// with exactly those keys.
bool peakWindowsValid(const std::string& text);

// The member types of a service body, in order: `bookingDepositRequired` a boolean and, with
// `amount`, `bookingDepositMode` null or text and `bookingDepositValue` null or a whole number.
// Throws DepositConfigException for the first member of the wrong type; absent members pass.
void checkDepositFlagTypes(const nlohmann::json& body, bool amount = false);

// The deposit member types of a store settings body, in the order of the settings row.
void checkStoreDepositTypes(const nlohmann::json& body);

// Active services (staff) that ask for a booking deposit.
std::int64_t countSelectedDepositServices(db::AppDatabase& db);
std::int64_t countSelectedDepositStaff(db::AppDatabase& db);

// After a write that may have shrunk a "selected" scope: refuses with "deposit_scope_selected_empty"
// when deposits are on and the scope is left without a member. Runs inside the write's transaction.
void ensureScopeKeepsSelection(db::AppDatabase& db, bool servicesShrank, bool staffShrank = false);

// Whether any online-deposit refund intent ("deposit_tab_refund:") or ticket deposit refund proof
// ("deposit_ticket_refund:") is recorded.
bool depositRefundIntentsExist(db::AppDatabase& db);
bool depositRefundProofsExist(db::AppDatabase& db);

// The process-wide count of online deposit status changes: "<epoch>:<revision>", the epoch made once
// per process, so a device polling the bell inbox sees when deposit states changed.
class DepositStatusRevision {
public:
    static std::string key();
    // A deposit status changed: the listeners are told on the thread that bumps.
    static void bump();
    // A process-local listener of every bump, until removed; its id.
    static std::uint64_t addListener(std::function<void()> listener);
    static void removeListener(std::uint64_t id);
};

// guarded(), with the deposit rules' refusals answered by their own codes.
template <class F> HttpResponse depositGuarded(HttpRequest& request, F&& body) {
    return guarded(request, [&] {
        try {
            return body();
        } catch (const DepositConfigException& e) {
            return depositConfigErrorResponse(e);
        }
    });
}

} // namespace glimmerpad::network
