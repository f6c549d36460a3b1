// A package's refund and void with the money going back through the tenders of the ticket that sold
// it, and the previews the device reads first.

#include "core/database/ops/row_operations.h"
#include "core/packages/package_fixture.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::test;
using nlohmann::ordered_json;

namespace {

// The give-back rows of the sale ticket, as "method amount adjustment" lines.
std::string moneyRows(PackageServer& s, std::int64_t ticket) {
    std::string out;
    for (const auto& row : s.db->select("SELECT method, amount, adjustment FROM payments WHERE ticket_id = ? AND "
                                        "amount < 0 ORDER BY id",
                                        {ticket}))
        out += std::get<std::string>(row[0]) + " " + QString::number(std::get<double>(row[1]), 'f', 2).toStdString() +
               " " + QString::number(std::get<double>(row[2]), 'f', 2).toStdString() + "\n";
    return out;
}

void hold(PackageServer& s, std::int64_t ticket, const std::string& key) {
    s.db->execute("INSERT INTO app_settings (key, value) VALUES (?, ?)",
                  {"card_reversal_hold:" + std::to_string(ticket),
                   ordered_json{{"holdKey", key},
                                {"deviceId", "dev-other"},
                                {"acquiredAt", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString()}}
                       .dump()});
}

} // namespace

TEST(PackageRefundPreview, SuggestsTheUnusedShareWithItsTaxAndClawback) {
    PackageServer s;
    const std::int64_t seller = s.rows.staff("Sal", {{"is_active", std::int64_t{1}}});
    const auto sale = s.saleTicket(100, 8, {{"cash", 108, 0}}, {{"sale_commission_amount", 10.0}});
    const std::int64_t id = s.soldCard(sale, {{"total_sessions", std::int64_t{10}},
                                              {"remaining_sessions", std::int64_t{6}},
                                              {"seller_staff_id", seller}});
    for (int i = 0; i < 4; ++i)
        s.ledger(id, "redeem");

    const auto preview = s.get(PackageServer::packagePath(id, "/refund-preview?refundAmount=54"));
    ASSERT_EQ(preview.status, 200) << preview.raw;
    EXPECT_EQ(preview.body, ordered_json::parse(R"({"suggestedRefund": 64.8, "suggestedRefundReal": 64.8,
        "paidAmount": 108.0, "deduction": 43.2, "saleTax": 8.0, "taxRefund": 4.8, "refundBasis": "sessions",
        "suggestedClawback": 6.0, "sellerStaffId": )" + std::to_string(seller) + R"(, "sellerName": "Sal",
        "sellerActive": true, "saleCommission": 10.0, "clawbackFor": 5.0, "refundRealFor": 54.0, "maxRefund": 108.0})"));

    s.db->execute("UPDATE staff SET is_active = 0 WHERE id = ?", {seller});
    EXPECT_EQ(s.get(PackageServer::packagePath(id, "/refund-preview")).body["suggestedClawback"], 0.0)
        << "no clawback from a seller who left";
    EXPECT_EQ(s.get(PackageServer::packagePath(id, "/refund-preview?refundAmount=abc")).error(), "validation");
    EXPECT_EQ(s.get("/api/customer-packages/x/refund-preview").error(), "validation");
    s.db->execute("UPDATE customer_packages SET status = 'depleted'");
    EXPECT_EQ(s.get(PackageServer::packagePath(id, "/refund-preview")).error(), "card_not_active");
}

TEST(PackageRefund, HoldsTheRefundToWhatWasPaid) {
    struct Case {
        const char* name;
        bool soldOnTicket;
        ordered_json body;
        int status;
        const char* error;
        const char* payout; // cash pay-out written, or "" for none
    };
    const Case cases[] = {
        {"a cent over", true, {{"refundAmount", 108.01}, {"clawbackAmount", 0}}, 200, "", ""},
        {"two cents over", true, {{"refundAmount", 108.02}, {"clawbackAmount", 0}}, 409, "refund_exceeds_paid", ""},
        {"a small bill amount with a huge refund on a sale", true,
         {{"refundAmount", 1000000}, {"billSpaceRefundAmount", 1.0}, {"clawbackAmount", 0}}, 200, "", ""},
        {"a huge refund of a package sold without a ticket", false,
         {{"refundAmount", 1000000}, {"billSpaceRefundAmount", 1.0}, {"clawbackAmount", 0}}, 409, "refund_exceeds_paid", ""},
        {"without a ticket within the paid total", false, {{"refundAmount", 108.0}, {"clawbackAmount", 0}}, 200, "", "108.00"},
        {"no refund", true, {{"refundAmount", 0}, {"clawbackAmount", 0}}, 400, "amount_required", ""},
        {"no clawback", true, {{"refundAmount", 10}}, 400, "amount_required", ""},
        {"a bill amount of nothing", true, {{"refundAmount", 10}, {"billSpaceRefundAmount", 0}, {"clawbackAmount", 0}}, 400, "amount_required", ""},
        {"an amount of the wrong type", true, {{"refundAmount", "10"}, {"clawbackAmount", 0}}, 400, "amount_required", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PackageServer s;
        std::int64_t id = 0;
        std::int64_t ticket = 0;
        if (c.soldOnTicket) {
            const auto sale = s.saleTicket(100, 8, {{"cash", 108, 0}});
            ticket = sale.ticket;
            id = s.soldCard(sale, {{"total_sessions", std::int64_t{10}}, {"remaining_sessions", std::int64_t{10}}});
        } else {
            id = s.card({{"total_sessions", std::int64_t{10}}, {"remaining_sessions", std::int64_t{10}},
                         {"paid_amount", 108.0}});
        }
        const std::string before = s.snapshot();
        const auto reply = s.money(PackageServer::packagePath(id, "/refund"), c.body);
        EXPECT_EQ(reply.status, c.status) << reply.raw;
        EXPECT_EQ(reply.error(), c.error);
        if (c.status != 200) {
            EXPECT_EQ(s.snapshot(), before);
            continue;
        }
        EXPECT_EQ(s.text("SELECT status FROM customer_packages WHERE id = ?", {id}).value_or(""), "refunded");
        const std::string payout =
            s.count("cash_movements") == 1
                ? QString::number(s.real("SELECT amount FROM cash_movements WHERE type = 'pay_out'"), 'f', 2).toStdString()
                : "";
        EXPECT_EQ(payout, c.payout);
        if (ticket) {
            // The recorded refund is what went back over the tenders.
            const double legs = -s.real("SELECT SUM(amount + adjustment) FROM payments WHERE ticket_id = ? AND amount < 0",
                                        {ticket});
            EXPECT_DOUBLE_EQ(s.real("SELECT refund_amount FROM customer_package_transactions WHERE type = 'refund'"), legs);
        }
    }
}

TEST(PackageRefund, SpreadsTheMoneyOverTheSaleTenders) {
    struct Case {
        const char* name;
        std::vector<std::tuple<std::string, double, double>> tenders;
        const char* store; // pricing adjustment of the store: mode and rate
        double rate;
        ordered_json body;
        std::map<std::string, std::string> headers;
        bool foreignHold;
        int status;
        const char* error;
        const char* rows; // the give-back payments written
    };
    const ordered_json card40 = {{"refundAmount", 40}, {"clawbackAmount", 0}};
    const auto withCard = [&](std::optional<double> amount) {
        ordered_json b = card40;
        b["cardReversal"] = {{"merchantOrderNo", "R-1"}, {"origMerchantOrderNo", "ORD-1"}};
        if (amount)
            b["cardReversal"]["amount"] = *amount;
        return b;
    };
    const Case cases[] = {
        {"a cash discount goes back in proportion", {{"cash", 100, -3}}, "none", 0,
         {{"refundAmount", 50}, {"clawbackAmount", 0}}, {}, false, 200, "", "cash -50.00 1.50\n"},
        {"money no tender took: the store's cash discount", {}, "cash_discount", 0.04,
         {{"refundAmount", 10}, {"clawbackAmount", 0}}, {}, false, 200, "", "cash -10.00 0.40\n"},
        {"money no tender took: no surcharge on cash", {}, "surcharge", 0.03,
         {{"refundAmount", 10}, {"clawbackAmount", 0}}, {}, false, 200, "", "cash -10.00 0.00\n"},
        {"a deposit's cash legs go back as one", {{"online_deposit", 30, 0}, {"cash", 20, 0}}, "none", 0,
         {{"refundAmount", 50}, {"clawbackAmount", 0}}, {}, false, 200, "", "cash -50.00 0.00\n"},
        {"card reversal a cent over", {{"credit_card", 40, 0}}, "none", 0, withCard(40.01), {}, false, 200, "",
         "credit_card -40.00 0.00\n"},
        {"a cent past the card sale is one card reversal", {{"credit_card", 40, 0}}, "none", 0,
         {{"refundAmount", 40.01}, {"clawbackAmount", 0},
          {"cardReversal", {{"merchantOrderNo", "R-1"}, {"origMerchantOrderNo", "ORD-1"}, {"amount", 40.01}}}},
         {}, false, 200, "", "credit_card -40.00 0.00\ncredit_card -0.01 0.00\n"},
        {"card reversal two cents over", {{"credit_card", 40, 0}}, "none", 0, withCard(40.02), {}, false, 409,
         "card_reversal_amount_mismatch", ""},
        {"card reversal without an amount", {{"credit_card", 40, 0}}, "none", 0, withCard(std::nullopt), {}, false, 409,
         "card_reversal_amount_mismatch", ""},
        {"another device's hold", {{"credit_card", 40, 0}}, "none", 0, card40, {}, true, 409,
         "card_reversal_in_progress", ""},
        {"another device's hold, the card already refunded", {{"credit_card", 40, 0}}, "none", 0, withCard(40), {},
         true, 200, "", "credit_card -40.00 0.00\n"},
        {"this device's hold", {{"credit_card", 40, 0}}, "none", 0, card40, {{"X-Card-Reversal-Hold", "hold-9"}}, true,
         200, "", "credit_card -40.00 0.00\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PackageServer s;
        db::readStoreSettings(*s.db);
        s.db->execute("UPDATE store_settings SET pricing_adjustment_mode = ?, cash_discount_rate = ?, surcharge_rate = ?",
                      {std::string(c.store), c.rate, c.rate});
        double paid = 0;
        for (const auto& [method, amount, adjustment] : c.tenders)
            paid += amount;
        const auto sale = s.saleTicket(paid > 0 ? paid : 10, 0, c.tenders);
        const std::int64_t id = s.soldCard(sale, {{"paid_amount", paid > 0 ? paid : 10.0}});
        if (c.foreignHold)
            hold(s, sale.ticket, "hold-9");
        const std::string before = s.snapshot();
        const auto reply = s.money(PackageServer::packagePath(id, "/refund"), c.body, c.headers);
        EXPECT_EQ(reply.status, c.status) << reply.raw;
        EXPECT_EQ(reply.error(), c.error);
        EXPECT_EQ(moneyRows(s, sale.ticket), c.rows);
        if (c.status != 200) {
            EXPECT_EQ(s.snapshot(), before);
            continue;
        }
        const std::string rows(c.rows);
        EXPECT_EQ(s.count("refunds", "kind = 'package' AND device_id = 'dev-secondary'"),
                  static_cast<std::int64_t>(std::count(rows.begin(), rows.end(), '\n')));
        const bool card = rows.rfind("credit_card", 0) == 0 && c.body.contains("cardReversal");
        EXPECT_EQ(s.count("card_transactions", "trans_type = 'refund'"), card ? 1 : 0);
        EXPECT_EQ(s.count("cash_movements"), 0) << "the legs carried the money";
    }
}

TEST(PackageRefund, ARepeatedKeyRefundsOnceAndASecondRefundIsRefused) {
    PackageServer s;
    const auto sale = s.saleTicket(100, 8, {{"cash", 108, 0}});
    const std::int64_t id = s.soldCard(sale, {{"total_sessions", std::int64_t{10}}, {"remaining_sessions", std::int64_t{4}}});
    const ordered_json body = {{"refundAmount", 40}, {"clawbackAmount", 0}, {"reason", "  moving away "}};
    const auto first = s.money(PackageServer::packagePath(id, "/refund"), body, {{"Idempotency-Key", "k-1"}});
    ASSERT_EQ(first.status, 200) << first.raw;
    const auto repeat = s.money(PackageServer::packagePath(id, "/refund"), body, {{"Idempotency-Key", "k-1"}});
    EXPECT_EQ(repeat.status, 200) << repeat.raw;
    EXPECT_EQ(repeat.body, first.body);
    const auto other = s.money(PackageServer::packagePath(id, "/refund"), body, {{"Idempotency-Key", "k-2"}});
    EXPECT_EQ(other.status, 409);
    EXPECT_TRUE(other.error() == "card_not_active" || other.error() == "card_conflict") << other.raw;
    EXPECT_EQ(s.count("customer_package_transactions", "type = 'refund'"), 1);
    EXPECT_EQ(s.count("refunds"), 1);
    EXPECT_EQ(s.text("SELECT note FROM customer_package_transactions WHERE type = 'refund'").value_or(""), "moving away");
    EXPECT_EQ(s.integer("SELECT sessions_delta FROM customer_package_transactions WHERE type = 'refund'"), -4);
    EXPECT_EQ(s.integer("SELECT remaining_sessions FROM customer_packages WHERE id = ?", {id}), 0);
    EXPECT_DOUBLE_EQ(s.real("SELECT total_spend FROM customers WHERE id = ?", {s.customerId}), 500.0)
        << "a package sale was never part of the customer's spend, so its refund takes nothing off it";
}

TEST(PackageRefund, LowersAClawbackToTheSaleCommission) {
    PackageServer s;
    const auto sale = s.saleTicket(100, 0, {{"cash", 100, 0}}, {{"sale_commission_amount", 10.0}});
    const std::int64_t id = s.soldCard(sale, {{"type", std::string("value")}, {"face_value", 100.0}, {"remaining_value", 30.0}});
    ASSERT_EQ(s.money(PackageServer::packagePath(id, "/refund"), {{"refundAmount", 30}, {"clawbackAmount", 15}}).status, 200);
    EXPECT_DOUBLE_EQ(s.real("SELECT clawback_amount FROM customer_package_transactions WHERE type = 'refund'"), 10.0);
    EXPECT_DOUBLE_EQ(s.real("SELECT value_delta FROM customer_package_transactions WHERE type = 'refund'"), -30.0);
    EXPECT_EQ(s.integer("SELECT sessions_delta IS NULL FROM customer_package_transactions WHERE type = 'refund'"), 1);
    const auto after = ordered_json::parse(
        s.text("SELECT after_json FROM audit_log WHERE action = 'package_refunded'").value_or("{}"));
    EXPECT_EQ(after["clawbackAmount"], 10.0);
    EXPECT_EQ(after["requestedClawbackAmount"], 15.0);
}

TEST(PackageVoid, GivesTheWholeSaleBackToTheCard) {
    PackageServer s;
    const auto sale = s.saleTicket(100, 8, {{"credit_card", 108, 0}}, {{"sale_commission_amount", 12.0}});
    const std::int64_t id = s.soldCard(sale, {{"total_sessions", std::int64_t{10}}, {"remaining_sessions", std::int64_t{10}}});
    const std::string path = PackageServer::packagePath(id, "/void");

    const auto preview = s.money(PackageServer::packagePath(id, "/reversal-preview"), {{"kind", "void"}});
    ASSERT_EQ(preview.status, 200) << preview.raw;
    EXPECT_EQ(preview.body, ordered_json::parse(R"({"realAmount": 108.0, "creditCardAmount": 108.0,
        "customTotals": [], "terminalReversible": true})"));
    EXPECT_EQ(s.money(PackageServer::packagePath(id, "/reversal-preview"), {{"kind", "exchange"}}).error(), "bad_kind");
    EXPECT_EQ(s.money(PackageServer::packagePath(id, "/reversal-preview"), {{"kind", "refund"}}).body["realAmount"], 0.0);

    const std::string before = s.snapshot();
    const auto mismatch = s.money(path, {{"cardReversal", {{"merchantOrderNo", "V-1"}, {"amount", 100.0}}}});
    EXPECT_EQ(mismatch.error(), "card_reversal_amount_mismatch");
    EXPECT_EQ(s.snapshot(), before);

    const auto voided = s.money(path, {{"reason", "mistake"},
                                       {"cardReversal", {{"merchantOrderNo", "V-1"}, {"origMerchantOrderNo", "ORD-1"}, {"amount", 108.0}}}});
    ASSERT_EQ(voided.status, 200) << voided.raw;
    EXPECT_EQ(moneyRows(s, sale.ticket), "credit_card -108.00 0.00\n");
    EXPECT_EQ(s.count("refunds", "method = 'credit_card'"), 1);
    EXPECT_EQ(s.count("card_transactions", "trans_type = 'refund' AND merchant_order_no = 'V-1'"), 1);
    EXPECT_EQ(s.text("SELECT status FROM customer_packages WHERE id = ?", {id}).value_or(""), "void");
    EXPECT_EQ(s.integer("SELECT remaining_sessions FROM customer_packages WHERE id = ?", {id}), 10) << "the balance stays";
    EXPECT_DOUBLE_EQ(s.real("SELECT clawback_amount FROM customer_package_transactions WHERE type = 'void'"), 12.0);
    EXPECT_EQ(s.money(PackageServer::packagePath(id, "/reversal-preview"), {{"kind", "void"}}).error(), "card_not_active");
}

TEST(PackageVoid, RefusesAPackageInUseAndWritesNoMoneyWithoutASale) {
    PackageServer s;
    const std::int64_t line = s.rows.serviceLine(s.rows.ticket("completed"), s.rows.service("Facial", 50), 50);
    const std::int64_t used = s.card();
    s.ledger(used, "redeem", {{"ticket_service_id", line}});
    EXPECT_EQ(s.money(PackageServer::packagePath(used, "/void"), ordered_json::object()).error(), "card_already_redeemed");
    EXPECT_EQ(s.money(PackageServer::packagePath(used, "/reversal-preview"), {{"kind", "void"}}).error(),
              "card_already_redeemed");
    s.ledger(used, "redeem_reversal", {{"ticket_service_id", line}});
    ASSERT_EQ(s.money(PackageServer::packagePath(used, "/void"), ordered_json::object()).status, 200)
        << "a redemption given back leaves nothing in use";
    EXPECT_EQ(s.count("refunds") + s.count("cash_movements"), 0) << "no sale ticket, no money rows";

    const auto sale = s.saleTicket(40, 0, {{"credit_card", 40, 0}});
    const std::int64_t held = s.soldCard(sale);
    hold(s, sale.ticket, "hold-7");
    EXPECT_EQ(s.money(PackageServer::packagePath(held, "/reversal-preview"), {{"kind", "exchange"}}).error(),
              "card_reversal_in_progress")
        << "the hold is checked before the body";
    EXPECT_EQ(s.money(PackageServer::packagePath(held, "/reversal-preview"), {{"kind", "void"}},
                      {{"X-Card-Reversal-Hold", "hold-7"}})
                  .status,
              200);
}
