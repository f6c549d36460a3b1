// The two gift cards the demonstration store sold this month, refunded from their detail page as the
// store's Admin over the in-process primary: the one paid in cash, and the one paid by card, whose
// money goes back through the card terminal (a Dejavoo stand-in on this machine).

#include "core/admin/demo_sales.h"
#include "core/data/changed_domains_interceptor.h"
#include "core/device/device_preferences.h"
#include "core/network/client/api_client.h"
#include "core/terminal/dejavoo_payment_terminal.h"
#include "core/terminal/pending_refund_payout_store.h"
#include "core/terminal/pending_sale_store.h"
#include "core/terminal/terminal_config.h"
#include "fakes/fake_dejavoo.h"
#include "features/card_transactions/data/card_reversal_hold_repository.h"
#include "features/card_transactions/data/card_transaction_repository.h"
#include "features/gift_cards/data/gift_card_admin_queries.h"
#include "features/gift_cards/data/gift_card_admin_repository.h"
#include "features/gift_cards/data/gift_card_promo_rule_repository.h"
#include "features/gift_cards/data/gift_card_refund_records.h"
#include "features/gift_cards/presentation/gift_card_detail_view_model.h"
#include "features/gift_cards/presentation/gift_cards_screen_view_model.h"
#include "features/staff/data/staff_auth_repository.h"
#include "features/terminal/data/terminal_primary_repository.h"
#include "features/terminal/presentation/api_card_reversal_holds.h"
#include "features/terminal/presentation/card_reversal_driver.h"
#include "features/terminal/presentation/terminal_operations.h"
#include "features/terminal/presentation/terminal_screen_host.h"
#include "features/terminal/presentation/terminal_services.h"
#include "qml_harness.h"
#include "ready_task.h"
#include "screen_rig.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/kit_dialogs.h"
#include "wait.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQuickItem>

#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::gift_cards;
using namespace std::chrono_literals;

namespace {

// Signed in with the Admin's PIN, who holds the gift card rights.
struct AdminStaff : terminal::PayoutStaff {
    // Grants each permission it is asked about, so these tests exercise the refund and not the
    // rights check.
    bool can(Permission) const override { return true; }
    std::optional<std::int64_t> staffId() const override { return 1; }
    // There is no token to hand out here; the desk puts the Admin's action token in the headers of
    // its client instead.
    std::optional<std::string> takeToken() override { return std::nullopt; }
    void restoreToken(const std::string&) override {}
    std::optional<std::int64_t> lastElevatedStaffId() const override { return std::nullopt; }
    QCoro::Task<bool> askPrivilege(Permission) override { co_return true; }
};

// The gift card pages over the demonstration store, with a Dejavoo terminal on the LAN that approves
// every refund it is sent.
struct DemoGiftCardDesk {
    // Builds the answer from the request text: a Return is answered as a Return and anything else
    // as a Sale, both approved. The requests stay available through transactions(), which the
    // refund tests read.
    test::FakeDejavoo dejavoo{[](const std::string& transaction) {
        return test::FakeDejavoo::answer(
            "0", transaction.find("<TransType>Return</TransType>") != std::string::npos ? "Return" : "Sale",
            "<RespMSG>Approved</RespMSG><AuthCode>R77</AuthCode><TransNum>31</TransNum>"
            "<ExtData>AcntLast4=4417,CardType=VISA</ExtData>");
    }};
    // Declared ahead of the queries, which hold a pointer to its bus, so the bus is destroyed
    // after them.
    test::ScreenRig rig;
    AppToast toast{nullptr};
    // A QPointer turns null when its item is deleted, so the dialogs never get a dangling overlay.
    // It is also null until a page has been loaded.
    QPointer<QQuickItem> overlay;
    // The overlay is looked up on each use because it is set after the dialogs are built, once a
    // page is loaded.
    KitDialogs kit{[this] { return overlay.data(); }};
    device::InMemoryDevicePreferences prefs;
    // Captures this and reads rig.client at each call. The constructor swaps that client after the
    // members are initialised, and a copy taken here would keep the one without the Admin's
    // headers.
    std::shared_ptr<GiftCardAdminRepository> repository =
        std::make_shared<GiftCardAdminRepository>([this] { return rig.client; });
    std::shared_ptr<GiftCardPromoRuleRepository> promo =
        std::make_shared<GiftCardPromoRuleRepository>([this] { return rig.client; });
    GiftCardAdminQueries queries{repository, promo, &rig.bus};
    // Uses the same preferences as the terminal stores, so one desk acts as one device. It gets no
    // logger and its change callback does nothing.
    std::shared_ptr<PendingCardRefundStore> pending =
        std::make_shared<PendingCardRefundStore>(prefs, nullptr, [] {});
    // Starts empty and is filled by buildTerminal; the ports and services read it afterwards.
    std::shared_ptr<terminal::TerminalServices> terms = std::make_shared<terminal::TerminalServices>();
    std::unique_ptr<GiftCardsScreenViewModel> list;
    std::unique_ptr<GiftCardDetailViewModel> vm;
    // Declared last so that it is destroyed first: the loaded page goes away before the view
    // models it is bound to.
    test::QmlHarness harness{QSize(1180, 820)};

    // The order matters. The PIN lookup uses the rig's first client, its token goes into the
    // headers of a second one, and the terminal is built last because it copies the client it
    // finds.
    DemoGiftCardDesk() {
        staff::StaffAuthRepository auth([c = rig.client] { return c; });
        const auto admin = test::waitFor(auth.findByPin("2468"));
        // A fatal assertion cannot be used in a constructor, so a failed sign-in is recorded and
        // execution goes on. That is why the token below is guarded again.
        EXPECT_TRUE(admin && admin->staff.isOwnerRole);
        test::ScreenRigPrimary link{rig.demo().pipeline, rig.demo().fx.cert.fingerprint, {}};
        link.headers.set("Content-Type", "application/json");
        link.headers.set("Authorization", "Bearer " + rig.demo().lanToken);
        link.headers.set("X-Action-Token", admin ? admin->actionToken.toStdString() : std::string());
        // Replaces the client for the rest of the desk's life. Code that copies rig.client has to
        // run after this line.
        rig.client = test::ScreenRig::connect(link, {});
        // Shares the bus with the queries, and is added before the new client sends its first
        // request.
        rig.client->addInterceptor(std::make_shared<data::ChangedDomainsInterceptor>(&rig.bus));
        toast.attachHost();
        buildTerminal();
    }

    // Wires the terminal parts over the current client and the desk's preferences, then publishes
    // them through terms. Must run once, before services() or refundPorts() is called.
    void buildTerminal() {
        // Written before the selector is created over the same preferences, so the LAN transport
        // and the Dejavoo brand are already chosen when it reads them.
        terminal::TerminalConfig::write(prefs, {terminal::TerminalTransport::lan, "127.0.0.1", terminal::TerminalBrand::dejavoo});
        auto client = rig.client;
        auto primary = std::make_shared<terminal::TerminalPrimaryRepository>([client] { return client; });
        // The fake's port is read at run time and copied into the factory, so nothing depends on a
        // fixed number.
        const quint16 port = dejavoo.port();
        // One terminal factory is supplied, the one that builds a Dejavoo terminal, which matches
        // the configured brand. The others are empty.
        auto selector = std::make_shared<terminal::TerminalSelector>(
            prefs, terminal::TerminalFactories{{}, {}, {}, {},
                                               [port](const std::string&) {
                                                   terminal::DejavooOptions o;
                                                   o.address = "127.0.0.1";
                                                   o.port = port;
                                                   // Short limits keep a failed exchange from holding
                                                   // the test for long: five seconds for an operation
                                                   // and two for the connection.
                                                   o.saleTimeout = 5000ms;
                                                   o.shortTimeout = 5000ms;
                                                   o.settleTimeout = 5000ms;
                                                   o.connectTimeout = 2000ms;
                                                   return std::make_shared<terminal::DejavooPaymentTerminal>(std::move(o));
                                               },
                                               [] { return false; }});
        auto markers = std::make_shared<terminal::PendingSaleStore>(prefs);
        auto payoutRecords = std::make_shared<terminal::PendingRefundPayoutStore>(prefs);
        auto operations = std::make_shared<terminal::TerminalOperations>(terminal::TerminalOperationServices{
            selector, markers, nullptr, nullptr, [] { return std::int64_t{1700000000000}; }, 5000ms, 5000ms});
        // Holds go through the primary's API and are not written to the device's preferences,
        // which is why the last test looks for leftovers in the primary's database.
        auto holds = std::shared_ptr<terminal::CardReversalHolds>(std::make_shared<terminal::ApiCardReversalHolds>(primary));
        // Works on the same operations and holds as the rest of the desk. The three setters that
        // follow complete it before a refund can start.
        auto reversals = std::make_shared<terminal::CardReversalDriver>(operations, holds);
        reversals->setTerminalConfigured([] { return true; });
        reversals->setTransportName([] { return std::string("lan"); });
        reversals->setSaleLookup(terminal::primaryCardSaleLookup(primary));
        terminal::TerminalScreenHost::Parts parts;
        // Both functions return pointers to members of this desk, so the host must not be used
        // after the desk is gone, and the desk must stay where it was built.
        parts.dialogs = [this]() -> KitDialogs* { return &kit; };
        parts.toast = [this]() -> AppToast* { return &toast; };
        parts.markers = markers;
        parts.records = payoutRecords;
        parts.orderNumberOf = [primary](std::int64_t id) { return primary->ticketOrderNumber(id); };
        parts.staff = std::make_shared<AdminStaff>();
        parts.mounted = [] { return true; };
        // Fills the object that terms already points to instead of replacing it, so whoever holds
        // the shared pointer sees the finished parts.
        terms->selector = selector;
        terms->markers = markers;
        terms->payoutRecords = payoutRecords;
        terms->operations = operations;
        terms->reversals = reversals;
        terms->host = std::make_shared<terminal::TerminalScreenHost>(std::move(parts));
    }

    // The refund's ports as the feature's module gives them: the card journal, the terminal step and
    // the hold's release over this device's client.
    std::shared_ptr<const GiftCardRefundPorts> refundPorts() {
        auto p = std::make_shared<GiftCardRefundPorts>();
        p->clock = [] { return QDateTime::currentDateTimeUtc(); };
        // No delays are listed, so a test has no retry pauses to sit through.
        p->retryDelays = {};
        p->terminalConfigured = [] { return true; };
        auto journal = std::make_shared<card_transactions::CardTransactionRepository>(rig.client);
        p->saleForTicket = [journal](std::int64_t ticketId) {
            // The journal and the id are parameters, not captures. Parameters are copied into the
            // coroutine's frame, while captures live in the closure, a temporary that is gone once
            // the task has been returned.
            return [](std::shared_ptr<card_transactions::CardTransactionRepository> journal,
                      std::int64_t ticketId) -> QCoro::Task<std::optional<GiftCardSaleInfo>> {
                // Named locals live in the coroutine's frame and stay valid across the await, even
                // if the call takes them by reference.
                const std::optional<QString> anyOrder;
                const std::optional<std::chrono::milliseconds> within = 10000ms;
                const auto sale = co_await journal->saleForTicket(ticketId, anyOrder, within);
                // No sale gives no info at all. A sale without a merchant order number still gives
                // its amount, with the number left at its default.
                if (!sale)
                    co_return std::nullopt;
                GiftCardSaleInfo info;
                if (sale->merchantOrderNo)
                    info.merchantOrderNo = sale->merchantOrderNo->toStdString();
                info.amount = sale->amount;
                co_return info;
            }(journal, ticketId);
        };
        const auto services = terms;
        // Guarded because the error callback may run later than this call; it checks the pointer
        // and drops the message if the toast no longer exists.
        const QPointer<AppToast> shown = &toast;
        p->cardReversal = [services, shown](Money amount, QString key, std::int64_t ticketId) {
            std::function<void(const QString&)> errorToast = [shown](const QString& text) {
                if (shown)
                    shown->error(text);
            };
            // The refund goes through the shared driver with the screen host, under the caller's
            // key and ticket id. Those two also identify the hold to release later, so they must
            // be passed on unchanged.
            return services->reversals->driveCardReversal(services->host, std::move(errorToast), amount, std::move(key),
                                                          QStringLiteral("gift_card_refund"), ticketId,
                                                          terminal::ReversalType::refund);
        };
        auto client = rig.client;
        // As with the sale lookup, client, key and ticket id are passed as parameters so that they
        // outlive the call that starts the coroutine.
        p->releaseHold = [client](QString key, std::int64_t ticketId) {
            return [](std::shared_ptr<network::ApiClient> client, QString key, std::int64_t ticketId) -> QCoro::Task<> {
                // Lives in the coroutine's frame, so it is still there when the release resumes.
                card_transactions::CardReversalHoldRepository holds(client);
                co_await holds.release(key.toStdString(), ticketId);
            }(client, std::move(key), ticketId);
        };
        return p;
    }

    // Collects what both screens need. It holds raw pointers to the desk's members and copies of
    // its shared ones, so the result must not be used after the desk.
    GiftCardScreenServices services() {
        GiftCardScreenServices s;
        s.admin.screen = rig.services();
        s.admin.screen.dialogs = &kit;
        s.admin.screen.toast = &toast;
        s.admin.holds = [](Permission) { return true; };
        s.queries = &queries;
        s.repository = repository;
        s.promoRules = promo;
        s.pendingRefunds = pending;
        // The same id that AdminStaff reports, so the screen and the terminal host agree on who is
        // acting.
        s.staffId = [] { return std::optional<std::int64_t>(1); };
        // An optional that holds a value: the setting is known and on, which differs from not
        // being known yet. The next one is known and off.
        s.saleEnabled = [] { return std::optional<bool>(true); };
        s.onlineEnabled = [] { return std::optional<bool>(false); };
        // Lists the open holds and returns the first one for this ticket, or nothing when none
        // matches.
        s.cardReversalHold = [client = rig.client](std::int64_t ticketId) {
            return [](std::shared_ptr<network::ApiClient> client,
                      std::int64_t ticketId) -> QCoro::Task<std::optional<models::CardReversalHoldDto>> {
                card_transactions::CardReversalHoldRepository holds(client);
                const std::vector<models::CardReversalHoldDto> all = co_await holds.list();
                for (const models::CardReversalHoldDto& hold : all)
                    if (hold.ticketId == ticketId)
                        co_return hold;
                co_return std::nullopt;
            }(client, ticketId);
        };
        s.packagePending = [](std::int64_t) { return false; };
        s.certificatePending = [](std::int64_t) { return false; };
        // Set by buildTerminal and null before it, so services() depends on the constructor having
        // finished.
        s.refundPayouts = terms->payoutRecords;
        // Makes a new set of ports on each call, though they all lead to the same terminal
        // services and client.
        s.refund = refundPorts();
        s.userAction = [](nlohmann::ordered_json, QString) {};
        return s;
    }

    // Reads the list with an empty search, which asks for inactive cards as well, then compares
    // codes exactly. Gives nothing when no card has the code.
    std::optional<GiftCardAdminDto> card(const char* code) {
        for (const GiftCardAdminDto& c : test::waitFor(repository->listAll(QString())))
            if (c.code == QString::fromLatin1(code))
                return c;
        return std::nullopt;
    }

    // The card's detail page, loaded.
    bool open(std::int64_t id) {
        vm = std::make_unique<GiftCardDetailViewModel>(services(), id);
        if (!harness.load("features/gift_cards/presentation/GiftCardDetailScreen.qml", {{"vm", QVariant::fromValue(vm.get())}}))
            return false;
        // From here the dialogs have an item to open over, so this has to come before the refund's
        // confirmation.
        overlay = harness.root();
        // Waits for the card, its ledger and the refund button together. Starting as soon as the
        // card is ready could find the refund not yet enabled.
        return test::waitUntil([&] { return vm->cardState() == "ready" && vm->ledgerState() == "rows" && vm->refundEnabled(); });
    }
    // "Refund purchase", then its confirmation.
    bool refund() {
        vm->refund();
        QQuickItem* confirm = nullptr;
        // The lookup assigns inside the condition, so the item found by the successful poll is the
        // one clicked. If it does not appear, the refund counts as failed.
        if (!test::waitUntil([&] { return (confirm = test::findVisibleItem(harness.view().contentItem(), "settingsConfirmConfirm")) != nullptr; }))
            return false;
        // Clicks the real button, so the page's own confirmation path runs instead of a shortcut
        // through the view model.
        harness.click(confirm);
        // Allows 15 seconds, more than a 5 second terminal step or the 10 second sale lookup takes
        // on its own.
        return test::waitUntil([&] { return vm->refunded(); }, 15000);
    }
    std::int64_t count(const std::string& sql, const std::vector<db::SqlValue>& binds) { return rig.count(sql, binds); }
};

} // namespace

TEST(GiftCardRefundDemoStore, TheListShowsTheCardsSoldOnTicketsThisMonth) {
    DemoGiftCardDesk d;
    d.list = std::make_unique<GiftCardsScreenViewModel>(d.services());
    ASSERT_TRUE(d.harness.load("features/gift_cards/presentation/GiftCardsScreen.qml", {{"vm", QVariant::fromValue(d.list.get())}}));
    d.overlay = d.harness.root();
    ASSERT_TRUE(test::waitUntil([&] { return d.list->listState() == "rows"; }));
    // Lets pending events run, so the text is read from a page that has caught up with its rows.
    QCoreApplication::processEvents();
    const QString shown = test::visibleText(d.harness.root());
    for (const char* code : {network::kDemoCashGiftCardCode, network::kDemoCardGiftCardCode}) {
        // Adds the code to a failure message, since both passes of the loop run the same check.
        SCOPED_TRACE(code);
        EXPECT_TRUE(shown.contains(QString::fromLatin1(code)));
    }
    EXPECT_TRUE(shown.contains("$50.00"));
    EXPECT_TRUE(shown.contains("$80.00"));
}

TEST(GiftCardRefundDemoStore, ACashSoldCardRefundedFromItsDetailIsRefundedAndInactive) {
    DemoGiftCardDesk d;
    const auto card = d.card(network::kDemoCashGiftCardCode);
    // Fatal because the lines below dereference the card.
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->active);
    ASSERT_TRUE(d.open(card->id));
    ASSERT_TRUE(d.refund());
    QCoreApplication::processEvents();
    EXPECT_FALSE(d.vm->active());
    // A refunded card offers no second refund.
    EXPECT_FALSE(d.vm->refundEnabled());
    const QString shown = test::visibleText(d.harness.root());
    EXPECT_TRUE(shown.contains("Refunded"));
    EXPECT_TRUE(shown.contains("Already refunded"));
    d.harness.shotEveryLook("gift_card_demo_cash_refunded");
    EXPECT_TRUE(d.dejavoo.transactions().empty()) << "cash goes back from the drawer";
    // What the primary keeps: the card's refund row and the cash given back on its ticket.
    EXPECT_EQ(d.count("SELECT COUNT(*) FROM gift_card_transactions WHERE gift_card_id = ? AND type = 'refund'", {card->id}), 1);
    // The cash row is negative because money leaves the drawer: -50.00 times 100 is -5000.
    // Rounding avoids comparing an inexact floating point product, and the join finds the payment
    // through the ticket that sold the card.
    EXPECT_EQ(d.count("SELECT COUNT(*) FROM payments p JOIN ticket_gift_cards g ON g.ticket_id = p.ticket_id "
                      "WHERE g.code = ? AND p.method = 'cash' AND ROUND(p.amount * 100) = -5000",
                      {std::string(network::kDemoCashGiftCardCode)}),
              1);
}

TEST(GiftCardRefundDemoStore, ACardPaidCardRefundedThroughTheTerminalLeavesNoPendingRecord) {
    DemoGiftCardDesk d;
    const auto card = d.card(network::kDemoCardGiftCardCode);
    ASSERT_TRUE(card);
    ASSERT_TRUE(d.open(card->id));
    // A failure prints the last toast and the visible text, since a plain false would not show at
    // which step the refund stopped.
    ASSERT_TRUE(d.refund()) << d.toast.message().toStdString() << " | "
                            << test::visibleText(d.harness.view().contentItem()).toStdString();
    EXPECT_FALSE(d.vm->active());
    // Exactly one request, so the customer is not paid twice. It is fatal because the next lines
    // read the first entry.
    ASSERT_EQ(d.dejavoo.transactions().size(), 1u);
    EXPECT_NE(d.dejavoo.transactions()[0].find("<TransType>Return</TransType>"), std::string::npos);
    // The full 80.00 goes back to the card, sent with two decimals.
    EXPECT_NE(d.dejavoo.transactions()[0].find("<Amount>80.00</Amount>"), std::string::npos);
    EXPECT_FALSE(d.pending->peek(card_transactions::CardRefundKind::giftCard, card->id)) << "the booked refund leaves no record on this device";
    // The primary's journal holds one refund row for the ticket that sold the card, matching the
    // single request the terminal received.
    EXPECT_EQ(d.count("SELECT COUNT(*) FROM card_transactions c JOIN ticket_gift_cards g ON g.ticket_id = c.ticket_id "
                      "WHERE g.code = ? AND c.trans_type = 'refund'",
                      {std::string(network::kDemoCardGiftCardCode)}),
              1);
    // The hold taken for the reversal must be gone once the refund is booked. The count covers the
    // holds of all tickets, not just this one.
    EXPECT_EQ(d.count("SELECT COUNT(*) FROM app_settings WHERE key LIKE 'card_reversal_hold:%'", {}), 0);
}
