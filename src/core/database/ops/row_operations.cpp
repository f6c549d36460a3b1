/*
 * Creates customers, categories and services, reads the store settings and raises appointment
 * versions through the typed table layer. The create functions clean or default their input, work
 * out derived columns such as the sort order and the appointment block, and return the new id. The
 * version functions meet in writeBumpingVersion, which lets SQLite compute the new version inside
 * the UPDATE instead of reading it first. Settings revisions join the mutation epoch with the
 * version of the settings row, which readStoreSettings creates when it is absent.
 */
#include "core/database/ops/row_operations.h"

#include "core/utils/contact_normalize.h"

#include "core/database/app_database.h"
#include "core/database/ops/mutation_epoch.h"
#include "core/database/tables/appointments_table.h"
#include "core/database/tables/categories_table.h"
#include "core/database/tables/customer_notes_table.h"
#include "core/database/tables/customers_table.h"
#include "core/database/tables/services_table.h"
#include "core/database/tables/store_settings_table.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace glimmerpad::db {

namespace {

// Goes through QString so that Unicode white space is removed as well as ASCII blanks.
std::string trimmed(const std::string& text) {
    return QString::fromStdString(text).trimmed().toStdString();
}

// The matching forms the server stores and finds customers by; empty when there is none.
std::string phoneKey(const std::optional<std::string>& text) {
    // Missing text and text that yields no key both come back empty, and createCustomerRow then
    // leaves the column unset.
    const auto key = utils::normalizePhone(text ? std::optional<QString>(QString::fromStdString(*text)) : std::nullopt);
    return key ? key->toStdString() : std::string();
}

std::string emailKey(const std::optional<std::string>& text) {
    const auto key = utils::normalizeEmail(text ? std::optional<QString>(QString::fromStdString(*text)) : std::nullopt);
    return key ? key->toStdString() : std::string();
}

// Expects SQL that gives -1 for an empty list, so the first row gets 0; a highest order of 7 gives
// 8. A result that is not an integer is treated like an empty list.
std::int64_t nextSortOrder(AppDatabase& db, const std::string& sql, const std::vector<SqlValue>& binds) {
    const auto m = db.selectValue(sql, binds);
    return (m && std::holds_alternative<std::int64_t>(*m) ? std::get<std::int64_t>(*m) : -1) + 1;
}

// Writes an explicit null for a missing option, rather than leaving the field out of the row.
template <class T> Value<T> orNull(const std::optional<T>& v) {
    return v ? Value<T>(*v) : Value<T>::null();
}

// A partial appointments row with `version` computed in SQL.
struct VersionBumpingColumns {
    // Held by reference, so the partial row must outlive this wrapper; writeBumpingVersion uses it
    // within a single call.
    const AppointmentsCompanion& partial;
    ColumnMap toColumns() const {
        constexpr int versionIndex = Appointment::Col::version;
        ColumnMap map = partial.toColumns();
        // A version carried by the partial row would put the column in the statement twice and
        // compete with the computed one.
        std::erase_if(map, [&](const ColumnEntry& e) { return e.index == versionIndex; });
        // The layer reads a column map in column order.
        const auto at =
            std::find_if(map.begin(), map.end(), [&](const ColumnEntry& e) { return e.index > versionIndex; });
        // Goes before the first higher index, or at the end when there is none. An empty partial
        // row ends up with this single entry, which is what bumpAppointmentVersion relies on.
        map.insert(at, {versionIndex, nullptr, "version + 1"});
        return map;
    }
    std::string toString() const { return partial.toString(); }
};

} // namespace

std::int64_t createCustomerRow(AppDatabase& db, const std::string& name, const CustomerRowOptions& options) {
    std::string cleanName = trimmed(name);
    if (cleanName.empty())
        cleanName = "Guest";
    const std::string phone = phoneKey(options.phone);
    const std::string email = emailKey(options.email);
    const DateTime now = DateTime::now();

    // The note needs the customer's id, so the customer is inserted first and both writes share
    // this transaction.
    return db.transaction([&] {
        CustomersCompanion row;
        row.name = cleanName;
        if (!phone.empty())
            row.phone = phone;
        if (!email.empty())
            row.email = email;
        // Stored as a JSON array: the tags vip and new become ["vip","new"]. A list that is given
        // but empty is stored as [], unlike one that is not given.
        if (options.tags)
            row.tags = nlohmann::ordered_json(*options.tags).dump();
        if (options.birthday)
            row.birthday = *options.birthday;
        if (options.referralSource)
            row.referralSource = *options.referralSource;
        row.createdAt = now;
        row.updatedAt = now;
        row.deviceId = options.deviceId;
        row.isGuest = options.isGuest;
        const std::int64_t id = db.customers().insert(row);

        // Notes made of white space alone create no note row.
        const std::string notes = options.notes ? trimmed(*options.notes) : std::string();
        if (!notes.empty()) {
            auto note = CustomerNotesCompanion::insert(id, notes, now, now);
            note.deviceId = options.deviceId;
            db.customerNotes().insert(note);
        }
        return id;
    });
}

std::int64_t createCategoryRow(AppDatabase& db, const std::string& name, const std::string& type,
                               const std::optional<std::string>& nameAlt) {
    // Counts all categories, with no filter on type, so the types share one numbering.
    const std::int64_t sortOrder = nextSortOrder(db, "SELECT COALESCE(MAX(sort_order), -1) AS m FROM categories", {});
    const DateTime now = DateTime::now();
    auto row = CategoriesCompanion::insert(name, type);
    row.nameAlt = orNull(nameAlt);
    row.sortOrder = sortOrder;
    row.createdAt = now;
    row.updatedAt = now;
    return db.categories().insert(row);
}

std::int64_t createServiceRow(AppDatabase& db, std::int64_t categoryId, const std::string& name,
                              const std::optional<std::string>& nameAlt, double price,
                              std::optional<std::int64_t> durationMinutes, std::optional<std::int64_t> estimatedMinutes,
                              const ServiceRowOptions& options) {
    const std::int64_t duration = durationMinutes.value_or(45);
    const std::int64_t estimated = estimatedMinutes.value_or(45);
    const std::optional<std::string> extraTimes = encodeExtraTimes(options.extraTimes);
    // The 45-minute defaults are already applied, so duration is used only when a given estimate
    // is below 1. Estimated 0 with duration 60 gives a base of 60, while no estimate with duration
    // 60 gives 45. The estimate itself is stored as given, even when it is 0.
    const std::int64_t base = estimated >= 1 ? estimated : duration >= 1 ? duration : 45;
    const ApptBlock block = computeApptBlock(base, extraTimes);
    const std::int64_t sortOrder = nextSortOrder(
        db, "SELECT COALESCE(MAX(sort_order), -1) AS m FROM services WHERE category_id = ?", {categoryId});

    auto row = ServicesCompanion::insert(name, price, categoryId);
    row.nameAlt = orNull(nameAlt);
    row.estimatedMinutes = estimated;
    row.durationMinutes = duration;
    row.defaultCommissionRate = options.defaultCommissionRate.value_or(0.4);
    row.commissionType = options.commissionType.value_or("percent");
    row.commissionFlat = orNull(options.commissionFlat);
    row.sortOrder = sortOrder;
    row.extraTimesJson = orNull(extraTimes);
    // Both block lengths are stored results of the base minutes and extra times, so they do not
    // follow later changes to those columns by themselves.
    row.totalBlockMinutes = block.totalBlockMin();
    row.strictBlockMinutes = block.strictBlockMin();
    row.priceType = options.priceType;
    row.bookingDepositRequired = options.depositRequired;
    row.bookingDepositMode = orNull(options.depositMode);
    row.bookingDepositValue = orNull(options.depositValue);
    row.addOnAutoPrompt = options.addOnAutoPrompt;
    return db.services().insert(row);
}

StoreSetting readStoreSettings(AppDatabase& db) {
    const Where settingsRow("id = ?", {std::int64_t{1}});
    if (auto row = db.storeSettings().selectOne(settingsRow))
        return std::move(*row);
    // OR IGNORE also skips the row silently when a constraint rejects it, which is why the row is
    // read again and its absence ends in an exception.
    db.execute("INSERT OR IGNORE INTO store_settings (id) VALUES (1)");
    if (auto row = db.storeSettings().selectOne(settingsRow))
        return std::move(*row);
    throw std::runtime_error("the store settings row could not be created");
}

// Epoch "a1" with version 7 gives "a1:7". Passing the row ties the revision to the copy the caller
// holds; without it the lookup may insert the default settings row.
std::string storeSettingsRevision(AppDatabase& db, const std::string& storeId, const std::optional<std::string>& epoch,
                                  const std::optional<StoreSetting>& row) {
    const std::string e = epoch ? *epoch : currentMutationEpoch(db, storeId);
    const std::int64_t version = row ? row->version : readStoreSettings(db).version;
    return e + ":" + std::to_string(version);
}

int bumpAppointmentVersion(AppDatabase& db, const std::vector<std::int64_t>& appointmentIds) {
    if (appointmentIds.empty())
        return 0;
    std::string condition = "id IN (";
    std::vector<SqlValue> binds;
    // Three ids give "id IN (?, ?, ?)". An id listed twice is still raised once, since IN matches
    // each row a single time. Every id takes one bound parameter, so SQLite's parameter limit
    // bounds the list.
    for (std::size_t i = 0; i < appointmentIds.size(); ++i) {
        condition += i ? ", ?" : "?";
        binds.emplace_back(appointmentIds[i]);
    }
    condition += ")";
    return writeBumpingVersion(db.appointments(), AppointmentsCompanion{}, Where(condition, std::move(binds)));
}

// The new version comes from the row as it stands when the UPDATE runs, so no earlier read of it
// can go stale.
int writeBumpingVersion(AppointmentsTable& appointments, const AppointmentsCompanion& partial, const Where& where) {
    return appointments.update(VersionBumpingColumns{partial}, where);
}

} // namespace glimmerpad::db
