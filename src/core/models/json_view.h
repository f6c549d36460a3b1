#pragma once

// The one way JSON text is read: a JsonDocument parses it, a JsonView looks at one value inside it.
// Views are two words, copied freely, and valid while their document lives. The parser behind them
// is kept per thread and reused, so a reply costs no parser of its own.
//
// What the text must be, as every reader of the project has always taken it: one JSON value with
// nothing but white space after it, valid UTF-8 without a lone surrogate; a UTF-8 byte order mark in
// front is skipped. An integer beyond 64 bits reads as a decimal number. A member given twice in one
// object counts as its last value.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace glimmerpad::models {

class JsonView {
public:
    enum class Kind : std::uint8_t { null, boolean, integer, unsignedInteger, decimal, text, list, object };

    Kind kind() const;
    bool isNull() const { return kind() == Kind::null; }
    bool isBoolean() const { return kind() == Kind::boolean; }
    // A number written without a fraction or exponent that fits in 64 bits (signed or not).
    bool isInteger() const {
        const Kind k = kind();
        return k == Kind::integer || k == Kind::unsignedInteger;
    }
    // Only an integer beyond the signed range is unsigned.
    bool isUnsigned() const { return kind() == Kind::unsignedInteger; }
    bool isDecimal() const { return kind() == Kind::decimal; }
    bool isNumber() const {
        const Kind k = kind();
        return k == Kind::integer || k == Kind::unsignedInteger || k == Kind::decimal;
    }
    bool isText() const { return kind() == Kind::text; }
    bool isList() const { return kind() == Kind::list; }
    bool isObject() const { return kind() == Kind::object; }

    // The value as that kind; asking for another kind is a programming error (std::logic_error).
    bool asBool() const;
    std::int64_t asInt64() const;   // an integer of the signed range
    std::uint64_t asUint64() const; // an unsigned integer
    double asDouble() const;        // any number
    std::string_view asText() const;

    // Elements of a list or members of an object (0 for anything else).
    std::size_t size() const;
    bool empty() const { return size() == 0; }

    // The member of that name (its last when given twice), null included; none when there is no
    // such member or this is no object.
    std::optional<JsonView> find(std::string_view key) const;
    // The element at that place of a list; none past its end or when this is no list.
    std::optional<JsonView> at(std::size_t index) const;

    // The value written as compact JSON text, and as a tree for code that keeps or edits it.
    std::string toText() const;
    nlohmann::ordered_json toJson() const;

    struct Member;
    class ListIterator;
    class MemberIterator;
    struct ListRange;
    struct MemberRange;
    // The elements of a list, in order (nothing when this is no list).
    ListRange elements() const;
    // The members of an object in their written order, a name given twice seen twice (nothing when
    // this is no object).
    MemberRange members() const;

    struct Raw {
        const void* document = nullptr;
        std::size_t index = 0;
        bool operator==(const Raw&) const = default;
    };
    explicit JsonView(Raw raw) : raw_(raw) {}
    Raw raw() const { return raw_; }

private:
    Raw raw_;
};

struct JsonView::Member {
    std::string_view key;
    JsonView value;
};

class JsonView::ListIterator {
public:
    explicit ListIterator(Raw at) : at_(at) {}
    JsonView operator*() const { return JsonView(at_); }
    ListIterator& operator++();
    bool operator==(const ListIterator& other) const { return at_ == other.at_; }

private:
    Raw at_;
};

class JsonView::MemberIterator {
public:
    explicit MemberIterator(Raw at) : at_(at) {}
    Member operator*() const;
    MemberIterator& operator++();
    bool operator==(const MemberIterator& other) const { return at_ == other.at_; }

private:
    Raw at_;
};

struct JsonView::ListRange {
    ListIterator first, last;
    ListIterator begin() const { return first; }
    ListIterator end() const { return last; }
};

struct JsonView::MemberRange {
    MemberIterator first, last;
    MemberIterator begin() const { return first; }
    MemberIterator end() const { return last; }
};

// Text parsed once; its views live as long as it does. Text that is no JSON value throws
// JsonDecodeError naming `what` ("is not JSON"); a value nested deeper than `maxDepth` lists and
// objects throws the same error ("is nested too deeply").
class JsonDocument {
public:
    static constexpr std::size_t kDefaultMaxDepth = 1024;

    explicit JsonDocument(std::string_view text, const char* what = "reply", std::size_t maxDepth = kDefaultMaxDepth);
    ~JsonDocument();
    JsonDocument(JsonDocument&&) noexcept;
    JsonDocument& operator=(JsonDocument&&) noexcept;
    JsonDocument(const JsonDocument&) = delete;
    JsonDocument& operator=(const JsonDocument&) = delete;

    // None instead of a throw, for text that may be no JSON at all.
    static std::optional<JsonDocument> tryParse(std::string_view text, std::size_t maxDepth = kDefaultMaxDepth);

    JsonView root() const { return root_; }

    struct Lease;

private:
    JsonDocument();
    bool parse(std::string_view text, std::size_t maxDepth);

    std::unique_ptr<Lease> lease_;
    JsonView root_;
    bool lastErrorWasDepth_ = false;
};

// A reply body that is empty or only white space, which several replies allow for "nothing".
bool isBlankJsonText(std::string_view text);

} // namespace glimmerpad::models
