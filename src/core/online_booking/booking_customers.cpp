/*
 * Ties an online booking's people to customer rows and checks its party against limits and local
 * edits. matchOrCreateCustomer looks for an existing customer through findCustomerMatch and
 * inserts one if none fits; resolveGuestCustomers applies it to the further guests. Searching and
 * storing use the same normalized phone and email keys, which is what lets the plain equality
 * queries find earlier rows. partyEditedSince loads the stored party and leaves the comparison to
 * partyEditedLocally.
 */
#include "core/online_booking/booking_customers.h"

#include "core/appointments/appointment_text.h"
#include "core/booking/booking_caps.h"
#include "core/database/app_database.h"
#include "core/database/ops/row_operations.h"
#include "core/database/table_layer.h"
#include "core/utils/contact_normalize.h"

#include <QString>

#include <algorithm>

namespace glimmerpad::online_booking {

namespace {

std::string idList(const std::vector<std::int64_t>& ids) {
    std::string out = "[";
    for (std::size_t i = 0; i < ids.size(); ++i)
        out += (i ? ", " : "") + std::to_string(ids[i]);
    return out + "]";
}

// Gives nothing both for an absent number and for one the normalizer turns down, so callers treat
// the two alike.
std::optional<std::string> phoneKey(const std::optional<std::string>& phone) {
    if (!phone)
        return std::nullopt;
    const auto key = utils::normalizePhone(QString::fromStdString(*phone));
    return key ? std::optional<std::string>(key->toStdString()) : std::nullopt;
}

std::optional<std::string> emailKey(const std::optional<std::string>& email) {
    if (!email)
        return std::nullopt;
    const auto key = utils::normalizeEmail(QString::fromStdString(*email));
    return key ? std::optional<std::string>(key->toStdString()) : std::nullopt;
}

// The column name is joined into the SQL because a name cannot be bound as a parameter; pass only
// fixed literals, as findCustomerMatch does. Without a key no query runs, and deleted and guest
// rows are left out.
std::vector<std::int64_t> candidatesBy(db::AppDatabase& db, const char* column, const std::optional<std::string>& key) {
    std::vector<std::int64_t> out;
    if (!key)
        return out;
    for (const auto& row : db.select(std::string("SELECT id FROM customers WHERE ") + column +
                                         " = ? AND deleted_at IS NULL AND is_guest = 0 ORDER BY id",
                                     {*key}))
        out.push_back(network::apptInt(row[0]));
    return out;
}

std::string trimmed(const std::optional<std::string>& text) {
    return text ? QString::fromStdString(*text).trimmed().toStdString() : std::string();
}

} // namespace

AmbiguousCustomerException::AmbiguousCustomerException(std::vector<std::int64_t> candidates)
    : std::runtime_error("AmbiguousCustomerException(" + idList(candidates) + ")"), candidates_(std::move(candidates)) {}

ChosenCustomerUnavailableException::ChosenCustomerUnavailableException(std::int64_t customerId)
    : std::runtime_error("ChosenCustomerUnavailableException(" + std::to_string(customerId) + ")"),
      customerId_(customerId) {}

CustomerMatch findCustomerMatch(db::AppDatabase& db, const std::optional<std::string>& email, bool emailVerified,
                                const std::optional<std::string>& phone, bool phoneVerified) {
    // An unverified contact is passed as no key, so it yields no candidates and cannot tie the
    // booking to someone else's record.
    const auto byPhone = candidatesBy(db, "phone", phoneVerified ? phoneKey(phone) : std::nullopt);
    const auto byEmail = candidatesBy(db, "email", emailVerified ? emailKey(email) : std::nullopt);
    // A single phone match wins even when the email belongs to another customer.
    if (byPhone.size() == 1)
        return {CustomerMatch::Kind::matched, byPhone};
    if (byPhone.size() > 1) {
        std::vector<std::int64_t> both;
        for (const std::int64_t id : byPhone)
            if (std::find(byEmail.begin(), byEmail.end(), id) != byEmail.end())
                both.push_back(id);
        // The email only narrows a shared phone: phone ids 4 and 9 with email ids 9 and 12 leave 9
        // as the match. If none or several remain, all the phone candidates are reported as
        // ambiguous.
        if (both.size() == 1)
            return {CustomerMatch::Kind::matched, both};
        return {CustomerMatch::Kind::ambiguous, byPhone};
    }
    if (byEmail.size() == 1)
        return {CustomerMatch::Kind::matched, byEmail};
    if (byEmail.size() > 1)
        return {CustomerMatch::Kind::ambiguous, byEmail};
    return {};
}

// A chosen customer comes first, then createNew skips the search, and otherwise a match is looked
// for. Throws when the chosen customer is not live or the match is ambiguous, before anything is
// inserted.
std::int64_t matchOrCreateCustomer(db::AppDatabase& db, const CustomerDetails& d, const db::DateTime& now) {
    if (d.chosenCustomerId) {
        const auto live = db.selectValue("SELECT COUNT(*) FROM customers WHERE id = ? AND deleted_at IS NULL AND is_guest = 0",
                                         {*d.chosenCustomerId});
        if (!live || network::apptInt(*live) == 0)
            throw ChosenCustomerUnavailableException(*d.chosenCustomerId);
        return *d.chosenCustomerId;
    }
    if (!d.createNew) {
        const CustomerMatch match = findCustomerMatch(db, d.email, d.emailVerified, d.phone, d.phoneVerified);
        if (match.kind == CustomerMatch::Kind::matched)
            return match.ids.front();
        if (match.kind == CustomerMatch::Kind::ambiguous)
            throw AmbiguousCustomerException(match.ids);
    }
    std::string name = trimmed(d.name);
    if (name.empty())
        name = "Online Guest";
    // The verified flags play no part here: an unverified contact is still stored, though it was
    // not used for matching. One that cannot be normalized is stored as NULL.
    const auto phone = phoneKey(d.phone);
    const auto email = emailKey(d.email);
    db.execute("INSERT INTO customers (name, phone, email, created_at, updated_at, device_id) VALUES (?, ?, ?, ?, ?, ?)",
               {name, phone ? db::SqlValue(*phone) : db::SqlValue(nullptr), email ? db::SqlValue(*email) : db::SqlValue(nullptr),
                now.storedSeconds(), now.storedSeconds(), std::string(kCloudBookingDevice)});
    // Has to follow the INSERT on the same connection with no other insert between, or it would
    // return another row's id.
    return network::apptInt(*db.selectValue("SELECT last_insert_rowid()"));
}

std::map<std::int64_t, std::int64_t> resolveGuestCustomers(db::AppDatabase& db, const std::vector<std::int64_t>& guestIndexes,
                                                           const std::vector<booking::BookingGuestItem>& guests,
                                                           const db::DateTime& now) {
    std::map<std::int64_t, const booking::BookingGuestItem*> first;
    // emplace keeps the first entry when a guest index occurs twice.
    for (const auto& guest : guests)
        first.emplace(guest.guestIndex, &guest);
    std::map<std::int64_t, std::int64_t> out;
    for (const std::int64_t index : guestIndexes) {
        // Index 0, negative indexes and repeats are passed over, so the result holds no entry for
        // index 0.
        if (index <= 0 || out.count(index))
            continue;
        // Labels count from one while indexes count from zero: index 1 becomes "Guest 2".
        const std::string label = "Guest " + std::to_string(index + 1);
        const auto it = first.find(index);
        const booking::BookingGuestItem* guest = it == first.end() ? nullptr : it->second;
        // A name or one usable contact is enough for an ordinary customer record. A guest with
        // neither, or with no entry at all, gets a row marked as guest, which candidatesBy does
        // not return for later bookings.
        if (guest && (!trimmed(guest->name).empty() || phoneKey(guest->phone) || emailKey(guest->email))) {
            CustomerDetails details;
            details.name = trimmed(guest->name).empty() ? label : trimmed(guest->name);
            details.phone = guest->phone;
            details.email = guest->email;
            out[index] = matchOrCreateCustomer(db, details, now);
            continue;
        }
        db::CustomerRowOptions options;
        options.isGuest = true;
        options.deviceId = kCloudBookingDevice;
        out[index] = db.transaction([&] { return db::createCustomerRow(db, label, options); });
    }
    return out;
}

bool hasGuestOutOfRange(const std::vector<booking::BookingServiceItem>& lines, const std::set<std::int64_t>& storeGuests) {
    std::set<std::int64_t> outside;
    for (const auto& line : lines) {
        // An index outside 0 to 1000 fails at once, even if the store added that guest.
        if (line.guestIndex < 0 || line.guestIndex > 1000)
            return true;
        if (!storeGuests.count(line.guestIndex))
            outside.insert(line.guestIndex);
    }
    // Counts distinct guests, not lines: three lines for one unknown guest count once. Ten such
    // guests pass, eleven do not.
    return outside.size() > 10;
}

bool isOverLimit(const db::DateTime& start, const db::DateTime& end, const std::vector<booking::BookingServiceItem>& lines,
                 const std::set<std::int64_t>& storeGuests) {
    std::vector<std::int64_t> guests;
    // One entry per line, repeats included, since the cap is on the services of a single guest.
    for (const auto& line : lines)
        guests.push_back(line.guestIndex);
    if (booking::guestOverServiceCap(guests, booking::kMaxServicesSingleGuest))
        return true;
    // Whole-number division drops part minutes, so 480 minutes and 59 seconds still pass and 481
    // minutes do not.
    if ((end.msSinceEpoch() - start.msSinceEpoch()) / 60000 > 480)
        return true;
    return hasGuestOutOfRange(lines, storeGuests);
}

std::set<std::int64_t> activeGuestIndexes(db::AppDatabase& db, std::int64_t appointmentId) {
    std::set<std::int64_t> out;
    for (const auto& row : db.select("SELECT guest_index FROM appointment_guests WHERE appointment_id = ? AND removed_at IS NULL",
                                     {appointmentId}))
        out.insert(network::apptInt(row[0]));
    return out;
}

bool partyEditedLocally(const std::set<std::int64_t>& bookedGuests, const std::set<BookingLineKey>& bookedKeys,
                        const std::set<std::int64_t>& activeGuests, bool timed, const std::set<BookingLineKey>& storedKeys) {
    if (timed)
        return true;
    if (bookedKeys.size() != storedKeys.size())
        return true;
    // With equal sizes, finding each stored key among the booked ones proves the sets equal, so
    // the reverse check is not needed.
    for (const auto& key : storedKeys)
        if (!bookedKeys.count(key))
            return true;
    std::set<std::int64_t> booked = bookedGuests;
    // Guest 0 is added to both sides so that its absence from one is not taken for an edit: booked
    // {1} and active {0, 1} compare as equal.
    booked.insert(0);
    std::set<std::int64_t> active = activeGuests;
    active.insert(0);
    return booked != active;
}

bool partyEditedSince(db::AppDatabase& db, std::int64_t appointmentId, const std::vector<booking::BookingServiceItem>& lines) {
    std::set<BookingLineKey> storedKeys;
    bool timed = false;
    for (const auto& row : db.select("SELECT guest_index, service_id, sort_order, start_offset_min, duration_override_min "
                                     "FROM appointment_services WHERE appointment_id = ?",
                                     {appointmentId})) {
        // A set would merge two rows with the same key and hide the extra one, so a repeat counts
        // as an edit straight away. The order of guest, service and sort position must agree with
        // lineKeyOf, whose keys are compared with these.
        if (!storedKeys.insert({network::apptInt(row[0]), network::apptInt(row[1]), network::apptInt(row[2])}).second)
            return true;
        // A start offset or duration set on any row marks the party as timed, which
        // partyEditedLocally takes as an edit by itself.
        timed = timed || !std::holds_alternative<std::nullptr_t>(row[3]) || !std::holds_alternative<std::nullptr_t>(row[4]);
    }
    std::set<BookingLineKey> bookedKeys;
    std::set<std::int64_t> bookedGuests;
    for (const auto& line : lines) {
        if (!bookedKeys.insert(lineKeyOf(line)).second)
            return true;
        bookedGuests.insert(line.guestIndex);
    }
    return partyEditedLocally(bookedGuests, bookedKeys, activeGuestIndexes(db, appointmentId), timed, storedKeys);
}

} // namespace glimmerpad::online_booking
