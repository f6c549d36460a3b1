// A card-paid ticket refunded in part to the card, from the refund flow through the API client and
// the primary's whole pipeline in process, with a terminal that approves: the rows the route writes.

#include "core/device/device_preferences.h"
#include "core/network/client/api_client.h"
#include "core/reversals/refund_fixture.h"
#include "features/terminal/data/terminal_primary_repository.h"
#include "features/terminal/presentation/api_card_reversal_holds.h"
#include "features/ticket/presentation/refund_flow.h"
#include "ready_task.h"
#include "screen_rig.h"
#include "shared/l10n/app_localizations.h"
#include "wait.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::ticket;
using namespace std::chrono_literals;

// Ties together the rows seeded here, the flow's ports and the rows read back afterwards. The
// terminal is a stub lambda, so its reply supplies the order numbers and auth code that must reach
// card_transactions, while the preview and the booking run against the real route and database.
TEST(RefundEndToEnd, APartialCardRefundIsReversedOnTheTerminalAndBookedByTheRoute) {
    test::RefundRouteStore s;
    // Rows hold dollars as doubles while the flow works in Money cents. The amounts used here,
    // 40.0 and 10.0, are exact in binary, so the comparisons below need no tolerance.
    const std::int64_t t = s.rows.ticket("completed", {{"subtotal", 40.0}, {"total", 40.0}});
    const std::int64_t pay = s.rows.payment(t, "credit_card", 40);
    // The sale being reversed. Its merchant_order_no, M-40, is the number the stub terminal gives
    // back as origMerchantOrderNo, which links the refund row to this one.
    s.rows.insert("card_transactions", {{"ticket_id", t}, {"payment_id", pay}, {"merchant_order_no", std::string("M-40")},
                                        {"trans_type", std::string("sale")}, {"amount", 40.0}, {"created_at", std::int64_t{0}}});

    // The refunding staff member's device.
    test::ScreenRig rig{{.primary = [&s] { return test::signedInPrimary(s, s.refunder); }}};
    auto repo = std::make_shared<TicketRepository>(rig.client);
    const models::TicketWithDetails ticket = test::waitFor(repo->fetchTicket(t));

    // Left empty until the terminal port runs. If the flow skipped the card step, the comparison
    // with ten dollars below would fail instead of passing on a default amount.
    std::optional<Money> terminalAmount;
    QString terminalHold;
    // Numbers the keys in the order the flow asks for them. The first becomes the card hold and
    // the second the idempotency key, and the replay at the end spells both out by hand.
    int keys = 0;
    RefundFlowPorts ports;
    ports.card.repo = repo;
    ports.card.showing = [] { return true; };
    ports.card.terminalConfigured = [] { return true; };
    // An ordinary function returning a finished task, not a coroutine, so its body runs in full at
    // the call. The captured locals are written before the flow resumes, and they must outlive the
    // flow's run.
    ports.card.runTerminal = [&](Money amount, QString holdKey, QString, terminal::ReversalType)
        -> QCoro::Task<terminal::CardReversalDrive> {
        terminalAmount = amount;
        terminalHold = holdKey;
        terminal::CardReversalDrive d;
        d.proceed = true;
        // This bundle travels with the refund to the route. The select on card_transactions below
        // expects its amount, both order numbers and its auth code as columns of the new row.
        d.cardReversal = nlohmann::ordered_json::object();
        (*d.cardReversal)["amount"] = amount.dollars();
        (*d.cardReversal)["origMerchantOrderNo"] = "M-40";
        (*d.cardReversal)["merchantOrderNo"] = "R-1";
        (*d.cardReversal)["authCode"] = "A1";
        return test::ready<terminal::CardReversalDrive>(d);
    };
    ports.card.acknowledge = [](QString) -> QCoro::Task<> { co_return; };
    // An error toast means the flow took a refusal path, so it fails the test with the text staff
    // would have read, even if the rows happen to look right.
    ports.card.errorToast = [](QString text) { ADD_FAILURE() << text.toStdString(); };
    ports.actor = [&s] { return std::optional<std::int64_t>(s.staffId); };
    // Keys must differ from call to call here, because the test tells the hold apart from the
    // idempotency key by number.
    ports.newKey = [&keys] { return QStringLiteral("e2e-key-%1").arg(++keys); };
    ports.toast = [](QString kind, QString text) {
        if (kind == QLatin1String("error"))
            ADD_FAILURE() << text.toStdString();
    };
    // The ports are moved into the flow, so each port has to be set before this line. The lambdas
    // still point at the locals above.
    RefundFlow flow(ticket, std::move(ports));

    RefundResult result;
    result.kind = QStringLiteral("amount");
    result.target = QStringLiteral("original");
    // Ten dollars out of forty, a partial refund, so the amount asked of the terminal cannot be
    // confused with the full sale.
    result.amount = Money::fromCents(1000);
    result.refundTotal = Money::fromCents(1000);
    // Stops the test here on failure, since the row checks below would add nothing but noise if no
    // refund had been recorded.
    ASSERT_TRUE(test::waitFor(flow.record(result)));

    EXPECT_EQ(terminalAmount, Money::fromCents(1000)) << "the card share the primary previewed";
    EXPECT_EQ(terminalHold, "e2e-key-1");
    // The card row keeps the refund as a positive 10.0 and marks its direction by trans_type,
    // unlike the payments row checked next.
    EXPECT_EQ(s.db->select("SELECT trans_type, amount, orig_merchant_order_no, merchant_order_no, auth_code "
                           "FROM card_transactions WHERE trans_type = 'refund'"),
              (std::vector<std::vector<db::SqlValue>>{
                  {std::string("refund"), 10.0, std::string("M-40"), std::string("R-1"), std::string("A1")}}));
    // Payments carry the direction in the sign: 1000 cents refunded becomes -10.0 beside the
    // original 40. The filter on negative amounts leaves the seeded payment out.
    EXPECT_EQ(s.db->select("SELECT method, amount FROM payments WHERE ticket_id = ? AND amount < 0", {t}),
              (std::vector<std::vector<db::SqlValue>>{{std::string("credit_card"), -10.0}}));
    // The request said "original", but the stored method is the one the ticket was paid with, so
    // the route resolves the target before it writes.
    EXPECT_EQ(s.text("SELECT method FROM refunds"), std::optional<std::string>("credit_card"));
    // Also the baseline for the replay below: one row before it, and still one after.
    EXPECT_EQ(s.count("refunds"), 1);

    // The same refund again under the stored key is answered from the primary's reply, not booked twice.
    try {
        // Goes straight to the repository, past the flow, because the flow would ask for a fresh
        // key and so start a new refund. Kind, target, amount, staff and both keys repeat what the
        // flow used.
        test::waitFor(repo->refund(t, "amount", "original", std::nullopt, Money::fromCents(1000), "", s.staffId, std::nullopt,
                                   "e2e-key-2", std::string("e2e-key-1"), std::nullopt));
    } catch (...) {
        // A refusal is as good as the stored reply here: what counts is that nothing is booked twice.
    }
    // A second booking would make this 2. Thirty dollars were still refundable, so the remaining
    // balance alone would not have stopped another ten.
    EXPECT_EQ(s.count("refunds"), 1);
}

namespace {

// A terminal that approves every refund and notes what the primary held while it ran.
struct HoldWatchingTerminal : terminal::PaymentTerminal {
    // Hook called from inside refund(), before the approval is returned. An empty function is
    // skipped, so a test that does not need it can leave it unset.
    std::function<void()> onReversal;
    // Holds the order numbers of the sales being refunded, not those of the refunds themselves, so
    // a test can tell which sale was picked.
    std::vector<std::string> refunds;
    // Echoes the caller's order number so the reply matches its request. The fixed auth code and
    // last four digits are markers that the test looks for in the booked row.
    terminal::PaymentResult approved(std::string mon) {
        terminal::PaymentResult x;
        x.outcome = terminal::PaymentOutcome::approved;
        x.merchantOrderNo = std::move(mon);
        x.authCode = std::string("A7");
        x.cardLast4 = std::string("4242");
        return x;
    }
    QCoro::Task<terminal::PaymentResult> sale(terminal::PaymentSaleRequest q) override { co_return approved(q.merchantOrderNo); }
    QCoro::Task<terminal::PaymentResult> unreferencedRefund(terminal::UnreferencedRefundRequest q) override {
        co_return approved(q.merchantOrderNo);
    }
    QCoro::Task<terminal::PaymentResult> queryUnreferencedRefund(std::string m) override { co_return approved(m); }
    QCoro::Task<terminal::PaymentResult> voidTxn(terminal::PaymentReversalRequest q) override { co_return approved(q.merchantOrderNo); }
    // The sale is noted first, then the hook runs, then the approval is returned. While the hook
    // runs the driver is still waiting for its answer, which is the moment when the primary's hold
    // can be observed.
    QCoro::Task<terminal::PaymentResult> refund(terminal::PaymentReversalRequest q) override {
        refunds.push_back(q.origMerchantOrderNo);
        if (onReversal)
            onReversal();
        co_return approved(q.merchantOrderNo);
    }
    QCoro::Task<terminal::PaymentResult> tipAdjust(terminal::PaymentTipAdjustRequest q) override { co_return approved(q.merchantOrderNo); }
    QCoro::Task<terminal::PaymentResult> query(std::string m) override { co_return approved(m); }
    QCoro::Task<terminal::PaymentResult> queryReversal(terminal::ReversalQuery q) override { co_return approved(q.merchantOrderNo); }
    QCoro::Task<terminal::PaymentResult> batchClose() override { co_return approved("batch"); }
};

// Reports itself as mounted and finishes at once, so a recovery prompt would not leave the run
// waiting for someone to press a button.
struct SilentRecoveryPrompts : terminal::RecoveryPrompter {
    bool mounted() const override { return true; }
    QCoro::Task<void> show(terminal::RecoveryMode, terminal::PendingSale) override { co_return; }
};

// Stands in for the window that shows terminal progress. It claims to be mounted so the driver has
// a host to work with, and opening or closing a dialog does nothing.
struct HeadlessTerminalHost : terminal::TerminalDialogHost {
    bool mounted() const override { return true; }
    void open(terminal::TerminalOperationViewModel&) override {}
    void close(terminal::TerminalOperationViewModel&) override {}
    std::shared_ptr<terminal::RecoveryPrompter> recoveryPrompter() override {
        return std::make_shared<SilentRecoveryPrompts>();
    }
};

} // namespace

// Here the real CardReversalDriver sits between the flow and a fake terminal, where the first test
// stubbed that whole step. The hold is therefore taken through the primary, and the database can
// be read at three moments: during the terminal refund, after the record, and in the booked rows.
TEST(RefundEndToEnd, TheTerminalRefundsUnderThePrimarysHoldAndTheRecordGivesItUp) {
    test::RefundRouteStore s;
    const std::int64_t t = s.rows.ticket("completed", {{"subtotal", 40.0}, {"total", 40.0}});
    const std::int64_t pay = s.rows.payment(t, "credit_card", 40);
    // The terminal address stored with this sale equals the one configured on the device below, so
    // sale and device agree on the terminal.
    s.rows.insert("card_transactions", {{"ticket_id", t},
                                        {"payment_id", pay},
                                        {"merchant_order_no", std::string("M-40")},
                                        {"trans_type", std::string("sale")},
                                        {"amount", 40.0},
                                        {"terminal_ip", std::string("10.0.0.8")},
                                        {"trans_no", std::string("T-40")},
                                        {"created_at", std::int64_t{0}}});

    // The refunding staff member's device, in English.
    test::ScreenRig rig{{.primary = [&s] { return test::signedInPrimary(s, s.refunder); }}};
    auto repo = std::make_shared<TicketRepository>(rig.client);
    auto primary = std::make_shared<terminal::TerminalPrimaryRepository>(rig.services().client);

    device::InMemoryDevicePreferences prefs;
    // Written before the driver is built, because the selector and the pending-sale store below
    // both work on these same preferences.
    terminal::TerminalConfig::write(prefs, {terminal::TerminalTransport::lan, "10.0.0.8", terminal::TerminalBrand::dejavoo});
    auto payment = std::make_shared<HoldWatchingTerminal>();
    std::vector<std::vector<db::SqlValue>> heldDuringRefund;
    // Reads the holds in the middle of the refund. A select made after the run could not show
    // this, since the record has removed the hold by then.
    payment->onReversal = [&] {
        heldDuringRefund = s.db->select("SELECT key FROM app_settings WHERE key LIKE 'card_reversal_hold:%'");
    };
    // One factory is filled in, and it hands out the shared fake whatever argument it gets, so the
    // test can inspect the same object the driver used. The clock is a constant, which keeps times
    // out of the result.
    terminal::CardReversalDriver driver(
        std::make_shared<terminal::TerminalOperations>(terminal::TerminalOperationServices{
            std::make_shared<terminal::TerminalSelector>(
                prefs, terminal::TerminalFactories{{}, {}, {}, {}, [payment](const std::string&) { return payment; },
                                                   [] { return false; }}),
            std::make_shared<terminal::PendingSaleStore>(prefs), nullptr, nullptr,
            [] { return std::int64_t{1700000000000}; }, 5000ms, 5000ms}),
        std::make_shared<terminal::ApiCardReversalHolds>(primary));
    driver.setTerminalConfigured([] { return true; });
    // The sale to refund is looked up through the primary. That is how M-40 reaches the terminal
    // although this test does not pass it to the driver.
    driver.setSaleLookup(terminal::primaryCardSaleLookup(primary));
    auto host = std::make_shared<HeadlessTerminalHost>();

    const models::TicketWithDetails ticket = test::waitFor(repo->fetchTicket(t));
    RefundFlowPorts ports;
    ports.card.repo = repo;
    ports.card.showing = [] { return true; };
    ports.card.terminalConfigured = [] { return true; };
    // Passes the driver's task straight through, handing on the flow's hold key and purpose and
    // adding the ticket id. Driver, host and id are captured by reference and must live until
    // record() finishes.
    ports.card.runTerminal = [&](Money amount, QString holdKey, QString purpose, terminal::ReversalType type) {
        return driver.driveCardReversal(host, [](const QString& text) { ADD_FAILURE() << text.toStdString(); }, amount,
                                        std::move(holdKey), std::move(purpose), t, type);
    };
    ports.card.acknowledge = [](QString) -> QCoro::Task<> { co_return; };
    ports.card.errorToast = [](QString text) { ADD_FAILURE() << text.toStdString(); };
    ports.actor = [&s] { return std::optional<std::int64_t>(s.staffId); };
    // Returns the same text at each call, so in this test the hold and the idempotency key are
    // equal. The run has to work with that, as the two are sent under separate headers.
    ports.newKey = [] { return QStringLiteral("held-key-1"); };
    ports.toast = [](QString kind, QString text) {
        if (kind == QLatin1String("error"))
            ADD_FAILURE() << text.toStdString();
    };
    RefundFlow flow(ticket, std::move(ports));

    RefundResult result;
    result.kind = QStringLiteral("amount");
    result.target = QStringLiteral("original");
    // 1250 cents is 12.5 dollars, again exact as a double, and differs from the first test's
    // amount.
    result.amount = Money::fromCents(1250);
    result.refundTotal = Money::fromCents(1250);
    ASSERT_TRUE(test::waitFor(flow.record(result), 10000));

    // Comparing the whole list also proves that the terminal was asked once, not just that M-40
    // was among the requests.
    EXPECT_EQ(payment->refunds, std::vector<std::string>{"M-40"}) << "the sale the primary's journal names";
    // The hold's key ends in the ticket id, so ticket 1 would give card_reversal_hold:1. The hook
    // matched on the prefix, so a hold on another ticket would show up here as an extra row.
    EXPECT_EQ(heldDuringRefund, (std::vector<std::vector<db::SqlValue>>{{"card_reversal_hold:" + std::to_string(t)}}))
        << "the primary held the ticket while the terminal gave the money back";
    // The helper takes the text after FROM, which lets the condition ride along with the table
    // name.
    EXPECT_EQ(s.count("app_settings WHERE key LIKE 'card_reversal_hold:%'"), 0) << "the record gave the hold up";
    // A7 and 4242 come from approved() in the fake, so finding them here shows that the terminal's
    // reply went through the driver and the flow into the row.
    EXPECT_EQ(s.db->select("SELECT trans_type, amount, orig_merchant_order_no, auth_code, card_last4 FROM card_transactions "
                           "WHERE trans_type = 'refund'"),
              (std::vector<std::vector<db::SqlValue>>{
                  {std::string("refund"), 12.5, std::string("M-40"), std::string("A7"), std::string("4242")}}));
    EXPECT_EQ(s.db->select("SELECT method, amount FROM payments WHERE ticket_id = ? AND amount < 0", {t}),
              (std::vector<std::vector<db::SqlValue>>{{std::string("credit_card"), -12.5}}));
}
