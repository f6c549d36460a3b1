/*
 * Repairs rows that older store files already hold: customer phones, legacy notes, ticket
 * surcharges, role permissions and staff service categories. Each routine reads its candidates
 * into memory, works out the wanted state in C++ and writes back the rows that differ, so its own
 * writes don't disturb the list it walks. Stored values arrive as SqlValue and pass through the
 * small converters at the top, which accept either numeric storage type. The note conversion and
 * the surcharge spread wrap their writes in savepoints; the others rely on the caller's
 * transaction to undo a partial run.
 */
#include "core/database/upgrade/data_repairs.h"

#include "core/utils/contact_normalize.h"

#include "core/database/app_database.h"
#include "core/database/upgrade/schema_upgrade.h"
#include "core/database/upgrade/schema_upgrade.h"

#include <QLoggingCategory>
#include <QString>

#include <nlohmann/json.hpp>

#include <cmath>
#include <map>
#include <set>

namespace glimmerpad::db::upgrade {

// Defined in schema_upgrade.cpp. It has to stay outside the unnamed namespace below, or it would
// name a different function and fail to link.
Q_DECLARE_LOGGING_CATEGORY(lcUpgrade)

namespace {

bool isNull(const SqlValue& v) { return std::holds_alternative<std::nullptr_t>(v); }

// Reals are cut toward zero (2.9 gives 2); NULL and text give 0, so a caller for whom NULL matters
// tests isNull first.
std::int64_t integer(const SqlValue& v) {
    if (auto i = std::get_if<std::int64_t>(&v))
        return *i;
    if (auto d = std::get_if<double>(&v))
        return static_cast<std::int64_t>(*d);
    return 0;
}

// NULL and text give NaN rather than 0, so an unreadable amount is not mistaken for zero dollars.
double real(const SqlValue& v) {
    if (auto d = std::get_if<double>(&v))
        return *d;
    if (auto i = std::get_if<std::int64_t>(&v))
        return static_cast<double>(*i);
    return std::nan("");
}


// The phone key the server stores and matches customers by.
std::optional<std::string> normalPhone(const std::optional<std::string>& phone) {
    const auto key = utils::normalizePhone(phone ? std::optional<QString>(QString::fromStdString(*phone)) : std::nullopt);
    if (!key)
        return std::nullopt;
    return key->toStdString();
}

} // namespace

void normalizeExistingCustomerPhones(AppDatabase& db) {
    for (auto& row : db.select("SELECT id, phone FROM customers")) {
        std::optional<std::string> stored;
        if (!isNull(row[1]))
            stored = text(row[1]);
        const auto normal = normalPhone(stored);
        const SqlValue wanted = normal ? SqlValue(*normal) : SqlValue(nullptr);
        // The comparison covers the storage type as well as the content: a phone held as an
        // integer differs from the same digits as text and is written again.
        if (wanted == row[1])
            continue;
        db.execute("UPDATE customers SET phone = ? WHERE id = ?", {wanted, row[0]});
    }
}

// Candidates are customers with a non-blank note and no customer_notes row, so a second run finds
// none of those converted by the first. The whole conversion is one savepoint: if an insert
// throws, the earlier ones are undone too and the exception goes on to the caller.
int convertLegacyCustomerNotes(AppDatabase& db) {
    int created = 0;
    inSavepoint(db, "legacy_customer_notes", [&] {
        if (!db.selectValue("SELECT 1 FROM pragma_table_info('customers') WHERE name = 'notes'"))
            return;
        // A timestamp that is not stored as an integer is read as NULL here, so the choice of date
        // below never has to interpret text or reals.
        const auto candidates = db.select(
            "SELECT c.id AS id, c.notes AS notes, CASE WHEN typeof(c.created_at) = 'integer' THEN c.created_at END "
            "AS created_at, CASE WHEN typeof(c.updated_at) = 'integer' THEN c.updated_at END AS updated_at FROM "
            "customers c WHERE c.notes IS NOT NULL AND TRIM(c.notes) <> '' AND NOT EXISTS (SELECT 1 FROM "
            "customer_notes n WHERE n.customer_id = c.id)");
        const std::int64_t now = DateTime::now().storedSeconds();
        for (const auto& row : candidates) {
            const QString content = QString::fromStdString(text(row[1])).trimmed();
            // SQL TRIM strips only spaces, while trimmed() also strips tabs and line breaks. A
            // note holding just a line break passes the query and is dropped here.
            if (content.isEmpty())
                continue;
            // The last update is preferred, then the creation time, then now. With updated_at 0
            // and created_at 1700000000, both stamps of the new note become 1700000000.
            std::int64_t at = now;
            if (!isNull(row[3]) && integer(row[3]) >= 1)
                at = integer(row[3]);
            else if (!isNull(row[2]) && integer(row[2]) > 0)
                at = integer(row[2]);
            db.execute("INSERT INTO customer_notes (customer_id, content, created_at, updated_at) VALUES (?, ?, ?, ?)",
                       {row[0], content.toStdString(), at, at});
            ++created;
        }
    });
    return created;
}

// Each leg is taken to include its part of the surcharge, so adjustment plus amount equals the old
// leg. Legs of 60.00 and 40.00 with a surcharge of 3.00 give adjustments of 1.80 and 1.20 and
// amounts of 58.20 and 38.80.
std::optional<std::vector<LegSplit>> backfillTicketSurchargeAcrossLegs(const std::vector<Money>& legs,
                                                                        Money surcharge) {
    if (legs.empty())
        return std::nullopt;
    Money total;
    for (Money l : legs)
        total += l;
    // The total is the divisor below, so it must not be zero. Single legs may still be zero or
    // negative as long as the sum is above 0.
    if (!total.isPositive())
        return std::nullopt;
    std::size_t largest = 0;
    // The strict comparison keeps the first of several equal legs.
    for (std::size_t i = 1; i < legs.size(); ++i)
        if (legs[i] > legs[largest])
            largest = i;
    std::vector<Money> share(legs.size());
    Money spread;
    for (std::size_t i = 0; i < legs.size(); ++i) {
        if (i == largest)
            continue;
        share[i] = surcharge.mulDiv(legs[i].cents(), total.cents());
        spread += share[i];
    }
    // Taking the remainder instead of a computed share makes the adjustments add up to the
    // surcharge to the cent. Three equal legs sharing 1.00 get 0.33 each for the later two and
    // 0.34 for the first.
    share[largest] = surcharge - spread;
    std::vector<LegSplit> out;
    out.reserve(legs.size());
    for (std::size_t i = 0; i < legs.size(); ++i)
        out.push_back({share[i], legs[i] - share[i]});
    return out;
}

// Moves the surcharge out of the payment amounts and the ticket total. A ticket with total 103.00,
// surcharge 3.00 and one payment of 103.00 ends with adjustment 3.00, amount 100.00 and total
// 100.00.
void spreadTicketSurcharges(AppDatabase& db) {
    const auto tickets = db.select("SELECT id, surcharge, total FROM tickets WHERE surcharge > 0.0");
    for (const auto& ticket : tickets) {
        try {
            // One ticket's writes stand or fall together: a half-spread ticket would look spread to
            // the next run and keep its wrong total.
            inSavepoint(db, "surcharge_ticket", [&] {
                const auto payments =
                    db.select("SELECT id, amount, adjustment FROM payments WHERE ticket_id = ?", {ticket[0]});
                if (payments.empty())
                    return;
                const Money surcharge = Money::fromDollarsChecked(real(ticket[1]));
                Money adjusted;
                for (const auto& p : payments)
                    adjusted += Money::fromDollarsChecked(real(p[2]));
                // This is the mark of a ticket already spread. Without it a second run would take
                // the surcharge off the amounts and the total again.
                if (adjusted == surcharge)
                    return;
                std::vector<Money> legs;
                for (const auto& p : payments)
                    legs.push_back(Money::fromDollarsChecked(real(p[1])));
                const auto split = backfillTicketSurchargeAcrossLegs(legs, surcharge);
                if (!split)
                    return;
                for (std::size_t i = 0; i < payments.size(); ++i)
                    db.execute("UPDATE payments SET adjustment = ?, amount = ? WHERE id = ?",
                               {(*split)[i].adjustment.dollars(), (*split)[i].amount.dollars(), payments[i][0]});
                // Must stay in the same savepoint as the payment updates, since their adjustments
                // alone decide whether this ticket is visited again.
                db.execute("UPDATE tickets SET total = ? WHERE id = ?",
                           {(Money::fromDollarsChecked(real(ticket[2])) - surcharge).dollars(), ticket[0]});
            });
        } catch (const std::exception& e) {
            // The savepoint has already been rolled back when the exception arrives here;
            // swallowing it lets the loop go on to the next ticket.
            qCDebug(lcUpgrade) << "[SchemaUpgrade] surcharge spread skipped ticket" << integer(ticket[0]) << "-"
                               << e.what();
        }
    }
}

// NULL, empty text and valid JSON that is not an array all count as an empty list, so such a role
// ends up with just this permission. A role whose is_owner is NULL is not selected.
void addPermissionToNonOwnerRoles(AppDatabase& db, const std::string& permission) {
    for (const auto& role : db.select("SELECT id, permissions_json FROM roles WHERE is_owner = 0")) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        const std::string stored = isNull(role[1]) ? std::string() : text(role[1]);
        if (!stored.empty()) {
            nlohmann::ordered_json decoded;
            try {
                decoded = nlohmann::ordered_json::parse(stored);
            } catch (const nlohmann::json::parse_error&) {
                continue;  // a list this program cannot read is left for a person to mend
            }
            if (decoded.is_array())
                list = std::move(decoded);
        }
        if (std::find(list.begin(), list.end(), permission) != list.end())
            continue;
        list.push_back(permission);
        db.execute("UPDATE roles SET permissions_json = ? WHERE id = ?", {list.dump(), role[0]});
    }
}

void backfillViewStaffStatus(AppDatabase& db) { addPermissionToNonOwnerRoles(db, "viewStaffStatus"); }

void backfillAccessAppointments(AppDatabase& db) { addPermissionToNonOwnerRoles(db, "accessAppointments"); }

// Finds the service categories nobody holds and gives them to the staff explicitly. Say only
// category 1 is assigned, to Ann, and 2 is unheld. If 2 is active, Ann and Ben both receive it. If
// 2 is inactive and 1 active, Ben, who holds nothing, has no active service left to perform: he is
// marked as not providing services, while Ann still receives 2.
void backfillProvidesServices(AppDatabase& db) {
    std::set<std::int64_t> all, active;
    for (const auto& row : db.select("SELECT id, is_active FROM categories WHERE type = 'service'")) {
        all.insert(integer(row[0]));
        // A NULL is_active counts as active.
        if (isNull(row[1]) || integer(row[1]) != 0)
            active.insert(integer(row[0]));
    }
    std::map<std::int64_t, std::set<std::int64_t>> held;
    for (const auto& row : db.select("SELECT staff_id, category_id FROM staff_service_categories"))
        held[integer(row[0])].insert(integer(row[1]));

    // Only links to existing service categories count; links to other category types or to deleted
    // categories are passed over.
    std::set<std::int64_t> assigned;
    for (const auto& [staff, categories] : held)
        for (auto c : categories)
            if (all.count(c))
                assigned.insert(c);
    // With no service assigned to anyone there is no division of work to make explicit, so neither
    // links nor flags are written.
    if (assigned.empty())
        return;
    std::vector<std::int64_t> unheld;
    bool activeUnheld = false;
    for (auto c : all)
        if (!assigned.count(c)) {
            unheld.push_back(c);
            activeUnheld = activeUnheld || active.count(c);
        }

    for (const auto& row : db.select("SELECT id FROM staff")) {
        const std::int64_t staff = integer(row[0]);
        auto mine = held.find(staff);
        // All three conditions are needed: the person has no links at all, there is some active
        // service, and every active service is held by somebody. If there were no active service,
        // nothing would set this person apart from the rest.
        if (mine == held.end() && !active.empty() && !activeUnheld) {
            db.execute("UPDATE staff SET provides_services = 0 WHERE id = ?", {staff});
            continue;
        }
        for (auto c : unheld) {
            if (mine != held.end() && mine->second.count(c))
                continue;
            db.execute("INSERT OR IGNORE INTO staff_service_categories (staff_id, category_id, device_id, version, "
                       "synced_to_cloud) VALUES (?, ?, 'migration', 1, 0)",
                       {staff, c});
        }
    }
}

} // namespace glimmerpad::db::upgrade
