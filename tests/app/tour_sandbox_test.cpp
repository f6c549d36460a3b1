// The guided tour's sample-data store: what it copies from the real store, its phases against
// starts and stops, the server peers reach on the loopback address only, and the real store left
// unwritten.

#include "app/tour/tour_sandbox.h"
#include "app/tour/tour_sandbox_controller.h"
#include "core/database/app_database.h"
#include "core/database/app_database_run.h"
#include "core/database/ops/first_run_defaults.h"
#include "core/database/tables/roles_table.h"
#include "core/database/tables/staff_table.h"
#include "core/device/device_preferences.h"
#include "core/network/client/api_client.h"
#include "core/network/lan/device_identity.h"
#include "core/network/lan/lan_auth.h"
#include "core/network/lan/roster_store.h"
#include "core/storage/secure_credential_store.h"
#include "device_keys.h"
#include "wait.h"

#include <QDir>
#include <QFile>
#include <QTcpSocket>
#include <QUuid>

#include <gtest/gtest.h>

#include <set>

using namespace glimmerpad;
using namespace std::chrono_literals;

namespace {

constexpr long long kMember = 42;      // in the real store only
constexpr long long kGoneMember = 77;  // in neither store

// The real store: its own roles and one member who is not in the demonstration data, its name in
// store settings, and the device identity its server runs with.
struct RealPrimary {
    RealPrimary() {
        test::useCachedLanKey(secrets, "dev-tour-primary");
        test::useCachedCertificate(secrets, "dev-tour-primary");
        cert = network::DeviceCertService(secrets).ensureCert();
        test::waitFor(store->run([](db::AppDatabase& d) {
            db::seedDefaultRolesIfEmpty(d);
            auto role = db::RolesCompanion::insert("Front Desk Lead");
            role.id = 9;
            d.roles().insert(role);
            auto member = db::StaffCompanion::insert("Mina Real", std::string(64, 'a'));
            member.id = kMember;
            member.roleId = 9;
            d.staff().insert(member);
            d.execute("UPDATE store_settings SET store_name = 'Real Salon' WHERE id = 1");
        }));
        session = tokens.mint(PermissionSet{}, true, kMember, 600s);
    }

    std::shared_ptr<const tour::TourSandboxDeps> deps() {
        auto d = std::make_shared<tour::TourSandboxDeps>();
        d->lanAuth = &lanAuth;
        d->keypair = &keypair;
        d->roster = &roster;
        d->primaryTokens = &tokens;
        d->cert = cert;
        d->deviceId = "dev-tour-primary";
        return d;
    }

    // Changes made through the real store's connection so far.
    std::int64_t changesSoFar() {
        return test::waitFor(store->run([](db::AppDatabase& d) {
            return std::get<std::int64_t>(*d.selectValue("SELECT total_changes()"));
        }));
    }

    storage::InMemorySecureStore secrets;
    device::InMemoryDevicePreferences prefs;
    network::DeviceKeypair keypair{secrets};
    network::RosterStore roster{prefs};
    network::LanAuthService lanAuth{keypair, roster, ""};
    network::ActionTokenService tokens;
    network::DeviceCert cert;
    network::ActionToken session;
    std::unique_ptr<db::AppDatabase> store = db::AppDatabase::inMemory();
};

// A controller over the real primary, with what the API client was told of the port.
struct Rig {
    explicit Rig(RealPrimary& p) : primary(p) {
        tour::TourSandboxController::Inputs in;
        in.isPrimary = [this] { return isPrimary; };
        in.deps = [this] { return withDeps ? primary.deps() : nullptr; };
        in.session = [this]() -> std::optional<network::StaffSessionView> {
            if (!signedIn)
                return std::nullopt;
            return network::StaffSessionView{kMember, QDateTime::currentDateTime(), primary.session.token};
        };
        in.real = primary.store.get();
        in.sandboxPort = [this](std::optional<std::uint16_t> port) { told.push_back(port); };
        controller = std::make_unique<tour::TourSandboxController>(std::move(in));
    }

    RealPrimary& primary;
    bool isPrimary = true;
    bool withDeps = true;
    bool signedIn = true;
    std::vector<std::optional<std::uint16_t>> told;
    std::unique_ptr<tour::TourSandboxController> controller;
};

// The TCP ports this process listens on at 127.0.0.1 (from the kernel's socket table), whoever
// opened them: what a peer on this machine can connect to.
std::set<int> loopbackListeners() {
    std::set<QString> ours;
    for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System)) {
        const QString target = fd.symLinkTarget().isEmpty() ? QFile::symLinkTarget(fd.filePath()) : fd.symLinkTarget();
        const QString name = QFileInfo(target).fileName();
        if (name.startsWith(QStringLiteral("socket:[")))
            ours.insert(name.mid(8, name.size() - 9));
    }
    std::set<int> ports;
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return ports;
    table.readLine();
    while (!table.atEnd()) {
        const QStringList f = QString::fromLatin1(table.readLine()).simplified().split(u' ');
        if (f.size() < 10 || f[3] != QStringLiteral("0A") || !ours.count(f[9]))
            continue;
        const QStringList local = f[1].split(u':');
        if (local.size() == 2 && local[0] == QStringLiteral("0100007F"))
            ports.insert(local[1].toInt(nullptr, 16));
    }
    return ports;
}

bool connects(const QString& address, std::uint16_t port) {
    QTcpSocket socket;
    socket.connectToHost(address, port);
    return socket.waitForConnected(3000);
}

// A request as this device's own client sends it: its LAN session and the member's action token.
network::ApiReply askSandbox(RealPrimary& primary, std::uint16_t port, std::string method, std::string path,
                             const std::string& actionToken, std::optional<nlohmann::ordered_json> body = std::nullopt) {
    auto transport = std::make_shared<network::QtHttpTransport>(
        "https://127.0.0.1:" + std::to_string(port), [fp = primary.cert.fingerprint] { return std::optional(fp); });
    network::ApiRequest request = network::ApiClient::make(std::move(method), std::move(path), std::move(body));
    request.headers.set("Idempotency-Key", QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString());
    request.headers.set("Authorization", "Bearer " + primary.lanAuth.mintSession("dev-tour-primary").token);
    if (!actionToken.empty())
        request.headers.set("X-Action-Token", actionToken);
    return test::waitFor(transport->send(request), 15000);
}

std::int64_t countOf(db::AppDatabase& store, const std::string& sql) {
    return test::waitFor(store.run([sql](db::AppDatabase& d) { return std::get<std::int64_t>(*d.selectValue(sql)); }));
}

} // namespace

// The sandbox's store: the demonstration data with the member, the member's role and the store
// settings of the real store, and one ticket in service for the tour; a member the real store no
// longer has still gets a sandbox, with the ticket on the first staff row.
TEST(TourSandboxStore, CopiesTheMemberAndSettingsAndSeatsTheTourTicket) {
    RealPrimary primary;
    struct Case {
        const char* name;
        long long staffId;
        std::int64_t memberRows;     // rows of the staff id in the sandbox
        bool roleCopied;
        bool ticketOnMember;         // else on the first staff row
    };
    const Case cases[] = {
        {"member of the real store", kMember, 1, true, true},
        {"member gone from the real store", kGoneMember, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<db::AppDatabase> sandbox = test::waitFor(tour::buildSandboxDatabase(c.staffId, *primary.store), 60000);
        const std::string id = std::to_string(c.staffId);
        EXPECT_EQ(countOf(*sandbox, "SELECT COUNT(*) FROM staff WHERE id = " + id), c.memberRows);
        if (c.memberRows) {
            EXPECT_EQ(countOf(*sandbox, "SELECT COUNT(*) FROM staff WHERE id = " + id + " AND name = 'Mina Real' AND role_id = 9"), 1);
        }
        EXPECT_EQ(countOf(*sandbox, "SELECT COUNT(*) FROM roles WHERE id = 9 AND name = 'Front Desk Lead'"), c.roleCopied ? 1 : 0);
        EXPECT_EQ(countOf(*sandbox, "SELECT COUNT(*) FROM store_settings WHERE id = 1 AND store_name = 'Real Salon'"), 1);
        EXPECT_GE(countOf(*sandbox, "SELECT COUNT(*) FROM staff"), 6) << "the demonstration staff are there";

        // The tour's ticket: in service, number 1, in no session, the first customer, two active
        // services each served by the member (or the first staff row) alone.
        const std::string tourTicket = "(SELECT id FROM tickets WHERE session_id IS NULL AND order_number = 1 AND status = 'in_service')";
        ASSERT_EQ(countOf(*sandbox, "SELECT COUNT(*) FROM tickets WHERE session_id IS NULL AND order_number = 1 AND status = 'in_service'"), 1);
        EXPECT_EQ(countOf(*sandbox, "SELECT customer_id FROM ticket_customers WHERE ticket_id = " + tourTicket),
                  countOf(*sandbox, "SELECT id FROM customers ORDER BY rowid LIMIT 1"));
        EXPECT_EQ(countOf(*sandbox, "SELECT COUNT(*) FROM ticket_services WHERE status = 'in_service' AND started_at IS NOT NULL "
                                    "AND service_id IN (SELECT id FROM services WHERE is_active = 1) AND ticket_id = " + tourTicket), 2);
        const std::int64_t server = c.ticketOnMember ? c.staffId : countOf(*sandbox, "SELECT id FROM staff ORDER BY rowid LIMIT 1");
        EXPECT_EQ(countOf(*sandbox, "SELECT COUNT(*) FROM staff_assignments WHERE ratio = 1.0 AND staff_id = " + std::to_string(server) +
                                    " AND ticket_service_id IN (SELECT id FROM ticket_services WHERE ticket_id = " + tourTicket + ")"), 2);
    }
    EXPECT_EQ(countOf(*primary.store, "SELECT COUNT(*) FROM tickets"), 0) << "the real store gets no ticket";
}

// Data without a customer, an active service or staff: no tour ticket is written.
TEST(TourSandboxStore, NoTourTicketWithoutCustomerServiceAndStaff) {
    const std::unique_ptr<db::AppDatabase> empty = db::AppDatabase::inMemory();
    test::waitFor(empty->run([](db::AppDatabase& d) { tour::seedTourTicket(d, kMember); }));
    EXPECT_EQ(countOf(*empty, "SELECT COUNT(*) FROM tickets"), 0);
}

// Where a sandbox cannot run, its start ends in phase error with the reason, and the API client is
// never pointed anywhere.
TEST(TourSandboxController, RefusesOffAPrimaryAndWithoutDepsOrSession) {
    RealPrimary primary;
    struct Case {
        const char* name;
        bool isPrimary, withDeps, signedIn;
        const char* error;
    };
    const Case cases[] = {
        {"a secondary", false, true, true, tour::TourSandboxController::kNotPrimary},
        {"no deps from start-up", true, false, true, tour::TourSandboxController::kUnavailable},
        {"nobody signed in", true, true, false, tour::TourSandboxController::kUnavailable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(primary);
        rig.isPrimary = c.isPrimary;
        rig.withDeps = c.withDeps;
        rig.signedIn = c.signedIn;
        EXPECT_FALSE(test::waitFor(rig.controller->start()));
        EXPECT_EQ(rig.controller->phase(), QStringLiteral("error"));
        EXPECT_EQ(rig.controller->error(), QString::fromLatin1(c.error));
        EXPECT_FALSE(rig.controller->running());
        EXPECT_TRUE(rig.told.empty());
    }
}

// A server that cannot serve (its certificate unreadable): phase error with the cause, nothing left
// listening.
TEST(TourSandboxController, AFailedStartLeavesNothingServing) {
    RealPrimary primary;
    primary.cert = network::DeviceCert{"not a certificate", "not a key", "sha256:00"};
    Rig rig(primary);
    const std::set<int> before = loopbackListeners();
    EXPECT_FALSE(test::waitFor(rig.controller->start(), 60000));
    EXPECT_EQ(rig.controller->phase(), QStringLiteral("error"));
    EXPECT_FALSE(rig.controller->error().isEmpty());
    EXPECT_EQ(loopbackListeners(), before);
    EXPECT_TRUE(rig.told.empty());
}

// Two starts in a row make one server; the second start answers false while the first is on its
// way and true once it runs. A stop points the client back at the primary's own store.
TEST(TourSandboxController, TwoStartsOneServer) {
    RealPrimary primary;
    Rig rig(primary);
    const std::set<int> before = loopbackListeners();
    QCoro::Task<bool> first = rig.controller->start();
    EXPECT_EQ(rig.controller->phase(), QStringLiteral("starting"));
    EXPECT_FALSE(test::waitFor(rig.controller->start())) << "while the first is starting";
    EXPECT_TRUE(test::waitFor(std::move(first), 60000));
    EXPECT_TRUE(test::waitFor(rig.controller->start())) << "while running";
    ASSERT_EQ(rig.controller->phase(), QStringLiteral("running"));
    const std::uint16_t port = static_cast<std::uint16_t>(rig.controller->port());
    std::set<int> serving = loopbackListeners();
    for (int p : before)
        serving.erase(p);
    EXPECT_EQ(serving, std::set<int>{port}) << "one server";
    EXPECT_EQ(rig.told, (std::vector<std::optional<std::uint16_t>>{port}));

    rig.controller->stop();
    EXPECT_EQ(rig.controller->phase(), QStringLiteral("off"));
    EXPECT_EQ(rig.told.back(), std::nullopt) << "the client goes back to the primary's own address";
    EXPECT_EQ(loopbackListeners(), before);
}

// A stop while a start is on its way: off at once, and the late sandbox is disposed when it comes,
// the phase staying off.
TEST(TourSandboxController, AStopWhileStartingDisposesTheLateOne) {
    RealPrimary primary;
    Rig rig(primary);
    const std::set<int> before = loopbackListeners();
    QCoro::Task<bool> start = rig.controller->start();
    ASSERT_EQ(rig.controller->phase(), QStringLiteral("starting"));
    rig.controller->stop();
    EXPECT_EQ(rig.controller->phase(), QStringLiteral("off"));
    EXPECT_FALSE(test::waitFor(std::move(start), 60000));
    EXPECT_EQ(rig.controller->phase(), QStringLiteral("off"));
    EXPECT_FALSE(rig.controller->sandbox());
    EXPECT_EQ(loopbackListeners(), before) << "its server was stopped";
    EXPECT_TRUE(rig.told.empty()) << "the client was never pointed at it";
}

// The sandbox serves the member's own session on 127.0.0.1 only: every permission for the session's
// token, a renewal that keeps the session alive on the real store too, and a refusal at 127.0.0.2.
TEST(TourSandboxController, ServesTheSessionOnTheLoopbackAddressOnly) {
    RealPrimary primary;
    Rig rig(primary);
    ASSERT_TRUE(test::waitFor(rig.controller->start(), 60000));
    const auto port = static_cast<std::uint16_t>(rig.controller->port());
    EXPECT_TRUE(connects(QStringLiteral("127.0.0.1"), port));
    EXPECT_FALSE(connects(QStringLiteral("127.0.0.2"), port));

    const network::ApiReply health = askSandbox(primary, port, "GET", "/health", "");
    EXPECT_EQ(health.status, 200);
    EXPECT_EQ(health.json()["deviceId"], "dev-tour-primary") << "the same identity and certificate";

    // The member's token is valid with every permission; a token the sandbox never saw is not.
    const auto record = rig.controller->sandbox()->tokens().lookup(primary.session.token);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->staffId, kMember);
    EXPECT_EQ(record->permissions, PermissionSet::all());
    EXPECT_FALSE(rig.controller->sandbox()->tokens().lookup("some-other-token"));

    // A renewal through the sandbox answers with the token and an expiry the real store holds too.
    const network::ApiReply renewed = askSandbox(primary, port, "POST", "/api/staff/session/renew", primary.session.token);
    ASSERT_EQ(renewed.status, 200) << renewed.body;
    EXPECT_EQ(renewed.json()["actionToken"], primary.session.token);
    EXPECT_TRUE(renewed.json().contains("actionTokenExpiresAt"));
    const auto real = primary.tokens.lookup(primary.session.token);
    ASSERT_TRUE(real);
    EXPECT_GT(real->expiry, std::chrono::system_clock::now() + 11h) << "renewed on the real store";
    EXPECT_EQ(askSandbox(primary, port, "POST", "/api/staff/session/renew", "some-other-token").status, 401);
    rig.controller->stop();
}

// Two sandboxes one after the other: what was written in the first is not in the second, and the
// real store is never written.
TEST(TourSandboxController, SuccessiveSandboxesAreIndependentAndTheRealStoreUnwritten) {
    RealPrimary primary;
    const std::int64_t realChanges = primary.changesSoFar();
    Rig rig(primary);
    ASSERT_TRUE(test::waitFor(rig.controller->start(), 60000));
    db::AppDatabase& first = rig.controller->sandbox()->database();
    // A sale rung up through the sandbox, as the check-in screen opens one.
    const std::int64_t service = countOf(first, "SELECT id FROM services WHERE is_active = 1 ORDER BY id LIMIT 1");
    const nlohmann::ordered_json sale = {{"services", {{{"serviceId", service}}}}, {"notes", "first sandbox sale"}};
    const network::ApiReply rung = askSandbox(primary, static_cast<std::uint16_t>(rig.controller->port()), "POST",
                                              "/api/tickets", primary.session.token, sale);
    ASSERT_LT(rung.status, 300) << rung.body;
    EXPECT_EQ(countOf(first, "SELECT COUNT(*) FROM tickets WHERE notes = 'first sandbox sale'"), 1);
    rig.controller->stop();

    ASSERT_TRUE(test::waitFor(rig.controller->start(), 60000));
    db::AppDatabase& second = rig.controller->sandbox()->database();
    EXPECT_EQ(countOf(second, "SELECT COUNT(*) FROM tickets WHERE notes = 'first sandbox sale'"), 0)
        << "the sale of the first sandbox";
    EXPECT_EQ(countOf(second, "SELECT COUNT(*) FROM tickets WHERE session_id IS NULL AND order_number = 1"), 1)
        << "its own tour ticket";
    rig.controller->stop();
    EXPECT_EQ(primary.changesSoFar(), realChanges) << "only read";
}
