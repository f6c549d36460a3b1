// The role client over the primary's routes, and what it makes of a role object.

#include "core/network/client/api_client.h"
#include "core/staff/staff_fixture.h"
#include "core/data/changed_domains_interceptor.h"
#include "features/staff/data/role_repository.h"
#include "json_view_of.h"

using namespace glimmerpad;
using nlohmann::json;

namespace {

TEST(RoleDto, ReadsKnownPermissionsOnlyAndRefusesMistypedFlags) {
    const auto role = staff::RoleDto::fromJson(glimmerpad::test::jsonView(
        models::Json::parse(R"({"id":4,"name":"Colorist","isSystem":false,"isOwner":false,)"
                            R"("permissions":["voidTicket",3,"voidTicket","futureThing","adjustTip"]})")));
    EXPECT_EQ(role.permissions, (PermissionSet{Permission::voidTicket, Permission::adjustTip}));
    EXPECT_TRUE(staff::RoleDto::fromJson(glimmerpad::test::jsonView(models::Json::parse(R"({"id":1,"name":"A","isSystem":true,"isOwner":false})")))
                    .permissions.empty());
    EXPECT_TRUE(
        staff::RoleDto::fromJson(glimmerpad::test::jsonView(
            models::Json::parse(R"({"id":1,"name":"A","isSystem":true,"isOwner":false,"permissions":["Voidticket"]})")))
            .permissions.empty())
        << "wire names match exactly";
    for (const char* bad :
         {R"({"id":1,"name":"A","isOwner":false})", R"({"id":"1","name":"A","isSystem":true,"isOwner":false})",
          R"({"id":1,"name":"A","isSystem":"true","isOwner":false})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(staff::RoleDto::fromJson(glimmerpad::test::jsonView(models::Json::parse(bad))), models::JsonDecodeError);
    }
}

TEST(RoleDto, IsEqualByIdAlone) {
    const auto a =
        staff::RoleDto::fromJson(glimmerpad::test::jsonView(models::Json::parse(R"({"id":4,"name":"Colorist","isSystem":false,"isOwner":false})")));
    auto b = a;
    b.name = "Color lead";
    b.permissions = PermissionSet{Permission::taxExempt};
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<staff::RoleDto>{}(a), std::hash<staff::RoleDto>{}(b));
    b.id = 5;
    EXPECT_NE(a, b);
}

TEST(RoleRepository, ListsCreatesChangesAndDeletesRolesOnThePrimary) {
    test::StaffStore store;
    store.addStaff("Mia", "2468", "Owner");
    const std::string token = store.tokenFor("2468");
    network::Headers headers;
    headers.set("Authorization", "Bearer " + store.lanTokens.at(test::kSecondDevice));
    headers.set("X-Action-Token", token);
    auto client = std::make_shared<network::ApiClient>(
        std::make_shared<network::InProcessTransport>(store.pipeline, store.fx.cert.fingerprint), headers);
    // Every staff list of the device reads again after a role write that went through: the primary
    // names the staff on its reply.
    data::DomainBus bus;
    client->addInterceptor(std::make_shared<data::ChangedDomainsInterceptor>(&bus));
    int staffReloads = 0;
    bus.subscribe("staffList", {models::DataDomain::staff}, nullptr, [&] { ++staffReloads; });
    staff::RoleRepository roles(client);

    const auto seeded = test::waitFor(roles.getAll());
    ASSERT_EQ(seeded.size(), 4u);
    EXPECT_EQ(seeded[0].name, "Owner");
    EXPECT_TRUE(seeded[0].isOwner);
    EXPECT_EQ(seeded[0].permissions.size(), kPermissionCount);
    EXPECT_EQ(seeded[3].name, "Stylist") << "the primary's order";

    const std::int64_t id = test::waitFor(roles.create("Colorist", {Permission::voidTicket, Permission::adjustTip}));
    test::waitFor(roles.update(id, "Color lead", {Permission::taxExempt}));
    auto all = test::waitFor(roles.getAll());
    EXPECT_EQ(all.back().name, "Color lead");
    EXPECT_EQ(all.back().permissions, PermissionSet{Permission::taxExempt});
    test::waitFor(roles.remove(id));
    EXPECT_EQ(test::waitFor(roles.getAll()).size(), 4u);
    EXPECT_EQ(staffReloads, 3) << "create, update and delete each announce the staff lists; reads announce nothing";

    try {
        test::waitFor(roles.remove(seeded[3].id));
        ADD_FAILURE() << "a seeded role cannot be deleted";
    } catch (const network::ApiError& e) {
        ASSERT_TRUE(e.reply);
        EXPECT_EQ(e.reply->status, 409);
        EXPECT_EQ(e.errorCode(), "system_role");
    }
    EXPECT_EQ(staffReloads, 3) << "a refused write announces nothing";
}

} // namespace
