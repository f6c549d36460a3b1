// First-run defaults: each seed writes once into an empty table; the default staff take their PINs
// from the first-run configuration and store only digests.

#include "core/database/ops/first_run_config.h"
#include "core/database/ops/first_run_defaults.h"
#include "core/database/tables/categories_table.h"
#include "core/database/tables/membership_tiers_table.h"
#include "core/database/tables/roles_table.h"
#include "core/database/tables/services_table.h"
#include "core/database/tables/staff_table.h"
#include "core/database/tables/time_off_types_table.h"

#include "ops_fixture.h"
#include "support/temp_dir.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <nlohmann/json.hpp>

#include <set>

#include <sys/stat.h>

using namespace glimmerpad::db;
using glimmerpad::test::StoreTest;
using glimmerpad::test::TempDir;

namespace {

// The order matters: the PIN at index i goes to the default staff member at index i. The last one
// starts with a zero, which would be lost if PINs were ever handled as numbers.
const std::array<std::string, 6> kPins{"4821", "3390", "7055", "1968", "6402", "0517"};

// The QFile closes when the function returns, which flushes the text, so the caller can read the
// file at once.
QString writeConfig(const TempDir& dir, const std::string& json) {
    const QString path = dir.file("first_run.json");
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray::fromStdString(json));
    return path;
}

// Builds the JSON by hand and puts each PIN in unchanged, so malformed ones reach the parser as
// they are. The extra storeName key shows that other settings in the file do no harm.
std::string pinsJson(const std::vector<std::string>& pins) {
    std::string s = R"({"storeName": "ignored", "defaultStaffPins": [)";
    for (std::size_t i = 0; i < pins.size(); ++i)
        s += (i ? ", \"" : "\"") + pins[i] + "\"";
    return s + "]}";
}

// The form in which the staff table is expected to hold a PIN: SHA-256 as 64 lowercase hex
// characters.
std::string digest(const std::string& pin) {
    return QCryptographicHash::hash(QByteArray::fromStdString(pin), QCryptographicHash::Sha256).toHex().toStdString();
}

// The first-run order of the sign-in and onboarding finish, then the staff and menu of the
// demonstration store.
void seedEverything(AppDatabase& db, const QString& config) {
    // Roles have to be there before the staff, because the staff seed looks up its roles by name
    // and throws when one is missing.
    seedDefaultRolesIfEmpty(db);
    seedDefaultTimeOffTypesIfEmpty(db);
    seedVoidReasonTypesIfEmpty(db);
    seedDefaultMembershipTiersIfEmpty(db);
    seedDefaultStaffIfEmpty(db, config);
    seedDefaultMenuIfEmpty(db);
}

using Rows = std::vector<std::vector<SqlValue>>;

class FirstRunDefaults : public StoreTest {
protected:
    TempDir dir;
};

} // namespace

TEST(FirstRunDefaultsOnFile, LandOnceOnANewStoreAndNotAgainAfterReopening) {
    TempDir dir;
    const QString config = writeConfig(dir, pinsJson({kPins.begin(), kPins.end()}));
    const QString file = dir.file("glimmerpad.db");
    const char* const tables[] = {"roles", "time_off_types", "void_reason_types", "membership_tiers",
                                  "staff", "categories",     "services",          "products"};
    // Matched to `tables` by index: 4 roles, 3 time-off types, and so on to 6 products. Both
    // arrays must change together.
    const std::int64_t expected[] = {4, 3, 4, 3, 6, 6, 14, 6};
    std::map<std::string, Rows> first;
    {
        // The inner scope closes this database before the same file is opened again below.
        AppDatabase db(AppDatabase::Options{file, false});
        seedEverything(db, config);
        for (std::size_t i = 0; i < std::size(tables); ++i) {
            SCOPED_TRACE(tables[i]);
            // Keeps whole rows, not just counts, so a later seeding that rewrote a table with the
            // same number of rows but other values would be noticed. Sorting by the first column
            // makes the order repeatable.
            first[tables[i]] = db.select(std::string("SELECT * FROM ") + tables[i] + " ORDER BY 1");
            EXPECT_EQ(first[tables[i]].size(), static_cast<std::size_t>(expected[i]));
        }
        seedEverything(db, config);
        for (const char* t : tables)
            EXPECT_EQ(db.select(std::string("SELECT * FROM ") + t + " ORDER BY 1"), first[t]) << t;
    }
    QFile::remove(config); // a store with staff never needs the setting again
    AppDatabase reopened(AppDatabase::Options{file, false});
    // With the configuration file gone, the staff seed must see that staff exist before it looks
    // for the PINs; otherwise it would throw here.
    seedEverything(reopened, config);
    for (const char* t : tables)
        EXPECT_EQ(reopened.select(std::string("SELECT * FROM ") + t + " ORDER BY 1"), first[t]) << t;
}

TEST_F(FirstRunDefaults, RolesTimeOffVoidReasonsAndTiersHoldTheSystemRows) {
    seedDefaultRolesIfEmpty(db());
    seedDefaultTimeOffTypesIfEmpty(db());
    seedVoidReasonTypesIfEmpty(db());
    seedDefaultMembershipTiersIfEmpty(db());

    // Permissions are compared as exact text, so both their alphabetical order and the lack of
    // blanks count. The Owner has an empty list and is told apart by is_owner.
    EXPECT_EQ(db().select("SELECT id, name, is_system, is_owner, permissions_json FROM roles ORDER BY id"),
              (Rows{{1, "Owner", 1, 1, "[]"},
                    {2, "Manager", 1, 0,
                     R"(["accessAppointments","accessReports","accessSettings","adjustPackage","closeSession",)"
                     R"("editOrderItems","exchangeOrder","manageBookingRequests","manageCashMovement",)"
                     R"("manageGiftCards","managePackages","manageStaff","overrideDiscount","refundOrder",)"
                     R"("viewCloseoutReport","viewStaffStatus","voidTicket"])"},
                    {3, "Receptionist", 1, 0,
                     R"(["accessAppointments","accessReports","viewCloseoutReport","viewStaffStatus"])"},
                    {4, "Stylist", 1, 0, R"(["accessAppointments","viewStaffStatus"])"}}));
    EXPECT_EQ(db().select("SELECT name, color, sort_order, effect, is_system, device_id, deleted_at "
                          "FROM time_off_types ORDER BY id"),
              (Rows{{"leave", "#5B8DEE", 0, "unavailable", 1, "system", nullptr},
                    {"sick", "#E55353", 1, "unavailable", 1, "system", nullptr},
                    {"extra", "#3CC07A", 2, "available", 1, "system", nullptr}}));
    // SQLite stores a type with each value, so typeof shows whether the time was written as an
    // integer and not as text or a real. Its value depends on the clock and is checked separately
    // below.
    EXPECT_EQ(db().select("SELECT name, sort_order, device_id, typeof(created_at) FROM void_reason_types ORDER BY id"),
              (Rows{{"Customer cancelled", 0, "system", "integer"},
                    {"Wrong ticket", 1, "system", "integer"},
                    {"Duplicate ticket", 2, "system", "integer"},
                    {"Wrong price", 3, "system", "integer"}}));
    // The five seconds allow for the time between seeding and this check. A time in milliseconds
    // would be about a thousand times too large and fail.
    EXPECT_LE(std::abs(integer("SELECT MAX(created_at) FROM void_reason_types") - DateTime::now().storedSeconds()), 5)
        << "whole seconds since the epoch";
    // The amounts are written as 200.0 and not 200 because SqlValue keeps integers and doubles
    // apart, and the two would not compare equal.
    EXPECT_EQ(
        db().select("SELECT name, min_spend, discount_rate, color_hex, icon_name FROM membership_tiers ORDER BY id"),
        (Rows{{"Silver", 200.0, 0.05, "#A8B2C0", "star_outline"},
              {"Gold", 500.0, 0.1, "#C9A96E", "star_half"},
              {"VIP", 1200.0, 0.15, "#B06060", "star"}}));
}

TEST_F(FirstRunDefaults, SeedsNeverTouchATableThatHoldsRows) {
    // The row carries a deleted_at, so the application would regard it as deleted, yet the table
    // is not empty and must not be seeded.
    db().execute("INSERT INTO time_off_types (name, created_at, deleted_at) VALUES ('holiday', 1, 2)");
    db().execute("INSERT INTO membership_tiers (name, min_spend) VALUES ('Bronze', 50.0)"); // another ladder
    db().execute("INSERT INTO roles (name) VALUES ('Boss')");
    db().execute("INSERT INTO void_reason_types (name, sort_order, created_at) VALUES ('Test', 0, 1)");
    seedDefaultTimeOffTypesIfEmpty(db());
    seedDefaultMembershipTiersIfEmpty(db());
    seedDefaultRolesIfEmpty(db());
    seedVoidReasonTypesIfEmpty(db());
    EXPECT_EQ(count("time_off_types"), 1) << "a soft-deleted row counts";
    EXPECT_EQ(count("membership_tiers"), 1) << "the ladders never mix";
    EXPECT_EQ(count("roles"), 1);
    EXPECT_EQ(count("void_reason_types"), 1);
    EXPECT_FALSE(isTableEmpty(db(), "roles"));
    // No seed for staff ran in this test, so the table gives the opposite answer to the one for
    // roles.
    EXPECT_TRUE(isTableEmpty(db(), "staff"));
}

TEST_F(FirstRunDefaults, StaffTakeTheConfiguredPinsAsDigestsAndTheirRolesByName) {
    // Roles in another order than the seed's: staff refer to them by name, not by id.
    for (const char* name : {"Stylist", "Receptionist", "Owner", "Manager"})
        db().execute("INSERT INTO roles (name) VALUES (?)", {std::string(name)});
    seedDefaultStaffIfEmpty(db(), writeConfig(dir, pinsJson({kPins.begin(), kPins.end()})));

    const auto staff = db().staff().selectAll("ORDER BY id");
    ASSERT_EQ(staff.size(), 6u);
    std::set<std::string> names;
    // The roles above get ids in insertion order: Stylist 1, Receptionist 2, Owner 3, Manager 4.
    // The list therefore reads Owner, Manager, three Stylists, Receptionist. Ids taken from the
    // order of the role seed would give 1, 2, 4, 4, 4, 3 and fail.
    const std::int64_t roleIds[] = {3, 4, 1, 1, 1, 2};
    for (std::size_t i = 0; i < staff.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(staff[i].name, kDefaultStaff[i].name);
        names.insert(staff[i].name);
        EXPECT_EQ(staff[i].roleId, roleIds[i]);
        // Ties each PIN to its person by position and shows that the digest, not the PIN itself,
        // is stored.
        EXPECT_EQ(staff[i].pin, digest(kPins[i]));
        EXPECT_EQ(staff[i].pin.size(), 64u);
        EXPECT_EQ(staff[i].pin.find_first_not_of("0123456789abcdef"), std::string::npos);
        EXPECT_EQ(staff[i].defaultCommissionRate, kDefaultStaff[i].defaultCommissionRate);
        EXPECT_TRUE(staff[i].isActive);
        EXPECT_EQ(staff[i].commissionType, "percent");
        // All six rows share one creation time, so the seed has to take the clock once and not per
        // row.
        EXPECT_EQ(staff[i].createdAt, staff[0].createdAt);
    }
    EXPECT_EQ(staff[0].name, "Admin");
    EXPECT_EQ(names.size(), 6u) << "six distinct names";
    EXPECT_EQ(integer("SELECT COUNT(*) FROM staff WHERE provides_services = 1"), 6);
}

TEST_F(FirstRunDefaults, StaffSeedFailsWholeWhenARoleIsMissing) {
    // "Hair artist" stands where "Stylist" is expected. The first two default staff need Owner and
    // Manager, which exist; the third is the first to need the missing role, so the failure comes
    // in the middle of the list.
    for (const char* name : {"Owner", "Manager", "Receptionist", "Hair artist"})
        db().execute("INSERT INTO roles (name) VALUES (?)", {std::string(name)});
    try {
        seedDefaultStaffIfEmpty(db(), writeConfig(dir, pinsJson({kPins.begin(), kPins.end()})));
        ADD_FAILURE() << "the seed went through";
    } catch (const std::logic_error& e) {
        // The message names the missing role, and the type is std::logic_error, not the
        // FirstRunConfigError used for a bad PIN setting.
        EXPECT_STREQ(e.what(), "Role \"Stylist\" not seeded");
    }
    EXPECT_EQ(count("staff"), 0) << "rows before the failing one are rolled back";
}

// Each bad file must be refused with a message that names the setting, the file and the reason but
// shows no PIN, and must leave the staff table empty.
TEST_F(FirstRunDefaults, PinSettingWithoutSixDistinctFourDigitPinsIsRefused) {
    struct Case {
        const char* label;
        std::optional<std::string> file; // none: no configuration file
        const char* says;
    };
    // Positions in the messages count from 1: in the duplicates case 3390 stands second and
    // fourth, hence "PINs 2 and 4". The blank case is four characters long and the other script's
    // digits are digits to Unicode, so neither a length check nor a general digit test is enough.
    // JSON numbers are refused from the first one on, even where no zero was lost.
    const Case cases[] = {
        {"no configuration file", std::nullopt, "the file does not exist"},
        {"setting missing", R"({"storeName": "x"})", "is missing"},
        {"setting null", R"({"defaultStaffPins": null})", "is missing"},
        {"not JSON", "defaultStaffPins=4821,3390", "not a JSON object"},
        {"not a list", R"({"defaultStaffPins": "4821,3390,7055,1968,6402,0517"})", "is not a list"},
        {"five PINs", pinsJson({"4821", "3390", "7055", "1968", "6402"}), "lists 5 PINs"},
        {"seven PINs", pinsJson({"4821", "3390", "7055", "1968", "6402", "0517", "9999"}), "lists 7 PINs"},
        {"duplicates", pinsJson({"4821", "3390", "7055", "3390", "6402", "0517"}), "PINs 2 and 4 are the same"},
        {"non-digit", pinsJson({"4821", "3390", "70a5", "1968", "6402", "0517"}), "PIN 3 that is not"},
        {"three digits", pinsJson({"4821", "3390", "7055", "1968", "640", "0517"}), "PIN 5 that is not"},
        {"five digits", pinsJson({"48210", "3390", "7055", "1968", "6402", "0517"}), "PIN 1 that is not"},
        {"blanks around", pinsJson({"4821", "3390", "7055", "1968", "6402", " 517"}), "PIN 6 that is not"},
        {"digits of another script", pinsJson({"4821", "3390", "7055", "1968", "6402", "٠٥١٧"}), "PIN 6 that is not"},
        {"numbers lose leading zeros", R"({"defaultStaffPins": [4821, 3390, 7055, 1968, 6402, 517]})",
         "PIN 1 that is not"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A new directory for each case, so the case without a file cannot find one written
        // earlier.
        TempDir caseDir;
        const QString path = c.file ? writeConfig(caseDir, *c.file) : caseDir.file("first_run.json");
        try {
            seedDefaultStaffIfEmpty(db(), path);
            ADD_FAILURE() << "the setting was accepted";
        } catch (const FirstRunConfigError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find("defaultStaffPins"), std::string::npos) << message;
            EXPECT_NE(message.find(path.toStdString()), std::string::npos) << "names the file: " << message;
            EXPECT_NE(message.find(c.says), std::string::npos) << message;
            // A message may point to a PIN by its place in the list, as "PIN 3" does, but not by
            // its digits. The malformed 640 and 70a5 are held to the same rule.
            for (const char* pin : {"3390", "7055", "1968", "6402", "640", "70a5"})
                EXPECT_EQ(message.find(pin), std::string::npos) << "a PIN in the message: " << message;
        }
        // The cases share one database, so this also guards the next one: with staff in the table
        // the seed would return without reading the setting, and nothing would be thrown.
        EXPECT_EQ(count("staff"), 0);
    }

    // A single row is enough for the seed to skip the configuration, even though the path leads to
    // no file.
    db().execute("INSERT INTO staff (name, pin) VALUES ('Owner herself', 'x')");
    EXPECT_NO_THROW(seedDefaultStaffIfEmpty(db(), dir.file("absent.json"))) << "a store with staff needs no setting";
}

TEST_F(FirstRunDefaults, MenuArrivesWholeBesideServicesOfAStoreWithoutCategories) {
    // Category 99 does not exist. The menu seed goes by the categories table alone, so services
    // and products that are already there neither stop it nor get replaced.
    db().execute("INSERT INTO services (name, price, category_id) VALUES ('Own cut', 20.0, 99)");
    db().execute("INSERT INTO products (name, price, category_id) VALUES ('Own gel', 9.0, 99)");
    seedDefaultMenuIfEmpty(db());
    EXPECT_EQ(db().select("SELECT name, name_alt, type, sort_order, is_active FROM categories ORDER BY id"),
              (Rows{{"Hair", "頭髮", "service", 0, 1},
                    {"Nail", "美甲", "service", 1, 1},
                    {"Spa", "水療", "service", 2, 1},
                    {"Makeup", "化妝", "service", 3, 1},
                    {"Retail", "零售產品", "product", 4, 1},
                    {"Tools", "工具", "product", 5, 1}}));
    // The 14 seeded services and the store's own one; the products below add up the same way, 6
    // and 1.
    EXPECT_EQ(count("services"), 15);
    EXPECT_EQ(count("products"), 7);
    // Joining by category shows that each service got the id of the right category and not just
    // some number. sort_order starts again in each category, so Gel Manicure is 0 in Nail while
    // Balayage is 3 in Hair. Both block columns hold 45 whatever the service's own duration is.
    EXPECT_EQ(db().select("SELECT s.name, s.name_alt, s.price, s.estimated_minutes, s.duration_minutes, s.sort_order, "
                          "s.total_block_minutes, s.strict_block_minutes, s.default_commission_rate, c.name "
                          "FROM services s JOIN categories c ON c.id = s.category_id "
                          "WHERE s.name IN ('Balayage', 'Brow Tint', 'Gel Manicure') ORDER BY s.id"),
              (Rows{{"Balayage", "挑染", 150.0, 120, 120, 3, 45, 45, 0.4, "Hair"},
                    {"Gel Manicure", "光療指甲", 40.0, 45, 45, 0, 45, 45, 0.4, "Nail"},
                    {"Brow Tint", "染眉", 25.0, 30, 30, 1, 45, 45, 0.4, "Makeup"}}));
    EXPECT_EQ(db().select("SELECT p.name, p.name_alt, p.price, p.sku, p.stock, p.cost_price, p.sort_order, "
                          "p.track_inventory, c.name FROM products p JOIN categories c ON c.id = p.category_id "
                          "WHERE p.name IN ('Hair Oil 100ml', 'Nail File Set') ORDER BY p.id"),
              (Rows{{"Hair Oil 100ml", "護髮油 100ml", 45.0, "HO-100", 12, 18.0, 2, 0, "Retail"},
                    {"Nail File Set", "指甲銼套組", 12.0, "TL-NF5", 15, 4.0, 1, 0, "Tools"}}));
    // The categories now exist, so a second call must add nothing.
    seedDefaultMenuIfEmpty(db());
    EXPECT_EQ(count("services"), 15);
}

TEST(FirstRunConfig, LivesInTheApplicationDataDirectory) {
    TempDir dir;
    // qgetenv gives a null array for an unset variable and an empty one for a variable set to
    // nothing. The isNull check below relies on this to put the environment back as it was.
    const QByteArray before = qgetenv("GLIMMERPAD_DATA_DIR");
    // Has to come before firstRunConfigPath and the seed, as both find the directory through this
    // variable.
    qputenv("GLIMMERPAD_DATA_DIR", dir.path().toUtf8());
    const QString path = firstRunConfigPath();
    writeConfig(dir, pinsJson({kPins.begin(), kPins.end()}));
    auto db = AppDatabase::inMemory(false);
    // Called without a path, so it has to find the file in the default place. Six staff at the end
    // prove that it did.
    seedDefaultStaffIfEmpty(*db);
    if (before.isNull())
        qunsetenv("GLIMMERPAD_DATA_DIR");
    else
        qputenv("GLIMMERPAD_DATA_DIR", before);
    EXPECT_EQ(path, dir.file("first_run.json"));
    EXPECT_EQ(db->staff().countWhere(Where::all()), 6);
}

TEST(FirstRunConfig, MadePinsAreSixDifferentFourDigitTexts) {
    std::set<std::string> seen;
    bool leadingZero = false;
    // 200 draws of six make 1200 PINs. Evenly drawn from 10000 texts, they give about 1130
    // different ones, so the bound of 900 leaves ample room for chance. About one PIN in ten
    // starts with a zero, so drawing none is practically impossible.
    for (int draw = 0; draw < 200; ++draw) {
        const auto pins = makeDefaultStaffPins();
        // The file's own checks: six different texts of exactly four digits.
        EXPECT_NO_THROW(parseDefaultStaffPins(nlohmann::json{{"defaultStaffPins", pins}}.dump(), "made"));
        for (const auto& pin : pins) {
            seen.insert(pin);
            leadingZero = leadingZero || pin.front() == '0';
        }
    }
    EXPECT_TRUE(leadingZero) << "PINs below 1000 keep their leading zeros";
    EXPECT_GT(seen.size(), 900u) << "drawn, not repeated";
}

TEST(FirstRunConfig, WrittenPinsAreReadableByTheOwnerAloneWhateverTheUmask) {
    TempDir dir;
    const QString path = dir.file("first_run.json");
    // A umask of 0 takes no permission bits away, so the restricted mode has to come from the
    // writer itself. The umask belongs to the whole process and is put back right after the write.
    const mode_t umaskBefore = ::umask(0);
    writeDefaultStaffPins(path, kPins);
    ::umask(umaskBefore);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The mask drops the file type and keeps the permission bits with setuid, setgid and sticky.
    // 0600 means read and write for the owner and nothing for anyone else.
    EXPECT_EQ(st.st_mode & 07777, mode_t(0600));
    EXPECT_EQ(loadDefaultStaffPins(path), kPins);
    // Hidden files are listed too, so a leftover temporary file with a leading dot would also be
    // found.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"first_run.json"})
        << "no temporary file is left beside it";

    // The writer does not create a missing directory; it reports the failure with the same
    // exception type as a bad setting.
    EXPECT_THROW(writeDefaultStaffPins(dir.file("missing/first_run.json"), kPins), FirstRunConfigError);
}
