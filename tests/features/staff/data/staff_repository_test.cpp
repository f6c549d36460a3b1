// The staff directory client over the primary's staff routes, and what it reads from their answers.

#include "core/network/client/api_client.h"
#include "core/staff/staff_fixture.h"
#include "features/staff/data/role_repository.h"
#include "features/staff/data/staff_auth_repository.h"
#include "features/staff/data/staff_repository.h"
#include "json_view_of.h"

using namespace glimmerpad;

namespace {

// Keeps what each request carried on its way to the primary.
class DirectoryRecordingTransport : public network::HttpTransport {
public:
    // Wraps another transport instead of faking one, so a test sees both what went over the wire
    // and how the primary really answered.
    explicit DirectoryRecordingTransport(std::shared_ptr<network::HttpTransport> inner) : inner_(std::move(inner)) {}
    // Oldest first, so back() is the latest request. A reference into it holds only until the next
    // request is added.
    std::vector<network::ApiRequest> sent;
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        // Recorded before it is passed on, so a request that the primary refuses is kept too.
        sent.push_back(request);
        // The coroutine's own copy keeps the inner transport alive while the send is suspended,
        // even if this object is destroyed meanwhile.
        const auto inner = inner_;
        co_return co_await inner->send(request);
    }

private:
    std::shared_ptr<network::HttpTransport> inner_;
};

// Joins an in-process primary to a client that acts as a second device with the owner signed in.
// The store is declared first and so destroyed last, after the transport and the client built on
// it.
struct DirectoryRig {
    test::StaffStore store;
    std::shared_ptr<DirectoryRecordingTransport> transport;
    std::shared_ptr<network::ApiClient> client;
    std::string ownerToken; // the client's; another sign-in of the owner would end it

    DirectoryRig() {
        // The first staff row; the tests below address the owner as id 1.
        store.addStaff("Mia", "2468", "Owner");
        transport = std::make_shared<DirectoryRecordingTransport>(
            std::make_shared<network::InProcessTransport>(store.pipeline, store.fx.cert.fingerprint));
        network::Headers headers;
        // Two separate proofs travel with each request: this token stands for the device, the
        // X-Action-Token below for the person acting.
        headers.set("Authorization", "Bearer " + store.lanTokens.at(test::kSecondDevice));
        ownerToken = store.tokenFor("2468");
        headers.set("X-Action-Token", ownerToken);
        client = std::make_shared<network::ApiClient>(transport, headers);
    }
    // Needs at least one request sent before it is called. A request without a body gives an empty
    // string.
    std::string lastBody() const { return transport->sent.back().body ? transport->sent.back().body->dump() : ""; }
    // Asks the store directly instead of the client, so a look at the stored row does not become
    // the transport's last request. Inactive staff are included; an id that is not found gives a
    // null value.
    nlohmann::json row(std::int64_t id) {
        for (const auto& s : store.call("GET", "/api/staff?includeInactive=true").json())
            if (s.at("id") == id)
                return s;
        return nullptr;
    }
};

TEST(StaffRepository, WritesTheDirectoryAndSendsOnlyWhatAnEditGives) {
    DirectoryRig rig;
    staff::StaffRepository repo(rig.client);

    staff::NewStaffMember lena;
    lena.name = "Lena";
    lena.pin = "1357";
    lena.roleId = rig.store.roleId("Stylist");
    lena.defaultCommissionRate = 0.35;
    lena.commissionType = "flat";
    lena.commissionFlat = 12.5;
    lena.phone = "0912 345 678";
    const std::int64_t id = test::waitFor(repo.create(lena));
    // The whole text is compared, so the order of members counts as well. The email was never set
    // and is left out, while hourlyRate and the two flags are sent with their defaults.
    EXPECT_EQ(rig.lastBody(), R"({"name":"Lena","roleId":)" + std::to_string(*lena.roleId) +
                                  R"(,"pin":"1357","defaultCommissionRate":0.35,"hourlyRate":0.0,)"
                                  R"("commissionType":"flat","commissionFlat":12.5,"phone":"0912 345 678",)"
                                  R"("bookingDepositRequired":false,"providesServices":true})");

    // Only the members set on the changes object reach the body; the exact comparison below would
    // show an extra one.
    staff::StaffChanges rename;
    rename.name = "Lena Wu";
    test::waitFor(repo.update(id, rename));
    EXPECT_EQ(rig.transport->sent.back().method, "PATCH");
    EXPECT_EQ(rig.transport->sent.back().path, "/api/staff/" + std::to_string(id));
    EXPECT_EQ(rig.lastBody(), R"({"name":"Lena Wu"})");
    EXPECT_EQ(rig.row(id).at("commissionFlat"), 12.5) << "a member left out stays as stored";

    staff::StaffChanges clearFlat;
    // Two levels of optional tell "leave it" from "clear it". An unset outer value omits the
    // member, as in the rename; a set outer value holding an empty inner one is sent as null.
    clearFlat.commissionFlat = std::optional<double>();
    test::waitFor(repo.update(id, clearFlat));
    EXPECT_EQ(rig.lastBody(), R"({"commissionFlat":null})");
    EXPECT_TRUE(rig.row(id).at("commissionFlat").is_null());
    EXPECT_EQ(rig.row(id).at("phone"), "0912 345 678");

    const auto all = test::waitFor(repo.getAll());
    ASSERT_EQ(all.size(), 2u);
    // The owner was added first and stands at index 0, Lena at index 1.
    EXPECT_EQ(all[1].name, "Lena Wu");
    EXPECT_EQ(all[1].roleName, "Stylist");
    EXPECT_EQ(all[1].roleId, lena.roleId);
    EXPECT_EQ(all[1].commissionType, "flat");
    EXPECT_FALSE(all[1].commissionFlat);
    EXPECT_DOUBLE_EQ(all[1].defaultCommissionRate, 0.35);
    EXPECT_EQ(all[1].phone, QString("0912 345 678"));
    EXPECT_EQ(all[0], all[0]);

    // Two active members: the order goes as given, and a deactivation takes one off the active list.
    const auto orderRows = [&] {
        // This turns the present order round: Lena gets position 0 and the owner 1.
        std::vector<staff::StaffOrderRow> rows;
        rows.push_back({id, 0});
        rows.push_back({all[0].id, 1});
        return rows;
    }();
    test::waitFor(repo.updateOrder(orderRows));
    EXPECT_EQ(rig.lastBody(), R"([{"id":)" + std::to_string(id) + R"(,"displayOrder":0},{"id":)" +
                                  std::to_string(all[0].id) + R"(,"displayOrder":1}])");
    EXPECT_EQ(test::waitFor(repo.getAllActive()).front().name, "Lena Wu") << "the primary's new order";
    // The route lists active staff unless told otherwise, so the active list needs no parameter
    // and getAll is the one that adds includeInactive.
    EXPECT_TRUE(rig.transport->sent.back().queryParameters.empty());

    // The result is the list of appointments still left with the person, here empty.
    EXPECT_TRUE(test::waitFor(repo.deactivate(id)).empty()) << "nothing booked, nothing left over";
    // In spite of the method the row is kept: getAll still returns it below with isActive false,
    // and reactivate can bring it back.
    EXPECT_EQ(rig.transport->sent.back().method, "DELETE");
    EXPECT_EQ(test::waitFor(repo.getAllActive()).size(), 1u);
    const auto withInactive = test::waitFor(repo.getAll());
    EXPECT_EQ(rig.transport->sent.back().queryParameters.dump(), R"({"includeInactive":"true"})");
    ASSERT_EQ(withInactive.size(), 2u);
    // Index 0 is now Lena, because the new order put her first and the deactivation did not move
    // her.
    EXPECT_FALSE(withInactive[0].isActive);

    test::waitFor(repo.reactivate(id));
    EXPECT_EQ(rig.lastBody(), R"({"isActive":true})");
    EXPECT_EQ(test::waitFor(repo.getAllActive()).size(), 2u);

    // A PIN someone holds is the primary's refusal, unchanged.
    staff::NewStaffMember twin = lena;
    // Only the name changes. The copy keeps Lena's PIN, which she holds again since being
    // reactivated.
    twin.name = "Ola";
    // A try block rather than EXPECT_THROW, since the status and the error code are checked too.
    // ADD_FAILURE covers the case where nothing is thrown.
    try {
        test::waitFor(repo.create(twin));
        ADD_FAILURE() << "a PIN in use is refused";
    } catch (const network::ApiError& e) {
        // The reply is optional on the error, so it is asserted before it is read.
        ASSERT_TRUE(e.reply);
        EXPECT_EQ(e.reply->status, 409);
        EXPECT_EQ(e.errorCode(), "pin_in_use");
    }
}

TEST(StaffRepository, AnEditWithItsOwnTokenSendsThatToken) {
    DirectoryRig rig;
    staff::StaffRepository repo(rig.client);
    // An approval for this one change, beside the owner's own session.
    const std::string elevation =
        rig.store.call("POST", "/api/staff/auth", R"({"pin":"2468","requiredPermission":"manageStaff"})")
            .json()
            .value("actionToken", "");
    // A refused approval would give an empty string here, and the checks below would then compare
    // nothing useful.
    ASSERT_FALSE(elevation.empty());
    staff::StaffChanges changes;
    changes.hourlyRate = 18;
    // The token travels with this one change and takes the place of the client's own
    // X-Action-Token header for it.
    changes.actionToken = QString::fromStdString(elevation);
    test::waitFor(repo.update(1, changes));
    const network::ApiRequest& sent = rig.transport->sent.back();
    EXPECT_EQ(sent.headers.get("X-Action-Token"), elevation);
    // Set without touching actionTokenIsElevation, so a token given with a change counts as an
    // elevation by default.
    EXPECT_TRUE(sent.flag("explicitActionToken"));
    EXPECT_EQ(rig.row(1).at("hourlyRate"), 18.0);

    // The same token, now declared to be no elevation: the request goes out without the flag.
    changes.actionTokenIsElevation = false;
    test::waitFor(repo.update(1, changes));
    EXPECT_FALSE(rig.transport->sent.back().flag("explicitActionToken"));
}

TEST(StaffAuthRepository, AnApprovalForOtherPermissionsAloneIsNoSignIn) {
    DirectoryRig rig;
    // The repository asks for its client through a function; the lambda holds its own shared
    // pointer to the rig's.
    staff::StaffAuthRepository auth([client = rig.client] { return client; });
    // No single permission is given, only a set, so the body carries the plural
    // requiredPermissions member.
    const auto approval = test::waitFor(auth.findByPin("2468", std::nullopt, PermissionSet{Permission::manageStaff}));
    ASSERT_TRUE(approval);
    EXPECT_EQ(rig.lastBody(), R"({"pin":"2468","requiredPermissions":["manageStaff"]})");
    EXPECT_EQ(approval->tokenPermissions, PermissionSet{Permission::manageStaff}) << "an elevation's token";
    // The owner's own session goes on.
    EXPECT_EQ(test::waitFor(staff::StaffRepository(rig.client).getAll()).size(), 1u);
    // A write proves more than the read above: it goes out with the owner's token from the rig's
    // start, which the approval must not have ended.
    staff::StaffChanges rename;
    rename.name = "Mia Chen";
    test::waitFor(staff::StaffRepository(rig.client).update(1, rename));
    EXPECT_EQ(rig.row(1).at("name"), "Mia Chen");

    // With both given, the single permission wins and the set is not sent.
    test::waitFor(auth.findByPin("2468", Permission::manageStaff, PermissionSet{Permission::manageStaff}));
    EXPECT_EQ(rig.lastBody(), R"({"pin":"2468","requiredPermission":"manageStaff"})");
}

// A whole staff answer; `change` edits it before it is read.
std::string directoryStaffJson(const std::function<void(nlohmann::ordered_json&)>& change = {}) {
    // The permissions mix one known name, a number and an unknown name, so that reading has
    // something to skip.
    nlohmann::ordered_json s = nlohmann::ordered_json::parse(
        R"({"id":3,"name":"Lena","roleId":4,"roleName":"Stylist","isOwnerRole":false,"permissions":["voidTicket",7,"laterThing"],)"
        R"("phone":null,"email":null,"defaultCommissionRate":0.4,"hourlyRate":15,"commissionType":"percent",)"
        R"("commissionFlat":null,"isActive":true,"createdAt":"2025-03-05T10:00:00","serviceCategoryIds":[2],)"
        R"("displayOrder":1,"bookingDepositRequired":true,"providesServices":false})");
    if (change)
        change(s);
    // The result is the text of a list with one member; callers that want the bare object cut off
    // the outer brackets.
    return nlohmann::ordered_json::array({s}).dump();
}

TEST(StaffDto, ReadsAStaffAnswerAndFailsTheListOnAMalformedMember) {
    const auto list = staff::decodeStaffList(directoryStaffJson());
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].permissions, PermissionSet{Permission::voidTicket}) << "unknown names and numbers are skipped";
    EXPECT_DOUBLE_EQ(list[0].hourlyRate, 15);
    EXPECT_TRUE(list[0].bookingDepositRequired);
    EXPECT_FALSE(list[0].providesServices);
    EXPECT_EQ(list[0].serviceCategoryIds, std::vector<std::int64_t>{2});

    // These members may be missing, and each then has a default: no role, an empty role name, a
    // rate of 0, "percent", services provided, no deposit required.
    const auto bare = staff::decodeStaffList(directoryStaffJson([](auto& s) {
        for (const char* key : {"roleId", "roleName", "hourlyRate", "commissionType", "providesServices",
                                "bookingDepositRequired", "displayOrder", "permissions"})
            s.erase(key);
    }));
    EXPECT_FALSE(bare[0].roleId);
    EXPECT_EQ(bare[0].roleName, "");
    EXPECT_EQ(bare[0].hourlyRate, 0);
    EXPECT_EQ(bare[0].commissionType, "percent");
    EXPECT_TRUE(bare[0].providesServices);
    EXPECT_FALSE(bare[0].bookingDepositRequired);
    // An empty body reads as an empty list and is not an error.
    EXPECT_TRUE(staff::decodeStaffList("").empty());

    // Two kinds of fault: a required member that is missing, and a member of the wrong type.
    // Permissions and displayOrder may be absent, as shown above, but when present they must have
    // the right type.
    const std::pair<const char*, std::function<void(nlohmann::ordered_json&)>> bad[] = {
        {"createdAt no date", [](auto& s) { s["createdAt"] = "yesterday"; }},
        {"createdAt missing", [](auto& s) { s.erase("createdAt"); }},
        {"rate missing", [](auto& s) { s.erase("defaultCommissionRate"); }},
        {"isActive missing", [](auto& s) { s.erase("isActive"); }},
        {"text id", [](auto& s) { s["id"] = "3"; }},
        {"permissions no list", [](auto& s) { s["permissions"] = "voidTicket"; }},
        {"displayOrder text", [](auto& s) { s["displayOrder"] = "1"; }},
        {"owner flag text", [](auto& s) { s["isOwnerRole"] = "no"; }},
    };
    for (const auto& [name, change] : bad) {
        SCOPED_TRACE(name);
        // substr drops the brackets of each one-member list and joins the two objects in a new
        // list. The good member stands first, so a reader that returned what it had so far would
        // be caught.
        const std::string two = "[" + directoryStaffJson().substr(1, directoryStaffJson().size() - 2) + "," +
                                directoryStaffJson(change).substr(1, directoryStaffJson(change).size() - 2) + "]";
        EXPECT_THROW(staff::decodeStaffList(two), models::JsonDecodeError) << "one bad member fails the list";
    }

    auto renamed = staff::decodeStaffList(directoryStaffJson([](auto& s) { s["name"] = "Lena Wu"; }));
    EXPECT_EQ(renamed[0], list[0]) << "the same member, whatever its name";
    // Values that compare equal must hash alike, or hashed containers would hold the same member
    // twice.
    EXPECT_EQ(std::hash<staff::StaffDto>{}(renamed[0]), std::hash<staff::StaffDto>{}(list[0]));
}

TEST(UnresolvedAppointment, ReadsTheLeftOverAppointmentsOfADeactivation) {
    // The customer's name is null here and reads as an empty string; the time has no zone and is
    // taken as local.
    const auto a = staff::UnresolvedAppointment::fromJson(glimmerpad::test::jsonView(models::Json::parse(
        R"({"appointmentId":9,"appointmentServiceId":3,"serviceName":"Cut","customerName":null,"scheduledAt":"2025-03-05T14:30:00"})")));
    EXPECT_EQ(a.serviceName, "Cut");
    EXPECT_EQ(a.customerName, "");
    EXPECT_EQ(a.scheduledAt, QDateTime(QDate(2025, 3, 5), QTime(14, 30), Qt::LocalTime));
    // The time alone is not enough, though it is valid: the other required members are missing.
    EXPECT_THROW(staff::UnresolvedAppointment::fromJson(glimmerpad::test::jsonView(models::Json::parse(R"({"scheduledAt":"2025-03-05T14:30:00"})"))),
                 models::JsonDecodeError);
}

TEST(RoleRepository, ASaveKeepsTheTaxExemptionThatNoSwitchShows) {
    DirectoryRig rig;
    rig.store.call("POST", "/api/roles", R"({"name":"Front","permissions":["taxExempt","voidTicket"]})",
                   rig.ownerToken);
    staff::RoleRepository roles(rig.client);
    // Relies on the newly created role being listed last; the assertion on its name guards that.
    const staff::RoleDto front = test::waitFor(roles.getAll()).back();
    ASSERT_EQ(front.name, "Front");

    // The switches: void off, tips on; the tax exemption is not among them and stays as held.
    PermissionSet edited;
    // The edit starts from the held permissions, so taxExempt stays because the caller carries it
    // along. An edited set built from the visible switches alone would lose it.
    for (Permission p : front.permissions)
        if (p != Permission::voidTicket)
            edited.insert(p);
    edited.insert(Permission::adjustTip);
    test::waitFor(roles.update(front.id, "Front desk", edited, front.unknownPermissions));
    const staff::RoleDto saved = test::waitFor(roles.getAll()).back();
    EXPECT_EQ(saved.name, "Front desk");
    // The saved list replaces the old one instead of being added to it: voidTicket is gone.
    EXPECT_EQ(saved.permissions, (PermissionSet{Permission::taxExempt, Permission::adjustTip}));
}

// A newer primary, as far as this device can tell: it lists a role with a permission the device
// has never heard of.
class NewerPrimaryTransport : public network::HttpTransport {
public:
    std::vector<network::ApiRequest> sent;
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        sent.push_back(request);
        network::ApiReply reply;
        reply.status = 200;
        // Each GET gets the same role list whatever its path, and other methods a bare ok. The
        // unknown name appears twice and a number follows, to test how both are read.
        reply.body = request.method == "GET"
                         ? R"([{"id":5,"name":"Front","isSystem":false,"isOwner":false,)"
                           R"("permissions":["laterThing","voidTicket","laterThing",4]}])"
                         : R"({"ok":true})";
        co_return reply;
    }
};

TEST(RoleRepository, ASaveSendsBackThePermissionsThisDeviceDoesNotKnow) {
    auto transport = std::make_shared<NewerPrimaryTransport>();
    staff::RoleRepository roles(std::make_shared<network::ApiClient>(transport));
    const staff::RoleDto front = test::waitFor(roles.getAll()).front();
    EXPECT_EQ(front.permissions, PermissionSet{Permission::voidTicket});
    // The repeated name is kept once, and the number is dropped.
    EXPECT_EQ(front.unknownPermissions, std::vector<std::string>{"laterThing"});

    PermissionSet edited = front.permissions;
    edited.insert(Permission::adjustTip);
    // The unknown names go back in as their own argument. The update sends a complete list, so
    // leaving them out would take them from the role.
    test::waitFor(roles.update(front.id, "Front", edited, front.unknownPermissions));
    ASSERT_EQ(transport->sent.size(), 2u);
    EXPECT_EQ(transport->sent[1].path, "/api/roles/5");
    // Known permissions come first and the unknown ones are added after them.
    EXPECT_EQ(transport->sent[1].body->dump(),
              R"({"name":"Front","permissions":["voidTicket","adjustTip","laterThing"]})");
}

} // namespace
