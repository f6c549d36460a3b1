/*
 * Exercises the HTTP route that keeps card charges missing from the card ledger, from report to
 * closing. A POST stores a batch and answers with one result per item; an owner token then lists
 * the stored rows and resolves them, while a lookup by order number and the session z-report read
 * their state. The fixture tests check replies against the database rows, and later steps often
 * build on rows left by earlier ones, so statements cannot be reordered freely. The last test
 * builds its own store because its logger must be in place when the server is set up, and it reads
 * logged events.
 */
#include "core/checkout/tip_fixture.h"
#include "core/customers/customer_fixture.h"
#include "core/observability/obs_test_logger.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::test;
using json = nlohmann::ordered_json;

namespace {

const std::string kCharges = "/api/unbooked-card-charges";

// Builds a well-formed sale item. The adjustment is derived as charged minus bill, so 3000 against
// 2500 gives 500 and the defaults give 0; the route refuses an item where the three do not agree.
// transNo is a JSON number here although the column is expected to hold it as text.
json sale(const std::string& order, std::int64_t charged = 5000, std::int64_t bill = 5000) {
    return {{"kind", "sale"}, {"merchantOrderNo", order}, {"chargedCents", charged}, {"billCents", bill},
            {"adjustmentCents", charged - bill}, {"card", {{"cardLast4", "4242"}, {"transNo", 987}}}};
}

struct Unbooked : testing::Test {
    CustomerServer s;
    // The queue's list refuses the default caller with permission_denied, so list and resolve
    // calls carry this token. It is minted for s.manager, which is the id expected back in
    // resolvedBy. It must stay declared after s, because members are initialised in declaration
    // order and this one reads s.fx and s.manager.
    std::string owner = s.fx.tokens
                            .mint({network::Permission::accessCCtransaction, network::Permission::settleCardBatch},
                                  true, s.manager, std::chrono::hours(12))
                            .token;
    // Passes no token, so the report goes out as the fixture's default caller; the stored row is
    // expected to name s.desk as its reporter.
    CustomerReply reportItems(const json& items) { return s.send("POST", kCharges, {{"items", items}}); }
};

} // namespace

TEST_F(Unbooked, AReportStoresEachOperationOnceAndRingsOneBell) {
    // The duplicate sits in the same batch, so the second item has to see the row the first one
    // just made. It is answered with that row's id instead of an error, which lets a device repeat
    // a report and still learn the id.
    const auto first = reportItems(json::array({sale("T-1"), sale("T-1")}));
    ASSERT_EQ(first.status, 200) << first.raw;
    EXPECT_EQ(first.body["results"][0]["outcome"], "stored");
    EXPECT_EQ(first.body["results"][0]["dedupKey"], "sale:T-1");
    EXPECT_EQ(first.body["results"][1]["outcome"], "already_stored");
    EXPECT_EQ(first.body["results"][1]["id"], first.body["results"][0]["id"]);
    EXPECT_EQ(s.count("unbooked_card_charges"), 1);
    EXPECT_EQ(s.count("app_notifications"), 1) << "one charge, one bell";
    EXPECT_EQ(s.text("SELECT trans_no FROM unbooked_card_charges"), "987") << "a number stored as its text";
    EXPECT_EQ(s.text("SELECT source_device_id FROM unbooked_card_charges"), "dev-secondary");
    EXPECT_EQ(s.integer("SELECT reported_by FROM unbooked_card_charges"), s.desk);

    // The ledger row holds 20.00 while the reported sale says 5000 cents, and the answer is still
    // already_recorded: a differing amount does not keep a reported sale from matching its booked
    // row.
    s.rows.insert("card_transactions", {{"merchant_order_no", std::string("T-2")},
                                        {"trans_type", std::string("sale")},
                                        {"amount", 20.0},
                                        {"created_at", s.nowSecs()}});
    const auto booked = reportItems(json::array({sale("T-2")}));
    EXPECT_EQ(booked.body["results"][0]["outcome"], "already_recorded");
    EXPECT_EQ(s.count("unbooked_card_charges"), 1);

    // The 201 orders are distinct and well formed, so stored items would show up in the count. It
    // stays at 1, which means the size is checked before the first insert and no leading part of
    // the batch is kept.
    json items = json::array();
    for (int i = 0; i < 201; ++i)
        items.push_back(sale("M-" + std::to_string(i)));
    const auto many = reportItems(items);
    EXPECT_EQ(many.status, 400);
    EXPECT_EQ(many.error(), "too_many_items");
    EXPECT_EQ(s.count("unbooked_card_charges"), 1) << "a report of too many items is refused whole";
}

TEST_F(Unbooked, AnItemIsRefusedOrStoredWithoutWhatIsMalformed) {
    struct Case {
        const char* name;
        json item;
        std::string outcome;
        std::string detail; // the refused field, or the dropped members joined
    };
    // Three members of a valid sale are spoiled: a ticket id sent as a string, a refusal status
    // and a card number part of 65 characters. They cost the item only those members, unlike a bad
    // amount or order number, which refuses it. transNo sits in the same card object and is not
    // expected among the dropped names.
    json dropped = sale("D-1");
    dropped["ticketId"] = "12";
    dropped["refusalStatus"] = 500;
    dropped["card"]["cardLast4"] = std::string(65, '4');
    // Charged and bill are both 5000, so the only adjustment that agrees is 0, not 7.
    json unequal = sale("U-1");
    unequal["adjustmentCents"] = 7;
    // Some items lack more than one member, so the expected field also fixes the order of the
    // checks. The capture item has no chargedCents either, yet kind is named; the fractional
    // amount comes without a bill, yet chargedCents is named.
    const Case cases[] = {
        {"not an object", "x", "invalid", "item"},
        {"unknown kind", {{"kind", "capture"}, {"merchantOrderNo", "K"}}, "invalid", "kind"},
        {"no order number", {{"kind", "sale"}, {"merchantOrderNo", "  "}}, "invalid", "merchantOrderNo"},
        {"a refund names its sale", {{"kind", "refund"}, {"merchantOrderNo", "R"}, {"chargedCents", 100}}, "invalid",
         "origMerchantOrderNo"},
        {"a tip without its key",
         {{"kind", "tip_adjust"}, {"merchantOrderNo", "P"}, {"newTipCents", 100}}, "invalid", "sourceIdempotencyKey"},
        {"nothing charged", sale("Z", 0, 0), "invalid", "chargedCents"},
        {"cents with a fraction", {{"kind", "sale"}, {"merchantOrderNo", "F"}, {"chargedCents", 12.5}}, "invalid",
         "chargedCents"},
        {"a sale without its bill", {{"kind", "sale"}, {"merchantOrderNo", "B"}, {"chargedCents", 100}}, "invalid",
         "billCents"},
        {"adjustment not the difference", unequal, "invalid", "adjustmentCents"},
        {"malformed extras dropped", dropped, "stored", "ticketId,refusalStatus,card.cardLast4"},
    };
    // The cases travel in one report, and the only storable item comes last, behind nine refused
    // ones. The reply is still 200, so a refused item neither fails the batch nor stops the items
    // after it.
    json items = json::array();
    for (const auto& c : cases)
        items.push_back(c.item);
    const auto r = reportItems(items);
    ASSERT_EQ(r.status, 200) << r.raw;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        // Results are matched to items by position, so refused items must keep their place in the
        // array; the index member repeats that position.
        const json& result = r.body["results"][i];
        EXPECT_EQ(result["index"], i);
        EXPECT_EQ(result["outcome"], c.outcome);
        if (c.outcome == "invalid") {
            EXPECT_EQ(result["field"], c.detail);
        } else {
            // Joined in the order of the reply, which is not the order of the request: card was
            // added to the item before ticketId, yet card.cardLast4 is expected last.
            std::string names;
            for (const auto& n : result["dropped"])
                names += (names.empty() ? "" : ",") + n.get<std::string>();
            EXPECT_EQ(names, c.detail);
        }
    }
    EXPECT_EQ(s.count("unbooked_card_charges"), 1);
    // A dropped member leaves its column NULL. The string 12 is not converted to a ticket id, and
    // the 65 digits are not cut down to four.
    EXPECT_EQ(s.count("unbooked_card_charges", "ticket_id IS NULL AND card_last4 IS NULL"), 1);
}

TEST_F(Unbooked, TheOwnerQueueListsAndClosesCharges) {
    const auto stored = reportItems(json::array({sale("Q-1"), sale("Q-2", 3000, 2500)}));
    const std::int64_t first = stored.body["results"][0]["id"];
    const std::int64_t second = stored.body["results"][1]["id"];
    EXPECT_EQ(s.get(kCharges).error(), "permission_denied");
    const auto open = s.call("GET", kCharges, {}, owner);
    ASSERT_EQ(open.body["charges"].size(), 2u);
    EXPECT_EQ(open.body["charges"][0]["billKnown"], true);
    // Limits of 0 and 501 are answered with an error, not quietly moved into range, and an unknown
    // state is not taken as an empty result.
    EXPECT_EQ(s.call("GET", kCharges + "?limit=0", {}, owner).error(), "invalid_limit");
    EXPECT_EQ(s.call("GET", kCharges + "?limit=501", {}, owner).error(), "invalid_limit");
    EXPECT_EQ(s.call("GET", kCharges + "?state=closed", {}, owner).error(), "invalid_state");

    // The Idempotency-Key header is sent only when a key is given. Calls without one cannot be
    // answered from a stored reply, which the 409 further down depends on.
    const auto resolve = [&](std::int64_t id, const json& body, const std::string& key = {}) {
        std::map<std::string, std::string> headers;
        if (!key.empty())
            headers["Idempotency-Key"] = key;
        return s.send("POST", kCharges + "/" + std::to_string(id) + "/resolve", body, owner, headers);
    };
    // applied is a state a charge can have, but not one that can be chosen here; the close-out
    // test shows a charge reaching it when its sale is booked as a card row.
    EXPECT_EQ(resolve(first, {{"action", "applied"}, {"note", "x"}}).error(), "invalid_action");
    EXPECT_EQ(resolve(first, {{"action", "refunded"}, {"note", "   "}}).error(), "note_required");
    EXPECT_EQ(resolve(first, {{"action", "refunded"}, {"note", std::string(501, 'n')}}).error(), "note_too_long");
    // With its two blanks this note is 502 characters long, more than the 501 refused just above,
    // yet it passes: the limit applies to the trimmed text. Trimming is also why three blanks
    // count as no note.
    const json closing = {{"action", "refunded"}, {"note", " " + std::string(500, 'n') + " "}};
    const auto closed = resolve(first, closing, "r-1");
    ASSERT_EQ(closed.status, 200) << closed.raw;
    EXPECT_EQ(closed.body["state"], "refunded");
    EXPECT_EQ(closed.body["resolvedBy"], s.manager);
    // By now the charge is closed, so running the request again would give a conflict. The
    // repeated key brings back the first reply byte for byte instead.
    EXPECT_EQ(resolve(first, closing, "r-1").raw, closed.raw) << "the stored reply";
    // Without a key the closed charge is really tried again. The conflict names the state it
    // already has, so the caller can tell how it was settled.
    const auto twice = resolve(first, {{"action", "resolved"}, {"note", "again"}});
    EXPECT_EQ(twice.status, 409);
    EXPECT_EQ(twice.raw, R"({"error":"unbooked_charge_not_open","state":"refunded"})");
    EXPECT_EQ(resolve(9999, {{"action", "resolved"}, {"note", "x"}}).error(), "unbooked_charge_not_found");

    // The lookup answers the default caller, who may not list the queue. An order that was never
    // reported is a normal answer with a null state; only a missing parameter is an error.
    EXPECT_EQ(s.get(kCharges + "/sale-state?merchantOrderNo=Q-1").raw, R"({"merchantOrderNo":"Q-1","state":"refunded"})");
    EXPECT_EQ(s.get(kCharges + "/sale-state?merchantOrderNo=nope").raw, R"({"merchantOrderNo":"nope","state":null})");
    EXPECT_EQ(s.get(kCharges + "/sale-state").error(), "invalid_merchant_order_no");
    // With no state given, the list holds open charges only, so Q-1 has left it. Closing keeps the
    // row, which is why state=all still returns both.
    const auto left = s.call("GET", kCharges, {}, owner);
    ASSERT_EQ(left.body["charges"].size(), 1u);
    EXPECT_EQ(left.body["charges"][0]["id"], second);
    EXPECT_EQ(s.call("GET", kCharges + "?state=all", {}, owner).body["charges"].size(), 2u);
}

TEST_F(Unbooked, TheCloseOutReportCountsTheOpenCharges) {
    const std::int64_t session = s.rows.insert("business_sessions", {{"status", std::string("open")},
                                                                     {"business_date", std::string("2026-12-27")},
                                                                     {"opened_at", s.nowSecs() - 3600},
                                                                     {"open_trigger", std::string("manual")}});
    const std::string everything =
        s.fx.tokens.mint(network::PermissionSet::all(), true, s.manager, std::chrono::hours(12)).token;
    const std::string zReport = "/api/sessions/" + std::to_string(session) + "/z-report";
    // Joins three figures as sales count, sales cents and count of other charges. A member missing
    // from the report reads as -1, so it cannot pass for a real zero. The status is checked with
    // EXPECT because gtest's ASSERT macros cannot be used in a lambda that returns a value.
    const auto figures = [&] {
        const auto z = s.call("GET", zReport, {}, everything);
        EXPECT_EQ(z.status, 200) << z.raw;
        return std::to_string(z.body.value("unbookedCardSalesCount", -1)) + " " +
               std::to_string(z.body.value("unbookedCardSalesCents", -1)) + " " +
               std::to_string(z.body.value("unbookedCardOtherCount", -1));
    };
    EXPECT_EQ(figures(), "0 0 0");
    // The refund names sale Z-0, which this test neither reports nor books; it is stored and
    // counted all the same.
    json refund = {{"kind", "refund"}, {"merchantOrderNo", "RF-1"}, {"origMerchantOrderNo", "Z-0"}, {"chargedCents", 900}};
    const auto stored = reportItems(json::array({sale("Z-1", 5000), sale("Z-2", 2550, 2500), refund}));
    ASSERT_EQ(stored.status, 200);
    // The cents add up what was charged, 5000 + 2550 = 7550, and not the bills, which come to
    // 7500. The refund's 900 is left out of them and shows only as the 1 at the end.
    EXPECT_EQ(figures(), "2 7550 1");
    // Booking the sale as a card row marks its charge applied; the open totals drop.
    s.rows.insert("card_transactions", {{"merchant_order_no", std::string("Z-1")},
                                        {"trans_type", std::string("sale")},
                                        {"amount", 50.0},
                                        {"created_at", s.nowSecs()}});
    EXPECT_EQ(s.text("SELECT state FROM unbooked_card_charges WHERE merchant_order_no = 'Z-1'"), "applied");
    // Z-1 takes one sale and its 5000 cents with it, 7550 - 5000 = 2550. The refund is still open,
    // so the last figure stays at 1.
    EXPECT_EQ(figures(), "1 2550 1");
}

TEST_F(Unbooked, AStoredChargeRecordsTheCloudStoreItBelongsToWhenOneIsKnown) {
    // An absent settings row reads as none, which tells it apart from a stored value.
    const auto settingOf = [&] {
        return s.text("SELECT value FROM app_settings WHERE key = 'unbooked_card_charges_store_id'").value_or("none");
    };
    ASSERT_EQ(reportItems(json::array({sale("W-1")})).body["results"][0]["outcome"], "stored");
    EXPECT_EQ(settingOf(), "none") << "no cloud store is known yet";
    // Knowing the store is not enough to write the setting. The repeated W-1 finds its row and
    // leaves the setting absent; W-2 makes a new row, and the store id is recorded with it.
    s.db->execute("INSERT INTO app_settings (key, value) VALUES ('store_id', 'store-9')");
    ASSERT_EQ(reportItems(json::array({sale("W-1")})).body["results"][0]["outcome"], "already_stored");
    EXPECT_EQ(settingOf(), "none") << "nothing new was stored";
    ASSERT_EQ(reportItems(json::array({sale("W-2")})).body["results"][0]["outcome"], "stored");
    EXPECT_EQ(settingOf(), "store-9");
}

// What the event log files about a report: the charge's key, the members left out and the reporting
// device, both when a charge is stored without its malformed members and when one cannot be stored.
TEST(UnbookedEvents, AReportsEventsNameTheChargeTheDroppedMembersAndTheDevice) {
    // Declared before the store so that it is destroyed after it, since the server keeps using
    // this logger while it runs.
    ObsTestLogger log;
    PaidTicketStore s{[&](network::ServerDeps& deps) { deps.obsLogger = log.logger; }};
    const auto post = [&](const json& item) {
        return s.call("POST", kCharges, json{{"items", json::array({item})}}.dump());
    };
    json malformed = sale("E-1");
    malformed["ticketId"] = "x";
    malformed["card"]["cardLast4"] = std::string(65, '4');
    ASSERT_EQ(post(malformed).body["results"][0]["outcome"], "stored");

    // Makes later inserts into the table fail. It is created only after the first charge has been
    // stored, because that one must succeed.
    s.exec("CREATE TRIGGER refuse_charges BEFORE INSERT ON unbooked_card_charges BEGIN SELECT RAISE(ABORT, 'full'); END");
    json tip{{"kind", "tip_adjust"}, {"merchantOrderNo", "E-2"}, {"newTipCents", 300}, {"sourceIdempotencyKey", "k-9"}};
    ASSERT_EQ(post(tip).body["results"][0]["code"], "store_failed");

    // Other events may be logged as well, so they are picked by message text. The order of logging
    // is kept: the stored charge first, the failed one second.
    std::vector<json> contexts;
    for (const auto& event : log.events())
        if (event.value("message", "").find("unbooked card charge") != std::string::npos)
            contexts.push_back(event["context"]);
    ASSERT_EQ(contexts.size(), 2u);
    EXPECT_EQ(contexts[0].value("dedupKey", ""), "sale:E-1");
    // The event carries the dropped names as one joined string, while the reply gives them as an
    // array.
    EXPECT_EQ(contexts[0].value("dropped", ""), "ticketId,card.cardLast4");
    EXPECT_EQ(contexts[0].value("sourceDeviceId", ""), "dev-secondary");
    // A tip's key starts with tip, not with its kind tip_adjust, and ends with the source key. A
    // sale's key is just its kind and order number.
    EXPECT_EQ(contexts[1].value("dedupKey", ""), "tip:E-2:k-9");
    EXPECT_EQ(contexts[1].value("kind", ""), "tip_adjust");
    EXPECT_EQ(contexts[1].value("merchantOrderNo", ""), "E-2");
    EXPECT_EQ(contexts[1].value("sourceDeviceId", ""), "dev-secondary");
}
