#pragma once

// Two ends for one writer of a large reply: a writer written once against `member`, `value`,
// `beginObject`/`endObject` and `beginArray`/`endArray` either builds the reply's ordered JSON (for
// callers that add to it) or writes its text straight away (for a list of thousands of tickets,
// where the objects of a DOM and their member names cost more than the rest of the reply).
//
// The text is the one HttpResponse::json writes for the same DOM, byte for byte: compact, no
// escaping beyond JSON's own, invalid UTF-8 replaced by U+FFFD, whole doubles with ".0", a double
// that is not finite as null. Values map to JSON kinds as nlohmann's constructors map them; an amount
// (Money) is written as its dollars, as the columns that hold it are.

#include "core/utils/json_members.h"
#include "core/utils/money.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace glimmerpad::utils {

// A member name the writer's own code gives: checked while compiling to be printable ASCII without
// a quote or a backslash, so that the text end copies it as it stands, its length already known.
class JsonName {
public:
    consteval JsonName(const char* text) : text_(text), size_(measure(text)) {}
    const char* text() const { return text_; }
    std::size_t size() const { return size_; }

private:
    static consteval std::size_t measure(const char* text) {
        std::size_t n = 0;
        for (; text[n] != '\0'; ++n) {
            const auto b = static_cast<unsigned char>(text[n]);
            if (b < 0x20 || b > 0x7e || b == '"' || b == '\\')
                throw "a member name must need no escaping";
        }
        return n;
    }

    const char* text_;
    std::size_t size_;
};

// What both ends write alike, through each end's own names, values and brackets: a member, an
// optional value (null when empty) and a list.
template <class Sink> class JsonSinkBase {
public:
    template <class V> void member(JsonName name, V&& v) {
        self().key(name);
        self().value(std::forward<V>(v));
    }
    template <class T> void value(const std::optional<T>& v) {
        if (v)
            self().value(*v);
        else
            self().value(nullptr);
    }
    template <class T> void value(const std::vector<T>& list) {
        self().beginArray();
        for (const auto& v : list)
            self().value(v);
        self().endArray();
    }

private:
    Sink& self() { return static_cast<Sink&>(*this); }
};

// Builds an ordered_json. Member names are appended without a search (json_members.h): a writer
// names each member of an object once.
class JsonDomSink : public JsonSinkBase<JsonDomSink> {
public:
    using JsonSinkBase::value;

    void beginObject(std::size_t members = 0) { open(orderedObject(members)); }
    void beginArray() { open(orderedArray()); }
    void endObject() { stack_.pop_back(); }
    void endArray() { stack_.pop_back(); }
    void key(JsonName name) { key_ = name.text(); }

    // The same overloads as JsonTextSink's, so that one argument picks the same kind in both.
    void value(std::nullptr_t) { place(nlohmann::ordered_json(nullptr)); }
    void value(bool v) { place(nlohmann::ordered_json(v)); }
    void value(const char* v) { place(nlohmann::ordered_json(v)); }
    void value(const std::string& v) { place(nlohmann::ordered_json(v)); }
    void value(std::string&& v) { place(nlohmann::ordered_json(std::move(v))); }
    void value(std::string_view v) { place(nlohmann::ordered_json(std::string(v))); }
    void value(nlohmann::ordered_json&& v) { place(std::move(v)); }
    void value(const nlohmann::ordered_json& v) { place(nlohmann::ordered_json(v)); }
    template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
    void value(T v) {
        place(nlohmann::ordered_json(v));
    }
    template <class T, std::enable_if_t<std::is_floating_point_v<T>, int> = 0> void value(T v) {
        place(nlohmann::ordered_json(static_cast<double>(v)));
    }
    void value(Money v) { value(v.dollars()); }

    // Every member of `object` (an object) into the open object.
    void members(nlohmann::ordered_json&& object) { appendMembers(*stack_.back(), std::move(object)); }

    nlohmann::ordered_json take() { return std::move(root_); }

private:
    void open(nlohmann::ordered_json&& v) { stack_.push_back(place(std::move(v))); }
    nlohmann::ordered_json* place(nlohmann::ordered_json&& v) {
        if (stack_.empty()) {
            root_ = std::move(v);
            return &root_;
        }
        nlohmann::ordered_json& top = *stack_.back();
        if (top.is_object()) {
            auto& members = top.get_ref<nlohmann::ordered_json::object_t&>();
            members.emplace_back(key_, std::move(v));
            return &members.back().second;
        }
        auto& items = top.get_ref<nlohmann::ordered_json::array_t&>();
        items.push_back(std::move(v));
        return &items.back();
    }

    nlohmann::ordered_json root_;
    // The open objects and lists, innermost last. Each is the last element of the one before it,
    // which grows no further while it is open, so the pointers stay valid.
    std::vector<nlohmann::ordered_json*> stack_;
    const char* key_ = "";
};

// Writes the compact text of the same values. The text is gathered in a small buffer of the sink's
// own and moved onto the reply's string a buffer at a time: a list writes some two million names and
// values, and appending each to the string on its own cost more than writing it.
class JsonTextSink : public JsonSinkBase<JsonTextSink> {
public:
    using JsonSinkBase::value;

    // `reserve`: the bytes the whole text is expected to take, so that it grows once at most.
    explicit JsonTextSink(std::size_t reserve = 0);
    ~JsonTextSink();
    JsonTextSink(const JsonTextSink&) = delete;
    JsonTextSink& operator=(const JsonTextSink&) = delete;

    void beginObject(std::size_t = 0) { open('{'); }
    void beginArray() { open('['); }
    void endObject() { close('}'); }
    void endArray() { close(']'); }
    void key(JsonName name);

    void value(std::nullptr_t) { raw("null"); }
    void value(bool v) { raw(v ? "true" : "false"); }
    void value(const char* v) { value(std::string_view(v)); }
    void value(const std::string& v) { value(std::string_view(v)); }
    void value(std::string_view v);
    void value(const nlohmann::ordered_json& v);
    template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
    void value(T v) {
        if constexpr (std::is_signed_v<T>)
            integer(static_cast<std::int64_t>(v));
        else
            unsignedInteger(static_cast<std::uint64_t>(v));
    }
    template <class T, std::enable_if_t<std::is_floating_point_v<T>, int> = 0> void value(T v) {
        floating(static_cast<double>(v));
    }
    void value(Money v) { floating(v.dollars()); }

    void members(const nlohmann::ordered_json& object);

    // The whole text written; the sink is empty afterwards.
    std::string take();

private:
    // Pieces up to this size go through the buffer; longer ones (a long note) straight to the text.
    static constexpr std::size_t kPiece = 256;
    static constexpr std::size_t kBuffer = 16 * 1024;

    void open(char bracket);
    void close(char bracket);
    void keyText(std::string_view name); // a name from data, escaped as any text
    void separate();
    // A text known to need no escaping, quoted; with its colon when it is a member's name.
    void quoted(const char* text, std::size_t n, bool name);
    void raw(std::string_view text);
    void dumped(const nlohmann::ordered_json& v);
    void integer(std::int64_t v);
    void unsignedInteger(std::uint64_t v);
    void floating(double v);

    // Room for `n` (at most kBuffer) more bytes at the buffer's end; `used_` is advanced by the caller.
    char* room(std::size_t n) {
        if (kBuffer - used_ < n)
            spill();
        return buffer_.get() + used_;
    }
    void put(char c) { *room(1) = c, ++used_; }
    void put(const char* text, std::size_t n);
    void spill(); // the buffer onto the text

    struct Fallback; // nlohmann's own writer, for texts that need more than plain copying
    std::string out_;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
    std::unique_ptr<Fallback> fallback_;
    // Whether the next value or name follows another at its level and so needs a comma: false right
    // after an opening bracket or a name, true after a value or a closing bracket.
    bool comma_ = false;
};

} // namespace glimmerpad::utils
