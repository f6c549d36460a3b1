/*
 * Sends gift card previews and refunds through the fixture's request calls, then checks both the
 * reply and the rows left in the database. The tests write cards, ledger rows, tickets and
 * payments directly, since a refund is decided from how these agree with each other. A preview
 * shows which tenders the money would go back to, and the refund then books it. Many refusals are
 * compared with a snapshot of row counts taken beforehand, so a refusal that wrote something would
 * show. Later tests cover terminal reversals, repeats, cards without a sale, online deposits,
 * closed sessions and holds by another device.
 */
#include "core/data/changed_domains.h"
#include "core/database/tables/gift_card_transactions_table.h"
#include "core/stored_value/certificate_fixture.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using test::CertJson;
using test::Reply;

namespace {

// A primary with an open till; gift cards and their ledgers are written straight into the store.
struct GiftCardRefunds : testing::Test {
    test::CertificateStore c;

    // Adds no ledger rows, so a card that should be refundable also needs an issue row, as sold()
    // writes. The counter gives each new card its own code. The version starts at 3, so a single
    // update shows as 4.
    std::int64_t card(double balance, bool active = true) {
        return c.s.exec("INSERT INTO gift_cards (code, balance, active, created_at, updated_at, version) "
                        "VALUES (?, ?, ?, 100, 100, 3)",
                        {"GC-" + std::to_string(++cards), balance, std::int64_t{active ? 1 : 0}});
    }
    // Returns the new row's id, which a void row then takes as the row it reverses. It leaves the
    // card's balance alone and writes 0 as balance_after, so the caller must give card() a balance
    // that fits the rows: 50 issued and 20 topped up needs 70.
    std::int64_t ledger(std::int64_t cardId, const std::string& type, double amount, std::optional<std::int64_t> ticket,
                        std::optional<std::int64_t> reversed = std::nullopt) {
        // Both branches of each conditional are wrapped in SqlValue because a plain number and
        // nullptr have no common type.
        return c.s.exec("INSERT INTO gift_card_transactions (gift_card_id, type, amount, balance_after, ticket_id, "
                        "reversed_txn_id, created_at) VALUES (?, ?, ?, 0, ?, ?, 150)",
                        {cardId, type, amount, ticket ? db::SqlValue(*ticket) : db::SqlValue(nullptr),
                         reversed ? db::SqlValue(*reversed) : db::SqlValue(nullptr)});
    }
    // A card sold for `amount` on `ticket` (none: issued without a sale), with the balance it has now.
    std::int64_t sold(std::optional<std::int64_t> ticket, double amount, double balance) {
        const std::int64_t id = card(balance);
        // The amount issued and the present balance are set apart so that they can disagree:
        // sold(t, 50, 45) is a card that has lost 5 since its sale.
        ledger(id, "issue", amount, ticket);
        return id;
    }
    // Ticket and payment carry the same amount and session, so the whole sale is covered by cash.
    // The ticket may be larger than the card, as with 130 for a card of 50 and a service of 80.
    std::int64_t cashTicket(double amount) {
        const std::int64_t t = c.s.ticket(0, amount, c.session);
        c.s.payment(t, "cash", amount, 400, c.session);
        return t;
    }
    std::string at(std::int64_t id, const std::string& tail) { return "/api/gift-cards/" + std::to_string(id) + tail; }
    Reply preview(std::int64_t id, std::map<std::string, std::string> headers = {}) {
        return c.s.call("POST", at(id, "/refund-preview"), "{}", c.manager, headers);
    }
    // The default is an explicit empty object because a default-constructed json value is null and
    // would be sent as the text null instead of {}.
    Reply refund(std::int64_t id, const CertJson& body = CertJson::object(),
                 std::map<std::string, std::string> headers = {}) {
        return c.s.call("POST", at(id, "/refund"), body.dump(), c.manager, headers);
    }
    // Everything a refund writes, as one figure per table.
    std::vector<std::int64_t> written() {
        // The sum of versions stands in for changed gift card rows, since an update adds no row
        // that a count could show. Customers and app_settings are not part of the snapshot, so a
        // change there needs its own check.
        return {c.s.count("gift_card_transactions"), c.s.count("refunds"), c.s.count("payments"),
                c.s.count("card_transactions"), c.s.count("audit_log"),
                c.s.integer("SELECT COALESCE(SUM(version), 0) FROM gift_cards")};
    }
    // A money column of one row, in cents.
    std::int64_t cents(const std::string& column, const std::string& from, std::int64_t id) {
        // Rounding to whole cents lets money stored as a floating-point number be compared
        // exactly. The column and table names are joined into the SQL text, so pass fixed names;
        // only the id is bound as a parameter.
        return c.s.integer("SELECT CAST(ROUND(" + column + " * 100) AS INTEGER) FROM " + from + " WHERE id = ?", {id});
    }
    int cards = 0;
};

// Walks through ledgers that differ in one point from an unused card and expects preview and
// refund to give the same answer. Accepted cases are only previewed here; the tests below carry
// refunds through.
TEST_F(GiftCardRefunds, OnlyACardNothingButItsOwnSaleTouchedIsRefunded) {
    // The make function runs when its case's turn comes, so rows of later cases don't exist yet.
    // An empty error is what a successful reply yields, because the lookup falls back to an empty
    // string.
    struct Case {
        const char* name;
        std::function<std::int64_t(GiftCardRefunds&)> make;
        int status;
        const char* error;
    };
    const Case cases[] = {
        {"sold with its sale's bonus, unused",
         [](GiftCardRefunds& f) {
             // Sale and bonus share one ticket: 50 issued plus 10 promo gives the balance of 60,
             // so nothing has happened to the card since its sale.
             const auto t = f.cashTicket(50);
             const auto id = f.sold(t, 50, 60);
             f.ledger(id, "promo", 10, t);
             return id;
         },
         200, ""},
        {"one redemption",
         [](GiftCardRefunds& f) {
             // The balance agrees with the ledger, 50 - 5 = 45, so it is the redemption itself
             // that makes the card used.
             const auto id = f.sold(f.cashTicket(50), 50, 45);
             f.ledger(id, "redeem", -5, f.c.s.ticket(0, 5, f.c.session));
             return id;
         },
         409, "card_used"},
        {"topped up on another ticket",
         [](GiftCardRefunds& f) {
             // Here 50 + 20 = 70 is still all there, so the refusal names the top-up and not use
             // of the card.
             const auto id = f.sold(f.cashTicket(50), 50, 70);
             f.ledger(id, "topup", 20, f.cashTicket(20));
             return id;
         },
         409, "card_has_topups"},
        {"topped up, and part of it spent since",
         [](GiftCardRefunds& f) {
             // The ledger adds up to 70 but the balance is 65. The missing 5 outweighs the top-up,
             // so the answer is card_used and not card_has_topups.
             const auto id = f.sold(f.cashTicket(50), 50, 65);
             f.ledger(id, "topup", 20, f.cashTicket(20));
             return id;
         },
         409, "card_used"},
        {"a top-up voided with its own ticket",
         [](GiftCardRefunds& f) {
             const auto id = f.sold(f.cashTicket(50), 50, 50);
             const auto other = f.cashTicket(20);
             // The inner call runs first, so the top-up exists before the void that points to it.
             // Both rows carry the same ticket and cancel out, 20 - 20 = 0, which leaves the card
             // as good as untouched.
             f.ledger(id, "void", -20, other, f.ledger(id, "topup", 20, other));
             return id;
         },
         200, ""},
        {"a top-up taken back on another ticket still counts",
         [](GiftCardRefunds& f) {
             const auto id = f.sold(f.cashTicket(50), 50, 50);
             // The amounts cancel here too and the balance is back at 50, but the void sits on a
             // different ticket from the top-up it reverses. A matching balance is therefore not
             // enough to pass.
             f.ledger(id, "void", -20, f.cashTicket(1), f.ledger(id, "topup", 20, f.cashTicket(20)));
             return id;
         },
         409, "card_used"},
        {"corrected by hand",
         [](GiftCardRefunds& f) {
             // The balance of 52 fits 50 + 2, yet a correction by hand is refused under its own
             // error. The next case has no extra rows at all and fails on a single cent, 49.99
             // against 50.
             const auto id = f.sold(f.cashTicket(50), 50, 52);
             f.ledger(id, "adjust", 2, std::nullopt);
             return id;
         },
         409, "card_adjusted"},
        {"balance no longer what the sale loaded",
         [](GiftCardRefunds& f) { return f.sold(f.cashTicket(50), 50, 49.99); }, 409, "card_used"},
        {"switched off, unused",
         [](GiftCardRefunds& f) {
             const auto id = f.sold(f.cashTicket(50), 50, 50);
             // With the ledger and balance intact, the inactive flag is the only thing left to
             // refuse.
             f.c.s.exec("UPDATE gift_cards SET active = 0 WHERE id = ?", {id});
             return id;
         },
         409, "card_not_active"},
        {"switched off and used",
         [](GiftCardRefunds& f) {
             const auto id = f.sold(f.cashTicket(50), 50, 40);
             f.ledger(id, "redeem", -10, f.c.s.ticket(0, 10, f.c.session));
             // Both reasons apply to this card, and use is reported ahead of being switched off. A
             // card that was already refunded relies on the same order further down.
             f.c.s.exec("UPDATE gift_cards SET active = 0 WHERE id = ?", {id});
             return id;
         },
         409, "card_used"},
        {"no issue at all", [](GiftCardRefunds& f) { return f.card(10); }, 409, "card_used"},
        {"no such card", [](GiftCardRefunds&) { return std::int64_t{999}; }, 404, "not_found"},
        {"sale paid only from another gift card",
         [](GiftCardRefunds& f) {
             // The ticket has no tender other than a gift card payment, so there is no money that
             // could be returned, although the card itself is unused.
             const auto t = f.c.s.ticket(0, 50, f.c.session);
             f.c.s.payment(t, "gift_card", 50, 400, f.c.session);
             return f.sold(t, 50, 50);
         },
         409, "refund_capacity_exceeded"},
    };
    // All cases run in one store and leave their rows behind. They stay apart because a case that
    // needs a card or ticket makes new ones, while the missing card uses id 999, far above the ids
    // handed out here.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const std::int64_t id = k.make(*this);
        // Must follow make, or the case's own inserts would count as writes of the refusal. It is
        // taken before the preview so that a preview that writes is caught as well.
        const auto before = written();
        const Reply shown = preview(id);
        EXPECT_EQ(shown.status, k.status) << shown.raw;
        EXPECT_EQ(shown.body.value("error", ""), k.error);
        if (k.status != 200) {
            const Reply refused = refund(id, {{"reason", "changed mind"}});
            EXPECT_EQ(refused.status, k.status) << refused.raw;
            EXPECT_EQ(refused.body.value("error", ""), k.error);
            EXPECT_EQ(written(), before) << "a refusal writes nothing";
        }
    }
}

// Follows one refund through each table it touches. The ticket of 130 holds a card of 50 and a
// service of 80, so only part of the sale may go back, and the free 10 must leave the card without
// being paid out.
TEST_F(GiftCardRefunds, APurchaseWithItsSalesBonusGoesBackRowByRow) {
    const std::int64_t t = cashTicket(130);
    c.s.serviceLine(t, 80, {});
    const std::int64_t customer =
        c.s.exec("INSERT INTO customers (name, total_spend) VALUES ('Mia', 200)");
    // One row of the ticket has no customer and the next one does. The full 50 must still come off
    // the named customer, 200 - 50 = 150, as checked in cents below.
    c.s.exec("INSERT INTO ticket_customers (ticket_id, customer_id) VALUES (?, NULL)", {t});
    c.s.exec("INSERT INTO ticket_customers (ticket_id, customer_id) VALUES (?, ?)", {t, customer});
    const std::int64_t id = sold(t, 50, 60);
    // Has to run before the promo row is added, while the issue is the card's only ledger row and
    // the query can match nothing else.
    const std::int64_t issue = c.s.integer("SELECT id FROM gift_card_transactions WHERE gift_card_id = ?", {id});
    const std::int64_t promo = ledger(id, "promo", 10, t);

    const Reply shown = preview(id);
    ASSERT_EQ(shown.status, 200) << shown.raw;
    EXPECT_EQ(shown.raw, R"({"ticketId":)" + std::to_string(t) +
                             R"(,"purchaseAmount":50.0,"legs":[{"method":"cash","amount":50.0}],)"
                             R"("creditCardAmount":0.0,"cashAmount":50.0,"terminalReversible":false})");

    // The spaces around the reason test trimming, and the staffId tests that a staff member named
    // in the body is ignored.
    const Reply done = refund(id, {{"reason", "  unwanted gift "}, {"staffId", 12345}});
    ASSERT_EQ(done.status, 200) << done.raw;
    EXPECT_EQ(done.raw, R"({"ok":true,"refunded":50.0})");
    // The devices read again what the refund changed: the card, the sale's money and the customer.
    const auto named = data::parseChangedDomains(done.headers.value(data::kChangedDomainsHeader));
    for (const auto domain : {models::DataDomain::giftCards, models::DataDomain::tickets,
                              models::DataDomain::sessions, models::DataDomain::membership,
                              models::DataDomain::reporting})
        EXPECT_TRUE(named.contains(domain)) << static_cast<int>(domain);

    EXPECT_EQ(cents("balance", "gift_cards", id), 0);
    EXPECT_EQ(c.s.integer("SELECT active FROM gift_cards WHERE id = ?", {id}), 0);
    EXPECT_EQ(c.s.integer("SELECT version FROM gift_cards WHERE id = ?", {id}), 4);
    // The promo row was the last one written by hand, so ids above it are the refund's own rows.
    // Sorting by id shows the order in which they were booked.
    const auto rows = c.s.db->giftCardTransactions().select(db::Where("gift_card_id = ? AND id > ?", {id, promo}),
                                                            "ORDER BY id");
    ASSERT_EQ(rows.size(), 2u);
    // The purchase is taken off first and the bonus second, so the running balance goes 60 - 50 =
    // 10, then 10 - 10 = 0. Each row points to the ledger row it undoes.
    EXPECT_EQ(rows[0].type, "refund");
    EXPECT_EQ(rows[0].amount.cents(), -5000);
    EXPECT_EQ(rows[0].balanceAfter.cents(), 1000);
    EXPECT_EQ(rows[0].reversedTxnId, issue);
    EXPECT_EQ(rows[0].ticketId, std::nullopt);
    EXPECT_EQ(rows[1].type, "void");
    EXPECT_EQ(rows[1].amount.cents(), -1000);
    EXPECT_EQ(rows[1].balanceAfter.cents(), 0);
    EXPECT_EQ(rows[1].reversedTxnId, promo);
    for (const auto& row : rows) {
        EXPECT_EQ(row.reason, "unwanted gift");
        EXPECT_EQ(row.staffId, 5) << "the actor is the token's staff member, never the body's";
    }

    // The refund is recorded once in refunds as a positive 50 and once in payments as -50, both in
    // the open session and only for the purchase amount, not the balance of 60.
    EXPECT_EQ(c.s.integer("SELECT COUNT(*) FROM refunds WHERE order_id = ? AND kind = 'gift_card' AND "
                          "target = 'original' AND method = 'cash' AND amount = 50 AND session_id = ?",
                          {t, c.session}),
              1);
    EXPECT_EQ(c.s.integer("SELECT COUNT(*) FROM payments WHERE ticket_id = ? AND method = 'cash' AND amount = -50 "
                          "AND adjustment = 0 AND session_id = ?",
                          {t, c.session}),
              1);
    EXPECT_EQ(c.s.count("card_transactions"), 0);
    EXPECT_EQ(cents("total_spend", "customers", customer), 15000);
    EXPECT_EQ(c.s.text("SELECT before_json FROM audit_log WHERE action = 'gift_card_refunded' AND entity_id = ?", {id}),
              R"({"balance":60.0,"active":true})");
    EXPECT_EQ(c.s.text("SELECT after_json FROM audit_log WHERE action = 'gift_card_refunded'"),
              R"({"balance":0.0,"active":false,"legs":[{"method":"cash","amount":50.0}],"bookOnly":false,)"
              R"("reversalMerchantOrderNo":null,"origMerchantOrderNo":null})");
    EXPECT_EQ(c.s.text("SELECT reason FROM audit_log WHERE action = 'gift_card_refunded'"), "unwanted gift");

    // The card is now both switched off and changed by its refund. Without a terminal result to
    // recognise, the second request is no replay and gets card_used.
    const Reply again = refund(id);
    EXPECT_EQ(again.status, 409);
    EXPECT_EQ(again.body.value("error", ""), "card_used") << "a refunded card is refused";
}

// Splits 50.01 into 20.01 by card and 30 in cash, so the odd cent has to land on the right tender.
// The card part can't be booked until the request brings a terminal result or an explicit bookOnly
// of true.
TEST_F(GiftCardRefunds, TheCardPartNeedsItsTerminalRefundAndARepeatIsAReplay) {
    const std::int64_t t = c.s.ticket(0, 50.01, c.session);
    c.s.payment(t, "credit_card", 20.01, 300, c.session);
    // Read before the cash payment is added, while the newest payment is still the card one that
    // the terminal sale belongs to.
    const std::int64_t cardPayment = c.s.integer("SELECT MAX(id) FROM payments");
    c.s.payment(t, "cash", 30, 400, c.session);
    c.s.cardSale(t, cardPayment, "S-1", 20.01, std::nullopt);
    const std::int64_t id = sold(t, 50.01, 50.01);

    const Reply shown = preview(id);
    ASSERT_EQ(shown.status, 200) << shown.raw;
    EXPECT_EQ(shown.body["legs"], (CertJson::array({{{"method", "cash"}, {"amount", 30.0}},
                                                    {{"method", "credit_card"}, {"amount", 20.01}}})))
        << "the largest remaining tender first";
    EXPECT_EQ(shown.body["creditCardAmount"], 20.01);
    EXPECT_EQ(shown.body["cashAmount"], 30.0);
    EXPECT_EQ(shown.body["terminalReversible"], true);

    const auto before = written();
    // A text such as "yes" doesn't count as the boolean true, so the refund still asks for the
    // terminal result and writes nothing.
    const Reply required = refund(id, {{"bookOnly", "yes"}});
    EXPECT_EQ(required.status, 409);
    EXPECT_EQ(required.body.value("error", ""), "card_reversal_required") << "only true books without a terminal";
    EXPECT_EQ(written(), before);

    const CertJson terminal{{"cardReversal",
                             {{"merchantOrderNo", "R-1"}, {"origMerchantOrderNo", "S-1"}, {"amount", 20.01},
                              {"cardLast4", "4242"}}}};
    const Reply done = refund(id, terminal, {{"Idempotency-Key", "k-1"}});
    ASSERT_EQ(done.status, 200) << done.raw;
    EXPECT_EQ(c.s.integer("SELECT COUNT(*) FROM card_transactions WHERE trans_type = 'refund' AND ticket_id = ? AND "
                          "merchant_order_no = 'R-1' AND amount = 20.01 AND card_last4 = '4242'",
                          {t}),
              1);
    EXPECT_EQ(c.s.integer("SELECT COUNT(*) FROM payments WHERE ticket_id = ? AND method = 'credit_card' AND "
                          "amount = -20.01",
                          {t}),
              1);
    EXPECT_EQ(c.s.text("SELECT after_json FROM audit_log WHERE action = 'gift_card_refunded'"),
              R"({"balance":0.0,"active":false,"legs":[{"method":"cash","amount":30.0},)"
              R"({"method":"credit_card","amount":20.01}],"bookOnly":false,)"
              R"("reversalMerchantOrderNo":"R-1","origMerchantOrderNo":"S-1"})");

    const auto after = written();
    // The key differs from the first request, so a stored reply under the same key can't explain
    // the answer. The repeat is recognised by its terminal order number R-1, and R-2 just below is
    // refused as a new refund of a used card.
    const Reply replay = refund(id, terminal, {{"Idempotency-Key", "k-2"}});
    EXPECT_EQ(replay.status, 200) << replay.raw;
    EXPECT_EQ(replay.raw, R"({"ok":true,"refunded":50.01,"replay":true})");
    EXPECT_EQ(written(), after) << "the repeat writes nothing";
    const Reply otherTerminal = refund(id, {{"cardReversal", {{"merchantOrderNo", "R-2"}, {"amount", 20.01}}}});
    EXPECT_EQ(otherTerminal.body.value("error", ""), "card_used");
}

TEST_F(GiftCardRefunds, ACardIssuedWithoutASaleMovesNoMoney) {
    const std::int64_t id = sold(std::nullopt, 25, 25);
    const Reply shown = preview(id);
    ASSERT_EQ(shown.status, 200) << shown.raw;
    EXPECT_EQ(shown.raw, R"({"ticketId":null,"purchaseAmount":25.0,"legs":[],"creditCardAmount":0.0,)"
                         R"("cashAmount":0.0,"terminalReversible":false})");
    // No session is open and the store opens none by itself: only money needs one.
    const std::int64_t onTicket = sold(cashTicket(20), 20, 20);
    c.s.exec("UPDATE business_sessions SET status = 'closed'");
    c.s.exec("UPDATE store_settings SET session_auto_open = 0");
    // Both requests run while the list is being built, before the first check. The preview must
    // refuse for the same reason as the refund, so a missing session shows up early.
    for (const Reply& r : {preview(onTicket), refund(onTicket)}) {
        EXPECT_EQ(r.status, 409) << r.raw;
        EXPECT_EQ(r.body.value("error", ""), "no_open_session");
    }
    // The amount equals the card's 25, but no part of it was paid by card, so a terminal result
    // has nothing to match and is refused.
    const Reply stray = refund(id, {{"cardReversal", {{"merchantOrderNo", "R-9"}, {"amount", 25}}}});
    EXPECT_EQ(stray.body.value("error", ""), "card_reversal_amount_mismatch") << "no card money to match";
    const Reply done = refund(id);
    ASSERT_EQ(done.status, 200) << done.raw;
    EXPECT_EQ(done.raw, R"({"ok":true,"refunded":25.0})");
    // The reply reports 25 refunded, yet that is only the balance taken off the card: no refund or
    // payment row is written, and the ledger row checked below is the only trace of the amount.
    EXPECT_EQ(c.s.count("refunds"), 0);
    EXPECT_EQ(c.s.count("payments"), 1) << "the other card's sale alone";
    EXPECT_EQ(c.s.integer("SELECT active FROM gift_cards WHERE id = ?", {id}), 0);
    EXPECT_EQ(c.s.integer("SELECT active FROM gift_cards WHERE id = ?", {onTicket}), 1);
    EXPECT_EQ(c.s.integer("SELECT COUNT(*) FROM gift_card_transactions WHERE type = 'refund' AND amount = -25 AND "
                          "balance_after = 0"),
              1);
}

// The sale was paid with 20 as an online deposit and 30 in cash. Instead of two legs the refund
// pays the whole 50 through one method, which the request names in refundPayout.
TEST_F(GiftCardRefunds, ASaleWithAnOnlineDepositPaysTheMoneyOutOneWay) {
    const std::int64_t t = c.s.ticket(0, 50, c.session);
    c.s.payment(t, "online_deposit", 20, 300, c.session);
    c.s.payment(t, "cash", 30, 400, c.session);
    const std::int64_t id = sold(t, 50, 50);

    // A row under this key marks a deposit reversal of the ticket as unfinished. Its mere presence
    // blocks preview and refund, and deleting it lets the same card through.
    c.s.exec("INSERT INTO app_settings (key, value) VALUES (?, '{}')", {"deposit_ticket_refund:" + std::to_string(t)});
    const auto before = written();
    for (const Reply& r : {preview(id), refund(id)}) {
        EXPECT_EQ(r.status, 409) << r.raw;
        EXPECT_EQ(r.body.value("error", ""), "deposit_reversal_pending");
        EXPECT_FALSE(r.body.value("message", "").empty());
    }
    EXPECT_EQ(written(), before);
    c.s.exec("DELETE FROM app_settings WHERE key = ?", {"deposit_ticket_refund:" + std::to_string(t)});

    const Reply shown = preview(id);
    ASSERT_EQ(shown.status, 200) << shown.raw;
    EXPECT_EQ(shown.body["legs"], (CertJson::array({{{"method", "cash"}, {"amount", 50.0}}})))
        << "the deposit and the cash go back as one";
    ASSERT_TRUE(shown.body.contains("payout"));
    EXPECT_EQ(shown.body["payout"]["moneyTotal"], 50.0);

    // A payout method and a terminal result are two competing ways to return the same 50, so
    // sending both is refused before anything is written.
    const Reply conflict = refund(id, {{"refundPayout", {{"method", "cash"}}},
                                       {"cardReversal", {{"merchantOrderNo", "R-1"}, {"amount", 50}}}});
    EXPECT_EQ(conflict.body.value("error", ""), "payout_conflict");
    EXPECT_EQ(written(), before);
    ASSERT_EQ(refund(id, {{"refundPayout", {{"method", "cash"}}}}).status, 200);
    // A single row of 50 shows that the 20 and 30 were joined in the books too, not only in the
    // preview.
    EXPECT_EQ(c.s.integer("SELECT COUNT(*) FROM refunds WHERE order_id = ? AND method = 'cash' AND amount = 50", {t}), 1);
}

// Checks who may ask and what input is turned away, then how a hold on the sale's ticket blocks
// other devices. The card stays refundable until the last request, so each refusal comes from the
// request or the hold.
TEST_F(GiftCardRefunds, AskersAndBadInput) {
    const std::int64_t t = cashTicket(50);
    const std::int64_t id = sold(t, 50, 50);
    const auto before = written();
    const Reply desk = c.s.call("POST", at(id, "/refund"), "{}", c.s.tipToken);
    EXPECT_EQ(desk.status, 403);
    EXPECT_EQ(desk.body.value("error", ""), "permission_denied");
    EXPECT_EQ(c.s.call("POST", at(id, "/refund-preview"), "{}", c.s.tipToken).status, 200)
        << "the preview is open to every paired device";

    // An empty error means that only the status of 400 is checked. The bodies are plain text so
    // that a case can send something other than an object.
    struct Case {
        const char* name;
        std::string target, body;
        const char* error;
    };
    const Case cases[] = {
        {"id no number", "/api/gift-cards/abc/refund", "{}", "invalid_id"},
        {"preview id no number", "/api/gift-cards/abc/refund-preview", "{}", "invalid_id"},
        {"body no object", at(id, "/refund"), "[1]", "invalid_json"},
        {"terminal result no object", at(id, "/refund"), R"({"cardReversal":"R-1"})", ""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const Reply r = c.s.call("POST", k.target, k.body, c.manager);
        EXPECT_EQ(r.status, 400) << r.raw;
        if (*k.error) {
            EXPECT_EQ(r.body.value("error", ""), k.error);
        }
    }
    EXPECT_EQ(written(), before);

    // Another device is reversing the sale's card money.
    ASSERT_EQ(c.s.call("POST", "/api/tickets/" + std::to_string(t) + "/card-reversal-hold",
                       CertJson{{"purpose", "refund"}, {"amount", 5}}.dump(), c.manager,
                       {{"X-Card-Reversal-Hold", "other"}})
                  .status,
              200);
    // The ticket was paid in cash and the hold is for only 5, but it still blocks any request that
    // carries a different hold value. The reply includes the hold so the caller can see what is in
    // the way.
    for (const Reply& r : {preview(id, {{"X-Card-Reversal-Hold", "mine"}}),
                           refund(id, CertJson::object(), {{"X-Card-Reversal-Hold", "mine"}})}) {
        EXPECT_EQ(r.status, 409) << r.raw;
        EXPECT_EQ(r.body.value("error", ""), "card_reversal_in_progress");
        EXPECT_TRUE(r.body.contains("hold"));
    }
    EXPECT_EQ(preview(id, {{"X-Card-Reversal-Hold", "other"}}).status, 200);
    ASSERT_EQ(refund(id, CertJson::object(), {{"X-Card-Reversal-Hold", "other"}}).status, 200);
    // The query must find no row any more: the refund that carried the matching value removes the
    // hold in the end, so later work on the ticket isn't blocked.
    EXPECT_FALSE(c.s.text("SELECT value FROM app_settings WHERE key = ?", {"card_reversal_hold:" + std::to_string(t)}))
        << "the commit lets go of its own hold";
}

} // namespace
