/*
 * Fills a new store with rows taken from the constant tables below, copying each entry into an
 * insert companion or, for void reasons, into a plain INSERT. Every seed function first probes one
 * table and returns when it finds a row. Order matters where rows refer to each other: staff rows
 * carry role ids, so the staff seeds run the role seed first, and services and products use the
 * ids returned by the category inserts. Staff PINs come from the caller or the first-run
 * configuration and are hashed before the rows are built.
 */
#include "core/database/ops/first_run_defaults.h"

#include "core/database/app_database.h"
#include "core/database/ops/first_run_config.h"
#include "core/database/tables/categories_table.h"
#include "core/database/tables/membership_tiers_table.h"
#include "core/database/tables/products_table.h"
#include "core/database/tables/roles_table.h"
#include "core/database/tables/services_table.h"
#include "core/database/tables/staff_table.h"
#include "core/database/tables/time_off_types_table.h"

#include <QCryptographicHash>

#include <map>
#include <stdexcept>

namespace glimmerpad::db {

// The position pairs a member with a PIN: pins[0] goes to Admin, pins[5] to Owen Lindqvist. The
// role text must equal a role name exactly, since seedDefaultStaffIfEmpty looks the role up by it
// and throws when there is no match.
const std::array<DefaultStaffMember, 6> kDefaultStaff{{
    {"Admin", "Owner", 0.0},
    {"Grace Whitfield", "Manager", 0.45},
    {"Leo Marchetti", "Stylist", 0.4},
    {"Hana Okafor", "Stylist", 0.4},
    {"Ruby Castellanos", "Stylist", 0.35},
    {"Owen Lindqvist", "Receptionist", 0.0},
}};

namespace {

struct RoleSeed {
    const char* name;
    bool isOwner;
    const char* permissionsJson; // nullptr: the column default
};

// Adjacent raw strings join into one JSON array. The comma that ends a piece lies inside the
// literal, so dropping it while editing would leave two names without a separator and break the
// JSON.
constexpr RoleSeed kDefaultRoles[] = {
    {"Owner", true, nullptr},
    {"Manager", false,
     R"(["accessAppointments","accessReports","accessSettings","adjustPackage","closeSession","editOrderItems",)"
     R"("exchangeOrder","manageBookingRequests","manageCashMovement","manageGiftCards","managePackages",)"
     R"("manageStaff","overrideDiscount","refundOrder","viewCloseoutReport","viewStaffStatus","voidTicket"])"},
    {"Receptionist", false, R"(["accessAppointments","accessReports","viewCloseoutReport","viewStaffStatus"])"},
    {"Stylist", false, R"(["accessAppointments","viewStaffStatus"])"},
};

struct TimeOffTypeSeed {
    const char* name;
    const char* color;
    std::int64_t sortOrder;
    const char* effect;
};

constexpr TimeOffTypeSeed kDefaultTimeOffTypes[] = {
    {"leave", "#5B8DEE", 0, "unavailable"},
    {"sick", "#E55353", 1, "unavailable"},
    {"extra", "#3CC07A", 2, "available"},
};

// The position becomes sort_order: "Customer cancelled" gets 0, "Wrong price" gets 3.
constexpr const char* kSystemVoidReasons[] = {"Customer cancelled", "Wrong ticket", "Duplicate ticket", "Wrong price"};

struct TierSeed {
    const char* name;
    Money minSpend;
    double discountRate;
    const char* colorHex;
    const char* iconName;
};

// Money amounts are in cents, so Silver's 20000 is 200.00.
constexpr TierSeed kDefaultMembershipTiers[] = {
    {"Silver", Money::fromCents(20000), 0.05, "#A8B2C0", "star_outline"},
    {"Gold", Money::fromCents(50000), 0.1, "#C9A96E", "star_half"},
    {"VIP", Money::fromCents(120000), 0.15, "#B06060", "star"},
};

struct CategorySeed {
    const char* name;
    const char* nameAlt;
    const char* type;
};

// Services and products refer to these entries by position, so inserting or moving one in the
// middle would shift them to another category. A new category belongs at the end unless those
// indexes change too.
constexpr CategorySeed kDefaultCategories[] = {
    {"Hair", "頭髮", "service"},   {"Nail", "美甲", "service"},       {"Spa", "水療", "service"},
    {"Makeup", "化妝", "service"}, {"Retail", "零售產品", "product"}, {"Tools", "工具", "product"},
};

struct ServiceSeed {
    int category; // index into kDefaultCategories
    const char* name;
    const char* nameAlt;
    double price;
    std::int64_t minutes;
    std::int64_t sortOrder;
};

// sortOrder starts again at 0 in each category: Haircut and Gel Manicure both have 0.
constexpr ServiceSeed kDefaultServices[] = {
    {0, "Haircut", "剪髮", 35.0, 30, 0},
    {0, "Blowout", "吹整", 25.0, 30, 1},
    {0, "Color", "染髮", 80.0, 90, 2},
    {0, "Balayage", "挑染", 150.0, 120, 3},
    {0, "Highlights", "亮片染", 120.0, 90, 4},
    {1, "Gel Manicure", "光療指甲", 40.0, 45, 0},
    {1, "Acrylic", "水晶指甲", 55.0, 60, 1},
    {1, "Pedicure", "足部護理", 45.0, 45, 2},
    {1, "Nail Art", "指甲彩繪", 20.0, 30, 3},
    {2, "Facial", "臉部護理", 75.0, 60, 0},
    {2, "Massage", "按摩", 90.0, 60, 1},
    {2, "Waxing", "除毛", 30.0, 30, 2},
    {3, "Eyelash Extension", "接睫毛", 60.0, 45, 0},
    {3, "Brow Tint", "染眉", 25.0, 30, 1},
};

struct ProductSeed {
    // Index into kDefaultCategories, as in ServiceSeed; the entries below use only 4 and 5, the
    // two of type "product".
    int category;
    const char* name;
    const char* nameAlt;
    double price;
    const char* sku;
    std::int64_t stock;
    double costPrice;
    std::int64_t sortOrder;
};

constexpr ProductSeed kDefaultProducts[] = {
    {4, "Shampoo 500ml", "洗髮精 500ml", 28.0, "SH-500", 24, 12.0, 0},
    {4, "Conditioner 500ml", "潤髮乳 500ml", 32.0, "CD-500", 18, 14.0, 1},
    {4, "Hair Oil 100ml", "護髮油 100ml", 45.0, "HO-100", 12, 18.0, 2},
    {4, "Nail Polish", "指甲油", 15.0, "NP-001", 40, 5.0, 3},
    {5, "Round Brush", "圓梳", 22.0, "TL-RB1", 8, 9.0, 0},
    {5, "Nail File Set", "指甲銼套組", 12.0, "TL-NF5", 15, 4.0, 1},
};

// The 32 digest bytes become 64 lowercase hex characters.
std::string sha256Hex(const std::string& text) {
    return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Sha256).toHex().toStdString();
}

} // namespace

bool isTableEmpty(AppDatabase& db, std::string_view tableName) {
    // A table name cannot be a bound parameter, which is why it is joined into the text. Without a
    // WHERE, soft-deleted rows count as rows, and LIMIT 1 stops at the first.
    return !db.selectValue("SELECT 1 FROM " + std::string(tableName) + " LIMIT 1").has_value();
}

void seedDefaultRolesIfEmpty(AppDatabase& db) {
    if (!db.roles().selectAll("LIMIT 1").empty())
        return;
    // One transaction for the whole set: if an insert failed after others had been kept, the next
    // run would find a row, return early and never add the rest.
    db.transaction([&] {
        for (const auto& seed : kDefaultRoles) {
            auto row = RolesCompanion::insert(seed.name);
            row.isSystem = true;
            row.isOwner = seed.isOwner;
            // Owner has nullptr here, so its field stays unset and the column default applies.
            if (seed.permissionsJson)
                row.permissionsJson = std::string(seed.permissionsJson);
            db.roles().insert(row);
        }
    });
}

void seedDefaultTimeOffTypesIfEmpty(AppDatabase& db, std::optional<DateTime> at) {
    if (!db.timeOffTypes().selectAll("LIMIT 1").empty())
        return;
    // Read once, so that all rows of this run carry the same time.
    const DateTime now = at.value_or(DateTime::now());
    db.transaction([&] {
        for (const auto& seed : kDefaultTimeOffTypes) {
            auto row = TimeOffTypesCompanion::insert(seed.name, now);
            row.color = std::string(seed.color);
            row.sortOrder = seed.sortOrder;
            row.effect = std::string(seed.effect);
            row.isSystem = true;
            row.deviceId = std::string("system");
            row.deletedAt = Value<DateTime>::null();
            db.timeOffTypes().insert(row);
        }
    });
}

void seedVoidReasonTypesIfEmpty(AppDatabase& db, std::optional<DateTime> at) {
    if (!isTableEmpty(db, "void_reason_types"))
        return;
    const std::int64_t now = at.value_or(DateTime::now()).storedSeconds();
    std::int64_t sortOrder = 0;
    for (const char* name : kSystemVoidReasons)
        db.execute("INSERT INTO void_reason_types (name, sort_order, created_at, device_id) VALUES (?, ?, ?, ?)",
                   {std::string(name), sortOrder++, now, std::string("system")});
}

void seedDefaultMembershipTiersIfEmpty(AppDatabase& db) {
    if (!db.membershipTiers().selectAll("LIMIT 1").empty())
        return;
    db.transaction([&] {
        for (const auto& seed : kDefaultMembershipTiers) {
            auto row = MembershipTiersCompanion::insert(seed.name);
            row.minSpend = seed.minSpend;
            row.discountRate = seed.discountRate;
            row.colorHex = std::string(seed.colorHex);
            row.iconName = std::string(seed.iconName);
            db.membershipTiers().insert(row);
        }
    });
}

void seedDefaultStaffIfEmpty(AppDatabase& db) {
    seedDefaultStaffIfEmpty(db, firstRunConfigPath());
}

// Staff is checked before the file is read, so a store that already has staff needs no
// first_run.json. The roles are seeded before the PINs are loaded and therefore stay even when the
// configuration is refused.
void seedDefaultStaffIfEmpty(AppDatabase& db, const QString& configPath, std::optional<DateTime> at) {
    if (!db.staff().selectAll("LIMIT 1").empty())
        return;
    seedDefaultRolesIfEmpty(db);
    seedDefaultStaffIfEmpty(db, loadDefaultStaffPins(configPath), at);
}

void seedDefaultStaffIfEmpty(AppDatabase& db, const std::array<std::string, 6>& pins, std::optional<DateTime> at) {
    // Checked again because callers with PINs in hand enter here directly.
    if (!db.staff().selectAll("LIMIT 1").empty())
        return;
    seedDefaultRolesIfEmpty(db);

    // emplace keeps the entry already present, and the rows come in id order, so the lowest id
    // wins: with two roles named "Stylist", ids 4 and 9, the map holds 4.
    std::map<std::string, std::int64_t> roleIds; // the first role of each name
    for (const auto& role : db.roles().selectAll("ORDER BY id"))
        roleIds.emplace(role.name, role.id);
    const DateTime now = at.value_or(DateTime::now());
    std::array<std::string, kDefaultStaff.size()> digests;
    // The loop runs over pins but writes digests, which is sized by kDefaultStaff. Both hold six
    // today; a change to the staff list must change the pins parameter and kDefaultStaffCount as
    // well.
    for (std::size_t i = 0; i < pins.size(); ++i)
        digests[i] = sha256Hex(pins[i]);

    db.transaction([&] {
        for (std::size_t i = 0; i < kDefaultStaff.size(); ++i) {
            const auto& member = kDefaultStaff[i];
            const auto role = roleIds.find(member.roleName);
            // Can happen when roles already held rows, since the role seed then added nothing and
            // the store may lack one of these names. Throwing inside the transaction also undoes
            // the members inserted before this one.
            if (role == roleIds.end())
                throw std::logic_error(std::string("Role \"") + member.roleName + "\" not seeded");
            auto row = StaffCompanion::insert(member.name, digests[i]);
            row.roleId = role->second;
            row.defaultCommissionRate = member.defaultCommissionRate;
            row.createdAt = now;
            db.staff().insert(row);
        }
    });
}

void seedDefaultMenuIfEmpty(AppDatabase& db, std::optional<DateTime> at) {
    // The categories table alone decides; services and products are not probed.
    if (!db.categories().selectAll("LIMIT 1").empty())
        return;
    const DateTime now = at.value_or(DateTime::now());
    // categoryIds[i] is the row id of kDefaultCategories[i], so the categories must be inserted
    // first. Shampoo, with category 4, gets categoryIds[4], the id of Retail.
    std::array<std::int64_t, std::size(kDefaultCategories)> categoryIds{};
    std::int64_t sortOrder = 0;
    for (std::size_t i = 0; i < std::size(kDefaultCategories); ++i) {
        const auto& seed = kDefaultCategories[i];
        auto row = CategoriesCompanion::insert(seed.name, seed.type);
        row.nameAlt = std::string(seed.nameAlt);
        row.sortOrder = sortOrder++;
        row.createdAt = now;
        row.updatedAt = now;
        categoryIds[i] = db.categories().insert(row);
    }
    for (const auto& seed : kDefaultServices) {
        // Price comes before category here, while the product insert below takes the category
        // first. Both are numbers, so check the order when copying one call to the other.
        auto row = ServicesCompanion::insert(seed.name, seed.price, categoryIds[seed.category]);
        row.nameAlt = std::string(seed.nameAlt);
        row.estimatedMinutes = seed.minutes;
        row.durationMinutes = seed.minutes;
        row.defaultCommissionRate = 0.4;
        row.sortOrder = seed.sortOrder;
        db.services().insert(row);
    }
    for (const auto& seed : kDefaultProducts) {
        auto row = ProductsCompanion::insert(seed.name, categoryIds[seed.category], seed.price);
        row.nameAlt = std::string(seed.nameAlt);
        row.sku = std::string(seed.sku);
        row.stock = seed.stock;
        row.costPrice = seed.costPrice;
        row.sortOrder = seed.sortOrder;
        row.createdAt = now;
        row.updatedAt = now;
        db.products().insert(row);
    }
}

} // namespace glimmerpad::db
