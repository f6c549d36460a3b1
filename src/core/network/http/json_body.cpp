/*
 * Parses request bodies under a nesting bound and reads typed values out of them, turning a
 * missing or wrong value into a 400 that names the field. Text becomes one immutable tree held by
 * a shared pointer; JsonBody and JsonList are views into it that carry a pointer to their node,
 * their path from the root and a default error code. A typed read looks up the member or element,
 * runs one of the as... converters and refuses when that gives none. Views of nested objects and
 * arrays share the root, so they stay valid after the view they came from is gone.
 */
#include "core/network/http/json_body.h"

#include "core/network/http/server_errors.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace glimmerpad::network {

using Json = nlohmann::json;

namespace {

// The DOM builder of nlohmann's own parse, with the nesting counted as the text is read: a text that
// nests past the bound stops there, in the same single pass that builds the value (a separate pass
// that only counted read every body twice).
template <class J>
class BoundedDomBuilder {
public:
    // The false turns exceptions off in the DOM builder, so bad syntax is reported through a false
    // return and not a throw.
    explicit BoundedDomBuilder(J& result) : dom_(result, false) {}
    bool null() { return dom_.null(); }
    bool boolean(bool v) { return dom_.boolean(v); }
    bool number_integer(typename J::number_integer_t v) { return dom_.number_integer(v); }
    bool number_unsigned(typename J::number_unsigned_t v) { return dom_.number_unsigned(v); }
    bool number_float(typename J::number_float_t v, const typename J::string_t& text) {
        return dom_.number_float(v, text);
    }
    bool string(typename J::string_t& v) { return dom_.string(v); }
    bool binary(typename J::binary_t& v) { return dom_.binary(v); }
    // When enter() fails, the && keeps the DOM builder from seeing the container, and the false
    // return makes the parser stop.
    bool start_object(std::size_t members) { return enter() && dom_.start_object(members); }
    bool key(typename J::string_t& v) { return dom_.key(v); }
    bool end_object() {
        // Closing a container gives its level back, so the count follows nesting and not the
        // number of containers: [[],[]] peaks at 2.
        --depth_;
        return dom_.end_object();
    }
    bool start_array(std::size_t members) { return enter() && dom_.start_array(members); }
    bool end_array() {
        --depth_;
        return dom_.end_array();
    }
    template <class Exception>
    bool parse_error(std::size_t at, const std::string& token, const Exception& e) {
        return dom_.parse_error(at, token, e);
    }

private:
    // Counts before comparing, so a container at exactly kMaxBodyDepth is accepted and one level
    // deeper is refused. Scalars do not count.
    bool enter() { return ++depth_ <= kMaxBodyDepth; }
    nlohmann::detail::json_sax_dom_parser<J> dom_;
    std::size_t depth_ = 0;
};

template <class J>
std::optional<J> parsedBody(std::string_view text) {
    J parsed;
    BoundedDomBuilder<J> builder(parsed);
    // The final true asks for the whole text to be consumed, so {"a":1} followed by more text is
    // refused. Syntax errors and excess depth both end here as none, and a partly built value is
    // dropped.
    if (!J::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json, true))
        return std::nullopt;
    return parsed;
}

// An empty code means the caller gave none of its own, so the view's default is used. The path
// goes out as "field", for example "lines[2].qty".
[[noreturn]] void refuseAt(const std::string& path, std::string_view code, const std::string& fallback) {
    throw HttpError(400, std::string(code.empty() ? std::string_view(fallback) : code), {{"field", path}});
}

// Each reader answers none for a value of the wrong kind; the caller refuses it with its path.
std::optional<std::string> asText(const Json& v) {
    if (!v.is_string())
        return std::nullopt;
    return v.get<std::string>();
}

std::optional<std::int64_t> asInt(const Json& v) {
    // Unsigned is tested first because is_number_integer() is also true for unsigned values, and
    // reading one above the int64 maximum as signed would wrap to a negative number. So
    // 9223372036854775807 passes and 9223372036854775808 gives none.
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (v.is_number_integer())
        return v.get<std::int64_t>();
    // A float is refused even when it is whole: 5.0 is no integer here, though idOf accepts it as
    // an id.
    return std::nullopt;
}

std::optional<std::int64_t> asId(const Json& v) { return idOf(v); }

std::optional<double> asNumber(const Json& v) {
    if (!v.is_number())
        return std::nullopt;
    const double d = v.get<double>();
    // Keeps NaN and infinities out of the callers' arithmetic and of the conversion to Money.
    if (!std::isfinite(d))
        return std::nullopt;
    return d;
}

// A figure: any amount whole cents hold.
std::optional<Money> asFigure(const Json& v) {
    const auto dollars = asNumber(v);
    return dollars ? Money::fromDollars(*dollars) : std::nullopt;
}

// A single amount: a figure within kMaxSingleAmount of either sign.
std::optional<Money> asMoney(const Json& v) {
    const auto money = asFigure(v);
    // The bound is inclusive, and abs() applies it to negative amounts as well.
    if (!money || money->abs() > kMaxSingleAmount)
        return std::nullopt;
    return money;
}

std::optional<bool> asBool(const Json& v) {
    if (!v.is_boolean())
        return std::nullopt;
    return v.get<bool>();
}

} // namespace

std::optional<Json> parseBodyJson(std::string_view text) { return parsedBody<Json>(text); }

// Same bound and strictness as parseBodyJson, but members keep the order they have in the text,
// where the plain form sorts them by key.
std::optional<nlohmann::ordered_json> parseOrderedBodyJson(std::string_view text) {
    return parsedBody<nlohmann::ordered_json>(text);
}

// An id is a whole number from 1 to the int64 maximum, in whichever number form the parser stored
// it: 7 and 7.0 both give 7, while 0, -3, 7.5 and "7" give none.
std::optional<std::int64_t> idOf(const Json& v) {
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u == 0 || u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (v.is_number_integer()) {
        const auto i = v.get<std::int64_t>();
        return i >= 1 ? std::optional(i) : std::nullopt;
    }
    if (v.is_number_float()) {
        // 2^63 is the first double past the range; NaN fails every comparison.
        const double d = v.get<double>();
        // The range test comes before the cast because converting a double outside the int64 range
        // is undefined. The negated form also catches NaN.
        if (!(d >= 1.0 && d < 9223372036854775808.0) || d != std::trunc(d))
            return std::nullopt;
        return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

// ---- JsonBody ----

JsonBody JsonBody::parseObject(const std::string& text, std::string_view errorCode, std::string_view notObject) {
    // A syntax error, excess nesting and a non-object root all get the notObject code, with no
    // field, since there is no member to name. errorCode becomes the default for later refusals.
    auto parsed = parseBodyJson(text);
    if (!parsed || !parsed->is_object())
        throw HttpError(400, std::string(notObject));
    return JsonBody(std::move(*parsed), errorCode);
}

// The tree moves to the heap under a shared pointer, so value_ stays valid when this view is
// copied or moved. value_ is read from root_, which therefore has to be initialised first.
JsonBody::JsonBody(Json&& object, std::string_view errorCode)
    : root_(std::make_shared<const Json>(std::move(object))), value_(root_.get()), code_(errorCode) {
    if (!value_->is_object())
        throw HttpError(400, "invalid_json");
}

// Makes a view of a node inside an existing tree. The value must belong to root, because holding
// root is what keeps that pointer alive.
JsonBody::JsonBody(std::shared_ptr<const Json> root, const Json* value, std::string path, std::string code)
    : root_(std::move(root)), value_(value), path_(std::move(path)), code_(std::move(code)) {}

// Tells a missing key from an explicit null, a difference the typed readers drop: to them both
// mean "not given".
JsonBody::State JsonBody::state(const std::string& key) const {
    const auto it = value_->find(key);
    if (it == value_->end())
        return State::absent;
    return it->is_null() ? State::null : State::present;
}

// At the root the key stands alone; below it a dot joins the two, so "tip" under "payment" becomes
// "payment.tip".
std::string JsonBody::pathOf(const std::string& key) const {
    return path_.empty() ? key : path_ + "." + key;
}

void JsonBody::refuse(const std::string& key, std::string_view code) const {
    refuseAt(pathOf(key), code, code_);
}

namespace {

// The member of a required reader: present and of the kind `convert` reads, else refused.
template <class Convert>
auto requiredMember(const JsonBody& body, const std::string& key, std::string_view code, Convert convert) {
    // Null is refused just like a missing key, so convert sees a real value. refuse() throws,
    // which is why the find() and the dereference below need no further check.
    if (body.state(key) != JsonBody::State::present)
        body.refuse(key, code);
    auto out = convert(*body.json().find(key));
    if (!out)
        body.refuse(key, code);
    return *out;
}

// The member of an optional reader: none when missing or null, refused when of another kind.
template <class Convert>
auto optionalMember(const JsonBody& body, const std::string& key, std::string_view code, Convert convert) {
    // An empty optional of whatever type convert returns; the Json() inside decltype is not
    // evaluated.
    if (body.state(key) != JsonBody::State::present)
        return decltype(convert(Json()))();
    auto out = convert(*body.json().find(key));
    if (!out)
        body.refuse(key, code);
    return out;
}

} // namespace

std::string JsonBody::requiredText(const std::string& key, std::string_view code) const {
    return requiredMember(*this, key, code, asText);
}
std::optional<std::string> JsonBody::optionalText(const std::string& key, std::string_view code) const {
    return optionalMember(*this, key, code, asText);
}
// Takes integers in the int64 range, negatives and zero included; a caller that needs a narrower
// range has to check it.
std::int64_t JsonBody::requiredInt(const std::string& key, std::string_view code) const {
    return requiredMember(*this, key, code, asInt);
}
std::optional<std::int64_t> JsonBody::optionalInt(const std::string& key, std::string_view code) const {
    return optionalMember(*this, key, code, asInt);
}
double JsonBody::requiredNumber(const std::string& key, std::string_view code) const {
    return requiredMember(*this, key, code, asNumber);
}
std::int64_t JsonBody::requiredId(const std::string& key, std::string_view code) const {
    return requiredMember(*this, key, code, asId);
}
std::optional<std::int64_t> JsonBody::optionalId(const std::string& key, std::string_view code) const {
    return optionalMember(*this, key, code, asId);
}
std::optional<double> JsonBody::optionalNumber(const std::string& key, std::string_view code) const {
    return optionalMember(*this, key, code, asNumber);
}
// Limited to kMaxSingleAmount on either side of zero; figure() reads the same way without that
// limit.
Money JsonBody::money(const std::string& key, std::string_view code) const {
    return requiredMember(*this, key, code, asMoney);
}
std::optional<Money> JsonBody::optionalMoney(const std::string& key, std::string_view code) const {
    return optionalMember(*this, key, code, asMoney);
}
Money JsonBody::figure(const std::string& key, std::string_view code) const {
    return requiredMember(*this, key, code, asFigure);
}
std::optional<Money> JsonBody::optionalFigure(const std::string& key, std::string_view code) const {
    return optionalMember(*this, key, code, asFigure);
}
bool JsonBody::requiredBool(const std::string& key, std::string_view code) const {
    return requiredMember(*this, key, code, asBool);
}
std::optional<bool> JsonBody::optionalBool(const std::string& key, std::string_view code) const {
    return optionalMember(*this, key, code, asBool);
}

JsonBody JsonBody::requiredObject(const std::string& key, std::string_view code) const {
    // The converter yields a pointer to the node, not a copy, so the child view looks into the
    // same tree. It inherits the default code and extends the path.
    const Json* v = requiredMember(*this, key, code,
                                   [](const Json& m) { return m.is_object() ? std::optional(&m) : std::nullopt; });
    return JsonBody(root_, v, pathOf(key), code_);
}

std::optional<JsonBody> JsonBody::optionalObject(const std::string& key, std::string_view code) const {
    // Missing and null give none, but a value of another kind goes on to requiredObject and is
    // refused there.
    if (state(key) != State::present)
        return std::nullopt;
    return requiredObject(key, code);
}

JsonList JsonBody::requiredArray(const std::string& key, std::string_view code) const {
    const Json* v =
        requiredMember(*this, key, code, [](const Json& m) { return m.is_array() ? std::optional(&m) : std::nullopt; });
    return JsonList(root_, v, pathOf(key), code_);
}

std::optional<JsonList> JsonBody::optionalArray(const std::string& key, std::string_view code) const {
    // An empty array is present, so it yields a list of size 0 and not none.
    if (state(key) != State::present)
        return std::nullopt;
    return requiredArray(key, code);
}

// ---- JsonList ----

JsonList JsonList::parseArray(const std::string& text, std::string_view errorCode, std::string_view notList) {
    auto parsed = parseBodyJson(text);
    if (!parsed || !parsed->is_array())
        throw HttpError(400, std::string(notList));
    auto root = std::make_shared<const Json>(std::move(*parsed));
    // Taken before the call because arguments are evaluated in no fixed order, and root could
    // already be moved from. The path starts empty, so elements are named "[0]", "[1]" and so on.
    const Json* value = root.get();
    return JsonList(std::move(root), value, {}, std::string(errorCode));
}

std::string JsonList::pathOf(std::size_t index) const {
    // Indexes count from 0. With path "lines", element 2 is "lines[2]", and its member "qty"
    // becomes "lines[2].qty" through JsonBody::pathOf.
    return path_ + "[" + std::to_string(index) + "]";
}

void JsonList::refuse(std::size_t index, std::string_view code) const {
    refuseAt(pathOf(index), code, code_);
}

const Json& JsonList::at(std::size_t index, std::string_view code) const {
    // Indexing a const array past its end is undefined in nlohmann, so the bound is checked first
    // and an overrun becomes a 400 that names the missing index.
    if (index >= value_->size())
        refuse(index, code);
    const Json& v = (*value_)[index];
    // A list has no optional elements: a null is refused whatever type was asked for.
    if (v.is_null())
        refuse(index, code);
    return v;
}

std::size_t JsonList::size() const { return value_->size(); }

bool JsonList::empty() const { return value_->empty(); }

JsonBody JsonList::object(std::size_t index, std::string_view code) const {
    const Json& v = at(index, code);
    if (!v.is_object())
        refuse(index, code);
    // The view shares the root, so it may outlive this list.
    return JsonBody(root_, &v, pathOf(index), code_);
}

// The list counterpart of requiredMember. It expects v to come from at(), which has already dealt
// with a bad index or a null, leaving the kind to check here.
template <class Convert>
static auto element(const JsonList& list, const Json& v, std::size_t index, std::string_view code, Convert convert) {
    auto out = convert(v);
    if (!out)
        list.refuse(index, code);
    return *out;
}

std::string JsonList::text(std::size_t i, std::string_view code) const {
    return element(*this, at(i, code), i, code, asText);
}
std::int64_t JsonList::integer(std::size_t i, std::string_view code) const {
    return element(*this, at(i, code), i, code, asInt);
}
double JsonList::number(std::size_t i, std::string_view code) const {
    return element(*this, at(i, code), i, code, asNumber);
}
Money JsonList::money(std::size_t i, std::string_view code) const {
    return element(*this, at(i, code), i, code, asMoney);
}
// Follows idOf, so an element 12.0 reads as 12, whereas integer() refuses it.
std::int64_t JsonList::id(std::size_t i, std::string_view code) const {
    return element(*this, at(i, code), i, code, asId);
}
bool JsonList::boolean(std::size_t i, std::string_view code) const {
    return element(*this, at(i, code), i, code, asBool);
}

} // namespace glimmerpad::network
