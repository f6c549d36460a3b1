/*
 * Applies one online-booking intent to the local database, choosing a handler by the intent's
 * text. A created booking is parsed, its staff and resources are checked, and it then ends either
 * as a scheduled appointment or as a pending request for staff to decide, with a bell
 * notification. PendingRequest carries the parsed booking through those checks, so each exit to
 * the pending path saves what is known by then. The cloud booking id ties everything together: it
 * is looked up before anything is written and stored on whichever row results. Malformed payloads
 * throw, while a customer match that stays ambiguous falls back to a pending request.
 */
#include "core/online_booking/booking_intent_applier.h"

#include "core/appointments/appointment_text.h"
#include "core/appointments/resource_bookings.h"
#include "core/database/app_database.h"
#include "core/database/ops/party_placeholders.h"
#include "core/database/ops/row_operations.h"
#include "core/database/tables/appointment_guests_table.h"
#include "core/database/tables/appointments_table.h"
#include "core/models/json_read.h"
#include "core/notifications/notification_service.h"
#include "core/notifications/notification_text.h"
#include "core/observability/obs_event.h"
#include "core/observability/obs_logger.h"
#include "core/online_booking/booking_customers.h"
#include "core/online_booking/booking_staff_resolver.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QRegularExpression>

#include <set>

Q_LOGGING_CATEGORY(lcBookingIntake, "glimmerpad.online_booking")

namespace glimmerpad::online_booking {

namespace {

using booking::BookingGuestItem;
using booking::BookingServiceItem;
using models::JsonDocument;
using models::JsonView;

// Absent and all-blank text both come out as an empty string, so callers need only one empty()
// test.
std::string trimmedText(const std::optional<std::string>& text) {
    return text ? QString::fromStdString(*text).trimmed().toStdString() : std::string();
}

// A member of the wrong type reads the same as a missing one: a numeric phone gives none rather
// than an error.
std::optional<std::string> optionalText(JsonView object, const char* key) {
    const auto value = object.find(key);
    if (!value || !value->isText())
        return std::nullopt;
    return std::string(value->asText());
}

// Only a JSON true counts. A missing member, null, the number 1 or the text "true" all give false,
// so a contact is never taken as verified by accident.
bool optionalFlag(JsonView object, const char* key) {
    const auto value = object.find(key);
    return value && value->isBoolean() && value->asBool();
}

// Checks only that the member is there and is text; whether it is a readable instant is left to
// parseUtc, which receives the result.
std::string requiredTime(JsonView payload, const char* key, const std::string& bookingId) {
    const auto value = payload.find(key);
    if (!value || !value->isText())
        throw BookingPayloadError(std::string("booking intent has no ") + key + " for " + bookingId);
    return std::string(value->asText());
}

db::SqlValue orNull(const std::optional<std::string>& text) {
    return text ? db::SqlValue(*text) : db::SqlValue(nullptr);
}

// Gives none both when no row matches and when the selected value is NULL, so a result always
// holds a real id.
std::optional<std::int64_t> firstId(db::AppDatabase& db, const std::string& sql, const std::string& bookingId) {
    const auto value = db.selectValue(sql, {bookingId});
    if (!value || std::holds_alternative<std::nullptr_t>(*value))
        return std::nullopt;
    return network::apptInt(*value);
}

// The appointment's guest rows follow the booked party: each booked guest's row names its customer
// and is live; a live row of a guest no line books any more is marked removed.
void syncGuestRows(db::AppDatabase& db, std::int64_t appointmentId, const std::vector<BookingServiceItem>& lines,
                   const std::map<std::int64_t, std::int64_t>& guestCustomers, const db::DateTime& now) {
    // Removed rows are loaded too, so that a guest who returns gets the old row back instead of a
    // second one.
    std::map<std::int64_t, db::AppointmentGuest> rows;
    for (auto& row : db.appointmentGuests().select(db::Where("appointment_id = ?", {appointmentId})))
        rows[row.guestIndex] = row;
    for (const auto& [guestIndex, customerId] : guestCustomers) {
        // Index 0 is the booker, whose customer stands on the appointment itself, so no guest row
        // is written for it.
        if (guestIndex <= 0)
            continue;
        const auto it = rows.find(guestIndex);
        if (it == rows.end()) {
            db.execute("INSERT INTO appointment_guests (appointment_id, guest_index, customer_id) VALUES (?, ?, ?)",
                       {appointmentId, guestIndex, customerId});
        } else if (it->second.customerId != customerId || it->second.removedAt) {
            // Clearing removed_at brings a removed guest back. A row that is live and already
            // names this customer is not written at all.
            db.execute("UPDATE appointment_guests SET customer_id = ?, removed_at = NULL WHERE id = ?",
                       {customerId, it->second.id});
        }
    }
    std::set<std::int64_t> booked;
    for (const auto& line : lines)
        booked.insert(line.guestIndex);
    // Works on the rows as read before the writes above, so a row just inserted or revived is not
    // touched here. With live rows for guests 1 and 2 and lines for 0 and 2 only, row 1 gets
    // removed_at and row 2 stays.
    for (const auto& [guestIndex, row] : rows)
        if (!row.removedAt && !booked.count(guestIndex))
            db.execute("UPDATE appointment_guests SET removed_at = ? WHERE id = ?", {now.storedSeconds(), row.id});
}

} // namespace

// Everything a booking_requests row needs, gathered while a created intent is read. The confirming
// path takes its names, contacts, guests and deposit from here as well, so both outcomes rest on
// the same parsed values.
struct BookingIntentApplier::PendingRequest {
    std::string bookingId;
    db::DateTime start;
    db::DateTime end;
    std::string timezone;
    std::vector<BookingServiceItem> lines;
    std::vector<BookingGuestItem> guests;
    bool phoneVerified = false;
    bool emailVerified = false;
    std::optional<std::string> name;
    std::optional<std::string> phone;
    std::optional<std::string> email;
    // Stored as has_conflict. It stays false when the booking waits only because auto-confirm is
    // off or the customer is ambiguous.
    bool hasConflict = false;
    std::optional<booking::BookingDeposit> deposit;
    // Counts the booker, hence 1 for someone coming alone; it only feeds the guests suffix of the
    // bell text.
    int partySize = 1;
};

BookingIntentApplier::BookingIntentApplier(std::string deviceId, std::shared_ptr<obs::ObsLogger> logger,
                                           std::function<db::DateTime()> now)
    : deviceId_(std::move(deviceId)), logger_(std::move(logger)), now_(std::move(now)) {}

// Hands out the clock itself rather than one reading; without an injected one, the system clock.
std::function<db::DateTime()> BookingIntentApplier::clock() const {
    return now_ ? now_ : std::function<db::DateTime()>(db::DateTime::now);
}

db::DateTime BookingIntentApplier::now() const {
    return now_ ? now_() : db::DateTime::now();
}

// Does nothing without a logger. Money risk raises the severity from warning to error and also
// marks the context, so the event can be found by either.
void BookingIntentApplier::report(std::string type, std::string message, nlohmann::ordered_json context,
                                  bool moneyRisk) const {
    if (!logger_)
        return;
    obs::ObsEventDraft draft;
    draft.type = std::move(type);
    draft.severity = moneyRisk ? obs::ObsSeverity::error : obs::ObsSeverity::warning;
    if (moneyRisk)
        context["moneyRisk"] = true;
    draft.message = std::move(message);
    draft.context = std::move(context);
    logger_->reportError(std::move(draft));
}

// Accepts any explicit offset and converts it: 2024-03-05T10:00:00+02:00 becomes 08:00 UTC. Text
// without a zone is refused, because Qt would read it as local time and the instant would then
// depend on this machine's time zone.
db::DateTime BookingIntentApplier::parseUtc(const std::string& text, const std::string& bookingId) {
    static const QRegularExpression zone(QStringLiteral("(Z|[+-]\\d{2}(:?\\d{2})?)$"), QRegularExpression::CaseInsensitiveOption);
    const QString value = QString::fromStdString(text).trimmed();
    const QDateTime parsed = QDateTime::fromString(value, Qt::ISODateWithMs);
    const int t = value.indexOf(QLatin1Char('T'));
    // The zone is looked for only from the T onwards. Otherwise the end of a bare date such as
    // 2024-03-05 would match as the offset -05.
    const bool zoned = t > 0 && zone.match(value.mid(t)).hasMatch();
    // Tested before the validity check so that a well-formed time lacking a zone gets its own
    // message; text that does not parse falls through to the next throw.
    if (parsed.isValid() && !zoned)
        throw BookingPayloadError("booking intent has a non-UTC timestamp for " + bookingId + ": " + text);
    if (!parsed.isValid())
        throw BookingPayloadError("booking intent has an unreadable timestamp for " + bookingId + ": " + text);
    return db::DateTime::fromMsSinceEpoch(parsed.toMSecsSinceEpoch());
}

void BookingIntentApplier::apply(db::AppDatabase& db, const BookingOutboxItem& item) const {
    // Both forms share one handler; the flag decides whether guest details are read from the
    // payload.
    if (item.intent == "created" || item.intent == "group_created") {
        onCreated(db, item.bookingId, item.payload, item.intent == "group_created");
        return;
    }
    if (item.intent == "deposit_updated") {
        onDepositUpdated(db, item.bookingId, item.payload);
        return;
    }
    if (item.intent == "rescheduled" || item.intent == "group_rescheduled") {
        // These two tests guard the moves only and run before either handler, so a move they stop
        // changes nothing. The other intents go straight to their handlers.
        if (isRedelivery(db, item) || holdAlreadyExpired(item))
            return;
        if (item.intent == "rescheduled")
            onRescheduled(db, item.bookingId, item.payload, item.seq);
        else
            onGroupRescheduled(db, item.bookingId, item.payload, item.seq);
        return;
    }
    // One handler serves both; the intent text is passed along so that it can tell a cancellation
    // from an expiry.
    if (item.intent == "cancelled" || item.intent == "expired") {
        onCancelByStatus(db, item.bookingId, item.intent);
        return;
    }
    if (item.intent == "reschedule_expired") {
        onRescheduleExpired(db, item.bookingId, item.payload);
        return;
    }
    // Any other text: nothing to do.
}

void BookingIntentApplier::onCreated(db::AppDatabase& db, const std::string& bookingId,
                                     const nlohmann::ordered_json& payloadJson, bool group) const {
    // Without its booking id a booking could never be matched again: not its repeats, moves,
    // cancellation or deposit.
    if (bookingId.empty())
        throw BookingPayloadError("created intent has no booking id");
    // A repeated "created" is harmless: the booking is already here in one form or another.
    if (firstId(db, "SELECT id FROM appointments WHERE cloud_booking_id = ? LIMIT 1", bookingId) ||
        firstId(db, "SELECT id FROM booking_requests WHERE cloud_booking_id = ? LIMIT 1", bookingId))
        return;
    // The replace handler swaps invalid UTF-8 for the replacement character. With the default
    // handler, dump would throw on a single bad byte in a customer's name and the booking would be
    // lost to it.
    const JsonDocument document(payloadJson.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace),
                                "booking intent");
    const JsonView payload = document.root();
    const db::DateTime start = parseUtc(requiredTime(payload, "requestedStart", bookingId), bookingId);
    const db::DateTime end = parseUtc(requiredTime(payload, "requestedEnd", bookingId), bookingId);

    const auto services = payload.find("services");
    // A missing list and a member of another type are both refused, with different wording, before
    // anything has been written.
    if (!services || !services->isList())
        throw models::JsonDecodeError("services", services ? "is not a list" : "is missing");
    std::vector<BookingServiceItem> lines = models::json::readEach(*services, "services", [](JsonView line) {
        return BookingServiceItem::fromJson(line);
    });
    if (!group)
        for (auto& line : lines)
            line = line.copyWith(0, std::nullopt);
    if (lines.empty())
        throw BookingPayloadError("created intent has no services: " + bookingId);

    const auto consumerMember = payload.find("consumer");
    // Stands in for a consumer that is missing or not an object: the reads below then find no
    // name, phone or email and leave both verified flags false.
    const JsonDocument empty("{}", "consumer");
    const JsonView consumer = consumerMember && consumerMember->isObject() ? *consumerMember : empty.root();
    PendingRequest request;
    request.bookingId = bookingId;
    request.start = start;
    request.end = end;
    request.timezone = optionalText(payload, "timezone").value_or("");
    request.name = optionalText(consumer, "name");
    request.phone = optionalText(consumer, "phone");
    request.email = optionalText(consumer, "email");
    request.phoneVerified = optionalFlag(consumer, "phoneVerified");
    request.emailVerified = optionalFlag(consumer, "emailVerified");

    // An unreadable deposit does not hold up the booking: it is reported, request.deposit stays
    // none, and the deposit columns of a new row become NULL.
    if (const auto deposit = payload.find("deposit"); deposit && !deposit->isNull()) {
        request.deposit = booking::BookingDeposit::fromPayload(*deposit);
        if (!request.deposit)
            report("booking_deposit_malformed", "created intent carries an unparseable deposit block: ignored",
                   {{"bookingId", bookingId}});
    }

    // The set removes repeats and sorts. Lines for guests 2, 0, 1 and 2 give the indexes 1 and 2,
    // and with the booker a party of 3.
    std::set<std::int64_t> guestSet;
    for (const auto& line : lines)
        if (line.guestIndex != 0)
            guestSet.insert(line.guestIndex);
    const std::vector<std::int64_t> guestIndexes(guestSet.begin(), guestSet.end());
    if (group) {
        // The guests follow the service lines, not the guest list: details for a guest without a
        // line are dropped, and a guest with a line but no details gets an item holding just the
        // index. If an index is listed twice, emplace keeps the first.
        std::map<std::int64_t, BookingGuestItem> first;
        if (const auto guests = payload.find("guests"); guests && guests->isList())
            for (const JsonView guest : guests->elements())
                if (guest.isObject()) {
                    const BookingGuestItem read = BookingGuestItem::fromJson(guest);
                    first.emplace(read.guestIndex, read);
                }
        for (const std::int64_t index : guestIndexes) {
            const auto it = first.find(index);
            request.guests.push_back(it != first.end() ? it->second : BookingGuestItem{index, {}, {}, {}});
        }
    }
    request.partySize = static_cast<int>(guestIndexes.size()) + 1;

    // Leaves before staff are resolved or overlaps are searched, so the request keeps the lines as
    // read from the payload and is marked as a conflict.
    if (isOverLimit(start, end, lines)) {
        request.lines = lines;
        request.hasConflict = true;
        insertPendingRequest(db, request);
        return;
    }
    const bool autoConfirm = db::readStoreSettings(db).bookingAutoConfirm;
    const auto windows = bookingLineWindows(db, start, end, lines);
    const ResolvedLines resolved = resolveBookingLinesStaff(db, lines, windows);
    // An empty or reversed window, such as 10:00 to 10:00, is not an error here: the booking is
    // kept as a conflicting request. The overlap and resource checks are skipped, as they need a
    // real span of time.
    const bool validWindow = start < end;
    const bool partyOverlap =
        validWindow && !resolved.unresolved && bookingPartyStaffOverlap(db, start, end, resolved.lines);
    std::vector<std::int64_t> resources;
    // Resources are looked up only if the booking could still be confirmed. With auto-confirm off
    // they are not checked, so has_conflict then says nothing about them.
    if (validWindow && autoConfirm && !resolved.unresolved && !partyOverlap) {
        std::vector<std::int64_t> serviceIds;
        for (const auto& line : resolved.lines)
            serviceIds.push_back(line.serviceId);
        resources = network::resourcesRequiredByServices(db, serviceIds);
    }
    bool resourceConflict = false;
    if (!resources.empty()) {
        const auto capacities = network::resourceCapacities(db, resources);
        const auto holds = network::liveResourceBookingsOverlapping(db, start, end);
        resourceConflict =
            booking::checkResourceConflict(holds, start.msSinceEpoch(), end.msSinceEpoch(), resources, capacities).hasConflict;
    }
    request.lines = resolved.lines;
    if (!validWindow || !autoConfirm || resolved.unresolved || partyOverlap || resourceConflict) {
        // The conditional covers the whole or-chain: unresolved staff, a bad window or a party
        // overlap gives true, and otherwise the resource result decides. A booking waiting only
        // for auto-confirm therefore gets false.
        request.hasConflict = resolved.unresolved || !validWindow || partyOverlap ? true : resourceConflict;
        insertPendingRequest(db, request);
        return;
    }

    // Customer, guests and appointment are written in one transaction. An empty result means that
    // no appointment was made and the booking must be kept as a request.
    const std::optional<std::int64_t> appointmentId = db.transaction([&]() -> std::optional<std::int64_t> {
        CustomerDetails details;
        details.name = request.name;
        details.phone = request.phone;
        details.email = request.email;
        details.phoneVerified = request.phoneVerified;
        details.emailVerified = request.emailVerified;
        std::int64_t customerId = 0;
        try {
            customerId = matchOrCreateCustomer(db, details, now());
        } catch (const AmbiguousCustomerException&) {
            return std::nullopt;
        }
        ConfirmedBooking confirmed;
        confirmed.bookingId = bookingId;
        confirmed.customerId = customerId;
        confirmed.deposit = request.deposit;
        confirmed.start = start;
        confirmed.end = end;
        confirmed.guestCustomers = resolveGuestCustomers(db, guestIndexes, request.guests, now());
        confirmed.resourceIds = resources;
        confirmed.resourceStart = start;
        confirmed.resourceEnd = end;
        confirmed.lines = resolved.lines;
        confirmed.typedName = request.name;
        return insertConfirmedAppointment(db, confirmed);
    });
    if (!appointmentId) {
        // The time, staff and resources have passed by now; only the customer is undecided, so
        // staff see a request without a conflict.
        request.hasConflict = false;
        insertPendingRequest(db, request);
        return;
    }
    // The bell is raised only once the transaction has returned an appointment id, so it cannot
    // announce a booking that was not stored.
    std::string name = trimmedText(request.name);
    if (name.empty())
        name = "Online Guest";
    notifications::NotificationService(db, now_ ? now_ : db::DateTime::now)
        .createForConfirmedBooking(*appointmentId,
                                   name + notifications::kBellSeparator + notifications::bellTime(start) +
                                       notifications::bellGuestsSuffix(request.partySize),
                                   bookingId, "Online booking confirmed", bookingId);
}

// Stores the booking as pending and rings the bell for it. The row is read back afterwards because
// the insert may be ignored and the notification needs the row's id.
void BookingIntentApplier::insertPendingRequest(db::AppDatabase& db, const PendingRequest& r) const {
    // A blank name is stored as NULL, not as empty text; phone and email are stored as they came.
    const std::string name = trimmedText(r.name);
    db.execute(
        "INSERT OR IGNORE INTO booking_requests (cloud_booking_id, requested_start, requested_end, timezone, "
        "services_json, guests_json, phone_verified, email_verified, customer_name, customer_phone, customer_email, "
        "status, has_conflict, created_at, deposit_amount_cents, deposit_total_cents, deposit_status) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'pending', ?, ?, ?, ?, ?)",
        {r.bookingId, r.start.storedSeconds(), r.end.storedSeconds(), r.timezone, booking::encodeBookingServices(r.lines),
         orNull(booking::encodeBookingGuests(r.guests)), std::int64_t(r.phoneVerified ? 1 : 0),
         std::int64_t(r.emailVerified ? 1 : 0), name.empty() ? db::SqlValue(nullptr) : db::SqlValue(name), orNull(r.phone),
         orNull(r.email), std::int64_t(r.hasConflict ? 1 : 0), now().storedSeconds(),
         r.deposit ? db::SqlValue(r.deposit->amountCents) : db::SqlValue(nullptr),
         r.deposit ? db::SqlValue(r.deposit->totalCents) : db::SqlValue(nullptr),
         r.deposit ? db::SqlValue(r.deposit->status) : db::SqlValue(nullptr)});
    const auto row = db.select("SELECT id, customer_name, requested_start FROM booking_requests WHERE cloud_booking_id = ? "
                               "AND status = 'pending'",
                               {r.bookingId});
    // No pending row means there is nothing for staff to decide, so no bell. When the insert was
    // ignored but a pending row exists, the bell shows that row's name and start, not the ones
    // passed in.
    if (row.empty())
        return;
    std::string bellName;
    if (const auto* stored = std::get_if<std::string>(&row[0][1]))
        bellName = trimmedText(*stored);
    if (bellName.empty())
        bellName = "Online Guest";
    notifications::NotificationService(db, now_ ? now_ : db::DateTime::now)
        .createForBooking(bellName + notifications::kBellSeparator +
                              notifications::bellTime(db::DateTime::fromSecsSinceEpoch(network::apptInt(row[0][2]))) +
                              notifications::bellGuestsSuffix(r.partySize),
                          network::apptInt(row[0][0]), r.bookingId, "New online booking request", r.bookingId);
}

// Creates the appointment or rewrites an existing one in place, and returns its id. It opens no
// transaction itself; onCreated calls it inside one, which matters because lines and resource
// holds are deleted before the new ones go in.
std::int64_t BookingIntentApplier::insertConfirmedAppointment(db::AppDatabase& db, const ConfirmedBooking& b) const {
    // The name the customer typed, unless it is the customer's own.
    std::optional<std::string> bookedName;
    if (const std::string typed = trimmedText(b.typedName); !typed.empty()) {
        const auto rows = db.select("SELECT name FROM customers WHERE id = ?", {b.customerId});
        const std::string own = rows.empty() ? std::string() : trimmedText(std::get_if<std::string>(&rows[0][0])
                                                                              ? std::optional<std::string>(std::get<std::string>(rows[0][0]))
                                                                              : std::nullopt);
        // Both names are compared trimmed but case-sensitively. Typed "Ann" for the customer "Ann
        // Lee" is kept as the booked name; typed " Ann Lee " is not.
        if (rows.empty() || typed != own)
            bookedName = typed;
    }
    std::optional<std::int64_t> existing = b.appointmentId;
    // Without an appointment id the booking id is searched. A given id whose row is gone is
    // dropped, which leads to a new appointment below.
    if (!existing && !b.bookingId.empty())
        existing = firstId(db, "SELECT id FROM appointments WHERE cloud_booking_id = ? ORDER BY id LIMIT 1", b.bookingId);
    else if (existing && !db.selectValue("SELECT id FROM appointments WHERE id = ?", {*existing}))
        existing.reset();
    std::int64_t id = 0;
    std::map<BookingLineKey, std::int64_t> packages;
    if (!existing) {
        db.execute("INSERT INTO appointments (customer_id, scheduled_at, status, device_id, end_at, cloud_booking_id, "
                   "booked_name, deposit_amount_cents, deposit_total_cents, deposit_status) VALUES (?, ?, 'scheduled', ?, ?, "
                   "?, ?, ?, ?, ?)",
                   {b.customerId, b.start.storedSeconds(), deviceId_, b.end.storedSeconds(), b.bookingId, orNull(bookedName),
                    b.deposit ? db::SqlValue(b.deposit->amountCents) : db::SqlValue(nullptr),
                    b.deposit ? db::SqlValue(b.deposit->totalCents) : db::SqlValue(nullptr),
                    b.deposit ? db::SqlValue(b.deposit->status) : db::SqlValue(nullptr)});
        // Must directly follow the insert: another insert on this connection in between would make
        // it return that row's id.
        id = network::apptInt(*db.selectValue("SELECT last_insert_rowid()"));
    } else {
        id = *existing;
        db::AppointmentsCompanion change;
        change.customerId = b.customerId;
        change.scheduledAt = b.start;
        change.status = std::string("scheduled");
        change.endAt = b.end;
        // The appointment is set back to scheduled, so an earlier check-in must not remain.
        change.checkedInAt = db::Value<db::DateTime>::null();
        // Three outcomes: no typed name leaves the stored booked name alone, a name equal to the
        // customer's own clears it, and any other replaces it.
        if (!trimmedText(b.typedName).empty())
            change.bookedName = bookedName ? db::Value<std::string>(*bookedName) : db::Value<std::string>::null();
        // Without a deposit in this booking the stored deposit columns stay as they are instead of
        // being emptied.
        if (b.deposit) {
            change.depositAmountCents = b.deposit->amountCents;
            change.depositTotalCents = b.deposit->totalCents;
            change.depositStatus = b.deposit->status;
        }
        db::writeBumpingVersion(db.appointments(), change, db::Where("id = ?", {id}));
        // The customer packages must be read before the delete below, as the booked lines do not
        // supply them. They are keyed by guest, service and sort order.
        for (const auto& row : db.select("SELECT guest_index, service_id, sort_order, customer_package_id FROM "
                                         "appointment_services WHERE appointment_id = ? AND customer_package_id IS NOT NULL",
                                         {id}))
            packages[{network::apptInt(row[0]), network::apptInt(row[1]), network::apptInt(row[2])}] = network::apptInt(row[3]);
        db.execute("DELETE FROM appointment_services WHERE appointment_id = ?", {id});
        // Frees the old resource holds first; otherwise they would remain beside the ones inserted
        // at the end.
        network::releaseResourceBookings(db, {id});
    }
    for (const auto& line : b.lines) {
        // A line gets its package back only if guest, service and sort order all match. A line
        // moved from sort order 0 to 1 counts as a new one and starts without a package.
        const auto package = packages.find(lineKeyOf(line));
        db.execute("INSERT INTO appointment_services (appointment_id, service_id, staff_id, customer_package_id, sort_order, "
                   "guest_index) VALUES (?, ?, ?, ?, ?, ?)",
                   {id, line.serviceId, line.staffId,
                    package == packages.end() ? db::SqlValue(nullptr) : db::SqlValue(package->second), line.sortOrder,
                    line.guestIndex});
    }
    syncGuestRows(db, id, b.lines, b.guestCustomers, now());
    if (existing)
        db::restorePartyPlaceholders(db, id);
    // One hold per resource over the given resource window; onCreated passes the booking's whole
    // start and end, not the windows of single lines.
    for (const std::int64_t resourceId : b.resourceIds)
        db.execute("INSERT INTO appointment_resources (device_id, appointment_id, resource_id, start_at, end_at) VALUES "
                   "(?, ?, ?, ?, ?)",
                   {deviceId_, id, resourceId, b.resourceStart.storedSeconds(), b.resourceEnd.storedSeconds()});
    return id;
}

} // namespace glimmerpad::online_booking
