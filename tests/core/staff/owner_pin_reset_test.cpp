// The owner's PIN reset through the cloud account service (a fake one on 127.0.0.1 over HTTPS), and
// a sweep over everything the PIN routes leave behind for a PIN or its digest.

#include "core/database/ops/app_settings_store.h"
#include "core/database/tables/audit_log_table.h"
#include "core/cloud/owner_cloud_check.h"
#include "core/staff/staff_fixture.h"
#include "core/observability/fake_http_server_fixture.h"
#include "core/observability/obs_test_logger.h"

#include <QDirIterator>
#include <QFile>
#include <QLoggingCategory>

using namespace glimmerpad;
using nlohmann::json;

namespace {

// Runs the reset route against a local HTTPS account service whose answer depends on the bearer
// token alone, and checks what the store replied, recorded and kept. CloudStore ties the two
// together: its settings rows point the staff store at the fake cloud, and reset() posts a staff
// id, a new PIN and a cloud token. The link can be changed on a running store and takes effect at
// the next reset. The secrecy test sends the same PIN traffic through two such stores and searches
// the text they leave behind. The certificate is made once and shared by the servers.
const network::CertificatePems& cloudCertificate() {
    static const network::CertificatePems pems = network::makeSelfSignedCertificate("127.0.0.1", 2);
    return pems;
}

// The account service: the token names the account.
test::CannedReply accountFor(const test::RecordedRequest& r) {
    // A check that asked for another path would get 404 even with a good token.
    if (r.path != "/v1/me")
        return {404, "{}"};
    const std::string token = r.header("authorization");
    // The role is capitalised here and in lower case for the second store below. The resets that
    // succeed with this token show that the capitalised form is accepted.
    if (token == "Bearer owner-token")
        return {200, R"({"userId":"u1","stores":[{"storeId":"store-1","storeCode":"S1","role":"Owner"}]})"};
    // This account owns store-2 but only manages store-1, the store linked here. Its refusal shows
    // that the role is looked up for the linked store and not for whichever store comes first to
    // hand.
    if (token == "Bearer manager-token")
        return {200, R"({"userId":"u2","stores":[{"storeId":"store-1","storeCode":"S1","role":"manager"},)"
                     R"({"storeId":"store-2","storeCode":"S2","role":"owner"}]})"};
    if (token == "Bearer forbidden-token")
        return {403, "{}"};
    if (token == "Bearer garbled-token")
        return {200, "not json"};
    // Unknown tokens and a missing header end here. The tests use "expired-token" for this case.
    return {401, R"({"error":"unauthorized"})"};
}

// The cloud is declared before the store, so it is built first and destroyed last. The store's
// setup needs its fingerprint, and the store never outlives the server it calls.
struct CloudStore {
    test::FakeHttpServer cloud{cloudCertificate()};
    std::unique_ptr<test::StaffStore> store;
    std::int64_t mia = 0;

    explicit CloudStore(std::shared_ptr<obs::ObsLogger> logger = nullptr) {
        cloud.handler = accountFor;
        // The lambda holds the logger parameter by reference, so it has to run before this
        // constructor returns.
        store = std::make_unique<test::StaffStore>([&](network::ServerDeps& deps) {
            // The fake cloud's certificate is self-signed and has no issuer to vouch for it, so
            // the check is given its fingerprint to recognise it by.
            deps.ownerCloudCheck = network::cloudOwnerCheckFromStore(*deps.database, network::CloudTlsTrust{cloud.fingerprint()});
            deps.obsLogger = logger;
        });
        // The link can be written only once the store exists, because setLink goes through the
        // store's own database.
        setLink(cloud.base(), "store-1");
        mia = store->addStaff("Mia", "2468", "Owner");
    }
    // An empty store id removes the row, while an empty endpoint is stored as empty text. Either
    // one leaves the store unlinked, and a reset then answers 503.
    void setLink(const std::string& endpoint, const std::string& storeId) {
        db::AppSettingsStore settings(*store->db);
        settings.set(db::TextSetting{"cloud_sync_endpoint"}, endpoint);
        if (storeId.empty())
            settings.erase("store_id");
        else
            settings.set(db::TextSetting{"store_id"}, storeId);
    }
    // No session token is sent: the cloud token in the body is what proves the caller's right. The
    // PIN goes out as given, so badly formed ones reach the route too.
    test::StaffReply reset(std::int64_t staffId, const std::string& pin, const std::string& token,
                           const std::string& device = test::kSecondDevice) {
        return store->call("POST", "/api/staff/owner-pin-reset", json{{"staffId", staffId}, {"pin", pin}, {"token", token}}.dump(),
                           {}, device);
    }
};

TEST(OwnerPinReset, AnOwnerAccountResetsThePinAndEndsTheOwnersSessions) {
    CloudStore s;
    // The session belongs to the front desk while the reset comes from the second device, so the
    // reset has to end a session other than the caller's own.
    const std::string session = s.store->tokenFor("2468", test::kFrontDesk);
    const auto r = s.reset(s.mia, "1357", "owner-token");
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.body, R"({"ok":true})");
    // This must stop the test on failure, since the next lines index the first request.
    ASSERT_EQ(s.cloud.requests.size(), 1u);
    EXPECT_EQ(s.cloud.requests[0].method, "GET");
    EXPECT_EQ(s.cloud.requests[0].header("authorization"), "Bearer owner-token");
    EXPECT_EQ(s.store->syncs, 1);

    const auto audit = s.store->db->auditLog().selectOne(db::Where("action = 'owner_pin_reset'"));
    ASSERT_TRUE(audit);
    // The request carries no session, so the audit row names the owner whose PIN was reset as the
    // actor.
    EXPECT_EQ(audit->actorStaffId, s.mia);
    EXPECT_EQ(audit->afterJson, R"({"method":"cloud_email_otp"})");

    // The old session learns of its end when it tries to renew, and the header tells the device
    // why.
    const auto renewal = s.store->call("POST", "/api/staff/session/renew", {}, session, test::kFrontDesk);
    EXPECT_EQ(renewal.status, 401);
    EXPECT_EQ(renewal.headers.value("X-Session-Taken-Over"), "true");
    EXPECT_EQ(s.store->signIn("2468").error(), "invalid_pin");
    EXPECT_EQ(s.store->signIn("1357").status, 200);
}

TEST(OwnerPinReset, RefusalsLeaveThePinTheAuditAndTheSessionsAlone) {
    CloudStore s;
    const auto receptionist = s.store->addStaff("Owen", "8080", "Receptionist");
    s.store->addStaff("Leo", "5926", "Stylist");
    const std::string session = s.store->tokenFor("2468", test::kFrontDesk);
    // cloudCalls shows how far a request got: 0 means it was refused before the cloud was asked, 1
    // means the refusal came after the cloud's answer or because of it.
    struct Case {
        const char* name;
        std::int64_t staffId;
        std::string pin, token;
        int status;
        std::string reply;
        std::size_t cloudCalls;
    };
    // The PIN's format is checked before the cloud call, the staff id and a clash with another PIN
    // after it. All ten requests come from one device and none gets 429, so they cannot all count
    // as guesses: six counted failures would lock the seventh.
    const Case cases[] = {
        {"three digits", s.mia, "135", "owner-token", 400, R"({"error":"invalid_pin_format"})", 0},
        {"five digits", s.mia, "13579", "owner-token", 400, R"({"error":"invalid_pin_format"})", 0},
        {"a letter", s.mia, "13a7", "owner-token", 400, R"({"error":"invalid_pin_format"})", 0},
        {"refused token", s.mia, "1357", "expired-token", 401, R"({"error":"invalid_token"})", 1},
        {"owner elsewhere, manager here", s.mia, "1357", "manager-token", 403, R"({"error":"not_store_owner"})", 1},
        {"403 from the cloud is no answer", s.mia, "1357", "forbidden-token", 503, R"({"error":"cloud_unreachable"})", 1},
        {"an answer that cannot be read", s.mia, "1357", "garbled-token", 503, R"({"error":"cloud_unreachable"})", 1},
        {"not an owner's staff id", receptionist, "1357", "owner-token", 403, R"({"error":"not_owner_staff"})", 1},
        {"no such staff", 999, "1357", "owner-token", 404, R"({"error":"staff_not_found"})", 1},
        {"someone's PIN", s.mia, "5926", "owner-token", 409, R"({"error":"pin_in_use"})", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so that the count below belongs to that case alone.
        s.cloud.requests.clear();
        const auto r = s.reset(c.staffId, c.pin, c.token);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.body, c.reply);
        EXPECT_EQ(s.cloud.requests.size(), c.cloudCalls);
    }
    EXPECT_EQ(s.store->count("SELECT COUNT(*) FROM audit_log WHERE action = 'owner_pin_reset'"), 0);
    // The old session is tried before the sign-in below. That sign-in is on another device and
    // would take the session over, which would hide whether a refusal had ended it.
    EXPECT_EQ(s.store->call("GET", "/api/guarded", {}, session, test::kFrontDesk).status, 200);
    EXPECT_EQ(s.store->signIn("2468").status, 200);
    EXPECT_EQ(s.store->syncs, 0);
}

TEST(OwnerPinReset, TrustsTheCloudOnlyThroughAConfiguredHttpsOrLoopbackLink) {
    CloudStore s;
    test::FakeHttpServer plain;
    plain.handler = accountFor;
    // Keeps the colon with the port, so a base ending in ":4321" gives ":4321". The search runs
    // from the end because the scheme has a colon as well.
    const std::string port = plain.base().substr(plain.base().rfind(':'));
    // The host is an address reserved for documentation, so it is not loopback. The store id is
    // valid, which leaves the plain scheme as the reason to refuse.
    s.setLink("http://192.0.2.7" + port, "store-1");
    const auto overHttp = s.reset(s.mia, "1357", "owner-token");
    EXPECT_EQ(overHttp.status, 503);
    EXPECT_EQ(overHttp.body, R"({"error":"cloud_unreachable"})");
    EXPECT_TRUE(plain.requests.empty()) << "the token never went out in the clear";

    // Plain http to this machine's own loopback (the stand-in cloud) is the one plain link taken.
    s.setLink(plain.base(), "store-1");
    EXPECT_EQ(s.reset(s.mia, "1357", "owner-token").status, 200);
    EXPECT_EQ(plain.requests.size(), 1u);

    s.setLink(s.cloud.base(), "");
    EXPECT_EQ(s.reset(s.mia, "1357", "owner-token").status, 503) << "a store without a store id is not linked";
    s.setLink("", "store-1");
    EXPECT_EQ(s.reset(s.mia, "1357", "owner-token").status, 503);
    // The https cloud has seen nothing so far: the first two links led elsewhere, and the two
    // incomplete ones were refused before a request was sent.
    EXPECT_TRUE(s.cloud.requests.empty());

    // A server built without a check refuses every reset the same way.
    test::StaffStore bare;
    // The staff member is a real owner and the PIN is well formed, so the absent check is what
    // decides the answer.
    const auto owner = bare.addStaff("Mia", "2468", "Owner");
    EXPECT_EQ(bare.call("POST", "/api/staff/owner-pin-reset", json{{"staffId", owner}, {"pin", "1357"}, {"token", "t"}}.dump()).body,
              R"({"error":"cloud_unreachable"})");

    // And the https link itself works (the same store, its link restored).
    s.setLink(s.cloud.base(), "store-1");
    // The owner already has this PIN from the loopback reset above, so the 200 also shows that a
    // member's own PIN does not count as in use.
    EXPECT_EQ(s.reset(s.mia, "1357", "owner-token").status, 200);
}

TEST(OwnerPinReset, WrongTokensCountAsGuesses) {
    CloudStore s;
    // The sixth failure sets the lock but is still answered 401. The seventh request meets it,
    // even though its token is good.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(s.reset(s.mia, "1357", "expired-token").status, 401);
    const auto locked = s.reset(s.mia, "1357", "owner-token");
    EXPECT_EQ(locked.status, 429);
    EXPECT_EQ(locked.headers.value("Retry-After"), "30");
    EXPECT_EQ(s.cloud.requests.size(), 6u) << "a locked device does not reach the cloud";
}

// The PIN traffic of a day: creation, changes, refusals, sign-in, elevation, the clock, guessing up
// to the limit, the owner's reset and a deactivation. Answers what it leaves behind to search.
std::vector<std::string> pinTraffic(CloudStore& s) {
    auto& store = *s.store;
    const std::string owner = store.tokenFor("2468");
    // The reply is parsed for the new id, which the later paths need.
    const auto created = store.call("POST", "/api/staff", R"({"name":"Leo","pin":"5926"})", owner);
    const std::string leo = std::to_string(created.json()["id"].get<std::int64_t>());
    store.call("POST", "/api/staff", R"({"name":"Twin","pin":"5926"})", owner);                // pin_in_use
    store.call("PATCH", "/api/staff/" + leo, R"({"pin":"7315"})", owner);
    store.call("PATCH", "/api/staff/" + leo, R"({"pin":"2468"})", owner);                      // pin_in_use
    store.call("PATCH", "/api/staff/" + leo, R"({"pin":7315})", owner);                        // wrong type
    store.call("POST", "/api/staff/auth", R"({"pin":"7315","requiredPermissions":["voidTicket"]})");
    store.signIn("7315");
    store.call("POST", "/api/staff/clock-toggle", R"({"pin":"7315"})");
    // Guessed from the front desk, so that the lock falls on that device and not on the one that
    // sends the resets below. Six are answered as wrong PINs and the seventh with 429.
    for (int i = 0; i < 7; ++i)
        store.call("POST", "/api/staff/clock-toggle", R"({"pin":"4444"})", {}, test::kFrontDesk);  // up to 429
    s.reset(s.mia, "8642", "owner-token");
    s.reset(s.mia, "7315", "owner-token");                                                         // pin_in_use
    // The reset ended the owner's earlier session, so the deletion needs a fresh sign-in with the
    // new PIN.
    store.call("DELETE", "/api/staff/" + leo, {}, store.tokenFor("8642"));
    // Asked after the deactivation and with inactive staff included, so the deactivated member's
    // entry is searched as well.
    store.call("GET", "/api/staff?includeInactive=true");

    std::vector<std::string> found;
    for (const auto& r : store.replies) {
        found.push_back(r.body);
        for (const auto& [name, value] : r.headers.items())
            found.push_back(name + ": " + value);
    }
    // One row each from the creation, the first change, the first reset and the deletion. The
    // refusals, sign-ins and clock toggles add none.
    EXPECT_EQ(store.count("SELECT COUNT(*) FROM audit_log"), 4) << "created, PIN changed, owner reset, deactivated";
    // A cell can hold other types than text. get_if gives null for those, and they are skipped.
    for (const auto& row : store.db->select("SELECT entity_type, action, reason, before_json, after_json FROM audit_log"))
        for (const auto& v : row)
            if (const auto* text = std::get_if<std::string>(&v))
                found.push_back(*text);
    return found;
}

// Everything the PIN routes answer, record or log, searched for a PIN and its stored digest: once on
// a server whose requests are observed (events, breadcrumbs, ring files), once on one that writes a
// plain request log.
TEST(PinSecrecy, NoReplyAuditRowLogLineOrEventCarriesAPinOrItsDigest) {
    std::vector<std::string> logLines;
    // Qt takes a plain function pointer as its handler, so the lambda cannot capture the vector
    // and reaches it through this static pointer. It is set again on each run because a static is
    // initialised only once.
    static std::vector<std::string>* sink = nullptr;
    sink = &logLines;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
        sink->push_back(text.toStdString());
    });
    // Debug output is switched on before the stores start, so that lines normally filtered out are
    // searched too.
    QLoggingCategory::setFilterRules("*.debug=true");

    std::vector<std::string> haystack;
    test::ObsTestLogger obsLog("dev-primary");
    obsLog.setVerbose();
    {
        // The block ends before the old handler is put back, so messages written while the two
        // stores shut down are still collected.
        CloudStore observed(obsLog.logger);
        haystack = pinTraffic(observed);
        CloudStore plain;
        for (auto& text : pinTraffic(plain))
            haystack.push_back(std::move(text));
    }
    // The handler writes into a local vector, so it must not stay installed after this test
    // returns.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules("");

    for (const auto& b : obsLog.logger->recentBreadcrumbs())
        haystack.push_back(b.dump());
    for (const auto& e : obsLog.events())
        haystack.push_back(e.dump());
    // Events still in memory have to be on disk before the files are read.
    obsLog.logger->flush();
    QDirIterator files(obsLog.dir.path(), QDir::Files, QDirIterator::Subdirectories);
    int fileCount = 0;
    while (files.hasNext()) {
        QFile f(files.next());
        if (f.open(QIODevice::ReadOnly)) {
            haystack.push_back(f.readAll().toStdString());
            ++fileCount;
        }
    }
    // Without this, a log that was never written would pass the search for lack of text.
    EXPECT_GT(fileCount, 0) << "the event log was written";
    const bool requestLogged = std::any_of(logLines.begin(), logLines.end(), [](const std::string& line) {
        return line.find("/api/staff/auth") != std::string::npos;
    });
    EXPECT_TRUE(requestLogged) << "the plain server logged its requests";
    for (const auto& line : logLines)
        haystack.push_back(line);

    // These are the five PINs pinTraffic sends: the owner's old and new ones, the new member's
    // first and second, and the guessed one.
    for (const char* pin : {"2468", "5926", "7315", "8642", "4444"}) {
        // The digest has to come out exactly as it is stored, or the search would look for text
        // that could not be there.
        const std::string digest = network::hashPin(pin);
        // Four bare digits can turn up by chance in a time, an id or a digest. With the quotes the
        // match is a JSON text value.
        const std::string quoted = std::string("\"") + pin + "\"";
        for (const auto& text : haystack) {
            EXPECT_EQ(text.find(digest), std::string::npos) << "the digest of " << pin << " in: " << text.substr(0, 300);
            EXPECT_EQ(text.find(quoted), std::string::npos) << pin << " in: " << text.substr(0, 300);
        }
    }
}

} // namespace
