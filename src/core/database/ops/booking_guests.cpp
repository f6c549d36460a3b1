/*
 * Converts a guest list to JSON text and back, leniently when reading: a faulty field costs only
 * that field, and a faulty element only that guest. The ordered JSON type keeps members in the
 * order they are inserted, so guestIndex comes first in the written text.
 */
#include "core/database/ops/booking_guests.h"

#include <nlohmann/json.hpp>

namespace glimmerpad::db {

namespace {

std::optional<std::string> textMember(const nlohmann::ordered_json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

} // namespace

std::vector<BookingGuestItem> decodeBookingGuests(const std::optional<std::string>& text) {
    if (!text || text->empty())
        return {};
    const auto parsed = nlohmann::ordered_json::parse(*text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_array())
        return {};
    std::vector<BookingGuestItem> out;
    for (const auto& item : parsed) {
        if (!item.is_object())
            continue;
        BookingGuestItem guest;
        const auto index = item.find("guestIndex");
        // A fraction is cut toward zero, so 2.7 gives 2, while the text "2" is no number and
        // leaves 0. Repeated indexes are kept as separate guests.
        if (index != item.end() && index->is_number())
            guest.guestIndex = index->is_number_integer() ? index->get<std::int64_t>()
                                                          : static_cast<std::int64_t>(index->get<double>());
        guest.name = textMember(item, "name");
        guest.phone = textMember(item, "phone");
        guest.email = textMember(item, "email");
        out.push_back(std::move(guest));
    }
    return out;
}

std::string encodeBookingGuests(const std::vector<BookingGuestItem>& guests) {
    // Made an array explicitly, since a default JSON value would dump as "null" instead of "[]"
    // for no guests.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& g : guests) {
        nlohmann::ordered_json item{{"guestIndex", g.guestIndex}};
        // A set but empty text is still written; only an unset one is left out.
        if (g.name)
            item["name"] = *g.name;
        if (g.phone)
            item["phone"] = *g.phone;
        if (g.email)
            item["email"] = *g.email;
        list.push_back(std::move(item));
    }
    return list.dump();
}

} // namespace glimmerpad::db
