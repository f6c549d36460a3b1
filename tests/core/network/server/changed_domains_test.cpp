// What a reply of the primary names of the rows its request committed (X-Changed-Domains), and what
// the device's client tells its domain bus from it.

#include "core/data/changed_domains.h"
#include "core/data/changed_domains_interceptor.h"
#include "core/database/app_database.h"
#include "core/network/client/api_client.h"
#include "core/network/http/async_route.h"
#include "core/network/server/command_identity.h"
#include "core/network/server/idempotency_guard.h"
#include "core/network/server_fixture.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <coroutine>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>

using namespace glimmerpad;
using namespace glimmerpad::network;
using namespace std::chrono_literals;

namespace {

// The keyed route demands this permission and the staff token is minted with it, so the two have
// to change together.
constexpr Permission kCategoryEdit = Permission::editOrderItems;

// What a route awaits (`co_await gate.wait()`) until the test opens it.
struct Gate {
    // Awaiting always suspends, even if open() was called earlier: the gate does not remember
    // being opened. It keeps one handle, so a second waiter would overwrite the first, which would
    // then never be resumed.
    struct Awaiter {
        Gate* gate;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) const noexcept { gate->waiting = h; }
        void await_resume() const noexcept {}
    };
    Awaiter wait() { return Awaiter{this}; }
    // With nobody waiting this does nothing. Otherwise the coroutine resumes inside this call, on
    // the caller's thread. The handle is taken out before resuming, so a coroutine that waits
    // again can store its new handle without having it cleared afterwards.
    void open() {
        if (auto h = std::exchange(waiting, {}))
            h.resume();
    }
    std::coroutine_handle<> waiting;
};

// A primary with a handful of writes of each shape: one transaction, a lone statement, a commit
// followed by a failure, a refusal that rolls back, an idempotent write, and a route that waits for
// the test before it writes.
// The gate and the database are the store's, which outlives every request the test sends.
QCoro::Task<HttpResponse> addsAnaAfterTheGate(Gate* gate, db::AppDatabase* db) {
    co_await gate->wait();
    // The write comes after the wait, so whatever other requests commit in the meantime lands
    // before this row.
    db->transaction([&] { db->execute("INSERT INTO customers (name) VALUES ('Ana')"); });
    co_return HttpResponse::json(201, {});
}

// The routes capture this object's address, so a ChangeStore must not be copied or moved once
// built. The database is declared first and so destroyed last, after the fixture and pipeline that
// point to it.
struct ChangeStore {
    std::unique_ptr<db::AppDatabase> db = db::AppDatabase::inMemory(false);
    test::PrimaryFixture fx;
    Gate gate; // the waiting route goes on when the test opens it
    std::shared_ptr<Pipeline> pipeline;
    std::string lanToken;
    std::string staffToken;

    // Opens no transaction itself, so the caller decides when the row is committed: with the
    // surrounding transaction, or at once when there is none.
    void addCategory() { db->execute("INSERT INTO categories (name, type) VALUES ('Hair', 'service')"); }

    ChangeStore() {
        // The database and the extra routes are set on the fixture before pipeline() is called
        // further down, so that the pipeline is built with them.
        fx.database = db.get();
        fx.extraMounts.push_back([this](Router& r) {
            r.post("/api/test/category", [this](HttpRequest&) {
                db->transaction([&] { addCategory(); });
                return HttpResponse::json(201, {});
            });
            r.post("/api/test/lone", [this](HttpRequest&) {
                addCategory();
                return HttpResponse::json(201, {});
            });
            r.post("/api/test/fails-after-commit", [this](HttpRequest&) -> HttpResponse {
                db->transaction([&] { addCategory(); });
                // The transaction has already returned here, so the category stays in the table
                // although the request ends as a 500.
                throw std::runtime_error("the reply could not be written");
            });
            r.post("/api/test/refused", [this](HttpRequest& q) {
                return guarded(q, [&]() -> HttpResponse {
                    return db->transaction([&]() -> HttpResponse {
                        addCategory();
                        // Thrown inside the transaction, so the insert just made is rolled back
                        // before guarded() turns the error into the 409 reply.
                        throw HttpError(409, "category_taken");
                    });
                });
            });
            r.post("/api/test/keyed", [this](HttpRequest& q) {
                return guarded(q, [&] {
                    // The guard gets the identity of the command and two callables, one that
                    // checks the staff permission and one that writes. Both use values of this
                    // handler by reference, so they are valid only while it runs.
                    ResolvedCommand cmd = resolveCommandIdentity(*db, q, kCategoryEdit, {"category"});
                    return withIdempotency(
                        *db, cmd.identity,
                        [&] {
                            return std::optional<long long>(requirePermission(cmd.request, kCategoryEdit, fx.tokens));
                        },
                        [&] {
                            addCategory();
                            return HttpResponse::json(201, {});
                        });
                });
            });
            // This lambda is no coroutine itself; it passes pointers to a free function that is. A
            // coroutine keeps its parameters in its own frame, while the captures of a coroutine
            // lambda stay in the lambda object and can be gone when it resumes.
            postAsync(r, "/api/test/waits", [this](HttpRequest&) -> QCoro::Task<HttpResponse> {
                return addsAnaAfterTheGate(&gate, db.get());
            });
        });
        pipeline = fx.pipeline();
        lanToken = fx.sessionFor("dev-secondary").token;
        staffToken = fx.tokens.mint({kCategoryEdit}, true, 7, 43200s).token;
    }

    // Each request carries both the LAN session and the staff token, so one helper serves every
    // route here. Without a key the Idempotency-Key header is left out altogether, not sent empty.
    HttpRequest request(const std::string& path, const std::string& key = {}) {
        std::map<std::string, std::string> headers;
        if (!key.empty())
            headers["Idempotency-Key"] = key;
        return test::lanRequest("POST", path, "{}", lanToken, staffToken, headers);
    }
    HttpResponse post(const std::string& path, const std::string& key = {}) {
        HttpRequest q = request(path, key);
        return test::waitFor(pipeline->handle(q));
    }
    void openGate() { gate.open(); }
};

// No value means the reply has no such header, which the tests keep apart from a header that names
// domains.
std::optional<std::string> changedHeader(const HttpResponse& r) {
    return r.headers.get(data::kChangedDomainsHeader);
}

} // namespace

TEST(ChangedDomains, EveryTableOfTheRegistryHasARowAndOnlyBookkeepingMapsToNone) {
    const std::set<std::string> bookkeeping{"sync_buffer",         "app_settings",          "audit_log",
                                            "sync_outbox",         "idempotency_keys",      "app_notifications",
                                            "rebooking_events",    "rebooking_checkpoints", "rebooking_capture_state",
                                            "merchant_request_log"};
    for (const db::TableInfo* table : db::GeneratedDatabase::tableInfos()) {
        const std::string name(table->sqlName);
        SCOPED_TRACE(name);
        const auto domains = data::domainsOfTable(name);
        ASSERT_TRUE(domains.has_value()) << "a table of the registry without a row in the table of domains";
        // The comparison works in both directions: a bookkeeping table that names a domain fails,
        // and so does any other table that names none.
        EXPECT_EQ(domains->size() == 0, bookkeeping.count(name) == 1) << data::changedDomainsText(*domains);
    }
    // Asked about one unknown table, the map gives no value; asked about a set that holds one, it
    // widens to every domain, so that a missing row costs extra reads and not stale screens.
    EXPECT_FALSE(data::domainsOfTable("no_such_table"));
    EXPECT_EQ(data::domainsOfTables({"customers", "no_such_table"}).size(), models::kAllDataDomains.size())
        << "a table the map does not know names every domain";
}

TEST(ChangedDomains, AWriteToATableAReportReadsNamesReporting) {
    for (const char* table : {"tickets", "payments", "refunds", "exchanges", "customers", "staff", "services",
                              "products", "categories", "resources", "appointments", "appointment_resources",
                              "customer_packages", "customer_package_transactions", "vouchers",
                              "voucher_transactions", "gift_cards", "gift_card_transactions", "loyalty_transactions",
                              "time_clocks", "deposit_forfeits", "egift_returns", "unbooked_card_charges"}) {
        SCOPED_TRACE(table);
        EXPECT_TRUE(data::domainsOfTable(table)->contains(models::DataDomain::reporting));
    }
}

TEST(ChangedDomains, TheHeaderReadsBackAsTheDomainsItNames) {
    EXPECT_EQ(data::changedDomainsText(data::domainsOfTables({"payments", "cash_movements"})),
              "tickets,membership,reporting,sessions");
    // Four pieces stand between the commas: tickets and sessions lose their spaces and stay,
    // futureDomain is unknown and dropped, and the empty last piece counts for nothing. Dropping
    // unknown names lets a reader accept a header that holds domains it does not have.
    const data::DataDomainSet read = data::parseChangedDomains(" tickets, sessions,futureDomain ,");
    EXPECT_EQ(data::changedDomainsText(read), "tickets,sessions") << "an unknown name is left out";
    EXPECT_EQ(data::parseChangedDomains("*").size(), models::kAllDataDomains.size());
    EXPECT_EQ(data::parseChangedDomains("").size(), 0u);
}

TEST(ChangedDomains, AReplyNamesWhatItsRequestCommittedWhateverItsStatus) {
    ChangeStore s;
    struct Case {
        const char* path;
        int status;
        std::optional<std::string> header;
    };
    const Case cases[] = {
        // A category names the sales detail's report too.
        {"/api/test/category", 201, "catalogue,reporting"},
        {"/api/test/lone", 201, "catalogue,reporting"},               // committed by the statement itself
        {"/api/test/fails-after-commit", 500, "catalogue,reporting"}, // the failure comes after the commit
        {"/api/test/refused", 409, std::nullopt},           // rolled back: nothing to read again
        {"/api/echo", 200, std::nullopt},                   // writes nothing
    };
    // All cases share one store, so the later ones also show that nothing carries over: the
    // refusal and the echo name nothing although three requests before them committed a category.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const HttpResponse r = s.post(c.path);
        EXPECT_EQ(r.status, c.status) << r.body;
        EXPECT_EQ(changedHeader(r), c.header);
    }
}

TEST(ChangedDomains, AStoredReplayNamesEveryDomain) {
    ChangeStore s;
    const HttpResponse first = s.post("/api/test/keyed", "key-1");
    ASSERT_EQ(first.status, 201) << first.body;
    EXPECT_EQ(changedHeader(first), std::optional<std::string>("catalogue,reporting"));
    // Same key, path and body as before, so the stored reply is given back and the write does not
    // run again.
    const HttpResponse again = s.post("/api/test/keyed", "key-1");
    EXPECT_EQ(again.status, 201);
    EXPECT_EQ(again.body, first.body);
    EXPECT_EQ(changedHeader(again), std::optional<std::string>("*")) << "what the first run committed is not known";
    // Two equal 201 replies would also come from running the write twice; the single row is what
    // proves the replay.
    EXPECT_EQ(std::get<std::int64_t>(*s.db->selectValue("SELECT COUNT(*) FROM categories")), 1);
}

TEST(ChangedDomains, RequestsBesideAWaitingRouteNameTheCommitsMadeWhileTheyRanAndNoMore) {
    ChangeStore s;
    {
        // First round with nothing beside it: the customer insert alone gives membership and
        // reporting, the baseline for the wider answer below.
        HttpRequest q = s.request("/api/test/waits");
        // The call has to run the route up to its gate before returning; opening the gate while
        // nobody waits would do nothing, and the request would then never finish.
        auto waiting = s.pipeline->handle(q);
        s.openGate();
        const HttpResponse alone = test::waitFor(std::move(waiting));
        EXPECT_EQ(alone.status, 201);
        EXPECT_EQ(changedHeader(alone), std::optional<std::string>("membership,reporting"));
    }
    HttpRequest q = s.request("/api/test/waits");
    auto waiting = s.pipeline->handle(q);
    // While a route waits (on the cloud, say), a read beside it committed nothing and names nothing:
    // naming every domain would make every screen of every device read again, and their reads,
    // beside the same wait, again.
    const HttpResponse echoed = s.post("/api/echo");
    EXPECT_EQ(echoed.status, 200);
    EXPECT_EQ(changedHeader(echoed), std::nullopt);
    const HttpResponse beside = s.post("/api/test/category");
    EXPECT_EQ(beside.status, 201);
    // Ana is not written yet, so the category request names only its own domains and no
    // membership, though the other route is still open.
    EXPECT_EQ(changedHeader(beside), std::optional<std::string>("catalogue,reporting"));
    s.openGate();
    const HttpResponse waited = test::waitFor(std::move(waiting));
    EXPECT_EQ(waited.status, 201);
    // Its own commit, and the category committed while it was open: more than it wrote, never less.
    EXPECT_EQ(changedHeader(waited), std::optional<std::string>("catalogue,membership,reporting"));
    // Once the waiting route has finished, a new request names its own commit again; membership
    // does not linger.
    EXPECT_EQ(changedHeader(s.post("/api/test/lone")), std::optional<std::string>("catalogue,reporting"));
}

TEST(ChangedDomains, TheClientTellsTheBusWhatEachReplyNamesOnce) {
    ChangeStore s;
    // Client and pipeline are joined in process, so the replies pass through the client's
    // interceptors with no server listening on a port.
    auto client = std::make_shared<ApiClient>(std::make_shared<InProcessTransport>(s.pipeline, s.fx.cert.fingerprint));
    data::DomainBus bus;
    client->addInterceptor(std::make_shared<data::ChangedDomainsInterceptor>(&bus));
    int catalogueReads = 0, customerReads = 0;
    // One subscriber per domain, each with its own counter. The category routes name catalogue and
    // reporting, so the first counter should move and the membership one should stay at 0
    // throughout.
    bus.subscribe("catalogue", {models::DataDomain::catalogue}, nullptr, [&] { ++catalogueReads; });
    bus.subscribe("customers", {models::DataDomain::membership}, nullptr, [&] { ++customerReads; });
    const auto send = [&](const std::string& path) {
        ApiRequest q = ApiClient::make("POST", path, nlohmann::ordered_json::object());
        q.headers.set("Authorization", "Bearer " + s.lanToken);
        q.headers.set("X-Action-Token", s.staffToken);
        return client->send(std::move(q));
    };

    test::waitFor(send("/api/test/category"));
    EXPECT_EQ(catalogueReads, 1);
    EXPECT_THROW(test::waitFor(send("/api/test/refused")), ApiError);
    EXPECT_EQ(catalogueReads, 1) << "a refusal that committed nothing makes nothing read";
    // The client throws for this 500, yet the counter still rises from 1 to 2: the bus has to be
    // told from error replies too, not just from those returned to the caller.
    EXPECT_THROW(test::waitFor(send("/api/test/fails-after-commit")), ApiError);
    EXPECT_EQ(catalogueReads, 2) << "a failure after a commit still names it";
    test::waitFor(send("/api/echo"));
    EXPECT_EQ(catalogueReads, 2);
    EXPECT_EQ(customerReads, 0) << "only the named domains read";
}
