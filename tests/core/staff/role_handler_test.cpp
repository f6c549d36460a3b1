// Roles as the staff administration screens see them.

#include "core/database/tables/audit_log_table.h"
#include "core/database/tables/roles_table.h"
#include "core/staff/staff_fixture.h"

using namespace glimmerpad;
using nlohmann::json;

namespace {

// Calls the role routes as a signed-in owner and compares three views of the same role: the reply,
// the row in the roles table and the audit log. RoleStore adds the owner and signs in when it is
// built, so each test starts with a token that may manage roles. storedList reads the raw stored
// text, which can hold names the list route leaves out. It expects the role to exist, since it
// uses the row without checking for one.
struct RoleStore : test::StaffStore {
    std::string admin;   // holds manageRolesPermissions through the owner role
    RoleStore() {
        addStaff("Mia", "2468", "Owner");
        admin = tokenFor("2468");
    }
    std::string storedList(std::int64_t id) { return db->roles().selectOne(db::Where("id = ?", {id}))->permissionsJson; }
};

// The list sent mixes two known names, one unknown name and a number. The number is dropped, the
// unknown name is stored, and the rest is sorted.
TEST(Roles, CreateTrimsTheNameAndStoresTheTextEntriesSorted) {
    RoleStore store;
    const auto created = store.call("POST", "/api/roles",
                                    json{{"name", "  Colorist  "}, {"permissions", {"voidTicket", 7, "adjustTip", "futureThing"}}}.dump(),
                                    store.admin);
    ASSERT_EQ(created.status, 201) << created.body;
    const std::int64_t id = created.json()["id"];
    EXPECT_EQ(store.storedList(id), R"(["adjustTip","futureThing","voidTicket"])");
    const auto role = store.db->roles().selectOne(db::Where("id = ?", {id}));
    EXPECT_EQ(role->name, "Colorist");
    // The row records the device that made the request, here the one call() uses when none is
    // given.
    EXPECT_EQ(role->deviceId, test::kSecondDevice);

    const json list = store.call("GET", "/api/roles").json();
    // The new role comes last in the list and the owner role first, so both are picked by
    // position.
    const json colorist = list.back();
    EXPECT_EQ(colorist, (json{{"id", id}, {"name", "Colorist"}, {"isSystem", false}, {"isOwner", false},
                              {"permissions", {"adjustTip", "voidTicket"}}}))
        << "a name this build does not know stays stored but is not read";
    json sortedAll = json::array();
    std::vector<std::string> names;
    // The expected names come from the program's own list of permissions, so the test keeps up
    // when one is added.
    for (Permission p : allPermissions())
        names.emplace_back(permissionWire(p));
    // allPermissions() runs in declaration order while this route sorts by name, so the expected
    // list has to be sorted before it is compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(list[0]["isOwner"], true);
    EXPECT_EQ(list[0]["permissions"], json(names)) << "the owner role lists every permission, sorted";

    const auto audit = store.db->auditLog().selectOne(db::Where("action = 'role_created'"));
    // The audit row holds the list as stored, unknown name included. Both sides are compared as
    // parsed JSON, so the order of the keys does not matter.
    EXPECT_EQ(json::parse(audit->afterJson), (json{{"name", "Colorist"}, {"permissions", {"adjustTip", "futureThing", "voidTicket"}}}));
    // Adding the owner and signing in did not count as a sync; creating the role counted once.
    EXPECT_EQ(store.syncs, 1);
}

TEST(Roles, Refusals) {
    RoleStore store;
    store.addStaff("Grace", "3141", "Manager");
    const std::string manager = store.tokenFor("3141", test::kFrontDesk);
    const auto ownerId = store.roleId("Owner");
    const auto stylistId = store.roleId("Stylist");
    // Created without a permission list, which is stored as an empty one.
    const auto customId = store.call("POST", "/api/roles", R"({"name":"Temp"})", store.admin).json()["id"].get<std::int64_t>();
    // The last argument makes this member inactive. The role still counts as held, so deleting it
    // is refused with a count of 1.
    store.addStaff("Gone", "1111", "Temp", false);
    const std::string id = std::to_string(customId);

    struct Case {
        const char* name;
        std::string method, path, body, token;
        int status;
        std::string reply;
    };
    // The cases share one store and run in order, which works because a refusal changes nothing.
    // The update with an empty name also carries a valid permission list, to show that no half of
    // a refused update is applied.
    const Case cases[] = {
        {"blank name", "POST", "/api/roles", R"({"name":"   "})", store.admin, 400, R"({"error":"name_required"})"},
        {"no permission to manage roles", "POST", "/api/roles", R"({"name":"X"})", manager, 403,
         R"({"error":"permission_denied"})"},
        {"empty name on update", "PATCH", "/api/roles/" + id, R"({"name":"","permissions":["voidTicket"]})", store.admin, 400,
         R"({"error":"name_required"})"},
        {"unknown role", "PATCH", "/api/roles/999", R"({"name":"X"})", store.admin, 404, "{}"},
        {"a seeded role", "DELETE", "/api/roles/" + std::to_string(stylistId), "", store.admin, 409, R"({"error":"system_role"})"},
        {"a role an inactive member holds", "DELETE", "/api/roles/" + id, "", store.admin, 409,
         R"({"error":"role_in_use","count":1})"},
        {"unknown role on delete", "DELETE", "/api/roles/999", "", store.admin, 404, "{}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = store.call(c.method, c.path, c.body, c.token, test::kFrontDesk);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.body, c.reply);
    }
    EXPECT_EQ(store.storedList(customId), "[]") << "the refused update changed nothing";
    // Counted before the rename below, because a successful update writes a role row of its own.
    EXPECT_EQ(store.count("SELECT COUNT(*) FROM audit_log WHERE entity_type = 'role'"), 1) << "only the creation";
    EXPECT_EQ(store.call("PATCH", "/api/roles/" + std::to_string(ownerId), R"({"name":"Boss","permissions":[]})", store.admin).status,
              200);
    const auto owner = store.db->roles().selectOne(db::Where("id = ?", {ownerId}));
    EXPECT_EQ(owner->name, "Boss") << "a system role may be renamed";
    EXPECT_EQ(owner->permissionsJson, "[]") << "the owner role's list is left as stored (the seed's default)";
    // The owner role is still first after its rename, and its permissions are answered in full
    // although the stored list is empty. They follow from its being the owner role and not from
    // the list.
    EXPECT_EQ(store.call("GET", "/api/roles").json()[0]["permissions"].size(), kPermissionCount);
}

TEST(Roles, UpdateAndDeleteWriteTheirAuditRows) {
    RoleStore store;
    const auto id = store.call("POST", "/api/roles", R"({"name":"Temp","permissions":["voidTicket"]})", store.admin)
                        .json()["id"]
                        .get<std::int64_t>();
    const std::string path = "/api/roles/" + std::to_string(id);
    // The new list replaces the old one instead of adding to it: voidTicket is gone afterwards,
    // and the two new names are stored sorted. No name is sent, so the role keeps "Temp", as the
    // deletion's audit row shows.
    EXPECT_EQ(store.call("PATCH", path, R"({"permissions":["taxExempt","adjustTip"]})", store.admin).body, R"({"ok":true})");
    const auto updated = store.db->auditLog().selectOne(db::Where("action = 'role_updated'"));
    EXPECT_EQ(json::parse(updated->beforeJson)["permissions"], json::array({"voidTicket"}));
    EXPECT_EQ(json::parse(updated->afterJson)["permissions"], json::array({"adjustTip", "taxExempt"}));
    EXPECT_EQ(store.call("DELETE", path, {}, store.admin).body, R"({"ok":true})");
    const auto deleted = store.db->auditLog().selectOne(db::Where("action = 'role_deleted'"));
    EXPECT_EQ(json::parse(deleted->beforeJson)["name"], "Temp");
    // A deletion has no state afterwards, and the row says so with an empty object.
    EXPECT_EQ(deleted->afterJson, "{}");
    // The row itself is gone, not just marked as deleted.
    EXPECT_EQ(store.count("SELECT COUNT(*) FROM roles WHERE id = " + std::to_string(id)), 0);
}

} // namespace
