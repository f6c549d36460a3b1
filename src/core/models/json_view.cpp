/*
 * Parses JSON text with simdjson and hands out its elements as two-word views, so reading a value
 * looks into the parser's own buffers and builds no tree unless toJson is called. A document
 * borrows a parser from its thread's stock through its Lease, parses into it and gives it back
 * when destroyed; a later document then overwrites the buffers the old views looked into. Integers
 * too large for 64 bits make the first parse fail and are rewritten for a second one. Later reads
 * go through simdjson's typed getters, whose errors become a logic_error, none or an empty range,
 * depending on the call.
 */
#include "core/models/json_view.h"

#include "core/models/json_read.h"

#include <simdjson.h>

#include <bit>
#include <charconv>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace glimmerpad::models {

namespace dom = simdjson::dom;

// A view is the parser's own element, held in two words so that no header of ours needs the parser's.
static_assert(sizeof(dom::element) == sizeof(JsonView::Raw) && std::is_trivially_copyable_v<dom::element>);
// Iterators are the same pair of words as an element, so ListIterator and MemberIterator can keep
// one as a Raw and compare positions by comparing Raws.
static_assert(sizeof(dom::array::iterator) == sizeof(JsonView::Raw) &&
              std::is_trivially_copyable_v<dom::array::iterator>);
static_assert(sizeof(dom::object::iterator) == sizeof(JsonView::Raw) &&
              std::is_trivially_copyable_v<dom::object::iterator>);

namespace {

dom::element elementOf(JsonView::Raw raw) { return std::bit_cast<dom::element>(raw); }
JsonView viewOf(dom::element element) { return JsonView(std::bit_cast<JsonView::Raw>(element)); }

// The caller's words land in the middle of the message: "a boolean" gives "a JSON value read as a
// boolean is of another kind".
[[noreturn]] void wrongKind(const char* asked) {
    throw std::logic_error(std::string("a JSON value read as ") + asked + " is of another kind");
}

// An integer token of the text that fits in no 64-bit integer (nothing but digits after a sign).
bool isIntegerBeyond64Bits(std::string_view token) {
    // Signed and unsigned tokens have different limits: 18446744073709551615 still fits and
    // 18446744073709551616 does not, while below zero the last that fits is -9223372036854775808.
    const bool negative = !token.empty() && token.front() == '-';
    const std::string_view digits = negative ? token.substr(1) : token;
    if (digits.empty())
        return false;
    // A fraction or exponent rules the token out, since "12.5" or "1e30" already reads as a
    // decimal.
    for (const char c : digits)
        if (c < '0' || c > '9')
            return false;
    if (negative) {
        std::int64_t value = 0;
        return std::from_chars(token.data(), token.data() + token.size(), value).ec == std::errc::result_out_of_range;
    }
    std::uint64_t value = 0;
    return std::from_chars(digits.data(), digits.data() + digits.size(), value).ec == std::errc::result_out_of_range;
}

// The text with ".0" after every integer that fits in no 64-bit integer, so that it reads as the
// decimal number it has always been read as. None when there is no such integer.
std::optional<std::string> widenBigIntegers(std::string_view text) {
    // Text is copied in stretches, each ending right after a big integer; `copied` marks where the
    // next begins. For [1,18446744073709551616] the token ends at 23, so the first 23 characters
    // and ".0" go out, and the closing bracket follows after the loop.
    std::string out;
    bool changed = false;
    std::size_t i = 0;
    std::size_t copied = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"') {
            // Skip the string with its escapes.
            ++i;
            // Digits inside strings must stay untouched. A backslash takes the next character with
            // it, so an escaped quote does not end the string; in an unclosed string `i` may pass
            // the end, which also ends the outer loop.
            while (i < text.size() && text[i] != '"')
                i += text[i] == '\\' ? 2 : 1;
            ++i;
            continue;
        }
        if (c == '-' || (c >= '0' && c <= '9')) {
            const std::size_t start = i;
            // Takes the whole number as one token; stopping at the point would make the digits
            // before it look like an integer of their own.
            while (i < text.size() && (text[i] == '-' || text[i] == '+' || text[i] == '.' || text[i] == 'e' ||
                                       text[i] == 'E' || (text[i] >= '0' && text[i] <= '9')))
                ++i;
            if (isIntegerBeyond64Bits(text.substr(start, i - start))) {
                out.append(text.substr(copied, i - copied));
                out.append(".0");
                copied = i;
                changed = true;
            }
            // `i` already stands on the first character after the token, so it must not be
            // advanced again.
            continue;
        }
        ++i;
    }
    // None tells parse that a second attempt would fail just as the first did.
    if (!changed)
        return std::nullopt;
    out.append(text.substr(std::min(copied, text.size())));
    return out;
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The parsers a thread's documents gave back, kept for its next documents. A document may outlive
// its thread's keeping (one held by a static object is destroyed after the thread's own objects): its
// parser then goes with it.
struct IdleParsers {
    std::vector<std::unique_ptr<dom::parser>> parsers;
    ~IdleParsers();
};

// Set once this thread's IdleParsers is gone; of a trivial type, so that it is still there then.
thread_local bool idleParsersGone = false;

IdleParsers::~IdleParsers() { idleParsersGone = true; }

// Gives this thread's stock, built on first use, or null once it has been destroyed at thread
// exit. Callers must handle null.
IdleParsers* idleParsers() {
    thread_local IdleParsers idle;
    return idleParsersGone ? nullptr : &idle;
}

} // namespace

// A parser lent to one document at a time: each thread keeps the parsers its documents gave back,
// so parsing a reply reuses one whose buffers are already as large as the replies it has read.
struct JsonDocument::Lease {
    std::unique_ptr<dom::parser> parser;

    Lease() {
        IdleParsers* idle = idleParsers();
        // A new parser is made when the others are all lent out, as for a document read while
        // another is open, or when the stock is gone.
        if (idle == nullptr || idle->parsers.empty()) {
            parser = std::make_unique<dom::parser>();
        } else {
            parser = std::move(idle->parsers.back());
            idle->parsers.pop_back();
        }
    }
    ~Lease() {
        // This is the stock of the thread running the destructor, so a document moved to another
        // thread leaves its parser there. A parser that is not taken back is freed with the Lease.
        IdleParsers* idle = idleParsers();
        // A few are enough for documents read inside one another.
        if (idle != nullptr && idle->parsers.size() < 4)
            idle->parsers.push_back(std::move(parser));
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
};

// When this throws, the lease_ member is still destroyed, so the parser goes back to the stock
// after a failed parse too.
JsonDocument::JsonDocument(std::string_view text, const char* what, std::size_t maxDepth) : root_(JsonView::Raw{}) {
    if (!parse(text, maxDepth))
        throw JsonDecodeError(what, lastErrorWasDepth_ ? "is nested too deeply" : "is not JSON");
}

// root_ has a null document until parse succeeds and must not be read before that.
JsonDocument::JsonDocument() : root_(JsonView::Raw{}) {}
// Defaulted here and not in the header because deleting through unique_ptr needs the complete
// Lease.
JsonDocument::~JsonDocument() = default;
// A move passes on the lease and leaves the parser at its address, so views taken earlier stay
// valid while the new owner lives.
JsonDocument::JsonDocument(JsonDocument&&) noexcept = default;
JsonDocument& JsonDocument::operator=(JsonDocument&&) noexcept = default;

// Only a failed parse becomes none; running out of memory still throws std::bad_alloc.
std::optional<JsonDocument> JsonDocument::tryParse(std::string_view text, std::size_t maxDepth) {
    JsonDocument document;
    if (!document.parse(text, maxDepth))
        return std::nullopt;
    return document;
}

bool JsonDocument::parse(std::string_view text, std::size_t maxDepth) {
    if (text.starts_with(kByteOrderMark))
        text.remove_prefix(kByteOrderMark.size());
    if (!lease_)
        lease_ = std::make_unique<Lease>();
    dom::parser& parser = *lease_->parser;
    // A reused parser may carry another document's depth limit, so that is compared as well as the
    // size. Capacity never shrinks here: after a text of 5000 bytes, one of 200 with the same
    // limit allocates nothing.
    if (parser.max_depth() != maxDepth || parser.capacity() < text.size()) {
        if (parser.allocate(std::max(parser.capacity(), text.size()), maxDepth) != simdjson::SUCCESS)
            throw std::bad_alloc();
    }
    // The last argument lets the parser copy the text into a padded buffer, since simdjson reads
    // past the end and a string_view promises no room there. Strings end up in the parser's own
    // buffer, so `text` need not outlive this call.
    auto result = parser.parse(text.data(), text.size(), true);
    // Malformed numbers give this error too, so the second parse runs only if a big integer was
    // found; otherwise the first error stands.
    if (result.error() == simdjson::NUMBER_ERROR) {
        if (const auto widened = widenBigIntegers(text)) {
            // Each widened integer adds two characters, which can exceed the capacity ensured
            // above.
            if (parser.capacity() < widened->size() &&
                parser.allocate(widened->size(), maxDepth) != simdjson::SUCCESS)
                throw std::bad_alloc();
            result = parser.parse(widened->data(), widened->size(), true);
        }
    }
    if (result.error() != simdjson::SUCCESS) {
        // Kept for the constructor, which picks its message by it.
        lastErrorWasDepth_ = result.error() == simdjson::DEPTH_ERROR;
        return false;
    }
    root_ = viewOf(result.value_unsafe());
    return true;
}

bool isBlankJsonText(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

// 5 is an integer, 9223372036854775808 an unsignedInteger, and 18446744073709551616 a decimal
// because parse widened it.
JsonView::Kind JsonView::kind() const {
    switch (elementOf(raw_).type()) {
    case dom::element_type::ARRAY: return Kind::list;
    case dom::element_type::OBJECT: return Kind::object;
    case dom::element_type::INT64: return Kind::integer;
    case dom::element_type::UINT64: return Kind::unsignedInteger;
    case dom::element_type::DOUBLE: return Kind::decimal;
    case dom::element_type::STRING: return Kind::text;
    case dom::element_type::BOOL: return Kind::boolean;
    case dom::element_type::NULL_VALUE: return Kind::null;
    }
    return Kind::null;
}

bool JsonView::asBool() const {
    bool value = false;
    if (elementOf(raw_).get_bool().get(value) != simdjson::SUCCESS)
        wrongKind("a boolean");
    return value;
}

// Nothing is converted: 1.0 throws, and so does 9223372036854775808, being past the signed range.
std::int64_t JsonView::asInt64() const {
    std::int64_t value = 0;
    if (elementOf(raw_).get_int64().get(value) != simdjson::SUCCESS)
        wrongKind("a signed integer");
    return value;
}

// Takes any integer that is not negative, also one whose kind is `integer`: 5 is returned, -1
// throws.
std::uint64_t JsonView::asUint64() const {
    std::uint64_t value = 0;
    if (elementOf(raw_).get_uint64().get(value) != simdjson::SUCCESS)
        wrongKind("an unsigned integer");
    return value;
}

// Integers are converted, and beyond 2^53 they may be rounded: 9007199254740993 comes back as
// 9007199254740992.
double JsonView::asDouble() const {
    double value = 0;
    if (elementOf(raw_).get_double().get(value) != simdjson::SUCCESS)
        wrongKind("a number");
    return value;
}

// The view has its escapes resolved and points into the parser's buffer, so copy it if it must
// outlive the document.
std::string_view JsonView::asText() const {
    std::string_view value;
    if (elementOf(raw_).get_string().get(value) != simdjson::SUCCESS)
        wrongKind("a text");
    return value;
}

// Reads the count simdjson stored while parsing, which stops at 16777215 for larger containers.
// Repeated names count each time: {"a":1,"a":2} has size 2.
std::size_t JsonView::size() const {
    const dom::element e = elementOf(raw_);
    switch (e.type()) {
    case dom::element_type::ARRAY: return dom::array(e).size();
    case dom::element_type::OBJECT: return dom::object(e).size();
    default: return 0;
    }
}

// Walks every member instead of stopping at the first match, as the last one must win: in
// {"a":1,"b":2,"a":3}, "a" gives 3.
std::optional<JsonView> JsonView::find(std::string_view key) const {
    dom::object object;
    if (elementOf(raw_).get_object().get(object) != simdjson::SUCCESS)
        return std::nullopt;
    std::optional<JsonView> found;
    for (const dom::key_value_pair member : object)
        if (member.key == key)
            found = viewOf(member.value);
    return found;
}

// simdjson steps from the front to reach the index, so use elements() to go through a whole list.
std::optional<JsonView> JsonView::at(std::size_t index) const {
    dom::array array;
    if (elementOf(raw_).get_array().get(array) != simdjson::SUCCESS)
        return std::nullopt;
    dom::element element;
    if (array.at(index).get(element) != simdjson::SUCCESS)
        return std::nullopt;
    return viewOf(element);
}

std::string JsonView::toText() const { return simdjson::minify(elementOf(raw_)); }

// Calls itself once per nesting level, so its depth is bounded by the maxDepth the text was parsed
// with. Texts are copied, which lets the tree outlive the document.
nlohmann::ordered_json JsonView::toJson() const {
    switch (kind()) {
    case Kind::null: return nullptr;
    case Kind::boolean: return asBool();
    case Kind::integer: return asInt64();
    case Kind::unsignedInteger: return asUint64();
    case Kind::decimal: return asDouble();
    case Kind::text: return std::string(asText());
    case Kind::list: {
        // Starting from array() keeps an empty list as []; a default json would be null.
        auto out = nlohmann::ordered_json::array();
        for (const JsonView element : elements())
            out.push_back(element.toJson());
        return out;
    }
    case Kind::object: {
        auto out = nlohmann::ordered_json::object();
        // A name given twice keeps its first place and its last value, as a tree always read it.
        for (const Member member : members())
            out[std::string(member.key)] = member.value.toJson();
        return out;
    }
    }
    return nullptr;
}

// For another kind both ends are the same empty Raw, so a loop stops before it dereferences
// anything.
JsonView::ListRange JsonView::elements() const {
    dom::array array;
    if (elementOf(raw_).get_array().get(array) != simdjson::SUCCESS)
        return {ListIterator(Raw{}), ListIterator(Raw{})};
    return {ListIterator(std::bit_cast<Raw>(array.begin())), ListIterator(std::bit_cast<Raw>(array.end()))};
}

JsonView::MemberRange JsonView::members() const {
    dom::object object;
    if (elementOf(raw_).get_object().get(object) != simdjson::SUCCESS)
        return {MemberIterator(Raw{}), MemberIterator(Raw{})};
    return {MemberIterator(std::bit_cast<Raw>(object.begin())), MemberIterator(std::bit_cast<Raw>(object.end()))};
}

// The step must be simdjson's: it jumps over a nested value whole, so in [[1,2],3] one step from
// the inner list reaches 3. Adding one to the index would land inside it.
JsonView::ListIterator& JsonView::ListIterator::operator++() {
    auto it = std::bit_cast<dom::array::iterator>(at_);
    ++it;
    at_ = std::bit_cast<Raw>(it);
    return *this;
}

// A member position stands on the key with the value behind it, so unlike a list position it
// cannot be used as an element directly.
JsonView::Member JsonView::MemberIterator::operator*() const {
    const auto it = std::bit_cast<dom::object::iterator>(at_);
    return {it.key(), viewOf(it.value())};
}

JsonView::MemberIterator& JsonView::MemberIterator::operator++() {
    auto it = std::bit_cast<dom::object::iterator>(at_);
    ++it;
    at_ = std::bit_cast<Raw>(it);
    return *this;
}

} // namespace glimmerpad::models
