/*
 * Converts the deposit group of the store settings between JSON and a single value, hashes that
 * value, and extracts a field-level deposit refusal from a failed request. Reading goes through
 * small typed helpers that give a default for an absent member and hand a wrongly typed one to
 * models::json::fail. The peak windows are a JSON array stored as text inside the settings, so
 * fromJson parses them in a second step and toJson dumps them back into text. Text that cannot be
 * read moves to rawPeakWindows while peakWindows stays empty, and toJson depends on that split.
 */
#include "features/booking/data/booking_deposit_settings.h"

#include "core/network/http/api_error.h"

#include <cmath>
#include <functional>

namespace glimmerpad::booking {

namespace {

using models::Json;

// Mixes one more value into a running hash. The shifted seed makes the result depend on the order
// of the calls, so fields must be fed in a fixed order; the unsigned sum simply wraps.
std::size_t combineHash(std::size_t seed, std::size_t value) {
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

// An absent member counts as false. The get below relies on fail throwing, because execution would
// otherwise run on with a value that is not a boolean.
bool depositFlagOf(const Json& settings, const char* key) {
    const Json* value = models::json::member(settings, key);
    if (!value)
        return false;
    if (!value->is_boolean())
        models::json::fail(key, "must be a boolean");
    return value->get<bool>();
}

std::optional<std::string> depositTextOf(const Json& settings, const char* key) {
    const Json* value = models::json::member(settings, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        models::json::fail(key, "must be a text");
    return value->get<std::string>();
}

std::optional<std::int64_t> depositWholeOf(const Json& settings, const char* key) {
    const Json* value = models::json::member(settings, key);
    if (!value)
        return std::nullopt;
    if (!value->is_number())
        models::json::fail(key, "must be a number");
    // A decimal is cut toward zero rather than rounded: 12.9 gives 12 and -12.9 gives -12.
    if (value->is_number_float())
        return static_cast<std::int64_t>(std::trunc(value->get<double>()));
    return value->get<std::int64_t>();
}

// Throws when the member is absent or not a number. The exception stays inside this file:
// readWindows catches it and reports the whole text as unreadable.
int windowMember(models::JsonView element, const char* key) {
    const auto v = element.find(key);
    if (!v || !v->isNumber())
        throw std::invalid_argument("window member");
    if (v->isDecimal())
        return static_cast<int>(std::trunc(v->asDouble()));
    return v->isUnsigned() ? static_cast<int>(v->asUint64()) : static_cast<int>(v->asInt64());
}

// None when the text is not a JSON array of window objects.
std::optional<std::vector<DepositPeakWindow>> readWindows(const std::string& text) {
    const auto parsed = models::JsonDocument::tryParse(text);
    if (!parsed || !parsed->root().isList())
        return std::nullopt;
    std::vector<DepositPeakWindow> windows;
    try {
        // The list is read whole or not at all: [{valid window}, 5] yields none, not one window. A
        // partial list would lose the unread entries when the settings are written back. An empty
        // array is readable and yields an empty list.
        for (const models::JsonView element : parsed->root().elements()) {
            if (!element.isObject())
                return std::nullopt;
            windows.push_back(DepositPeakWindow{windowMember(element, "weekday"), windowMember(element, "startMinute"),
                                                windowMember(element, "endMinute")});
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return windows;
}

// Writes an explicit null, so an unset member still appears in the patch instead of being left
// out.
Json nullOr(const std::optional<std::string>& value) { return value ? Json(*value) : Json(nullptr); }
Json nullOr(const std::optional<std::int64_t>& value) { return value ? Json(*value) : Json(nullptr); }

} // namespace

Json DepositPeakWindow::toJson() const {
    Json out = Json::object();
    out["weekday"] = weekday;
    out["startMinute"] = startMinute;
    out["endMinute"] = endMinute;
    return out;
}

std::size_t hashOf(const DepositPeakWindow& window) {
    std::size_t seed = std::hash<int>()(window.weekday);
    seed = combineHash(seed, std::hash<int>()(window.startMinute));
    return combineHash(seed, std::hash<int>()(window.endMinute));
}

BookingDepositSettings BookingDepositSettings::fromJson(const Json& settings) {
    BookingDepositSettings out;
    out.bookingDepositEnabled = depositFlagOf(settings, "bookingDepositEnabled");
    out.bookingDepositMode = depositTextOf(settings, "bookingDepositMode");
    out.bookingDepositValue = depositWholeOf(settings, "bookingDepositValue");
    out.bookingDepositNewCustomersOnly = depositFlagOf(settings, "bookingDepositNewCustomersOnly");
    out.bookingDepositMinTotalCents = depositWholeOf(settings, "bookingDepositMinTotalCents");
    // Empty text is treated like an absent member: neither peakWindows nor rawPeakWindows is
    // filled, and toJson then writes null. Any other text fills just one of the two, except that
    // "[]" leaves both empty and so also comes back as null.
    if (const auto text = depositTextOf(settings, "bookingDepositPeakWindows"); text && !text->empty()) {
        if (auto windows = readWindows(*text))
            out.peakWindows = std::move(*windows);
        else
            out.rawPeakWindows = *text;
    }
    // Only an absent scope becomes "all"; a text that is present is kept as it stands, even one
    // that is not a known scope.
    out.bookingDepositServicesScope = depositTextOf(settings, "bookingDepositServicesScope").value_or("all");
    out.bookingDepositStaffScope = depositTextOf(settings, "bookingDepositStaffScope").value_or("all");
    out.bookingDepositsPresent = depositFlagOf(settings, "bookingDepositsPresent");
    return out;
}

Json BookingDepositSettings::toJson() const {
    Json out = Json::object();
    out["bookingDepositEnabled"] = bookingDepositEnabled;
    out["bookingDepositMode"] = nullOr(bookingDepositMode);
    out["bookingDepositValue"] = nullOr(bookingDepositValue);
    out["bookingDepositNewCustomersOnly"] = bookingDepositNewCustomersOnly;
    out["bookingDepositMinTotalCents"] = nullOr(bookingDepositMinTotalCents);
    // While unreadable text is held the key is missing from the patch, which is different from the
    // null written for an empty list.
    if (!rawPeakWindows) {
        if (peakWindows.empty()) {
            out["bookingDepositPeakWindows"] = nullptr;
        } else {
            Json list = Json::array();
            for (const DepositPeakWindow& w : peakWindows)
                list.push_back(w.toJson());
            // The array goes out as text, not as nested JSON, because readWindows expects to parse
            // a string.
            out["bookingDepositPeakWindows"] = list.dump();
        }
    }
    out["bookingDepositServicesScope"] = bookingDepositServicesScope;
    out["bookingDepositStaffScope"] = bookingDepositStaffScope;
    return out;
}

std::size_t hashOf(const BookingDepositSettings& s) {
    std::size_t seed = std::hash<bool>()(s.bookingDepositEnabled);
    seed = combineHash(seed, std::hash<std::string>()(s.bookingDepositMode.value_or("\x01")));
    seed = combineHash(seed, std::hash<std::int64_t>()(s.bookingDepositValue.value_or(-1)));
    seed = combineHash(seed, std::hash<bool>()(s.bookingDepositNewCustomersOnly));
    seed = combineHash(seed, std::hash<std::int64_t>()(s.bookingDepositMinTotalCents.value_or(-1)));
    std::size_t windows = 0;
    // The windows are folded in list order, which matches the equality of the vectors: the same
    // windows in another order make different settings.
    for (const DepositPeakWindow& w : s.peakWindows)
        windows = combineHash(windows, hashOf(w));
    seed = combineHash(seed, windows);
    seed = combineHash(seed, std::hash<std::string>()(s.bookingDepositServicesScope));
    seed = combineHash(seed, std::hash<std::string>()(s.bookingDepositStaffScope));
    seed = combineHash(seed, std::hash<bool>()(s.bookingDepositsPresent));
    return combineHash(seed, std::hash<std::string>()(s.rawPeakWindows.value_or("\x01")));
}

std::optional<DepositConfigError> depositConfigErrorOf(const std::exception_ptr& failure) {
    if (!failure)
        return std::nullopt;
    try {
        // An exception_ptr gives no access to its type, so the failure is thrown again to let the
        // handlers sort it.
        std::rethrow_exception(failure);
    } catch (const network::ApiError& error) {
        if (!error.reply || error.reply->status != 400)
            return std::nullopt;
        const nlohmann::json body = error.reply->json();
        if (!body.is_object())
            return std::nullopt;
        const auto code = body.find("error");
        const auto field = body.find("field");
        // Both members are needed, since the result pairs a code with the form field it belongs
        // to. A 400 with only an error code is left to the caller's general handling.
        if (code == body.end() || field == body.end() || !code->is_string() || !field->is_string())
            return std::nullopt;
        std::string text = code->get<std::string>();
        if (!text.starts_with("deposit_"))
            return std::nullopt;
        return DepositConfigError{std::move(text), field->get<std::string>()};
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace glimmerpad::booking
