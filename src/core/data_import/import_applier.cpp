/*
 * Turns the rows of a parsed import payload into database rows and gives back one outcome per row.
 * apply checks the schema version and the kind, opens a change capture and then runs one
 * transaction, in which the method for the kind works through the rows and the results are saved.
 * Each of those methods first loads the keys and ids it must compare against into memory, then
 * sends every row through runRow. The field readers refuse a bad value by throwing RowRefused, and
 * runRow turns that into a failed result, so one bad row does not stop the loop.
 */
#include "core/data_import/import_applier.h"

#include "core/booking/resource_holds.h"
#include "core/data_import/import_decimal.h"
#include "core/data_import/import_result_store.h"
#include "core/database/app_database.h"
#include "core/database/ops/row_operations.h"
#include "core/models/extra_times.h"
#include "core/utils/contact_normalize.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace glimmerpad::dataimport {

using models::JsonView;

namespace {

// A row's own refusal, with its reason code.
struct RowRefused {
    // Each throw passes a string literal or kRowError, so the pointer stays valid while the stack
    // unwinds. A text built at run time would not outlive its scope.
    const char* reason;
};

// The reason for a member that is missing or of the wrong type, and for any standard exception
// that escapes a row's work.
constexpr const char* kRowError = "row_error";

// Closes the change capture however the job ends.
struct CaptureScope {
    // A reference, so the database must outlive the scope.
    db::AppDatabase& db;
    std::shared_ptr<db::AppDatabase::ChangeCapture> capture;
    ~CaptureScope() { db.closeChangeCapture(capture); }
};

// Throws std::invalid_argument and not RowRefused: without a number there is no row to report a
// failure against, so the whole job ends. A fraction is cut toward zero, 7.9 giving 7.
std::int64_t rowNumberOf(JsonView row) {
    const auto number = row.find("row");
    if (!number || !number->isNumber())
        throw std::invalid_argument("an import row has no row number");
    if (number->isInteger() && !number->isUnsigned())
        return number->asInt64();
    const double value = std::trunc(number->asDouble());
    // 9.0e15 lies just below 2^53 (9007199254740992), so each whole number that passes is held
    // exactly by a double and fits the cast to int64.
    if (!std::isfinite(value) || std::abs(value) > 9.0e15)
        throw std::invalid_argument("an import row has no usable row number");
    return static_cast<std::int64_t>(value);
}

// A member that may be absent or null.
std::optional<JsonView> optionalMember(JsonView row, const char* key) {
    // A null counts as absent, so an optional member can be sent either way.
    auto value = row.find(key);
    if (!value || value->isNull())
        return std::nullopt;
    return value;
}

// Refuses an absent member and one that is not text. Empty text passes, so a caller that needs
// content checks for it.
QString requiredText(JsonView row, const char* key) {
    const auto value = row.find(key);
    if (!value || !value->isText())
        throw RowRefused{kRowError};
    const std::string_view text = value->asText();
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Only absence and null give nullopt. A value of another type, such as a number, refuses the row
// and is not quietly dropped.
std::optional<QString> optionalText(JsonView row, const char* key) {
    const auto value = optionalMember(row, key);
    if (!value)
        return std::nullopt;
    if (!value->isText())
        throw RowRefused{kRowError};
    const std::string_view text = value->asText();
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Cuts a fraction toward zero, so 45.9 gives 45. The caller has already checked that the value is
// a number. Unlike in rowNumberOf, a value out of range refuses this row only.
std::int64_t wholePart(JsonView value) {
    if (value.isInteger() && !value.isUnsigned())
        return value.asInt64();
    const double v = std::trunc(value.asDouble());
    if (!std::isfinite(v) || std::abs(v) > 9.0e15)
        throw RowRefused{kRowError};
    return static_cast<std::int64_t>(v);
}

std::int64_t requiredWhole(JsonView row, const char* key) {
    const auto value = row.find(key);
    if (!value || !value->isNumber())
        throw RowRefused{kRowError};
    return wholePart(*value);
}

// "durationMinutes": absent, or a number whose whole part is above 0.
std::optional<std::int64_t> optionalMinutes(JsonView row) {
    const auto value = optionalMember(row, "durationMinutes");
    if (!value)
        return std::nullopt;
    if (!value->isNumber())
        throw RowRefused{kRowError};
    const std::int64_t minutes = wholePart(*value);
    // Tested after the cut, so 0.9 becomes 0 and is refused too.
    if (minutes <= 0)
        throw RowRefused{"invalid_duration"};
    return minutes;
}

// The form in which menu names are compared. applyMenu builds the same form for payload rows by
// trimming and then lowering, and the two must stay alike or existing services would not be
// recognised.
QString keyOf(const QString& text) { return text.trimmed().toLower(); }

// An ISO 8601 date or date-time; `zoned` tells whether it carried "Z" or an offset.
std::optional<QDateTime> isoDateTime(const QString& text, bool* zoned = nullptr) {
    const QString t = text.trimmed();
    QDateTime at = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!at.isValid()) {
        const QDate day = QDate::fromString(t, Qt::ISODate);
        if (!day.isValid())
            return std::nullopt;
        // Text that does not read as a date-time is tried as a plain date. startOfDay gives the
        // first moment that exists on that day in local time, as some zones skip midnight at a
        // clock change.
        at = day.startOfDay();
    }
    if (zoned)
        *zoned = at.timeSpec() != Qt::LocalTime;
    return at;
}

// NULL and text read as 0. applyAppointments relies on this: a service without stored minutes gets
// 0 and falls through to the next choice of length.
std::int64_t integerOf(const db::SqlValue& value) {
    if (const auto* i = std::get_if<std::int64_t>(&value))
        return *i;
    if (const auto* d = std::get_if<double>(&value))
        return static_cast<std::int64_t>(*d);
    return 0;
}

// Keeps a NULL column apart from empty text.
std::optional<std::string> textOf(const db::SqlValue& value) {
    if (const auto* s = std::get_if<std::string>(&value))
        return *s;
    return std::nullopt;
}

std::optional<QString> qtextOf(const db::SqlValue& value) {
    if (const auto* s = std::get_if<std::string>(&value))
        return QString::fromStdString(*s);
    return std::nullopt;
}

// Must be called straight after the insert it asks about, because the next insert on the
// connection replaces the value.
std::int64_t lastRowId(db::AppDatabase& db) { return integerOf(*db.selectValue("SELECT last_insert_rowid()")); }

// Runs one row: its number first (a missing one ends the job), then the kind's work, whose
// refusals and failures become the row's result.
template <class Work>
ImportRowResult runRow(JsonView row, Work&& work) {
    ImportRowResult result;
    // Stays outside the try, so its exception leaves runRow and ends the transaction in apply
    // instead of becoming a row result.
    result.row = rowNumberOf(row);
    try {
        result.outcome = work();
    } catch (const RowRefused& refused) {
        // RowRefused does not derive from std::exception and so needs a handler of its own; the
        // reason it carries reaches the result unchanged.
        result.outcome = ImportOutcome::failed;
        result.reason = refused.reason;
    } catch (const std::exception&) {
        // Other standard exceptions, such as one from a database call, are reported under the
        // general reason, without their text.
        result.outcome = ImportOutcome::failed;
        result.reason = kRowError;
    }
    return result;
}

// The standard library has no hash for std::pair, so the set of booked appointments needs this
// one. The factor makes the order of the two numbers count: where std::hash returns the integer
// itself, (1, 2) gives 1000001 and (2, 1) gives 2000007.
struct PairHash {
    std::size_t operator()(const std::pair<std::int64_t, std::int64_t>& p) const noexcept {
        return std::hash<std::int64_t>()(p.first) * 1000003u ^ std::hash<std::int64_t>()(p.second);
    }
};

// What applyAppointments needs to work out a length. Minutes of 0 mean that none are set, and
// extraTimes stays as the stored JSON text until a row needs it.
struct ServiceFacts {
    std::int64_t estimatedMinutes = 0;
    std::int64_t durationMinutes = 0;
    std::optional<std::string> extraTimes;
};

} // namespace

ImportApplier::ImportApplier(db::AppDatabase& database, ImportResultStore& results, Clock now)
    : database_(database), results_(results), now_(std::move(now)) {}

ImportApplied ImportApplier::apply(const ImportPayload& payload) {
    if (payload.schemaVersion != 1)
        throw ImportUnsupportedException("unsupported schemaVersion " + std::to_string(payload.schemaVersion));
    if (!isImportKind(payload.dataType))
        throw ImportUnsupportedException("unsupported dataType " + payload.dataType);
    // Opened before the transaction so that it covers the writes, and closed by the destructor
    // when apply returns or throws.
    CaptureScope scope{database_, database_.openChangeCapture()};
    ImportApplied out;
    out.rows = database_.transaction([&] {
        std::vector<ImportRowResult> rows;
        // The last branch takes whatever isImportKind accepts and the three names do not match, so
        // a new kind needs its own branch or its rows would be read as gift cards.
        if (payload.dataType == "menu")
            rows = applyMenu(payload);
        else if (payload.dataType == "customers")
            rows = applyCustomers(payload);
        else if (payload.dataType == "appointments")
            rows = applyAppointments(payload);
        else
            rows = applyGiftCards(payload);
        // Inside the transaction, so a save that throws takes the imported rows back with it.
        results_.save(payload.dataType, payload.jobId, rows);
        return rows;
    });
    // Read once the transaction has returned and while the scope still holds the capture.
    out.changedTables = scope.capture->tables;
    out.tablesUnknown = scope.capture->unknown;
    return out;
}

// A service is known by its category name and its own name, both trimmed and lowered. Active
// categories and services are loaded once, and the rows are then checked against memory.
std::vector<ImportRowResult> ImportApplier::applyMenu(const ImportPayload& payload) {
    db::AppDatabase& db = database_;
    std::unordered_map<QString, std::int64_t> categories;    // key → id, the first in table order
    std::unordered_map<std::int64_t, QString> categoryKeys;  // id → key
    for (const auto& row : db.select("SELECT id, name FROM categories WHERE type = 'service' AND is_active = 1 ORDER BY id")) {
        const QString key = keyOf(qtextOf(row[1]).value_or(QString()));
        const std::int64_t id = integerOf(row[0]);
        // Every id keeps its key, while emplace in categories keeps only the first id per key.
        // With "Nails" as id 3 and "nails " as id 8, new services go under 3, but those already
        // under 8 still count as existing.
        categoryKeys.emplace(id, key);
        categories.emplace(key, id);
    }
    std::set<std::pair<QString, QString>> services;
    for (const auto& row : db.select("SELECT category_id, name FROM services WHERE is_active = 1")) {
        const auto category = categoryKeys.find(integerOf(row[0]));
        // A service whose category is inactive or of another type has no key here, so it does not
        // block an import of the same name.
        if (category != categoryKeys.end())
            services.emplace(category->second, keyOf(qtextOf(row[1]).value_or(QString())));
    }
    std::vector<ImportRowResult> out;
    out.reserve(payload.rows.size());
    for (const JsonView row : payload.rows) {
        out.push_back(runRow(row, [&] {
            // The trimmed text is what gets stored; lowering serves the comparison only.
            const QString category = requiredText(row, "category").trimmed();
            const QString name = requiredText(row, "name").trimmed();
            if (category.isEmpty() || name.isEmpty())
                throw RowRefused{kRowError};
            // The price must come as text. A JSON number is refused with the general reason before
            // any parsing.
            const QString priceText = requiredText(row, "price");
            const std::optional<DecimalCents> price = parseDecimalCents(priceText.toStdString());
            if (!price || price->negative)
                throw RowRefused{"invalid_price"};
            // Read before the check for an existing service, so a row with a bad duration fails
            // even if its service is already there.
            const std::optional<std::int64_t> minutes = optionalMinutes(row);
            const std::optional<QString> nameAlt = optionalText(row, "nameAlt");
            const QString categoryKey = category.toLower();
            std::pair<QString, QString> key{categoryKey, name.toLower()};
            if (services.count(key))
                return ImportOutcome::skippedExists;
            // A new category and its first service belong together: if the service cannot be
            // written, the category must not stay behind empty.
            db.transaction([&] {
                std::int64_t categoryId = 0;
                const auto known = categories.find(categoryKey);
                const bool newCategory = known == categories.end();
                categoryId = newCategory ? db::createCategoryRow(db, category.toStdString(), "service") : known->second;
                // Whole cents, halves away from zero: a fraction of a cent is a price no tender can pay.
                db::createServiceRow(db, categoryId, name.toStdString(),
                                     nameAlt ? std::optional<std::string>(nameAlt->toStdString()) : std::nullopt,
                                     static_cast<double>(price->rounded) / 100.0, minutes, minutes);
                // Noted only after the service insert. Noted earlier, a failing insert would leave
                // the map with the id of a category that was rolled back, and later rows would use
                // it.
                if (newCategory)
                    categories.emplace(categoryKey, categoryId);
            });
            // Lets a repeat further down the same payload be skipped. A row that threw does not
            // get here, so its name stays free.
            services.insert(std::move(key));
            return ImportOutcome::created;
        }));
    }
    return out;
}

// Customers are recognised by phone or email in normalised form. Deleted customers and guests are
// not loaded, so they do not block a new one.
std::vector<ImportRowResult> ImportApplier::applyCustomers(const ImportPayload& payload) {
    db::AppDatabase& db = database_;
    std::unordered_set<QString> phones;
    std::unordered_set<QString> emails;
    for (const auto& row : db.select("SELECT phone, email FROM customers WHERE deleted_at IS NULL AND is_guest = 0")) {
        // Stored values pass through the same normalising as the payload's, so differences in
        // writing that it removes do not hide a match.
        if (const auto phone = utils::normalizePhone(qtextOf(row[0])))
            phones.insert(*phone);
        if (const auto email = utils::normalizeEmail(qtextOf(row[1])))
            emails.insert(*email);
    }
    std::vector<ImportRowResult> out;
    out.reserve(payload.rows.size());
    for (const JsonView row : payload.rows) {
        out.push_back(runRow(row, [&] {
            const QString name = requiredText(row, "name");
            const std::optional<QString> phone = utils::normalizePhone(optionalText(row, "phone"));
            const std::optional<QString> email = utils::normalizeEmail(optionalText(row, "email"));
            // A phone, when there is one, decides alone, and the email counts only without it. A
            // row with a new phone and a known email is therefore created, and a row with neither
            // is not a duplicate.
            const bool duplicate = phone ? phones.count(*phone) > 0 : (email && emails.count(*email) > 0);
            if (duplicate)
                return ImportOutcome::skippedExists;
            db::CustomerRowOptions options;
            if (const std::optional<QString> birthday = optionalText(row, "birthday")) {
                // Looked at after the duplicate check, so a known customer with an unreadable
                // birthday is skipped and not failed. Here a zone or offset is accepted, as the
                // zoned flag is not asked for.
                const std::optional<QDateTime> at = isoDateTime(*birthday);
                if (!at)
                    throw RowRefused{"invalid_birthday"};
                options.birthday = db::DateTime::fromQDateTime(*at);
            }
            // The normalised forms are stored, not the payload's own spelling.
            if (phone)
                options.phone = phone->toStdString();
            if (email)
                options.email = email->toStdString();
            if (const std::optional<QString> notes = optionalText(row, "notes"))
                options.notes = notes->toStdString();
            db::createCustomerRow(db, name.toStdString(), options);
            return ImportOutcome::created;
        }));
    }
    return out;
}

// An appointment is known by its customer and its start in whole seconds. All reads and checks of
// a row come before its first write.
std::vector<ImportRowResult> ImportApplier::applyAppointments(const ImportPayload& payload) {
    db::AppDatabase& db = database_;
    std::unordered_set<std::pair<std::int64_t, std::int64_t>, PairHash> booked;
    // No filter on status: an appointment in any state blocks another import of the same customer
    // and start.
    for (const auto& row : db.select("SELECT customer_id, scheduled_at FROM appointments"))
        booked.emplace(integerOf(row[0]), integerOf(row[1]));
    std::unordered_set<std::int64_t> customers;
    for (const auto& row : db.select("SELECT id FROM customers WHERE deleted_at IS NULL AND is_guest = 0"))
        customers.insert(integerOf(row[0]));
    std::unordered_map<std::int64_t, ServiceFacts> services;
    for (const auto& row :
         db.select("SELECT id, estimated_minutes, duration_minutes, extra_times_json FROM services WHERE is_active = 1"))
        services.emplace(integerOf(row[0]), ServiceFacts{integerOf(row[1]), integerOf(row[2]), textOf(row[3])});
    std::unordered_set<std::int64_t> staff;
    for (const auto& row : db.select("SELECT id FROM staff WHERE is_active = 1"))
        staff.insert(integerOf(row[0]));
    // Taken once, so every row of the job is measured against the same moment.
    const db::DateTime now = now_();

    std::vector<ImportRowResult> out;
    out.reserve(payload.rows.size());
    for (const JsonView row : payload.rows) {
        out.push_back(runRow(row, [&] {
            const std::int64_t customerId = requiredWhole(row, "customerId");
            bool zoned = false;
            // The start is read as local wall time. "2030-03-01T10:00" is accepted, while
            // "2030-03-01T10:00Z" is refused, as is text that is no date.
            const std::optional<QDateTime> local = isoDateTime(requiredText(row, "scheduledAt"), &zoned);
            if (!local || zoned)
                throw RowRefused{"invalid_scheduled_at"};
            // Drops any fraction of a second, so the start compares equal to the whole seconds
            // held in booked.
            const db::DateTime scheduled = db::DateTime::fromSecsSinceEpoch(local->toSecsSinceEpoch());
            const std::optional<std::int64_t> minutes = optionalMinutes(row);
            const auto lines = row.find("lines");
            if (!lines || !lines->isList())
                throw RowRefused{kRowError};
            if (lines->empty())
                throw RowRefused{"empty_lines"};
            std::vector<std::pair<std::int64_t, std::int64_t>> serviceStaff;
            // Each line must name both a service and a staff member; a single malformed line
            // refuses the whole row.
            for (const JsonView line : lines->elements()) {
                if (!line.isObject())
                    throw RowRefused{kRowError};
                serviceStaff.emplace_back(requiredWhole(line, "serviceId"), requiredWhole(line, "staffId"));
            }
            const std::optional<QString> notes = optionalText(row, "notes");
            // The order of these checks sets the answer. An appointment already stored is reported
            // as existing even when it has passed, and a past one is skipped before its references
            // are looked up. A start equal to now still goes on.
            if (booked.count({customerId, scheduled.storedSeconds()}))
                return ImportOutcome::skippedExists;
            if (scheduled < now)
                return ImportOutcome::skippedPast;
            // One unknown or inactive reference is enough to refuse the row; the reason does not
            // tell which one it was.
            bool known = customers.count(customerId) > 0;
            for (const auto& [service, member] : serviceStaff)
                known = known && services.count(service) > 0 && staff.count(member) > 0;
            if (!known)
                throw RowRefused{"reference_missing"};

            // The appointment's length: as given, else each line's service block.
            std::int64_t length = 0;
            if (minutes) {
                length = *minutes;
            } else {
                for (const auto& line : serviceStaff) {
                    // Cannot throw, since the check above found every service in the map.
                    const ServiceFacts& facts = services.at(line.first);
                    // The first positive value wins: estimated 0 with duration 60 gives 60, and a
                    // service with neither gives 45.
                    const std::int64_t base = facts.estimatedMinutes > 0  ? facts.estimatedMinutes
                                              : facts.durationMinutes > 0 ? facts.durationMinutes
                                                                          : 45;
                    // Lines add up one after the other, also when different staff members do them.
                    length += models::apptBlockFromSegments(base, models::decodeExtraTimes(facts.extraTimes)).totalBlockMin();
                }
            }
            // Minutes become seconds: a length of 90 puts the end 5400 seconds after the start.
            const db::DateTime end = db::DateTime::fromSecsSinceEpoch(scheduled.storedSeconds() + length * 60);
            // Each appointment is written whole or not at all.
            db.transaction([&] {
                std::vector<std::int64_t> serviceIds;
                for (const auto& line : serviceStaff)
                    serviceIds.push_back(line.first);
                std::vector<std::int64_t> resources = booking::resourcesRequiredByServices(db, serviceIds);
                if (!resources.empty()) {
                    // Asked before this appointment's own holds are inserted, so it does not count
                    // against itself.
                    const auto full = booking::checkResourceConflict(
                        booking::liveResourceBookingsOverlapping(db, scheduled, end), scheduled.msSinceEpoch(),
                        end.msSinceEpoch(), resources, booking::resourceCapacities(db, resources));
                    // A full resource is taken off the list and the appointment is still written,
                    // without a hold on it. The import does not refuse a row for lack of a
                    // resource.
                    std::erase_if(resources, [&](std::int64_t id) {
                        return std::find(full.resourceIds.begin(), full.resourceIds.end(), id) != full.resourceIds.end();
                    });
                }
                // override_minutes is set only when the payload gave a duration; NULL marks a
                // length worked out from the services.
                db.execute("INSERT INTO appointments (customer_id, scheduled_at, end_at, status, notes, device_id, "
                           "override_minutes) VALUES (?, ?, ?, 'scheduled', ?, 'primary', ?)",
                           {customerId, scheduled.storedSeconds(), end.storedSeconds(),
                            notes ? db::SqlValue(notes->toStdString()) : db::SqlValue(nullptr),
                            minutes ? db::SqlValue(*minutes) : db::SqlValue(nullptr)});
                // Kept now, because the inserts below change what last_insert_rowid answers.
                const std::int64_t appointmentId = lastRowId(db);
                // sort_order counts from 0 in the order of the payload's lines.
                for (std::size_t i = 0; i < serviceStaff.size(); ++i)
                    db.execute("INSERT INTO appointment_services (appointment_id, service_id, staff_id, sort_order) "
                               "VALUES (?, ?, ?, ?)",
                               {appointmentId, serviceStaff[i].first, serviceStaff[i].second, static_cast<std::int64_t>(i)});
                // Each hold spans the whole appointment, whichever service asked for the resource.
                for (const std::int64_t resource : resources)
                    db.execute("INSERT INTO appointment_resources (appointment_id, resource_id, start_at, end_at, device_id) "
                               "VALUES (?, ?, ?, ?, 'primary')",
                               {appointmentId, resource, scheduled.storedSeconds(), end.storedSeconds()});
            });
            return ImportOutcome::created;
        }));
    }
    return out;
}

// Cards are known by their code, trimmed but with its case kept, so "ab1" and "AB1" are two cards.
// Inactive cards are loaded too and keep their codes taken.
std::vector<ImportRowResult> ImportApplier::applyGiftCards(const ImportPayload& payload) {
    db::AppDatabase& db = database_;
    std::unordered_set<std::string> codes;
    for (const auto& row : db.select("SELECT code FROM gift_cards"))
        if (auto code = textOf(row[0]))
            codes.insert(std::move(*code));
    const db::DateTime now = now_();

    std::vector<ImportRowResult> out;
    out.reserve(payload.rows.size());
    for (const JsonView row : payload.rows) {
        out.push_back(runRow(row, [&] {
            const std::string code = requiredText(row, "code").trimmed().toStdString();
            if (code.empty())
                throw RowRefused{"invalid_code"};
            const std::optional<DecimalCents> balance = parseDecimalCents(requiredText(row, "balance").toStdString());
            // The limit is 100000000 cents, or 1000000.00, and that amount itself passes.
            // 1000000.001 has the same truncated value but digits beyond the cents, so it is
            // refused.
            if (!balance || balance->negative || balance->truncated > 100000000 ||
                (balance->truncated == 100000000 && balance->beyondCents))
                throw RowRefused{"invalid_balance"};
            // Has no default: a row must say whether the card is active.
            const auto active = row.find("active");
            if (!active || !active->isBoolean())
                throw RowRefused{kRowError};
            db::DateTime issued = now;
            if (const std::optional<QString> text = optionalText(row, "issuedAt")) {
                bool zoned = false;
                const std::optional<QDateTime> at = isoDateTime(*text, &zoned);
                // A date that cannot be read or carries a zone does not refuse the row; the card
                // then counts as issued now.
                if (at && !zoned)
                    issued = db::DateTime::fromQDateTime(*at);
            }
            if (codes.count(code))
                return ImportOutcome::skippedExists;
            // Whole cents become the stored amount: 2550 gives 25.5.
            const double dollars = static_cast<double>(balance->rounded) / 100.0;
            const bool isActive = active->asBool();
            try {
                // The card, its opening entry and the audit line are written together, so no card
                // exists without its trail.
                db.transaction([&] {
                    db.execute("INSERT INTO gift_cards (code, balance, active, created_at, updated_at) VALUES (?, ?, ?, ?, ?)",
                               {code, dollars, std::int64_t(isActive ? 1 : 0), issued.storedSeconds(), now.storedSeconds()});
                    const std::int64_t cardId = lastRowId(db);
                    // A card with a zero balance gets no entry. The entry is dated now, while the
                    // card's created_at holds the issue date.
                    if (balance->rounded > 0)
                        db.execute("INSERT INTO gift_card_transactions (gift_card_id, type, amount, balance_after, reason, "
                                   "created_at) VALUES (?, 'adjust', ?, ?, 'Imported opening balance', ?)",
                                   {cardId, dollars, dollars, now.storedSeconds()});
                    // The ordered type keeps the members as written here, for example
                    // {"balance":25.5,"active":true}.
                    const nlohmann::ordered_json after{{"balance", dollars}, {"active", isActive}};
                    db.execute("INSERT INTO audit_log (entity_type, entity_id, action, before_json, after_json, reason, "
                               "created_at) VALUES ('giftCard', ?, 'gift_card_imported', '{}', ?, "
                               "'Imported opening balance', ?)",
                               {cardId, after.dump(), now.storedSeconds()});
                });
            } catch (const std::exception&) {
                throw RowRefused{kRowError};
            }
            // Reached only after the transaction succeeded, so a card that failed leaves its code
            // free for a later row.
            codes.insert(code);
            return ImportOutcome::created;
        }));
    }
    return out;
}

} // namespace glimmerpad::dataimport
