/*
 * Builds a throwaway store for the tour: an in-memory database filled with demonstration data, and
 * an API server on the loopback address that works on it. TourSandbox::start() fills the database,
 * creates the token service, then starts the server over both. The real database is only read, in
 * one task that fetches up to three rows for the sandbox to copy. The caller's existing session
 * token is accepted as it stands, while its renewal is passed to the primary token service. The
 * server depends on the database and the token service, so teardown removes the server first.
 */
#include "app/tour/tour_sandbox.h"

#include "core/admin/demo_sales.h"
#include "core/cloud/owner_cloud_check.h"
#include "core/database/app_database.h"
#include "core/database/app_database_run.h"
#include "core/database/demo/demo_data.h"
#include "core/database/ops/first_run_config.h"
#include "core/database/ops/first_run_defaults.h"
#include "core/database/tables/customers_table.h"
#include "core/database/tables/roles_table.h"
#include "core/database/tables/services_table.h"
#include "core/database/tables/staff_assignments_table.h"
#include "core/database/tables/staff_table.h"
#include "core/database/tables/store_settings_table.h"
#include "core/database/tables/ticket_customers_table.h"
#include "core/database/tables/ticket_services_table.h"
#include "core/database/tables/tickets_table.h"
#include "core/network/server/api_server.h"
#include "core/utils/money.h"

#include <QDateTime>

#include <stdexcept>
#include <utility>

namespace glimmerpad::tour {

using namespace std::chrono;

// The primary service is held as a plain pointer and may be null, so it has to outlive this object
// when given.
SandboxActionTokens::SandboxActionTokens(long long staffId, std::string sessionToken, network::ActionTokenService* primary)
    : staffId_(staffId), primary_(primary), sessionToken_(std::move(sessionToken)) {}

void SandboxActionTokens::setSessionToken(std::string token) {
    // The session token can be replaced while a request is comparing against it, so both sides
    // take the mutex.
    std::lock_guard lock(mutex_);
    sessionToken_ = std::move(token);
}

bool SandboxActionTokens::isSessionToken(const std::string& token) {
    std::lock_guard lock(mutex_);
    // An empty token is refused first; otherwise it would match whenever sessionToken_ is itself
    // empty and receive the session's full permissions.
    return !token.empty() && token == sessionToken_;
}

std::optional<network::ActionTokenRecord> SandboxActionTokens::lookup(const std::string& token) {
    if (!isSessionToken(token))
        return ActionTokenService::lookup(token);
    // The record is made anew on every call, so its expiry is always kLifetime from now and the
    // session token does not run out here. It carries every permission, whatever role the staff
    // member holds.
    return network::ActionTokenRecord{system_clock::now() + kLifetime, network::PermissionSet::all(), staffId_};
}

// Tokens other than the session's follow the base class. For the session token the permissions
// argument is ignored, and the result is empty when there is no primary service or it does not
// know the token. The mutex is already released when the primary is called.
std::optional<network::ActionToken> SandboxActionTokens::renew(const std::string& token, network::PermissionSet permissions) {
    if (!isSessionToken(token))
        return ActionTokenService::renew(token, std::move(permissions));
    if (!primary_)
        return std::nullopt;
    // The real store's own renewal, with the permissions it holds for the token.
    const std::optional<network::ActionTokenRecord> real = primary_->lookup(token);
    if (!real)
        return std::nullopt;
    return primary_->renew(token, real->permissions);
}

namespace {

// Carries rows by value from the real database's task to the sandbox's. An empty member means that
// nothing is written for it, so the seeded data stays.
struct CopiedRows {
    std::optional<db::StaffData> staff;
    std::optional<db::Role> role;
    std::optional<db::StoreSetting> settings;
};

CopiedRows readRealRows(db::AppDatabase& real, long long staffId) {
    CopiedRows rows;
    rows.staff = real.staff().selectOne(db::Where("id = ?", {static_cast<std::int64_t>(staffId)}));
    // The role depends on the staff row: with no such staff member, or one without a roleId, it
    // stays empty.
    if (rows.staff && rows.staff->roleId)
        rows.role = real.roles().selectOne(db::Where("id = ?", {*rows.staff->roleId}));
    rows.settings = real.storeSettings().selectOne(db::Where("id = 1"));
    return rows;
}

void writeCopiedRows(db::AppDatabase& sandbox, const CopiedRows& rows) {
    // Replacing matters because the seed may already hold a row with the same id, such as settings
    // row 1. The transaction applies the copied rows together.
    sandbox.transaction([&] {
        if (rows.staff)
            sandbox.staff().insertOrReplace(*rows.staff);
        if (rows.role)
            sandbox.roles().insertOrReplace(*rows.role);
        if (rows.settings)
            sandbox.storeSettings().insertOrReplace(*rows.settings);
    });
}

QCoro::Task<network::OwnerCloudResult> sandboxHasNoCloud(std::string) {
    co_return network::OwnerCloudResult::unreachable;
}

} // namespace

// Adds one in-service ticket for the tour, linked to the first customer and up to two active
// services. It needs seeded data, and returns without writing if a customer, an active service or
// a staff member is lacking.
void seedTourTicket(db::AppDatabase& sandbox, long long staffId) {
    const auto customer = sandbox.customers().selectOne(db::Where::all(), "ORDER BY rowid LIMIT 1");
    const auto services = sandbox.services().select(db::Where("is_active = 1"), "ORDER BY rowid LIMIT 2");
    // Prefers the given staff member; if that id has no row in the sandbox, the first staff row by
    // rowid stands in.
    std::optional<std::int64_t> member;
    if (sandbox.staff().selectOne(db::Where("id = ?", {static_cast<std::int64_t>(staffId)})))
        member = staffId;
    else if (const auto first = sandbox.staff().selectOne(db::Where::all(), "ORDER BY rowid LIMIT 1"))
        member = first->id;
    if (!customer || services.empty() || !member)
        return;
    // One timestamp is shared, so the ticket's creation and update times equal the start time of
    // each line.
    const db::DateTime now = db::DateTime::fromQDateTime(QDateTime::currentDateTime());
    sandbox.transaction([&] {
        auto ticket = db::TicketsCompanion::insert("in_service");
        ticket.createdAt = now;
        ticket.updatedAt = now;
        ticket.orderNumber = 1;
        // Each insert returns the id that the next rows refer to, so the ticket precedes its lines
        // and each line its assignment. Two services give one ticket, one customer link, two lines
        // and two assignments.
        const std::int64_t ticketId = sandbox.tickets().insert(ticket);
        auto link = db::TicketCustomersCompanion::insert(ticketId);
        link.customerId = customer->id;
        sandbox.ticketCustomers().insert(link);
        for (const auto& service : services) {
            auto line = db::TicketServicesCompanion::insert(ticketId, service.id, service.name,
                                                            Money::fromDollarsChecked(service.price), "in_service");
            line.customerId = customer->id;
            line.startedAt = now;
            const std::int64_t lineId = sandbox.ticketServices().insert(line);
            sandbox.staffAssignments().insert(db::StaffAssignmentsCompanion::insert(lineId, *member, 1.0));
        }
    });
}

// Runs three awaited steps in order: seed the sandbox, read the real rows, copy them in. The real
// database is taken by reference and must stay alive until the task finishes.
QCoro::Task<std::unique_ptr<db::AppDatabase>> buildSandboxDatabase(long long staffId, db::AppDatabase& real) {
    std::unique_ptr<db::AppDatabase> sandbox = db::AppDatabase::inMemory();
    // The seed's staff PINs are made here: a real store need not have a first-run configuration.
    const std::array<std::string, db::kDefaultStaffCount> pins = db::makeDefaultStaffPins();
    const auto seed = [pins](db::AppDatabase& store) {
        // The default staff first, so that the data set finds its staff and reads no configuration.
        db::seedDefaultStaffIfEmpty(store, pins);
        db::DemoSeedInputs inputs;
        inputs.sales = network::seedDemoSalesIfMissing;
        db::seedAllDemoData(store, true, inputs);
    };
    co_await sandbox->run(seed);
    const auto read = [staffId](db::AppDatabase& store) { return readRealRows(store, staffId); };
    const CopiedRows rows = co_await real.run(read);
    // Copying comes after seeding so that the real rows win over seeded ones with the same id, and
    // before the ticket so that seedTourTicket can find the copied staff member.
    const auto copy = [rows, staffId](db::AppDatabase& store) {
        writeCopiedRows(store, rows);
        seedTourTicket(store, staffId);
    };
    co_await sandbox->run(copy);
    co_return sandbox;
}

QCoro::Task<std::unique_ptr<TourSandbox>> TourSandbox::start(TourSandboxDeps deps, long long staffId,
                                                             std::string sessionToken, db::AppDatabase& real) {
    // Only these three are required. A null primaryTokens is accepted and merely makes renewal of
    // the session token return nothing.
    if (!deps.lanAuth || !deps.keypair || !deps.roster)
        throw std::logic_error("the tour sandbox needs the LAN service, key pair and roster");
    std::unique_ptr<TourSandbox> sandbox(new TourSandbox);
    sandbox->database_ = co_await buildSandboxDatabase(staffId, real);
    sandbox->tokens_ = std::make_unique<SandboxActionTokens>(staffId, std::move(sessionToken), deps.primaryTokens);

    network::ServerIdentity identity;
    identity.keypair = deps.keypair;
    identity.roster = deps.roster;
    identity.lanAuth = deps.lanAuth;
    // The server gets a plain pointer; the sandbox keeps ownership through tokens_.
    identity.actionTokens = sandbox->tokens_.get();
    identity.cert = deps.cert;
    identity.deviceId = deps.deviceId;
    network::ApiServerOptions options;
    options.settings.bindAddress = "127.0.0.1";
    // Port 0 lets the system pick a free port, so the real number is known only after start() and
    // is read back from boundPort().
    options.settings.port = 0;
    // Nothing that reaches the cloud or another outside service: no cloud bridges, no event
    // intake, no sync, no demonstration reload, and an owner's PIN reset finds no cloud.
    options.ownerCloudCheck = sandboxHasNoCloud;
    // A failure from here on leaves nothing running: the destructor stops what was made.
    sandbox->server_ = std::make_unique<network::ApiServerHost>(*sandbox->database_, std::move(identity), options);
    sandbox->server_->server().start();
    const std::optional<std::uint16_t> port = sandbox->server_->server().boundPort();
    if (!port)
        throw std::runtime_error("sandbox server did not bind a port");
    sandbox->port_ = *port;
    co_return sandbox;
}

TourSandbox::~TourSandbox() {
    dispose();
}

// Can be called more than once: the first call leaves server_ and database_ null, so the
// destructor's later call does nothing. The null check also covers a start that failed before the
// server was made.
void TourSandbox::dispose() {
    if (server_) {
        // The server was built on a reference to the database, so it is stopped and destroyed
        // before database_ is released.
        server_->server().stop();
        server_.reset();
    }
    database_.reset();
}

} // namespace glimmerpad::tour
