/*
 * Runs card charge reports against a fake primary and checks what was sent, counted, marked and
 * logged. Each test builds a Device, which ties an in-memory database, a SyncBufferService, a
 * store of parked sales and a test logger to one FakePrimary in place of the network. Refused card
 * writes go in as sync buffer rows, a report asks GET /health and then posts their items, and the
 * answers decide whether a row moves from kCardRefused to kCardReported. The fake reads its
 * health, charges and held members while answering, so a test sets them before the run it wants to
 * steer.
 */
#include "core/observability/obs_test_logger.h"
#include "core/sync/unbooked_card_reporter.h"
#include "sync_buffer_fixture.h"

#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

namespace glimmerpad::sync {
// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of UnbookedReportResult. Without it a failed comparison would not show the counts by name.
void PrintTo(const UnbookedReportResult& r, std::ostream* os) {
    *os << "{status " << static_cast<int>(r.status) << ", sent " << r.sent << ", refused " << r.refused << ", otherStore "
        << r.otherStore << ", noStore " << r.noStore << ", firstRefusal " << r.firstRefusal.value_or("none") << "}";
}
} // namespace glimmerpad::sync

using namespace glimmerpad;
using namespace glimmerpad::network;
using namespace glimmerpad::sync;
using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// The primary as the reporter meets it: GET /health and POST /api/unbooked-card-charges, every
// request recorded, optionally answered after a pause.
class FakePrimary : public HttpTransport {
public:
    // The default answer offers the route and names the same store as Device puts into
    // app_settings, so a report sends unless a test changes one of the two.
    json health = {{"unbookedCardCharges", 1}, {"storeId", "store-9"}};
    int healthStatus = 200;
    // Answers the items of one request; by default every item is stored.
    std::function<ApiReply(const json& items)> charges = [](const json& items) {
        // The index is the position within this one request, starting at 0, and it is how an
        // answer finds its item.
        json results = json::array();
        for (std::size_t i = 0; i < items.size(); ++i)
            results.push_back({{"index", i}, {"outcome", "stored"}});
        return test::jsonReply(200, {{"results", results}});
    };
    std::chrono::milliseconds delay{0};
    bool held = false;   // no answer at all until the test lets go
    // Grows only after the pauses, while sent grows on arrival. A request still waiting therefore
    // shows as sent.size() being larger than answered.
    int answered = 0;
    std::vector<ApiRequest> sent;

    QCoro::Task<ApiReply> send(const ApiRequest& request) override {
        sent.push_back(request);
        // Path and body are copied before the first co_await. A coroutine keeps only the reference
        // to its parameter, and the caller's request may be gone by the time this one resumes.
        const std::string path = request.path;
        const std::optional<ordered_json> body = request.body;
        if (delay.count() > 0)
            co_await QCoro::sleepFor(delay);
        // The short sleep hands control back to the event loop on each turn, so the test can go
        // on, clear the flag and have the request finish.
        while (held)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        ++answered;
        if (path == "/health")
            co_return test::jsonReply(healthStatus, health);
        // The body must be present on this path. It goes through text because the request holds an
        // ordered_json while the charges function takes a plain json.
        if (path == "/api/unbooked-card-charges")
            co_return charges(json::parse(body->dump())["items"]);
        co_return test::jsonReply(404, [] { return json{{"error", "not_found"}}; }());
    }

    // Returns the bodies in the order of arrival and keeps them as ordered_json, so a test can
    // compare the dumped text including the order of members.
    std::vector<ordered_json> posted() const {
        std::vector<ordered_json> bodies;
        for (const auto& r : sent)
            if (r.path == "/api/unbooked-card-charges")
                bodies.push_back(*r.body);
        return bodies;
    }
    // A pass over the buffer asks /health once, so this number also tells how many passes were
    // made.
    int healthCalls() const {
        return static_cast<int>(std::count_if(sent.begin(), sent.end(), [](const auto& r) { return r.path == "/health"; }));
    }
};

// The order of the members matters: the buffer uses the database, the parked sales use the
// preferences, and the reporter uses nearly all of them, so each must be declared after what it
// refers to. Several lambdas hold the address of this object, so a Device must stay where it was
// built.
struct Device {
    std::unique_ptr<db::AppDatabase> db = db::AppDatabase::inMemory(false);
    std::shared_ptr<FakePrimary> primary = std::make_shared<FakePrimary>();
    std::shared_ptr<ApiClient> api = std::make_shared<ApiClient>(primary);
    test::ServiceLog log;
    SyncBufferService buffer{log.deps(*db, [this] { return api; }, [this](const std::string&) { return api; })};
    test::ObsTestLogger obs;
    device::InMemoryDevicePreferences prefs;
    std::shared_ptr<terminal::PendingSaleStore> pending = std::make_shared<terminal::PendingSaleStore>(prefs);
    int acceptedCalls = 0;
    // The provider is handed the database and no store id, so the id of this device comes from the
    // app_settings row that the constructor inserts.
    std::shared_ptr<UnbookedCardReporter> reporter = unbookedCardReporterProvider(
        [this] { return api; }, buffer, pending, *db, obs.logger, [this] { ++acceptedCalls; });

    // The same store-9 is the default of refused(), of parkedSale() and of the fake's health. A
    // test for a foreign store has to change just one side.
    Device() { db->execute("INSERT INTO app_settings (key, value) VALUES ('store_id', 'store-9')"); }
    // A run can still be marking what the primary took after a test saw the row change: let it end
    // before the store, the buffer and the preferences it marks go.
    ~Device() { test::waitUntil([this] { return !reporter->running(); }); }

    // A card write the primary refused with 422 "card_declined" under the given store.
    std::int64_t refused(const std::string& path, const std::string& body, std::optional<std::string> store = "store-9",
                         std::int64_t createdAt = 1'700'000'000, std::string key = "") {
        // This note is the refusal as the buffer keeps it: status and error come back in the
        // posted items as refusalStatus and refusalCode. Without a store the member is left out
        // altogether, and the row counts under noStore.
        ordered_json note{{"status", 422}, {"error", "card_declined"}};
        if (store)
            note["storeId"] = *store;
        // Path and body are pasted into the JSON text unescaped, so the body must itself be valid
        // JSON and the path must hold no quotes.
        auto row = db::SyncBufferCompanion::insert(R"({"method":"POST","path":")" + path + R"(","body":)" + body +
                                                       R"(,"queryParameters":{}})",
                                                   db::DateTime::fromSecsSinceEpoch(createdAt));
        // Without a given key the rows get key-1, key-2 and so on, counted per Device, so two rows
        // of one test do not share a key by accident.
        row.idempotencyKey = key.empty() ? std::string("key-") + std::to_string(++keys) : key;
        // This state makes the row one that a report picks up. Once the primary has accepted the
        // write the state changes, and later reports pass over it.
        row.state = std::string(kCardRefused);
        row.uploaded = true;
        row.lastError = note.dump();
        return db->syncBuffer().insert(row);
    }
    // The row must exist, as the result of the select is used without a check. A row with no state
    // reads as an empty text.
    std::string state(std::int64_t id) {
        return db->syncBuffer().selectOne(db::Where("id = ?", {id}))->state.value_or("");
    }
    // Holds the refusal and, after an accepted report, also reportOutcomes. It throws when the row
    // has no lastError.
    json note(std::int64_t id) { return json::parse(db->syncBuffer().selectOne(db::Where("id = ?", {id}))->lastError.value()); }
    // Waits for the final result, which adds up all passes when other reports were asked for
    // during the run.
    UnbookedReportResult report() { return test::waitFor(reporter->reportFrozen()); }
    // An event without a message gives an empty text and is not skipped, so comparing the list
    // also checks the number of events.
    std::vector<std::string> eventMessages() {
        std::vector<std::string> out;
        for (const auto& e : obs.events())
            out.push_back(e.value("message", ""));
        return out;
    }
    int keys = 0;
};

// Ticket 31 and 4250 cents are fixed because the expected request text in the parked sales test
// spells them out.
terminal::PendingSale parkedSale(const std::string& mon, std::optional<std::string> store = "store-9",
                                 std::optional<std::string> ip = std::nullopt) {
    terminal::PendingSale sale;
    sale.mon = mon;
    sale.ticketId = 31;
    sale.amountCents = 4250;
    sale.storeId = std::move(store);
    sale.terminalIp = std::move(ip);
    return sale;
}

// The arguments follow the member order of UnbookedReportResult. The counts are of writes or
// parked sales, not of items: one write with three card legs gives sent 1.
UnbookedReportResult result(UnbookedReportStatus status, int sent = 0, int refused = 0, int otherStore = 0,
                            int noStore = 0, std::optional<std::string> firstRefusal = std::nullopt) {
    return {status, sent, refused, otherStore, noStore, std::move(firstRefusal)};
}

// One write with three card legs: two in the payments list, with a cash leg between them that must
// be passed over, and a third as the card of the body itself. The odd values are deliberate
// probes: a blank authCode and a null terminalIp have to vanish from the item, the number 7 and
// the value true have to become text, and the trailing space in cardLast4 has to survive.
const char* const kSaleBody = R"({"amount":30,"payments":[)"
                              R"({"method":"card","amount":10,"card":{"merchantOrderNo":"M-1","chargedAmount":12.5,"transNo":"T1","authCode":"  ","refNo":7,"cardLast4":"4242 ","terminalIp":null}},)"
                              R"({"method":"cash","amount":5},)"
                              R"({"method":"card","amount":8.25,"card":{"merchantOrderNo":"M-2","cardBrand":"VISA"}}],)"
                              R"("card":{"merchantOrderNo":"M-3","amount":4,"transStatus":true}})";

} // namespace

TEST(UnbookedCardReporter, WithNothingToReportAsksNothing) {
    Device d;
    EXPECT_EQ(d.report(), result(UnbookedReportStatus::done));
    EXPECT_TRUE(d.primary->sent.empty()) << "not even /health";
    // The fixture never sets this preference, so the value has to be carried over from
    // app_settings, even though there was no row to report.
    EXPECT_EQ(d.prefs.get("codepay_store_id"), std::optional<std::string>("store-9"))
        << "every run refreshes the store id of new terminal markers";
}

// Follows one accepted write through all its effects: the request, the row state, the note, the
// callback and the stamp on a matching parked sale.
TEST(UnbookedCardReporter, SaleWriteIsSentAsOneRequestAndMarkedWhenAccepted) {
    Device d;
    const auto id = d.refused("/api/tickets/44/payments", kSaleBody, "store-9", 1'700'000'000, "idem-44");
    // M-3 is also the order number of the third leg in kSaleBody, while P-9 occurs nowhere in it.
    // Only the first may be stamped, which shows that the match goes by order number and not by
    // ticket or store.
    d.pending->park(parkedSale("M-3"));
    d.pending->park(parkedSale("P-9"));

    EXPECT_EQ(d.report(), result(UnbookedReportStatus::done, 1));
    // One /health and one post: the three legs of a write travel together.
    ASSERT_EQ(d.primary->sent.size(), 2u);
    for (const auto& r : d.primary->sent) {
        EXPECT_TRUE(r.flag("noEmergencyBuffer")) << r.path;
        EXPECT_TRUE(r.flag("skipElevationToken")) << r.path;
        EXPECT_EQ(r.receiveTimeout, std::chrono::milliseconds(5000));
    }
    EXPECT_EQ(d.primary->sent[0].method + " " + d.primary->sent[0].path, "GET /health");
    EXPECT_EQ(d.primary->sent[1].method, "POST");
    // The charge time is the creation time of the row. The expected text comes from the same local
    // time helper, so the test holds in any time zone.
    const std::string chargedAt = isoLocalText(db::DateTime::fromSecsSinceEpoch(1'700'000'000));
    // These members are the same for each leg because they come from the row: the ticket from the
    // path, the key from the idempotency key, status and code from the note.
    const std::string shared = R"("ticketId":44,"sourceIdempotencyKey":"idem-44","chargedAt":")" + chargedAt +
                               R"(","refusalStatus":422,"refusalCode":"card_declined",)";
    // Compared as text, so the order of members counts too. M-1 was charged 12.5 for a bill of 10,
    // giving 1250, 1000 and an adjustment of 250. M-2 has no chargedAmount, so both values are 825
    // and the adjustment is 0. M-3 takes its 4 from the card object itself and has no
    // adjustmentCents at all.
    EXPECT_EQ(d.primary->sent[1].body->dump(),
              R"({"items":[)"
              R"({"kind":"sale","merchantOrderNo":"M-1",)" + shared +
                  R"("chargedCents":1250,"billCents":1000,"adjustmentCents":250,"card":{"transNo":"T1","refNo":"7","cardLast4":"4242 "}},)"
                  R"({"kind":"sale","merchantOrderNo":"M-2",)" + shared +
                  R"("chargedCents":825,"billCents":825,"adjustmentCents":0,"card":{"cardBrand":"VISA"}},)"
                  R"({"kind":"sale","merchantOrderNo":"M-3",)" + shared +
                  R"("chargedCents":400,"billCents":400,"card":{"transStatus":"true"}}]})");

    EXPECT_EQ(d.state(id), kCardReported);
    // One outcome per item, in item order, is added to the note that already held the refusal.
    EXPECT_EQ(d.note(id)["reportOutcomes"], json::array({"stored", "stored", "stored"}));
    // Three items were accepted, but the callback runs once.
    EXPECT_EQ(d.acceptedCalls, 1);
    // Both sales are still listed: acceptance stamps a parked sale and does not remove it.
    const auto parked = d.pending->parked();
    ASSERT_EQ(parked.size(), 2u);
    for (const auto& sale : parked)
        EXPECT_EQ(sale.reportedAt.has_value(), sale.mon == "M-3") << sale.mon << ": only the write's own sale";

    // Clearing the record leaves only the calls of the second run. That run finds no refused row
    // and so skips even /health.
    d.primary->sent.clear();
    EXPECT_EQ(d.report(), result(UnbookedReportStatus::done));
    EXPECT_TRUE(d.primary->sent.empty()) << "a reported write is not sent again";
}

// Checks which body members feed which item members. Void and refund share the cardReversal form,
// so the path has to tell them apart.
TEST(UnbookedCardReporter, ItemsOfEachKindOfWrite) {
    struct Case {
        const char* name;
        std::string path;
        const char* body;
        std::string items;   // the kind members and card of each item
    };
    // A tip of 12.6 cents is rounded to 13. The void takes 2.5 from the reversal, giving 250,
    // although the body says 3. The refund's own amount is a text that is no number, so the body's
    // 3 gives 300, and its missing original order number is sent as null. A leg without an amount
    // sends null and not 0, so an unknown charge cannot be taken for a free one.
    const Case cases[] = {
        {"tip adjustment rounds the new tip", "/api/tickets/5/tip",
         R"({"newTipCents":12.6,"cardAdjust":{"merchantOrderNo":"A-1","authCode":"X9"}})",
         R"([{"kind":"tip_adjust","merchantOrderNo":"A-1","newTipCents":13,"card":{"authCode":"X9"}}])"},
        {"void takes the reversal amount", "/api/tickets/5/void",
         R"({"amount":3,"cardReversal":{"merchantOrderNo":"V-1","origMerchantOrderNo":"M-0","amount":2.5}})",
         R"([{"kind":"void","merchantOrderNo":"V-1","origMerchantOrderNo":"M-0","chargedCents":250,"card":{}}])"},
        {"refund falls back to the body amount", "/api/tickets/5/refunds",
         R"({"amount":3,"cardReversal":{"merchantOrderNo":"R-1","amount":"x"}})",
         R"([{"kind":"refund","merchantOrderNo":"R-1","origMerchantOrderNo":null,"chargedCents":300,"card":{}}])"},
        {"leg without any amount", "/api/tickets/5/payments",
         R"({"payments":[{"card":{"merchantOrderNo":"L-1"}}]})",
         R"([{"kind":"sale","merchantOrderNo":"L-1","chargedCents":null,"billCents":null,"card":{}}])"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new Device per case keeps rows, requests and the accepted count of one case out of the
        // next.
        Device d;
        d.refused(c.path, c.body);
        EXPECT_EQ(d.report(), result(UnbookedReportStatus::done, 1));
        const auto posted = d.primary->posted();
        ASSERT_EQ(posted.size(), 1u);
        // Copied into a plain json, which compares without regard to member order, unlike the text
        // comparison of the sale test.
        json items = posted[0]["items"];
        for (auto& item : items)
            for (const char* shared : {"ticketId", "sourceIdempotencyKey", "chargedAt", "refusalStatus", "refusalCode"}) {
                // Each shared member is first required and then removed, so the table has to list
                // only what differs between the kinds.
                EXPECT_TRUE(item.contains(shared)) << shared;
                item.erase(shared);
            }
        EXPECT_EQ(items, json::parse(c.items));
        // Read from the posted body because the copy has lost its ticketId above. The 5 is the
        // number in the path.
        EXPECT_EQ(posted[0]["items"][0]["ticketId"], 5);
    }
}

// Two gates are checked. The charge count in the health answer must be a whole number of at least
// 1, or nothing is sent and the status is unsupported. After that the primary's storeId selects
// the rows.
TEST(UnbookedCardReporter, HealthDecidesWhetherAndUnderWhichStoreToSend) {
    struct Case {
        const char* name;
        int status;
        json health;
        UnbookedReportResult expected;
    };
    // Each case meets the same three rows: one of store-9, one of store-2 and one without a store.
    // When the primary does not name its store, or names an empty one, none of them can be matched
    // and all three count as noStore, yet the status is done. With store-9 they split into one
    // sent, one otherStore and one noStore.
    const Case cases[] = {
        {"route not offered", 200, {{"unbookedCardCharges", 0}, {"storeId", "store-9"}}, result(UnbookedReportStatus::unsupported)},
        {"route not named", 200, {{"storeId", "store-9"}}, result(UnbookedReportStatus::unsupported)},
        {"count as text", 200, {{"unbookedCardCharges", "1"}, {"storeId", "store-9"}}, result(UnbookedReportStatus::unsupported)},
        {"count not whole", 200, {{"unbookedCardCharges", 1.5}, {"storeId", "store-9"}}, result(UnbookedReportStatus::unsupported)},
        {"body no object", 200, json::array({1}), result(UnbookedReportStatus::unsupported)},
        {"primary failing", 503, {{"error", "starting"}}, result(UnbookedReportStatus::unreachable)},
        {"primary store unknown", 200, {{"unbookedCardCharges", 1}}, result(UnbookedReportStatus::done, 0, 0, 0, 3)},
        {"primary store empty", 200, {{"unbookedCardCharges", 2}, {"storeId", ""}}, result(UnbookedReportStatus::done, 0, 0, 0, 3)},
        {"sorted by store", 200, {{"unbookedCardCharges", 1}, {"storeId", "store-9"}}, result(UnbookedReportStatus::done, 1, 0, 1, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Device d;
        const auto own = d.refused("/api/tickets/1/payments", R"({"card":{"merchantOrderNo":"A"}})", "store-9");
        const auto other = d.refused("/api/tickets/2/payments", R"({"card":{"merchantOrderNo":"B"}})", "store-2");
        const auto none = d.refused("/api/tickets/3/payments", R"({"card":{"merchantOrderNo":"C"}})", std::nullopt);
        d.primary->healthStatus = c.status;
        d.primary->health = c.health;
        EXPECT_EQ(d.report(), c.expected);
        // The expected count also serves as a yes or no here, which works because no case in the
        // table sends more than one write.
        EXPECT_EQ(d.primary->posted().size(), c.expected.sent == 1 ? 1u : 0u);
        EXPECT_EQ(d.state(own), c.expected.sent == 1 ? kCardReported : kCardRefused);
        // Rows that were held back keep their state, so a later report can still take them up.
        EXPECT_EQ(d.state(other), kCardRefused);
        EXPECT_EQ(d.state(none), kCardRefused);
    }
}

// A write is accepted or kept as a whole: a single item without an accepted outcome leaves the row
// refused, even when the other items were taken. The outcomes already_stored and already_recorded
// count as accepted, so repeating a request whose answer was lost does no harm.
TEST(UnbookedCardReporter, RefusedItemsKeepTheirWholeWriteOnTheDevice) {
    struct Case {
        const char* name;
        std::function<json(std::size_t)> answer;   // the result for item i, or null to leave it out
        UnbookedReportResult expected;
        std::vector<std::string> events;
    };
    // firstRefusal names the field if the answer gives one, then the code, and no_answer if there
    // is neither. In the first case both are given, so the result carries merchantOrderNo and the
    // log line shows the code with the field in brackets.
    const Case cases[] = {
        {"one item invalid",
         [](std::size_t i) -> json {
             if (i == 1)
                 return {{"index", i}, {"outcome", "invalid"}, {"code", "invalid_field"}, {"field", "merchantOrderNo"}};
             return {{"index", i}, {"outcome", i == 0 ? "already_stored" : "already_recorded"}};
         },
         result(UnbookedReportStatus::refused, 0, 1, 0, 0, "merchantOrderNo"),
         {"unbooked card charge not accepted by the Primary: invalid_field (merchantOrderNo)"}},
        {"one item not answered",
         [](std::size_t i) -> json { return i == 2 ? json() : json{{"index", i}, {"outcome", "booked"}}; },
         result(UnbookedReportStatus::refused, 0, 1, 0, 0, "no_answer"), {"unbooked card charge not accepted by the Primary: no_answer"}},
        {"unknown outcome with a code",
         [](std::size_t i) -> json { return {{"index", i}, {"outcome", i == 0 ? "maybe" : "stored"}, {"code", "odd"}}; },
         result(UnbookedReportStatus::refused, 0, 1, 0, 0, "odd"), {"unbooked card charge not accepted by the Primary: odd"}},
        {"repeat after a lost answer",
         [](std::size_t i) -> json { return {{"index", i}, {"outcome", i == 2 ? "already_recorded" : "already_stored"}}; },
         result(UnbookedReportStatus::done, 1), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Device d;
        const auto id = d.refused("/api/tickets/44/payments", kSaleBody);
        d.primary->charges = [&](const json& items) {
            json results = json::array();
            results.push_back({{"index", "0"}, {"outcome", "invalid"}});   // no integer index: ignored
            // A null answer is dropped from the list, so the reporter sees fewer results than it
            // sent items.
            for (std::size_t i = 0; i < items.size(); ++i)
                if (json r = c.answer(i); !r.is_null())
                    results.push_back(r);
            return test::jsonReply(200, {{"results", results}});
        };
        EXPECT_EQ(d.report(), c.expected);
        EXPECT_EQ(d.state(id), c.expected.sent == 1 ? kCardReported : kCardRefused);
        // The callback runs for an accepted write only, so here it equals the number sent.
        EXPECT_EQ(d.acceptedCalls, c.expected.sent);
        d.obs.advance(61'000);   // past the logger's own repeat window
        const bool accepted = c.expected.sent == 1;
        // After acceptance the second report has nothing to do. After a refusal it posts the same
        // write again and must end with the same result.
        EXPECT_EQ(d.report(), accepted ? result(UnbookedReportStatus::done) : c.expected)
            << "a refused write is sent again by the next report";
        EXPECT_EQ(d.primary->posted().size(), accepted ? 1u : 2u);
        // The clock has moved beyond the logger's window, so the logger would let a second event
        // through. That there is still just one shows that the reporter itself remembers what it
        // has logged.
        EXPECT_EQ(d.eventMessages(), c.events) << "logged once per program run";
    }
}

// These writes are sorted out before sending. They count as refused and stay on the device, while
// the remaining write goes out as usual.
TEST(UnbookedCardReporter, WriteWithoutAnOrderNumberIsNeverSent) {
    Device d;
    // The first leg is complete, but the second has no order number. Leg A must not be sent alone,
    // since the row can only be marked as a whole.
    const auto bad = d.refused("/api/tickets/1/payments", R"({"payments":[{"amount":1,"card":{"merchantOrderNo":"A"}},{"amount":2,"card":{}}]})");
    // Here the order number is present and the new tip is missing, which holds the write back just
    // the same.
    const auto noTip = d.refused("/api/tickets/1/tip", R"({"cardAdjust":{"merchantOrderNo":"T"}})");
    const auto good = d.refused("/api/tickets/2/payments", R"({"card":{"merchantOrderNo":"G"}})");
    // One accepted write does not hide the two that were held back: the status is refused although
    // sent is 1.
    EXPECT_EQ(d.report(), result(UnbookedReportStatus::refused, 1, 2, 0, 0, "card"));
    const auto posted = d.primary->posted();
    ASSERT_EQ(posted.size(), 1u);
    ASSERT_EQ(posted[0]["items"].size(), 1u);
    EXPECT_EQ(posted[0]["items"][0]["merchantOrderNo"], "G");
    EXPECT_EQ(d.state(bad), kCardRefused);
    EXPECT_EQ(d.state(noTip), kCardRefused);
    EXPECT_EQ(d.state(good), kCardReported);
    const auto events = d.obs.events();
    // Only the first event is examined, and the number of events is left open.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0].value("message", ""), "unbooked card charge not accepted by the Primary: card");
    EXPECT_EQ(events[0]["severity"], "warning");
    EXPECT_EQ(events[0]["context"].value("reason", ""), "unbooked_card_report_invalid");
}

// A request is filled with whole writes, oldest first, up to 200 items. A write that would go
// beyond that starts the next request, and one that is larger by itself travels alone.
TEST(UnbookedCardReporter, SourcesAreBatchedUpToTwoHundredItemsWithoutSplitting) {
    // Builds a body with n card legs whose order numbers are the prefix followed by 0 to n - 1.
    auto legs = [](int n, const std::string& prefix) {
        json payments = json::array();
        for (int i = 0; i < n; ++i)
            payments.push_back({{"amount", 1}, {"card", {{"merchantOrderNo", prefix + std::to_string(i)}}}});
        return json{{"payments", payments}}.dump();
    };
    {
        Device d;
        // The rising creation times fix the order. With one item per row, rows 0 to 199 fill the
        // first request and row 200 opens the second.
        for (int i = 0; i < 250; ++i)
            d.refused("/api/tickets/1/payments", legs(1, "S" + std::to_string(i) + "-"), "store-9", 1000 + i);
        EXPECT_EQ(d.report(), result(UnbookedReportStatus::done, 250));
        const auto posted = d.primary->posted();
        ASSERT_EQ(posted.size(), 2u);
        EXPECT_EQ(posted[0]["items"].size(), 200u);
        EXPECT_EQ(posted[1]["items"].size(), 50u);
        EXPECT_EQ(posted[1]["items"][0]["merchantOrderNo"], "S200-0") << "oldest first";
        EXPECT_EQ(d.db->syncBuffer().countWhere(db::Where("state = 'card_reported'")), 250);
    }
    {
        Device d;
        // 100 and 150 items would make 250, so the second write gets its own request. The third
        // has 210, above the limit by itself, and is sent undivided.
        d.refused("/api/tickets/1/payments", legs(100, "A"), "store-9", 1);
        const auto big = d.refused("/api/tickets/2/payments", legs(150, "B"), "store-9", 2);
        d.refused("/api/tickets/3/payments", legs(210, "C"), "store-9", 3);
        d.primary->charges = [](const json& items) {
            json results = json::array();
            // B149 is the last leg of the second write. Its index is 149 in its own request but
            // would be 249 if counted over the report, so a running index would blame the wrong
            // item.
            for (std::size_t i = 0; i < items.size(); ++i)
                results.push_back({{"index", i}, {"outcome", items[i]["merchantOrderNo"] == "B149" ? "invalid" : "stored"}});
            return test::jsonReply(200, {{"results", results}});
        };
        // The refusal in the second request does not stop the third, hence two writes sent and one
        // refused. The answer gave neither field nor code, which makes the reason no_answer.
        EXPECT_EQ(d.report(), result(UnbookedReportStatus::refused, 2, 1, 0, 0, "no_answer"));
        const auto posted = d.primary->posted();
        ASSERT_EQ(posted.size(), 3u);
        EXPECT_EQ(posted[0]["items"].size(), 100u);
        EXPECT_EQ(posted[1]["items"].size(), 150u);
        EXPECT_EQ(posted[2]["items"].size(), 210u) << "a source is never split";
        EXPECT_EQ(d.state(big), kCardRefused) << "the result index counts within its own request";
    }
}

// Unlike a refused item, an answer that cannot be read as a list of results stops the report. What
// earlier requests achieved stays in the database.
TEST(UnbookedCardReporter, ABatchWithoutUsableResultsEndsTheReport) {
    struct Case {
        const char* name;
        std::function<ApiReply(const json&)> secondBatch;
        UnbookedReportStatus status;
    };
    // A 404 on the post means the same as a health answer that does not offer the route, hence
    // unsupported. The other answers leave it open whether the primary took the items, and end as
    // unreachable.
    const Case cases[] = {
        {"route missing", [](const json&) { return test::jsonReply(404, {{"error", "not_found"}}); },
         UnbookedReportStatus::unsupported},
        {"server error", [](const json&) { return test::jsonReply(500, {{"error", "boom"}}); },
         UnbookedReportStatus::unreachable},
        {"no results list", [](const json&) { return test::jsonReply(200, {{"results", "none"}}); },
         UnbookedReportStatus::unreachable},
        {"result no object", [](const json&) { return test::jsonReply(200, {{"results", json::array({1})}}); },
         UnbookedReportStatus::unreachable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Device d;
        std::vector<std::int64_t> ids;
        // 201 writes of one item each are one more than a request holds, so the second request
        // carries just the last row.
        for (int i = 0; i < 201; ++i)
            ids.push_back(d.refused("/api/tickets/1/payments",
                                    R"({"card":{"merchantOrderNo":"N)" + std::to_string(i) + R"("}})", "store-9", 10 + i));
        // A copy of the default answer, taken before the member is replaced, so the new function
        // can still use it for the first request.
        auto first = d.primary->charges;
        int batches = 0;
        d.primary->charges = [&](const json& items) { return ++batches == 1 ? first(items) : c.secondBatch(items); };
        const UnbookedReportResult r = d.report();
        EXPECT_EQ(r.status, c.status);
        // In this case the count falls back to 0 although 200 rows are already marked. The number
        // sent therefore does not always tell how many rows have changed.
        if (std::string(c.name) == "result no object")
            EXPECT_EQ(r.sent, 0) << "a malformed answer fails the whole report";
        else
            EXPECT_EQ(r.sent, 200) << "counts so far";
        EXPECT_EQ(d.state(ids[0]), kCardReported) << "earlier batches stay marked";
        EXPECT_EQ(d.state(ids[200]), kCardRefused);
        // 200 writes were accepted with a single call, so the callback does not run per write.
        EXPECT_EQ(d.acceptedCalls, 1);
    }
}

// Builds its own reporter because the provider takes no time limit. It points into the Device, so
// it must be declared after it and be destroyed first.
TEST(UnbookedCardReporter, SlowPrimaryIsCutOffAtTheTimeLimit) {
    Device d;
    UnbookedCardReporterDeps deps;
    deps.apiClient = [&] { return d.api; };
    deps.syncBuffer = &d.buffer;
    deps.pendingSales = d.pending;
    // The lambda captures nothing on purpose: captures live in the lambda object and not in the
    // coroutine, and could be gone when it resumes.
    deps.storeId = []() -> QCoro::Task<std::optional<std::string>> { co_return std::string("store-9"); };
    deps.timeLimit = std::chrono::milliseconds(40);
    UnbookedCardReporter reporter(deps);
    const auto id = d.refused("/api/tickets/1/payments", R"({"card":{"merchantOrderNo":"A"}})");
    d.primary->held = true;   // only the time limit can end the report
    EXPECT_EQ(test::waitFor(reporter.reportFrozen()), result(UnbookedReportStatus::unreachable));
    EXPECT_EQ(d.primary->sent.size(), 1u) << "nothing posted after /health timed out";
    EXPECT_EQ(d.primary->answered, 0);
    EXPECT_EQ(d.state(id), kCardRefused);
    // The request given up on still runs; let it end so nothing outlives the test.
    d.primary->held = false;
    EXPECT_TRUE(test::waitUntil([&] { return d.primary->answered == 1; }));
    EXPECT_EQ(d.primary->sent.size(), 1u) << "a late answer starts nothing";
}

// Parked sales come as a list from the caller and not from the buffer. There is no refused row
// behind them, so their items carry the ticket but no source key, charge time or refusal.
TEST(UnbookedCardReporter, ParkedSalesAreSentWhenStaffAskAndStampedWhenAccepted) {
    Device d;
    d.pending->park(parkedSale("P-1"));
    d.pending->park(parkedSale("P-2", "store-9", "10.0.0.31"));
    // The store differs from that of the primary, so this sale counts as otherStore, is not posted
    // and stays without a stamp.
    d.pending->park(parkedSale("P-3", "store-4"));
    const UnbookedReportResult r = test::waitFor(d.reporter->sendParked(d.pending->parked()));
    EXPECT_EQ(r, result(UnbookedReportStatus::done, 2, 0, 1));
    const auto posted = d.primary->posted();
    ASSERT_EQ(posted.size(), 1u);
    // The amount of the sale fills both chargedCents and billCents. The terminal address appears
    // in the card only when the sale has one.
    EXPECT_EQ(posted[0].dump(),
              R"({"items":[{"kind":"sale","merchantOrderNo":"P-1","ticketId":31,"chargedCents":4250,"billCents":4250,"card":{}},)"
              R"({"kind":"sale","merchantOrderNo":"P-2","ticketId":31,"chargedCents":4250,"billCents":4250,"card":{"terminalIp":"10.0.0.31"}}]})");
    for (const auto& sale : d.pending->parked())
        EXPECT_EQ(sale.reportedAt.has_value(), sale.mon != "P-3") << sale.mon;
    EXPECT_EQ(d.acceptedCalls, 1);
}

// A request made during a run returns busy at once and leaves word for one further pass, however
// many such requests there were. That pass picks up writes refused after the first had read its
// rows.
TEST(UnbookedCardReporter, ReportsAskedForDuringARunCauseExactlyOneMorePass) {
    Device d;
    const auto first = d.refused("/api/tickets/1/payments", R"({"card":{"merchantOrderNo":"A"}})");
    std::optional<std::int64_t> late;
    std::vector<QCoro::Task<UnbookedReportResult>> asked;
    // The default answer is copied into the lambda before the assignment replaces it.
    d.primary->charges = [&, store = d.primary->charges](const json& items) {
        // An empty value marks the first post. Without this check the second pass would add
        // another row and ask for yet more reports.
        if (!late) {
            // A write refused while the report runs, and three reports asked for meanwhile.
            late = d.refused("/api/tickets/2/payments", R"({"card":{"merchantOrderNo":"B"}})");
            EXPECT_TRUE(d.reporter->running());
            // The tasks are kept for later, because waiting here would block the very run they
            // were asked in.
            for (int i = 0; i < 3; ++i)
                asked.push_back(d.reporter->reportFrozen());
        }
        return store(items);
    };
    EXPECT_EQ(d.report(), result(UnbookedReportStatus::done, 2)) << "sent adds up both passes";
    ASSERT_EQ(asked.size(), 3u);
    for (auto& busy : asked)
        EXPECT_EQ(test::waitFor(std::move(busy)), result(UnbookedReportStatus::busy));
    // Two passes, not four: the three requests were merged into one.
    EXPECT_EQ(d.primary->healthCalls(), 2);
    EXPECT_EQ(d.primary->posted().size(), 2u);
    EXPECT_EQ(d.state(first), kCardReported);
    EXPECT_EQ(d.state(*late), kCardReported);
    EXPECT_FALSE(d.reporter->running());

    // A report asked for while parked sales are sent runs after them.
    d.primary->sent.clear();
    const auto third = d.refused("/api/tickets/3/payments", R"({"card":{"merchantOrderNo":"C"}})");
    // Started but not yet awaited. A QCoro task runs at once up to its first suspension, so the
    // reporter is already occupied when the next line asks for a report.
    auto parked = d.reporter->sendParked({parkedSale("P-1")});
    EXPECT_EQ(test::waitFor(d.reporter->reportFrozen()), result(UnbookedReportStatus::busy));
    // The result covers the parked sale only. The refused row is handled afterwards, so its change
    // of state has to be waited for.
    EXPECT_EQ(test::waitFor(std::move(parked)), result(UnbookedReportStatus::done, 1));
    EXPECT_TRUE(test::waitUntil([&] { return d.state(third) == kCardReported; }));
    // One /health for the parked sales and one for the report that followed.
    EXPECT_EQ(d.primary->healthCalls(), 2);
}

// The trigger returns no result and must not let a failure reach its caller. An exception that got
// out of the throwing getter would end the test here.
TEST(UnbookedCardReporter, TriggerStartsAReportAndSurvivesAMissingReporter) {
    Device d;
    const auto id = d.refused("/api/tickets/1/payments", R"({"card":{"merchantOrderNo":"A"}})");
    triggerUnbookedCardReport([]() -> std::shared_ptr<UnbookedCardReporter> { throw std::runtime_error("not built"); });
    triggerUnbookedCardReport({});
    EXPECT_EQ(d.state(id), kCardRefused);
    // The report runs on its own after this call, so the test waits for the row and not for a
    // task.
    triggerUnbookedCardReport([&] { return d.reporter; });
    EXPECT_TRUE(test::waitUntil([&] { return d.state(id) == kCardReported; }));
}

TEST(UnbookedCardReporter, AFailureWhileMarkingIsReportedAndEndsTheRun) {
    Device d;
    d.refused("/api/tickets/1/payments", R"({"card":{"merchantOrderNo":"A"}})");
    d.primary->charges = [&](const json& items) {
        // The table goes after the report has read its rows and posted them, so the failure can
        // only strike when the result is written back.
        d.db->execute("DROP TABLE sync_buffer");
        json results = json::array();
        for (std::size_t i = 0; i < items.size(); ++i)
            results.push_back({{"index", i}, {"outcome", "stored"}});
        return test::jsonReply(200, {{"results", results}});
    };
    // The primary did take the charge, yet the result is unreachable, because the device could not
    // record it. The run also has to stop being active, which ~Device waits for.
    EXPECT_EQ(d.report(), result(UnbookedReportStatus::unreachable));
    const auto events = d.obs.events();
    ASSERT_EQ(events.size(), 1u);
    // Only the beginning is compared, as the rest is the text of the underlying error.
    EXPECT_TRUE(events[0].value("message", "").starts_with("unbooked card charge report failed: ")) << events[0].dump();
    EXPECT_EQ(events[0]["context"].value("reason", ""), "unbooked_card_report_failed");
}
