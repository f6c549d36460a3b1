// The accounts client against scripted answers of the stand-in cloud: each status gives its result
// or its error, a 200 lacking a member fails as a format error, and no request leaves for a plain
// address off this machine.
#include "core/cloud/accounts_client.h"
#include "core/models/json_read.h"
#include "fakes/standin_cloud.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <functional>

namespace glimmerpad::test {
namespace {

using namespace network;
using nlohmann::ordered_json;

// The first matching clause wins, so the specific account errors stand ahead of AccountsException,
// and std::exception comes last because it would catch whatever derives from it. The pointer must
// not be null, since rethrowing a null one is undefined; both callers pass the exception they have
// just caught.
std::string errorName(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const UnauthorizedException&) {
        return "Unauthorized";
    } catch (const AmbiguousOrganizationException& e) {
        // Shows the status as well, because the same error comes from a 400 when a store is
        // created and from a 409 when one is transferred.
        return "Ambiguous(" + std::to_string(e.status()) + ")";
    } catch (const NotAMemberOfOrganizationException&) {
        return "NotAMember";
    } catch (const OrganizationOwnerNotRegisteredException&) {
        return "OwnerNotRegistered";
    } catch (const AccountsException& e) {
        return e.what();
    } catch (const models::JsonDecodeError& e) {
        // The prefix keeps a badly formed answer apart from a refused one; the message after it
        // names the type and the member, as in SessionTokens.refresh.
        return std::string("format: ") + e.what();
    } catch (const ApiError&) {
        return "ApiError";
    } catch (const std::exception& e) {
        // No case expects this prefix, so an exception of an unforeseen type shows up as a
        // mismatch together with its message.
        return std::string("other: ") + e.what();
    }
}

// The result as text, or the error's name.
template <class T>
std::string outcome(QCoro::Task<T> task, const std::function<std::string(const T&)>& show) {
    // T is deduced from the task and from the std::function alike, so a bare lambda as second
    // argument would not compile. That is why the tests first store their formatters in typed
    // variables. The formatter runs inside the try, so an exception from it becomes text too.
    try {
        return show(test::waitFor(std::move(task), 20000));
    } catch (...) {
        return errorName(std::current_exception());
    }
}

// A task without a value has nothing to format, so its normal end is the fixed text "done".
std::string outcome(QCoro::Task<> task) {
    try {
        test::waitFor(std::move(task), 20000);
        return "done";
    } catch (...) {
        return errorName(std::current_exception());
    }
}

// One scripted answer and the text it must lead to. The expected text is either what the formatter
// makes of the result or what errorName makes of the exception.
struct Case {
    const char* name;
    int status;
    std::string body;
    std::string expected;
};

// GoogleTest builds a new fixture for each test, so the cloud's scripts and its recorded requests
// do not carry over from one test to another.
struct AccountsCases : ::testing::Test {
    StandinCloud cloud;
    AccountsClient client;

    // Each case scripted once on (method, path), then the operation run.
    void run(const char* method, const char* path, const std::vector<Case>& cases,
             const std::function<std::string()>& call) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            // Drops the answer of the case before, so that a call cannot be served by it.
            cloud.clearScripts();
            cloud.script(method, path, c.status, c.body);
            // The operation is passed as a function because it has to be started anew for each
            // case, after that case's answer has been scripted.
            EXPECT_EQ(call(), c.expected);
        }
    }
    std::string url() const { return cloud.url(); }
};

TEST_F(AccountsCases, SignInCallsMapTheirStatuses) {
    // Both 202 and 204 count as success. A 4xx becomes an AccountsException that carries the
    // status and the operation, while a 5xx becomes a plain ApiError, a split that the other calls
    // with such cases keep as well.
    run("POST", "/v1/auth/login",
        {{"no content", 204, "", "done"},
         {"accepted", 202, "{}", "done"},
         {"too many", 429, R"({"error":"rate_limited"})", "AccountsException(429): login failed"},
         {"server down", 503, "{}", "ApiError"}},
        [&] { return outcome(client.login("owner@example.com", url())); });

    const std::function<std::string(const std::optional<SessionTokens>&)> tokens = [](const auto& t) {
        return t ? t->access + "/" + t->refresh : std::string("none");
    };
    // A 401 means a wrong code and gives an empty result, not an exception, while a 400 throws. On
    // a 200 both tokens are required and must be strings, so a missing refresh token fails the
    // decoding and does not yield half a session.
    run("POST", "/v1/auth/verify-otp",
        {{"accepted", 200, R"({"access":"a1","refresh":"r1"})", "a1/r1"},
         {"wrong code", 401, R"({"error":"invalid_code"})", "none"},
         {"no refresh", 200, R"({"access":"a1"})", "format: SessionTokens.refresh missing or not a String"},
         {"access a number", 200, R"({"access":7,"refresh":"r"})", "format: SessionTokens.access missing or not a String"},
         {"body not an object", 200, "[1]", "format: the answer is not a JSON object"},
         {"refused", 400, "{}", "AccountsException(400): verify-otp failed"}},
        [&] { return outcome(client.verifyOtp("owner@example.com", "123456", url()), tokens); });

    const std::function<std::string(const std::optional<RefreshResult>&)> refreshed = [](const auto& r) {
        // Prints a dash for a missing refresh token, so "a2/-" tells an answer without a new one
        // apart from no result at all.
        return r ? r->access + "/" + r->refresh.value_or("-") : std::string("none");
    };
    // More lenient than verify-otp: a 200 whose access is missing or null gives no result and not
    // a format error, the same as a 401. Only access is needed, and a 403 is still an error.
    run("POST", "/v1/auth/refresh",
        {{"both", 200, R"({"access":"a2","refresh":"r2"})", "a2/r2"},
         {"access only", 200, R"({"access":"a2"})", "a2/-"},
         {"access null", 200, R"({"access":null,"refresh":"r2"})", "none"},
         {"no access", 200, "{}", "none"},
         {"refused", 401, "{}", "none"},
         {"other", 403, "{}", "AccountsException(403): refresh failed"},
         {"gateway", 502, "{}", "ApiError"}},
        [&] { return outcome(client.refresh("r1", url()), refreshed); });

    const std::function<std::string(const RegisterOutcome&)> registered = [](const RegisterOutcome& o) {
        // The last branch takes whatever is neither of the first two, so a new enum value would
        // also print as emailConflict until it gets a branch here.
        return o == RegisterOutcome::sent ? "sent" : o == RegisterOutcome::badDeviceToken ? "badDeviceToken" : "emailConflict";
    };
    // Success is 202 alone; even a 200 is an error here. The 401 and the 409 come back as values,
    // so a caller handles them without catching.
    run("POST", "/v1/auth/register-credentials",
        {{"sent", 202, "{}", "sent"},
         {"ok is not accepted", 200, "{}", "AccountsException(200): register-credentials failed"},
         {"bad token", 401, "{}", "badDeviceToken"},
         {"taken", 409, "{}", "emailConflict"},
         {"refused", 400, "{}", "AccountsException(400): register-credentials failed"}},
        [&] { return outcome(client.registerCredentials("owner@example.com", "device-token", url()), registered); });
}

TEST_F(AccountsCases, TheAccountListsItsStoresAndOrganizations) {
    const std::function<std::string(const MeResult&)> show = [](const MeResult& me) {
        std::string out = me.userId + " stores:" + std::to_string(me.stores.size());
        // Keeps a missing list apart from an empty one: "orgs:none" means that the answer had no
        // usable list, "orgs:0" that it had one without entries.
        out += me.organizations ? " orgs:" + std::to_string(me.organizations->size()) : std::string(" orgs:none");
        for (const auto& s : me.stores)
            out += " [" + s.storeId + " '" + s.name + "' " + (s.active ? "active" : "inactive") +
                   (s.canBindDevice() ? " bindable" : "") + "]";
        return out;
    };
    // Shows what a store falls back to: without a name it is empty, without active it is inactive.
    // Binding follows the role and not active, as s3 has no role and is inactive yet bindable,
    // while the manager's s2 is not. A wrong type is tolerated for organizations but not for
    // status, which may be absent but must otherwise be a string.
    run("GET", "/v1/me",
        {{"full", 200,
          R"({"userId":"u1","stores":[{"storeId":"s1","storeCode":"C1","name":"Nails","active":true,"role":"owner"},)"
          R"({"storeId":"s2","storeCode":"C2","role":"manager"},{"storeId":"s3","storeCode":"C3"}],)"
          R"("organizations":[{"organizationId":"o1","role":"owner"}]})",
          "u1 stores:3 orgs:1 [s1 'Nails' active bindable] [s2 '' inactive] [s3 '' inactive bindable]"},
         {"organizations an object", 200, R"({"userId":"u1","stores":null,"organizations":{}})", "u1 stores:0 orgs:none"},
         {"empty organizations", 200, R"({"userId":"u1","organizations":[]})", "u1 stores:0 orgs:0"},
         {"no user", 200, R"({"stores":[]})", "format: MeResult.userId missing or not a String"},
         {"store without code", 200, R"({"userId":"u1","stores":[{"storeId":"s1"}]})",
          "format: StoreSummary.storeCode missing or not a String"},
         {"status a number", 200, R"({"userId":"u1","status":3})", "format: MeResult.status must be a String"},
         {"expired token", 401, "{}", "Unauthorized"},
         {"missing", 404, "{}", "AccountsException(404): me failed"}},
        [&] { return outcome(client.me("access", url()), show); });

    // Decodes the text directly, without a request. The staff store is filtered out and the one
    // without a role is kept, in line with the bindable marks above.
    const MeResult me = AccountsClient::readMe(ordered_json::parse(
        R"({"userId":"u","stores":[{"storeId":"a","storeCode":"A","role":"staff"},{"storeId":"b","storeCode":"B"}]})"));
    ASSERT_EQ(me.bindableStores().size(), 1u);
    EXPECT_EQ(me.bindableStores()[0].storeId, "b");
}

// Needs no cloud, as the rule works on the fields of OrgSummary alone. The rows pair up so that
// each source of the right is seen both granting and failing to grant.
TEST(AccountsOrganizations, WhoMayCreateStores) {
    struct OrgCase {
        const char* name;
        std::optional<std::string> roleKey;
        std::string role;
        bool isOwner;
        std::vector<std::string> permissions;
        bool canCreate;
    };
    // A role key decides which field counts. With one, the permission list is used and the role
    // text is not: "custom" with role "owner" and only reports.read may not create. Without one it
    // is the reverse: a plain member with stores.create may not, while hq_admin and owner may. The
    // owner flag grants the right even beside a role key without permissions.
    const OrgCase cases[] = {
        {"permission", "custom", "member", false, {"stores.create"}, true},
        {"hq admin by role", std::nullopt, "hq_admin", false, {}, true},
        {"owner by role", std::nullopt, "owner", false, {}, true},
        {"role key without permission", "custom", "owner", false, {"reports.read"}, false},
        {"role key and owner", "custom", "member", true, {}, true},
        {"plain member", std::nullopt, "member", false, {"stores.create"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OrgSummary org;
        org.roleKey = c.roleKey;
        org.role = c.role;
        org.isOwner = c.isOwner;
        org.permissions = c.permissions;
        EXPECT_EQ(org.canCreateStores(), c.canCreate);
    }
}

TEST_F(AccountsCases, StoreCreationAndTransferMapTheirRefusals) {
    CreateStoreRequest request;
    request.name = "Nails";
    request.deviceId = "dev-1";
    request.publicKey = "key";
    request.nonce = "n-1";
    const std::function<std::string(const CreatedStore&)> created = [](const CreatedStore& s) {
        return s.storeId + "/" + s.storeCode + "/" + s.deviceToken;
    };
    // An error code has its special meaning only together with its status: ambiguous_organization
    // is recognized on a 400 here, and on a 409 it stays a general error. When the error is not a
    // string or the body is not JSON, the general exception is raised too, so an unreadable
    // refusal does not turn into a format error.
    run("POST", "/v1/stores/create",
        {{"made", 200, R"({"storeId":"s1","storeCode":"C1","deviceToken":"t1"})", "s1/C1/t1"},
         {"no token", 200, R"({"storeId":"s1","storeCode":"C1"})", "format: CreatedStore.deviceToken missing or not a String"},
         {"ambiguous", 400, R"({"error":"ambiguous_organization"})", "Ambiguous(400)"},
         {"other 400", 400, R"({"error":"name_required"})", "AccountsException(400): create store failed"},
         {"ambiguous 409 is no ambiguity here", 409, R"({"error":"ambiguous_organization"})",
          "AccountsException(409): create store failed"},
         {"not a member", 403, R"({"error":"not_a_member_of_organization"})", "NotAMember"},
         {"403 other", 403, R"({"error":"forbidden"})", "AccountsException(403): create store failed"},
         {"owner not registered", 409, R"({"error":"organization_owner_not_registered"})", "OwnerNotRegistered"},
         {"error not a text", 400, R"({"error":{"code":"ambiguous_organization"}})",
          "AccountsException(400): create store failed"},
         {"unreadable body", 400, "ambiguous_organization", "AccountsException(400): create store failed"},
         {"expired", 401, "{}", "Unauthorized"}},
        [&] { return outcome(client.createStore(request, "access", url()), created); });

    const std::function<std::string(const bool&)> yesNo = [](const bool& b) { return b ? "true" : "false"; };
    // The reverse of store creation: here the 409 carries the ambiguity and the 400 does not. A
    // 403 answers false, so a caller has to look at the result and not just wait for an exception.
    run("POST", "/v1/stores/transfer",
        {{"moved", 200, "{}", "true"},
         {"not owner", 403, "{}", "false"},
         {"ambiguous", 409, R"({"error":"ambiguous_organization"})", "Ambiguous(409)"},
         {"other conflict", 409, R"({"error":"busy"})", "AccountsException(409): transfer failed"},
         {"ambiguous 400 is no ambiguity here", 400, R"({"error":"ambiguous_organization"})",
          "AccountsException(400): transfer failed"},
         {"expired", 401, "{}", "Unauthorized"}},
        [&] { return outcome(client.transferStore("s1", "device-token", "access", url()), yesNo); });

    // The script is keyed by the path with its <storeId> placeholder, while the call itself passes
    // "s1". Unlike the transfer, no case here expects false: the refusals listed all arrive as
    // exceptions.
    run("POST", "/v1/stores/<storeId>/primary-cert",
        {{"claimed", 200, "{}", "true"},
         {"bad token", 401, "{}", "Unauthorized"},
         {"refused", 409, "{}", "AccountsException(409): primary-cert failed"},
         {"down", 500, "{}", "ApiError"}},
        [&] { return outcome(client.claimPrimaryCert("sha256:ab", "device-token", url(), "s1"), yesNo); });
}

TEST_F(AccountsCases, DevicesBindEnrolAndReadTheRoster) {
    const std::function<std::string(const std::optional<std::string>&)> token = [](const auto& t) {
        return t ? *t : std::string("none");
    };
    // The token is optional in a successful answer, so a 200 with an empty body gives no token and
    // no format error. A 403 gives the same empty result, which means a caller cannot tell the two
    // apart from the value alone.
    run("POST", "/v1/stores/bind-device",
        {{"bound", 200, R"({"deviceToken":"t9"})", "t9"},
         {"bound, empty body", 200, "", "none"},
         {"not owner", 403, "{}", "none"},
         {"expired", 401, "{}", "Unauthorized"},
         {"gone", 404, "{}", "AccountsException(404): bind-device failed"}},
        [&] { return outcome(client.bindDevice("s1", "dev-1", "key", "access", url()), token); });
    // Filled by position, so the order of the members in EnrollRequest matters: swapping two of
    // its strings would still compile. The last, optional member is left unset.
    EnrollRequest enrol{"s1", "dev-2", "key2", "Front desk 2", std::nullopt};
    // A deviceToken of the wrong type is a format error and is not treated as absent, while a 403
    // gives an empty result as it does for bind-device.
    run("POST", "/v1/stores/devices",
        {{"enrolled", 200, R"({"deviceToken":"t2"})", "t2"},
         {"token a number", 200, R"({"deviceToken":2})", "format: EnrollDevice.deviceToken must be a String"},
         {"not a member", 403, "{}", "none"},
         {"expired", 401, "{}", "Unauthorized"},
         {"refused", 400, "{}", "AccountsException(400): enroll failed"}},
        [&] { return outcome(client.enrollDevice(enrol, "access", url()), token); });

    const std::function<std::string(const RosterResult&)> roster = [](const RosterResult& r) {
        // Prints a dash when the result has no primary, although a roster answer lacking that
        // member fails while it is decoded, as the "no primary" case shows.
        std::string out = "v" + std::to_string(r.rosterVersion) + " " + (r.primary ? r.primary->deviceId : "-");
        for (const auto& d : r.devices)
            out += " " + d.deviceId + ":" + d.role;
        return out;
    };
    // A version of 7.9 reads as 7, so the fraction is cut off and not rounded, which would give 8.
    // The primary is required but its certificate is not, and devices may be null, which reads as
    // an empty list. A listed device must have its public key, or the whole roster is rejected.
    run("GET", "/v1/stores/<storeId>/devices",
        {{"fraction truncated", 200,
          R"({"rosterVersion":7.9,"primary":{"deviceId":"p1","certFingerprint":"sha256:aa"},)"
          R"("devices":[{"deviceId":"d1","publicKey":"k1","role":"secondary"}]})",
          "v7 p1 d1:secondary"},
         {"primary without a certificate yet", 200, R"({"rosterVersion":2,"primary":{"deviceId":"p1"},"devices":null})",
          "v2 p1"},
         {"no primary", 200, R"({"rosterVersion":1,"devices":[]})", "format: RosterResult.primary missing or not an object"},
         {"device without key", 200, R"({"rosterVersion":1,"primary":{"deviceId":"p1"},"devices":[{"deviceId":"d1"}]})",
          "format: RosterDevice.publicKey missing or not a String"},
         {"bad token", 401, "{}", "Unauthorized"},
         {"gone", 404, "{}", "AccountsException(404): roster failed"}},
        [&] { return outcome(client.getRoster("s1", "device-token", url()), roster); });

    const std::function<std::string(const HeartbeatResult&)> beat = [](const HeartbeatResult& h) {
        return h.ok ? "ok" : "refused";
    };
    HeartbeatRequest heartbeat{"s1", std::nullopt, std::nullopt};
    // A 409 and a 403 come back as a result that is not ok, so a device that is not the primary
    // gets an answer it can act on. A server failure still throws.
    run("POST", "/v1/heartbeat",
        {{"taken", 200, "{}", "ok"},
         {"not primary", 409, "{}", "refused"},
         {"forbidden", 403, "{}", "refused"},
         {"down", 503, "{}", "ApiError"}},
        [&] { return outcome(client.heartbeat(heartbeat, "device-token", url()), beat); });
}

// A store id as a cloud reply gave it goes into the address as one segment, whatever it holds.
TEST_F(AccountsCases, AStoreIdStaysOnePathSegmentOfTheAddress) {
    // Holds the characters that would change the address if they went in raw: the slashes and dots
    // could lead to another path, the question mark would start a query and the hash would cut off
    // the rest.
    const std::string odd = "s1/../other?x#y";
    const std::function<std::string(const bool&)> shown = [](const bool& b) { return b ? "true" : "false"; };
    const std::function<std::string(const RosterResult&)> any = [](const RosterResult&) { return "roster"; };
    (void)outcome(client.getRoster(odd, "device-token", url()), any);
    (void)outcome(client.claimPrimaryCert("sha256:ab", "device-token", url(), odd), shown);
    // No answer was scripted and both outcomes are thrown away; outcome turns a possible exception
    // into text, so the test reaches this point either way. What counts is the address each
    // request arrived with.
    const auto sent = cloud.requests();
    ASSERT_EQ(sent.size(), 2u);
    // The slash becomes %2F, the question mark %3F and the hash %23. The dots stay as they are,
    // since without raw slashes around them they are not a step up.
    EXPECT_EQ(sent[0].path, "/v1/stores/s1%2F..%2Fother%3Fx%23y/devices");
    // An empty query shows that the question mark in the id was not taken as the start of one.
    EXPECT_EQ(sent[0].query, "");
    EXPECT_EQ(sent[1].path, "/v1/stores/s1%2F..%2Fother%3Fx%23y/primary-cert");
}

TEST_F(AccountsCases, BodiesCarryTheirMembersInOrderAndNoFalseFlag) {
    CreateStoreRequest plain;
    plain.name = "Nails";
    plain.deviceId = "dev-1";
    plain.publicKey = "key";
    plain.nonce = "n-1";
    const ordered_json sent = AccountsClient::createStoreBody(plain);
    // A false flag and an unset organization are left out altogether, not sent as false or null.
    EXPECT_FALSE(sent.contains("createNewOrganization"));
    EXPECT_FALSE(sent.contains("organizationId"));
    std::vector<std::string> keys;
    for (const auto& item : sent.items())
        keys.push_back(item.key());
    // An ordered_json keeps the order of insertion, so this checks the sequence as well as the
    // names. Members that the request did not set, such as businessType and address, are still
    // present; the two organization members are the ones that depend on being set.
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "businessType", "timezone", "currency", "address", "contactEmail",
                                              "contactPhone", "deviceId", "publicKey", "nonce"}));
    CreateStoreRequest fresh = plain;
    fresh.createNewOrganization = true;
    fresh.organizationId = "o1";
    // Once set, both members are sent, even together: the body builder does not drop one in favour
    // of the other.
    EXPECT_EQ(AccountsClient::createStoreBody(fresh)["createNewOrganization"], true);
    EXPECT_EQ(AccountsClient::createStoreBody(fresh)["organizationId"], "o1");

    // What actually went over the wire, with the bearer token.
    cloud.script("POST", "/v1/stores/create", 200, R"({"storeId":"s1","storeCode":"C1","deviceToken":"t1"})");
    // Waits without the outcome helper, so an exception fails the test directly and is not turned
    // into text that nobody compares.
    test::waitFor(client.createStore(plain, "access-1", url()), 20000);
    const auto requests = cloud.requestsTo("POST", "/v1/stores/create");
    ASSERT_EQ(requests.size(), 1u);
    // Ties the body checked above to the one the client really sends, so the static builder and
    // createStore cannot drift apart.
    EXPECT_EQ(ordered_json::parse(requests[0].body), sent);
    EXPECT_EQ(requests[0].headers.value("Authorization", ""), "Bearer ***");

    HeartbeatRequest beat{"s1", ordered_json{{"schemaVersion", 138}}, std::vector<std::string>{"p1", "d1"}};
    // The request does not supply appVersion; the body builder adds it, so this expected text has
    // to change whenever the app's version does. The metrics are passed on as the caller gave
    // them.
    EXPECT_EQ(AccountsClient::heartbeatBody(beat).dump(),
              R"({"storeId":"s1","appVersion":"3.1.12-uat.6d7ede1d","metrics":{"schemaVersion":138},"liveDeviceIds":["p1","d1"]})");
    // With both optional members unset the body shrinks to the store id and the version, and
    // neither metrics nor liveDeviceIds appears as null.
    EXPECT_EQ(AccountsClient::heartbeatBody(HeartbeatRequest{"s1", std::nullopt, std::nullopt}).dump(),
              R"({"storeId":"s1","appVersion":"3.1.12-uat.6d7ede1d"})");
}

TEST_F(AccountsCases, APlainAddressOffThisMachineIsRefusedBeforeAnythingIsSent) {
    // Cuts from the last colon to the end, so the text keeps its colon, as in ":5000", and can be
    // appended straight to a host.
    const std::string port = url().substr(url().rfind(':'));
    // One address is plain http to another host, one is this machine and the cloud's own port but
    // under a scheme other than http, and one is plain http to a host name. The second shows that
    // being local is not enough on its own.
    const std::string addresses[] = {"http://192.0.2.7" + port, "ftp://127.0.0.1" + port, "http://cloud.example.com"};
    for (const auto& address : addresses) {
        SCOPED_TRACE(address);
        EXPECT_EQ(outcome(client.login("owner@example.com", address)), "ApiError");
        const std::function<std::string(const MeResult&)> show = [](const MeResult& me) { return me.userId; };
        // The call with an access token is tried as well as the login, so the rule is seen to hold
        // for a GET with a bearer token and not just for the sign-in.
        EXPECT_EQ(outcome(client.me("access", address), show), "ApiError");
    }
    // An ApiError could also come from a failed connection; that the cloud recorded nothing
    // supports the refusal having come before sending, above all for the address that uses its
    // real port.
    EXPECT_TRUE(cloud.requests().empty());
    // The loopback address over plain http is taken.
    EXPECT_EQ(outcome(client.login("owner@example.com", url())), "done");
    // Counts one request in total, so the local login went out and none of the refused calls
    // arrived late.
    EXPECT_EQ(cloud.requests().size(), 1u);
}

} // namespace
} // namespace glimmerpad::test
