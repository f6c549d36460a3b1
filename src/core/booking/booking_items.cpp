#include "core/booking/booking_items.h"

#include "core/models/json_read.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace glimmerpad::booking {

namespace {

using models::JsonView;

std::int64_t wholeNumber(JsonView item, const char* key, bool required) {
    const auto value = models::json::member(item, key);
    if (!value || value->isNull()) {
        if (required)
            throw models::JsonDecodeError(key, "is missing");
        return 0;
    }
    if (!value->isNumber())
        throw models::JsonDecodeError(key, "is not a number");
    return static_cast<std::int64_t>(value->asDouble());
}

std::optional<std::string> textMember(JsonView item, const char* key) {
    const auto value = item.find(key);
    if (!value || !value->isText())
        return std::nullopt;
    return std::string(value->asText());
}

nlohmann::ordered_json jsonOf(const BookingServiceItem& line) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["serviceId"] = line.serviceId;
    out["staffId"] = line.staffId;
    out["sortOrder"] = line.sortOrder;
    if (line.guestIndex != 0)
        out["guestIndex"] = line.guestIndex;
    if (line.staffRequested.value_or(false))
        out["staffRequested"] = true;
    return out;
}

nlohmann::ordered_json jsonOf(const BookingGuestItem& guest) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["guestIndex"] = guest.guestIndex;
    if (guest.name)
        out["name"] = *guest.name;
    if (guest.phone)
        out["phone"] = *guest.phone;
    if (guest.email)
        out["email"] = *guest.email;
    return out;
}

std::string dumped(const nlohmann::ordered_json& value) {
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

} // namespace

BookingServiceItem BookingServiceItem::copyWith(std::optional<std::int64_t> guest, std::optional<std::int64_t> staff) const {
    BookingServiceItem out = *this;
    if (guest)
        out.guestIndex = *guest;
    if (staff)
        out.staffId = *staff;
    return out;
}

std::string BookingServiceItem::toJsonText() const {
    return dumped(jsonOf(*this));
}

BookingServiceItem BookingServiceItem::fromJson(JsonView item) {
    models::json::requireObject(item, "services[]");
    BookingServiceItem out;
    out.serviceId = wholeNumber(item, "serviceId", true);
    out.staffId = wholeNumber(item, "staffId", true);
    out.sortOrder = wholeNumber(item, "sortOrder", false);
    out.guestIndex = wholeNumber(item, "guestIndex", false);
    if (const auto requested = item.find("staffRequested"); requested && requested->isBoolean())
        out.staffRequested = requested->asBool();
    return out;
}

BookingGuestItem BookingGuestItem::fromJson(JsonView item) {
    BookingGuestItem out;
    if (!item.isObject())
        return out;
    if (const auto index = item.find("guestIndex"); index && index->isNumber())
        out.guestIndex = static_cast<std::int64_t>(index->asDouble());
    out.name = textMember(item, "name");
    out.phone = textMember(item, "phone");
    out.email = textMember(item, "email");
    return out;
}

bool BookingDeposit::isDepositStatus(const std::string& status) {
    static const char* const kStatuses[] = {"held",     "captured", "capture_failed", "voided",   "refunding",
                                            "refunded", "refund_failed", "retained", "credited", "refunded_externally"};
    for (const char* known : kStatuses)
        if (status == known)
            return true;
    return false;
}

std::optional<BookingDeposit> BookingDeposit::fromColumns(std::optional<std::int64_t> amountCents,
                                                          const std::optional<std::string>& status,
                                                          std::optional<std::int64_t> totalCents) {
    if (!amountCents || *amountCents < 1 || !totalCents || *totalCents < 0 || !status || !isDepositStatus(*status))
        return std::nullopt;
    return BookingDeposit{*amountCents, *totalCents, *status};
}

std::optional<BookingDeposit> BookingDeposit::fromPayload(JsonView value) {
    if (!value.isObject())
        return std::nullopt;
    const auto integerOf = [&value](const char* key) -> std::optional<std::int64_t> {
        const auto member = value.find(key);
        if (!member || !member->isNumber() || member->isUnsigned())
            return std::nullopt;
        if (member->isInteger())
            return member->asInt64();
        // A whole number written with a fraction (2500.0) is still whole cents.
        const double d = member->asDouble();
        if (!std::isfinite(d) || std::trunc(d) != d || std::fabs(d) > 9.0e15)
            return std::nullopt;
        return static_cast<std::int64_t>(d);
    };
    return fromColumns(integerOf("amountCents"), textMember(value, "status"), integerOf("totalCents"));
}

std::string encodeBookingServices(const std::vector<BookingServiceItem>& lines) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const auto& line : lines)
        out.push_back(jsonOf(line));
    return dumped(out);
}

std::vector<BookingServiceItem> decodeBookingServices(const std::string& text) {
    std::vector<BookingServiceItem> out;
    const auto document = models::JsonDocument::tryParse(text);
    if (!document || !document->root().isList())
        return out;
    try {
        for (const JsonView element : document->root().elements())
            if (element.isObject())
                out.push_back(BookingServiceItem::fromJson(element));
    } catch (const models::JsonDecodeError&) {
        return {};
    }
    return out;
}

std::optional<std::string> encodeBookingGuests(const std::vector<BookingGuestItem>& guests) {
    if (guests.empty())
        return std::nullopt;
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const auto& guest : guests)
        out.push_back(jsonOf(guest));
    return dumped(out);
}

std::vector<BookingGuestItem> decodeBookingGuests(const std::optional<std::string>& text) {
    std::vector<BookingGuestItem> out;
    if (!text || text->empty())
        return out;
    const auto document = models::JsonDocument::tryParse(*text);
    if (!document || !document->root().isList())
        return out;
    for (const JsonView element : document->root().elements())
        if (element.isObject())
            out.push_back(BookingGuestItem::fromJson(element));
    return out;
}

} // namespace glimmerpad::booking
