/*
 * Fills a store with demonstration data: customers, settings, tiers, coupons, packages, resources,
 * service availability, staff schedules and time off, and a waitlist. The functions ending in
 * IfEmpty look for existing data before they write, so a repeated run leaves a filled table alone.
 * Set rows come from the constant tables at the top, while time off and the waitlist draw from a
 * generator the caller passes in. Services, categories and staff are found by name or id, so they
 * must be in the database before the functions that link to them. The pass over customer creation
 * dates reads the written history and therefore has to follow it.
 */
#include "core/database/demo/demo_random.h"
#include "core/database/demo/demo_seeds.h"
#include "core/database/demo/demo_support.h"

#include "core/database/ops/first_run_defaults.h"
#include "core/database/ops/row_operations.h"
#include "core/database/tables/categories_table.h"
#include "core/database/tables/coupons_table.h"
#include "core/database/tables/customer_notes_table.h"
#include "core/database/tables/customers_table.h"
#include "core/database/tables/membership_tiers_table.h"
#include "core/database/tables/resources_table.h"
#include "core/database/tables/service_packages_table.h"
#include "core/database/tables/service_availability_table.h"
#include "core/database/tables/service_resources_table.h"
#include "core/database/tables/services_table.h"
#include "core/database/tables/staff_schedules_table.h"
#include "core/database/tables/staff_service_categories_table.h"
#include "core/database/tables/staff_time_off_table.h"
#include "core/database/tables/store_settings_table.h"
#include "core/database/tables/waitlist_table.h"
#include "core/models/store_holiday.h"
#include "core/utils/contact_normalize.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include <map>

namespace glimmerpad::db {

using namespace demo;

namespace {

// A null pointer means the field or note is not written. Where typedNote is set, noteType must be
// set too, because it is turned into a std::string without a check of its own.
struct DemoCustomerSeed {
    const char* name;
    const char* phone; // US-style, in the fictional 555-0100 to 555-0199 range
    bool vip;
    const char* email;
    const char* plainNote;
    const char* typedNote;
    const char* noteType;
};

// A customer can get two note rows: the third entry has a plain note and a separate one of type
// "allergy".
constexpr DemoCustomerSeed kDemoCustomers[] = {
    {"Amelia Hartwell", "(415) 555-0101", true, "amelia.hartwell@example.com", nullptr, nullptr, nullptr},
    {"Benjamin Okoro", "(415) 555-0102", false, nullptr, nullptr, nullptr, nullptr},
    {"Chloe Vandermeer", "(415) 555-0103", false, nullptr, "Sensitive scalp \u2014 use gentle products.",
     "Latex allergy", "allergy"},
    {"Daniel Whitcombe", "(415) 555-0104", false, nullptr, nullptr, nullptr, nullptr},
    {"Eleanor Pashley", "(415) 555-0105", true, nullptr, nullptr, nullptr, nullptr},
    {"Farah Delacroix", "(415) 555-0106", false, nullptr, nullptr, nullptr, nullptr},
    {"Gabriel Thornbury", "(415) 555-0107", false, nullptr, "Prefers afternoon appointments.", nullptr, nullptr},
    {"Harper Quennell", "(415) 555-0108", false, nullptr, nullptr, nullptr, nullptr},
    {"Isabel Ferreira", "(415) 555-0109", false, nullptr, nullptr, "Peanut allergy", "allergy"},
    {"Jasper Ellingham", "(415) 555-0110", false, nullptr, nullptr, "Repeated no-shows \u2014 confirm before booking.",
     "blacklist"},
    {"Keira Lindgren", "(415) 555-0111", true, "keira.lindgren@example.com", nullptr, nullptr, nullptr},
    {"Lucas Brennan", "(415) 555-0112", false, nullptr, nullptr, nullptr, nullptr},
    {"Maya Castellane", "(415) 555-0113", false, nullptr, nullptr, nullptr, nullptr},
    {"Noah Sterling", "(415) 555-0114", false, nullptr, nullptr, nullptr, nullptr},
    {"Olivia Marchbank", "(415) 555-0115", false, nullptr, nullptr, nullptr, nullptr},
    {"Priya Raghunath", "(415) 555-0116", false, nullptr, nullptr, nullptr, nullptr},
    {"Quentin Ashdown", "(415) 555-0117", false, nullptr, nullptr, nullptr, nullptr},
    {"Rosalind Achebe", "(415) 555-0118", false, nullptr, nullptr, nullptr, nullptr},
    {"Sebastian Holloway", "(415) 555-0119", false, nullptr, nullptr, nullptr, nullptr},
    {"Tamsin Kowalczyk", "(415) 555-0120", false, nullptr, nullptr, nullptr, nullptr},
    {"Umar Siddiqui", "(415) 555-0121", false, nullptr, nullptr, nullptr, nullptr},
    {"Violet Ambrose", "(415) 555-0122", false, nullptr, nullptr, nullptr, nullptr},
    {"Wesley Nakamura", "(415) 555-0123", false, nullptr, nullptr, nullptr, nullptr},
    {"Ximena Calloway", "(415) 555-0124", false, nullptr, nullptr, nullptr, nullptr},
    {"Yvette Durrant", "(415) 555-0125", false, nullptr, "Allergic-free but prefers fragrance-free products.", nullptr,
     nullptr},
};

// Must not be empty: a stored name is what sends a later run of seedDemoSettingsIfEmpty into its
// early return.
constexpr const char* kDemoStoreName = "Glimmer & Grace Salon";
constexpr const char* kDemoStoreAddress = "1200 Larkspur Avenue, Suite 4, New York, NY 10014";
// Written to the settings as it stands, so it is kept as bare digits; the customer phones above go
// through demoPhoneDigits instead.
constexpr const char* kDemoStorePhone = "2125550188";
constexpr const char* kDemoStoreEmail = "hello@glimmergrace.example";

// minSpend is in dollars and becomes Money on insert; discountRate is a fraction, so 0.05 means 5
// %.
struct DemoTierSeed {
    const char* name;
    double minSpend;
    double discountRate;
    const char* colorHex;
    const char* iconName;
};

constexpr DemoTierSeed kDemoTiers[] = {
    {"Bronze", 0.0, 0.0, "#CD7F32", "star"},
    {"Silver", 500.0, 0.05, "#C0C0C0", "star"},
    {"Gold", 1500.0, 0.1, "#C9A96E", "workspace_premium"},
    {"Platinum", 4000.0, 0.15, "#E5E4E2", "diamond"},
};

// The unit of value depends on discountType: 0.1 with "percent" is 10 %, while 5.0 with "fixed" is
// an amount of money.
struct DemoCouponSeed {
    const char* code;
    const char* discountType;
    double value;
    bool active;
};

constexpr DemoCouponSeed kDemoCoupons[] = {
    {"WELCOME10", "percent", 0.1, true}, {"VIP20", "percent", 0.2, true},     {"SAVE5", "fixed", 5.0, true},
    {"SAVE15", "fixed", 15.0, true},     {"SUMMER25", "percent", 0.25, true}, {"EXPIRED50", "fixed", 50.0, false},
};

struct DemoResourceSeed {
    const char* name;
    const char* type;
};

// The order carries meaning: seedDemoResourcesIfEmpty takes the first three entries as nail
// stations and the rest as spa rooms. A new station has to go among the first entries, and the
// split position there has to move with it.
constexpr DemoResourceSeed kDemoResources[] = {
    {"Nail Station 1", "chair"}, {"Nail Station 2", "chair"}, {"Nail Station 3", "chair"},
    {"Spa Room 1", "room"},      {"Spa Room 2", "room"},
};

// Working weekdays (1 Monday .. 7 Sunday) by default staff row; any other name works Monday to Friday.
constexpr std::pair<int, int> kDemoWeekdays[] = {{1, 5}, {2, 6}, {1, 5}, {3, 7}, {2, 6}, {1, 6}};

// Service categories by default staff row; "*" stands for every category of type "service". A row
// with none (the receptionist) performs no services: no rows alone would read as every category.
const std::vector<std::vector<std::string>> kDemoStaffCategories = {
    {"*"}, {"*"}, {"Hair"}, {"Hair", "Makeup"}, {"Nail", "Spa"}, {},
};

// The default staff row (0-based) a staff name belongs to; none for any other name.
std::optional<std::size_t> defaultStaffRow(const std::string& name) {
    // The name has to match exactly, case included. The index found is used directly on
    // kDemoWeekdays, so that table needs an entry for every row of kDefaultStaff.
    for (std::size_t i = 0; i < kDefaultStaff.size(); ++i)
        if (name == kDefaultStaff[i].name)
            return i;
    return std::nullopt;
}

// A number that cannot be normalized becomes an empty string, so the customer row is still
// written.
std::string demoPhoneDigits(const char* phone) {
    const auto digits = utils::normalizePhone(QString::fromUtf8(phone));
    return digits ? digits->toStdString() : std::string();
}

// Callers take an empty result as a category the store does not have and leave out whatever would
// refer to it.
std::optional<Category> demoCategoryNamed(AppDatabase& db, const std::string& name) {
    return singleRow(db.categories().select(Where("name = ?", {name}), "ORDER BY id"), "the category named " + name);
}

} // namespace

// A single existing customer is enough to skip the whole seed, so demonstration customers are not
// mixed in with a store's own.
void seedDemoCustomersIfEmpty(AppDatabase& db, const QDateTime& now) {
    if (db.customers().countWhere(Where::all()) > 0)
        return;
    const DateTime at = stored(now);
    // The store's regulars have been coming since long before the history the data set writes; the
    // others are on the books from their first visit (seedDemoCustomerSinceDates).
    const DateTime regularSince = stored(wallClock(utils::addCalendarDays(midnightOf(now), -365).date(), 10, 0));
    // Customers and their notes go in as one unit. A partly written list would make the count
    // above non-zero, and the next run would take it for a finished one.
    db.transaction([&] {
        for (const auto& seed : kDemoCustomers) {
            CustomersCompanion row;
            row.name = std::string(seed.name);
            row.phone = demoPhoneDigits(seed.phone);
            // Tags are stored as the text of a JSON array, here ["vip"], not as a bare word.
            if (seed.vip)
                row.tags = nlohmann::json::array({"vip"}).dump();
            if (seed.email)
                row.email = std::string(seed.email);
            // A VIP starts 365 days back at 10:00. The others start at the seeding time, which
            // seedDemoCustomerSinceDates can later move back to their first recorded activity.
            row.createdAt = seed.vip ? regularSince : at;
            row.updatedAt = at;
            // The notes need the new customer's id, so the customer row has to be inserted first.
            const std::int64_t id = db.customers().insert(row);
            if (seed.plainNote)
                db.customerNotes().insert(CustomerNotesCompanion::insert(id, seed.plainNote, at, at));
            if (seed.typedNote) {
                // Only this note carries a type; the plain one above leaves noteType to its
                // default.
                auto note = CustomerNotesCompanion::insert(id, seed.typedNote, at, at);
                note.noteType = std::string(seed.noteType);
                db.customerNotes().insert(note);
            }
        }
    });
}

// Gathers the earliest activity of each customer from tickets, appointments, packages and the
// waitlist, then moves createdAt back where that activity is older. It must run after those tables
// are filled. A second run over the same data changes nothing, since the dates are then equal and
// not earlier.
void seedDemoCustomerSinceDates(AppDatabase& db) {
    std::map<std::int64_t, DateTime> first;
    // Folds one result set into the map, keeping the smallest time per customer, so the order of
    // the four queries does not matter.
    const auto note = [&](const std::vector<std::vector<SqlValue>>& rows) {
        for (const auto& row : rows) {
            // MIN gives NULL when a group has only NULL times, and such a row says nothing about a
            // first visit.
            if (!std::holds_alternative<std::int64_t>(row[0]) || !std::holds_alternative<std::int64_t>(row[1]))
                continue;
            const DateTime at = DateTime::fromSecsSinceEpoch(std::get<std::int64_t>(row[1]));
            // try_emplace leaves an existing entry untouched and reports it as not fresh. If
            // tickets gave day 12 and appointments give day 9, the entry drops to day 9; day 15
            // would leave it at 12.
            const auto [entry, fresh] = first.try_emplace(std::get<std::int64_t>(row[0]), at);
            if (!fresh && at < entry->second)
                entry->second = at;
        }
    };
    // Tickets reach their customers through ticket_customers, so a ticket with several customers
    // counts for each of them. Lines without a customer are dropped, as they would form a group
    // with no id.
    note(db.select("SELECT l.customer_id, MIN(t.created_at) FROM ticket_customers l JOIN tickets t ON t.id = "
                   "l.ticket_id WHERE l.customer_id IS NOT NULL GROUP BY l.customer_id"));
    // Appointments count by their scheduled time whatever their status. A customer with future
    // bookings only gets a future time here, which the comparison below rejects.
    note(db.select("SELECT customer_id, MIN(scheduled_at) FROM appointments GROUP BY customer_id"));
    note(db.select("SELECT customer_id, MIN(purchased_at) FROM customer_packages GROUP BY customer_id"));
    note(db.select("SELECT customer_id, MIN(created_at) FROM waitlist GROUP BY customer_id"));

    for (const auto& customer : db.customers().selectAll("ORDER BY id")) {
        const auto since = first.find(customer.id);
        // Dates only ever move backwards: a VIP whose first ticket is 40 days old keeps the
        // creation date of a year ago, and a customer with no activity at all is passed over.
        if (since == first.end() || !(since->second < customer.createdAt))
            continue;
        CustomersCompanion change;
        change.createdAt = since->second;
        db.customers().update(change, Where("id = ?", {customer.id}));
    }
}

// Decides by the store name and not by a row count, since the settings live in one row. Both
// branches update the row with id 1 and insert nothing.
void seedDemoSettingsIfEmpty(AppDatabase& db, const QDateTime& now) {
    const StoreSetting current = readStoreSettings(db);
    if (!current.storeName.empty()) {
        // A store named already (by its owner) keeps what it set; without any tax rate of its own it
        // charges the rate its demonstration history was taxed at, so a new sale is taxed as those were.
        if (current.taxRate == 0.0 && current.serviceTaxRate == 0.0 && current.productTaxRate == 0.0) {
            // Reached only when all three rates are zero; a store with even one rate of its own
            // keeps its rates as they are.
            CustomValues rates(StoreSettingsCompanion::tableInfo());
            // The version is raised by an SQL expression, so it counts up from the stored value
            // and not from the copy read above.
            rates.value("taxRate", kDemoTaxRate)
                .value("serviceTaxRate", kDemoTaxRate)
                .value("productTaxRate", kDemoTaxRate)
                .value("syncedToCloud", std::int64_t{0})
                .expression("version", "version + 1");
            db.storeSettings().update(rates, Where("id = ?", {std::int64_t{1}}));
        }
        return;
    }
    // Hours are keyed "1" to "7" and given in minutes since midnight: 540 is 9:00 and 1200 is
    // 20:00. The staff schedules use the same two numbers, so a change here should be made there
    // as well.
    nlohmann::ordered_json hours = nlohmann::ordered_json::object();
    // Open every day of the week: the demonstration books every day, today included.
    for (int weekday = 1; weekday <= 7; ++weekday)
        hours[std::to_string(weekday)] = {{"open", 540}, {"close", 1200}};
    // A settings write raises the row's version and marks it for the cloud, as every settings update does.
    CustomValues patch(StoreSettingsCompanion::tableInfo());
    // The deposit window is in minutes since midnight too: weekday 5 from 1020 to 1260 is Friday
    // 17:00 to 21:00. The holidays are worked out from now, so they move with the day of seeding.
    patch.value("storeName", std::string(kDemoStoreName))
        .value("storeAddress", std::string(kDemoStoreAddress))
        .value("storePhone", std::string(kDemoStorePhone))
        .value("storeEmail", std::string(kDemoStoreEmail))
        .value("storeHoursJson", hours.dump())
        .value("holidaysJson", demoHolidaysJson(now.date()))
        .value("timezone", std::string("America/New_York"))
        .value("dashboardLayout", std::string("vertical"))
        .value("menuAltLocale", std::string("zh"))
        // One rate for services and products, the one the history's tickets were taxed at.
        .value("taxRate", kDemoTaxRate)
        .value("serviceTaxRate", kDemoTaxRate)
        .value("productTaxRate", kDemoTaxRate)
        // A deposit rule set up and kept while deposits stay off: 20 % of each marked service, for
        // bookings on Friday evenings (the services are marked with the appointment settings seed).
        .value("bookingDepositMode", std::string("percent"))
        .value("bookingDepositValue", std::int64_t{20})
        .value("bookingDepositPeakWindows", std::string(R"([{"weekday":5,"startMinute":1020,"endMinute":1260}])"))
        .value("bookingDepositServicesScope", std::string("selected"))
        // The drawer is counted at every close-out, as the history's closed sessions were.
        .value("sessionCashReconciliation", std::int64_t{1})
        // Visits earn points and the desk sells gift cards, as the history shows: one point per $10.
        .value("loyaltyEnabled", std::int64_t{1})
        .value("loyaltyEarnPointsPerDollar", 0.1)
        .value("giftCardSaleEnabled", std::int64_t{1})
        .value("syncedToCloud", std::int64_t{0})
        .expression("version", "version + 1");
    db.storeSettings().update(patch, Where("id = ?", {std::int64_t{1}}));
}

// The offsets have to stay clear of the online bookings, which fall on days 1 to 5 ahead, with a
// weekly series on days 1, 8, 15 and 22; neither 10 nor 21 is among them. The fair opens from
// minute 600 to 900, which is 10:00 to 15:00.
std::string demoHolidaysJson(const QDate& today) {
    // Before the history and beyond the week of bookings ahead, so that no ticket or booking of the
    // first run falls on a day they change.
    const std::vector<models::StoreHoliday> holidays = {
        models::StoreHoliday::closedOn(models::StoreHoliday::dateKeyOf(today.addDays(-90)), "Inventory day"),
        models::StoreHoliday::openOn(models::StoreHoliday::dateKeyOf(today.addDays(10)), "Community fair", 600, 900),
        models::StoreHoliday::closedOn(models::StoreHoliday::dateKeyOf(today.addDays(21)), "Team training day"),
    };
    return models::StoreHoliday::encodeList(holidays);
}

// Writes the whole ladder or none of it: one tier already in the table keeps all four out, so
// thresholds of two ladders never mix.
void seedDemoMembershipTiersIfEmpty(AppDatabase& db) {
    if (db.membershipTiers().countWhere(Where::all()) > 0)
        return;
    db.transaction([&] {
        for (const auto& seed : kDemoTiers) {
            auto row = MembershipTiersCompanion::insert(seed.name);
            // The dollar threshold is converted to Money here, while the discount rate below stays
            // a plain fraction.
            row.minSpend = Money::fromDollarsChecked(seed.minSpend);
            row.discountRate = seed.discountRate;
            row.colorHex = std::string(seed.colorHex);
            row.iconName = std::string(seed.iconName);
            db.membershipTiers().insert(row);
        }
    });
}

// Any coupon in the table, active or not, stops the seed.
void seedDemoCouponsIfEmpty(AppDatabase& db) {
    if (db.coupons().countWhere(Where::all()) > 0)
        return;
    db.transaction([&] {
        for (const auto& seed : kDemoCoupons) {
            CouponsCompanion row;
            row.code = std::string(seed.code);
            row.discountType = std::string(seed.discountType);
            row.value = seed.value;
            // Only the inactive coupon sets this field. The others rely on the default being
            // active, so a change of that default would switch them off.
            if (!seed.active)
                row.active = false;
            db.coupons().insert(row);
        }
    });
}

// A missing service or category does not stop the seed: the package is still inserted, with its
// link left unset.
void seedDemoServicePackagesIfEmpty(AppDatabase& db, const QDateTime& now) {
    if (db.servicePackages().countWhere(Where::all()) > 0)
        return;
    // Used twice, for the ten-session package and for the manicure gift certificate further down.
    const auto gel = singleRow(db.services().select(Where("name = ?", {std::string("Gel Manicure")}), "ORDER BY id"),
                               "the service named Gel Manicure");
    const auto hair = demoCategoryNamed(db, "Hair");
    const DateTime at = stored(now);

    // 25000 cents for ten sessions comes to $25 a session.
    auto sessions = ServicePackagesCompanion::insert("10-Session Gel Manicure Package", Money::fromCents(25000));
    sessions.type = std::string("sessions");
    if (gel)
        sessions.serviceId = gel->id;
    sessions.totalSessions = std::int64_t{10};

    // The price and the credit differ: the customer pays 18000 cents, $180, for a face value of
    // 20000 cents, $200.
    auto value = ServicePackagesCompanion::insert("$200 Value Card", Money::fromCents(18000));
    value.type = std::string("value");
    value.faceValue = Money::fromCents(20000);
    value.allowProducts = true;

    // Limited by time and not by a balance: $99 for 30 days, at most one visit a day and five a
    // week, so the weekly limit is reached before seven daily visits are.
    auto period = ServicePackagesCompanion::insert("Unlimited Blowout Month", Money::fromCents(9900));
    period.type = std::string("period");
    // Holds a JSON array of category ids, so the period package covers a category where the
    // session packages name a single service.
    if (hair)
        period.categoryIds = nlohmann::json::array({hair->id}).dump();
    period.dailyLimit = std::int64_t{1};
    period.weeklyLimit = std::int64_t{5};
    period.validDays = std::int64_t{30};

    // One the store no longer sells: listed in the settings, never at the desk.
    auto retired = ServicePackagesCompanion::insert("6-Session Brow Shaping", Money::fromCents(12000));
    // No service is linked to this one, unlike the other session packages.
    retired.type = std::string("sessions");
    retired.totalSessions = std::int64_t{6};
    retired.validDays = std::int64_t{180};
    retired.isActive = false;

    // Two gift certificates: one session of one service each; the manicure one draws less than its price.
    const auto haircut = singleRow(db.services().select(Where("name = ?", {std::string("Haircut")}), "ORDER BY id"),
                                   "the service named Haircut");
    auto haircutGift = ServicePackagesCompanion::insert("Haircut Gift Certificate", Money::fromCents(3500));
    haircutGift.type = std::string("sessions");
    haircutGift.totalSessions = std::int64_t{1};
    if (haircut)
        haircutGift.serviceId = haircut->id;
    haircutGift.isCertificate = true;
    // A fraction, 10 %, set on this certificate only; the manicure one leaves it to the default.
    haircutGift.saleCommissionRate = 0.1;
    auto manicureGift = ServicePackagesCompanion::insert("Gel Manicure Gift Certificate", Money::fromCents(4500));
    manicureGift.type = std::string("sessions");
    manicureGift.totalSessions = std::int64_t{1};
    if (gel)
        manicureGift.serviceId = gel->id;
    manicureGift.isCertificate = true;
    // $40 against the $45 price set above.
    manicureGift.redemptionBase = Money::fromCents(4000);

    // The loop goes over pointers, so the time stamps land on the rows themselves and not on
    // copies. A new package has to be added to this list to be written at all.
    for (auto* row : {&sessions, &value, &period, &haircutGift, &manicureGift, &retired}) {
        row->createdAt = at;
        row->updatedAt = at;
        db.servicePackages().insert(*row);
    }
}

// Works in two steps: it inserts the stations and rooms, then links them to the services of the
// Nail and Spa categories. Services added to those categories afterwards get no link from here,
// because the table is no longer empty.
void seedDemoResourcesIfEmpty(AppDatabase& db, const QDateTime& now) {
    if (db.resources().countWhere(Where::all()) > 0)
        return;
    const DateTime at = stored(now);
    // Collects the new ids in the order of kDemoResources, which lets them be split by position
    // below.
    std::vector<std::int64_t> ids;
    std::int64_t sortOrder = 0;
    for (const auto& seed : kDemoResources) {
        auto row = ResourcesCompanion::insert(seed.name, at);
        row.type = std::string(seed.type);
        row.capacity = std::int64_t{1};
        row.sortOrder = sortOrder++;
        ids.push_back(db.resources().insert(row));
    }
    const auto nail = demoCategoryNamed(db, "Nail");
    const auto spa = demoCategoryNamed(db, "Spa");
    // Both categories are needed for the links. If either is missing, the resources stay in place
    // without any.
    if (!nail || !spa)
        return;
    // Positions 0 to 2 are the nail stations, and 3 onwards the spa rooms.
    const std::vector<std::int64_t> stations(ids.begin(), ids.begin() + 3);
    const std::vector<std::int64_t> rooms(ids.begin() + 3, ids.end());
    // There is no filter on is_active, so a retired service in the category is linked as well.
    const auto nailServices = db.services().select(Where("category_id = ?", {nail->id}), "ORDER BY id");
    const auto spaServices = db.services().select(Where("category_id = ?", {spa->id}), "ORDER BY id");
    // Links every service to every resource of its kind: four nail services and three stations
    // give twelve rows.
    db.transaction([&] {
        for (const auto& service : nailServices)
            for (const std::int64_t resource : stations)
                db.serviceResources().insert(ServiceResourcesCompanion::insert(service.id, resource));
        for (const auto& service : spaServices)
            for (const std::int64_t resource : rooms)
                db.serviceResources().insert(ServiceResourcesCompanion::insert(service.id, resource));
    });
}

// Limits one service, Massage, to set hours; without that service nothing is written.
void seedDemoServiceAvailabilityIfEmpty(AppDatabase& db) {
    if (db.serviceAvailability().countWhere(Where::all()) > 0)
        return;
    const auto massage = singleRow(db.services().select(Where("name = ?", {std::string("Massage")}), "ORDER BY id"),
                                   "the service named Massage");
    if (!massage)
        return;
    // Monday to Friday run from 13:00 to 18:00, stored as minutes 780 to 1080, and Saturday from
    // 9:00 to 12:00. Sunday gets no row.
    db.transaction([&] {
        for (std::int64_t weekday = 1; weekday <= 5; ++weekday)
            db.serviceAvailability().insert(ServiceAvailabilityCompanion::insert(massage->id, weekday, 13 * 60, 18 * 60));
        db.serviceAvailability().insert(ServiceAvailabilityCompanion::insert(massage->id, 6, 9 * 60, 12 * 60));
    });
}

// Writes one row per member and working weekday, for all staff in the table and not just the
// default names.
void seedDemoStaffSchedulesIfEmpty(AppDatabase& db, const QDateTime& now) {
    if (db.staffSchedules().countWhere(Where::all()) > 0)
        return;
    const auto staff = db.staff().selectAll("ORDER BY id");
    if (staff.empty())
        return;
    const DateTime at = stored(now);
    db.transaction([&] {
        for (const auto& member : staff) {
            const auto row = defaultStaffRow(member.name);
            // The pair is an inclusive range: {3, 7} gives five rows, Wednesday to Sunday. It
            // cannot wrap past Sunday, as the loop below only counts upwards.
            const auto [first, last] = row ? kDemoWeekdays[*row] : std::pair<int, int>{1, 5};
            for (int weekday = first; weekday <= last; ++weekday) {
                auto schedule = StaffSchedulesCompanion::insert(member.id, weekday, 540, 1200, at);
                schedule.deviceId = std::string();
                db.staffSchedules().insert(schedule);
            }
        }
    });
}

// Links the default staff to the service categories they work in. Staff with other names get no
// rows and keep their provides_services value.
void seedDemoStaffServiceCategoriesIfEmpty(AppDatabase& db) {
    if (db.staffServiceCategories().countWhere(Where::all()) > 0)
        return;
    const auto categories = db.categories().select(Where("type = ?", {std::string("service")}), "ORDER BY id");
    if (categories.empty())
        return;
    std::map<std::string, std::int64_t> categoryIds;
    for (const auto& category : categories)
        categoryIds[category.name] = category.id; // a later row wins
    // Where two members share a name, the one with the higher id replaces the other and is the
    // only one to get links.
    std::map<std::string, std::int64_t> staffIds;
    for (const auto& member : db.staff().selectAll("ORDER BY id"))
        staffIds[member.name] = member.id;

    db.transaction([&] {
        for (std::size_t row = 0; row < kDefaultStaff.size(); ++row) {
            const auto staff = staffIds.find(kDefaultStaff[row].name);
            if (staff == staffIds.end())
                continue;
            std::vector<std::int64_t> ids;
            // Read by the same index as kDefaultStaff, so a person added to that list needs a row
            // in kDemoStaffCategories as well, even an empty one. Category names the store does
            // not have are passed over.
            for (const auto& name : kDemoStaffCategories[row]) {
                if (name == "*") {
                    for (const auto& category : categories)
                        ids.push_back(category.id);
                } else if (const auto found = categoryIds.find(name); found != categoryIds.end()) {
                    ids.push_back(found->second);
                }
            }
            for (const std::int64_t category : ids)
                db.staffServiceCategories().insert(StaffServiceCategoriesCompanion::insert(staff->second, category));
            // Tests the configured list and not the ids found, so a member whose categories are
            // merely missing from the store is not marked as performing no services.
            if (kDemoStaffCategories[row].empty())
                db.execute("UPDATE staff SET provides_services = 0 WHERE id = ?", {staff->second});
        }
    });
}

// Gives some of the staff one absence each. The generator is shared with the caller, so adding,
// removing or reordering a draw here changes every value drawn after it.
void seedDemoStaffTimeOffIfEmpty(AppDatabase& db, const QDateTime& now, DemoRandom& random) {
    if (db.staffTimeOff().countWhere(Where::all()) > 0)
        return;
    const auto staff = db.staff().selectAll("ORDER BY id");
    if (staff.empty())
        return;
    const QDateTime today = midnightOf(now);
    std::vector<std::int64_t> picked;
    // One draw is made for every member, picked or not.
    for (const auto& member : staff)
        if (random.nextDouble() >= 0.5)
            picked.push_back(member.id);
    // Makes sure at least one absence exists when the draws pick nobody.
    if (picked.empty())
        picked.push_back(staff.front().id);

    static const std::vector<std::string> kTypes{"leave", "sick", "extra"};
    db.transaction([&] {
        for (const std::int64_t staffId : picked) {
            // The added 1 keeps the start before today even for a draw of 0.
            const QDateTime start = utils::addCalendarDays(today, -(random.nextInt(30) + 1));
            // At least one day long. A start of yesterday with a length of two days ends tomorrow,
            // so an absence can still be running today.
            const QDateTime end = utils::addCalendarDays(start, random.nextInt(2) + 1);
            auto row =
                StaffTimeOffCompanion::insert(staffId, stored(start), stored(end), random.pick(kTypes), stored(start));
            row.note = std::string("Demo time off");
            row.deviceId = std::string();
            db.staffTimeOff().insert(row);
        }
    });
}

// Unlike the other seeds, this one looks only at entries created since midnight, so older entries
// do not stop it and a run on a later day adds new ones.
void seedDemoWaitlistIfEmpty(AppDatabase& db, const QDateTime& now, DemoRandom& random) {
    const QDateTime today = midnightOf(now);
    if (db.waitlist().countWhere(Where("created_at >= ?", {sqlTime(today)})) > 0)
        return;
    const auto customers = db.customers().selectAll("ORDER BY id");
    const auto services = db.services().selectAll("ORDER BY id");
    if (customers.empty())
        return;
    // Shuffling first and then cutting the list picks customers at random without repeats. Draws
    // of 0, 1 and 2 give three, four and five entries, or fewer when the store has fewer
    // customers; the minimum means resize only ever shrinks.
    auto taken = random.shuffled(customers);
    taken.resize(std::min<std::size_t>(taken.size(), static_cast<std::size_t>(3 + random.nextInt(3))));
    // The oldest is offered a slot already, the next two wait; any more left the list.
    std::vector<WaitlistCompanion> rows;
    for (const auto& customer : taken) {
        auto row = WaitlistCompanion::insert(customer.id, {});
        // Names one service at random as a JSON array of its id, or an empty array when the store
        // has no services.
        row.preferredServiceIds =
            services.empty() ? std::string("[]") : nlohmann::json::array({random.pick(services).id}).dump();
        // Held to midnight at the earliest: at 00:30 a draw of 90 would give 23:00 yesterday, and
        // the check at the top would not count that entry as today's.
        row.createdAt = stored(laterOf(localTime(now).addSecs(-60LL * random.nextInt(180)), today));
        rows.push_back(row);
    }
    // The sort has to come before the statuses, which go by age. Being stable, it keeps the
    // shuffled order for equal times, such as several entries held to midnight.
    std::stable_sort(rows.begin(), rows.end(), [](const WaitlistCompanion& a, const WaitlistCompanion& b) {
        return a.createdAt.value() < b.createdAt.value();
    });
    db.transaction([&] {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            auto& row = rows[i];
            // Five entries become offered, waiting, waiting, cancelled, cancelled; with three,
            // none is cancelled.
            row.status = std::string(i == 0 ? "offered" : i < 3 ? "waiting" : "cancelled");
            // Only the offered entry has an offer time, ten minutes ago but not before midnight.
            if (i == 0)
                row.offeredAt = stored(laterOf(localTime(now).addSecs(-10 * 60), today));
            db.waitlist().insert(row);
        }
    });
}

} // namespace glimmerpad::db
