// The Void and Refund of the card transactions screen as staff see them, over the demonstration
// store's primary with a terminal that approves: the button of an open and of a settled sale, the
// refund's keypad and confirmation, the hold notice, and the summary the voided sale shows after.

#include "core/data/changed_domains_interceptor.h"
#include "core/network/client/money_failure.h"
#include "features/card_transactions/data/card_transaction_repository.h"
#include "features/card_transactions/presentation/card_transaction_actions.h"
#include "features/card_transactions/presentation/card_transactions_view_model.h"
#include "qml_harness.h"
#include "ready_task.h"
#include "screen_rig.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/kit_dialogs.h"
#include "core/utils/detach.h"
#include "wait.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::card_transactions;

namespace {

// Joins the QML view, the demonstration primary and a scripted terminal into one screen. The
// constructor prepares the sales and the client, screen() builds the view model on them, and the
// test loads the QML with it. The helpers below then click and read the screen as staff would.
struct ReversalScreenRig {
    test::QmlHarness harness;
    std::optional<KitDialogs> dialogs;
    test::ScreenRig rig;
    std::shared_ptr<CardTransactionRepository> repository;
    // Counts reversals sent to the terminal, which tells a cancelled or refused attempt (0) from
    // one that reached the card.
    int terminalCalls = 0;
    // Toasts and money failures both land here, so a failing check can print what staff would have
    // seen.
    std::vector<QString> errors;
    // While false, a confirmation is answered with yes at once; when true, the real dialog opens
    // and waits for a click.
    bool confirmWithDialog = false;

    ReversalScreenRig() {
        setActiveLanguage(AppLanguage::English);
        EXPECT_TRUE(harness.loadBlank());
        // One sign-in covers reading the card journal, refunding and voiding.
        const std::string token = rig.demo()
                                      .fx.tokens
                                      .mint({Permission::accessCCtransaction, Permission::refundOrder,
                                             Permission::voidTicket},
                                            true, 1, std::chrono::hours(1))
                                      .token;
        client = test::ScreenRig::connect(test::signedInPrimary(rig.demo(), token), {});
        // Passes the domains a reply names as changed on to the rig's bus.
        client->addInterceptor(std::make_shared<data::ChangedDomainsInterceptor>(&rig.bus));
        repository = std::make_shared<CardTransactionRepository>(client);
        // The four newest card sales stand in the open batch, whatever the hour; the rest are settled.
        rig.demo().db->execute("UPDATE card_transactions SET settled = 1 WHERE trans_type = 'sale'");
        // Has to follow the statement that settles the sales; the other way round, these four
        // would be settled again. Their batch number is cleared because an open sale belongs to no
        // batch yet.
        rig.demo().db->execute("UPDATE card_transactions SET settled = 0, batch_no = NULL WHERE id IN (SELECT id "
                               "FROM card_transactions WHERE trans_type = 'sale' ORDER BY id DESC LIMIT 4)");
    }

    CardReversalDeps deps(std::function<bool()> mounted) {
        CardReversalDeps d;
        d.repository = [r = repository] { return r; };
        d.signedInStaff = [] { return std::optional<std::int64_t>(1); };
        // Runs the action without looking at the permission asked for, as if staff had been
        // granted it.
        d.withPrivilege = [](Permission, std::function<QCoro::Task<>()> action) { return granted(std::move(action)); };
        d.mounted = std::move(mounted);
        d.terminal.hasTerminal = [] { return true; };
        d.terminal.transport = [] { return std::string("lan"); };
        // Approves at once. The order number is made from the ticket, so ticket 900 gives RV900.
        d.terminal.reverse = [this](Money, QString, std::string, std::optional<std::string>, std::optional<std::string>,
                                    QString, std::int64_t ticketId, terminal::ReversalType) {
            ++terminalCalls;
            terminal::PaymentResult r;
            r.outcome = terminal::PaymentOutcome::approved;
            r.merchantOrderNo = "RV" + std::to_string(ticketId);
            r.responseCode = "00";
            return test::ready(CardReversalStepResult{std::nullopt, r});
        };
        d.errorToast = [this](QString m) { errors.push_back(m); };
        d.moneyFailure = [this](const network::MoneyFailure& f) {
            errors.push_back(QString::fromStdString("money failure " + f.operation + " " + f.errorCode.value_or("")));
        };
        d.confirm = [this](TransactionConfirm c) {
            if (confirmWithDialog)
                return showTransactionConfirmDialog(*dialogs, std::move(c));
            return test::ready(true);
        };
        // No delays are listed, so the test does not sit out waits between commits.
        d.commitDelays = {};
        return d;
    }

    // A static coroutine that takes the action by value: the function then lives in the
    // coroutine's own frame until it has finished. A capturing lambda written as a coroutine could
    // lose its captures while suspended.
    static QCoro::Task<bool> granted(std::function<QCoro::Task<>()> action) {
        co_await action();
        co_return true;
    }

    // Builds the view model on the rig's ports and waits for the list to show rows, so a caller
    // can go through visibleRows straight away.
    std::unique_ptr<CardTransactionsViewModel> screen() {
        CardTransactionsPorts p;
        p.screen = rig.services();
        p.screen.dialogs = &*dialogs;
        const auto repo = repository;
        const auto api = client;
        p.journal = std::make_shared<CardJournal>(CardJournal{
            [repo] { return repo; }, [api] { return std::make_shared<CardReversalHoldRepository>(api); }});
        p.batchScope = [] { return QString(); };
        p.signedInStaff = [] { return std::optional<std::int64_t>(1); };
        p.holds = [](Permission) { return true; };
        p.reversal = [this] {
            CardReversalPanelPorts r;
            r.deps = [this](std::function<bool()> mounted) { return deps(std::move(mounted)); };
            // Answers with the cap, so a refund asks for the full amount still open and no keypad
            // appears. The keypad is opened by itself later on.
            r.askAmount = [](QString, Money cap) { return test::ready(std::optional<Money>(cap)); };
            r.errorToast = [this](QString m) { errors.push_back(m); };
            return r;
        };
        auto vm = std::make_unique<CardTransactionsViewModel>(std::move(p));
        EXPECT_TRUE(test::waitUntil([&] { return vm->listState() == "rows"; }));
        return vm;
    }

    std::shared_ptr<network::ApiClient> client;

    // Waits for a visible item of that name and returns null if none turns up in time, so it also
    // serves as a check that something is shown.
    QQuickItem* find(const QString& name) {
        QQuickItem* found = nullptr;
        test::waitUntil([&] { return (found = test::findVisibleItem(harness.view().contentItem(), name)); });
        return found;
    }
    // Waits for a frame first, so the text read is that of the latest change.
    QString shownText() {
        EXPECT_TRUE(harness.waitForFrame());
        return test::visibleText(harness.view().contentItem());
    }
    // The first row in list order that can be reversed and is settled, or open, as asked; empty
    // when the list has none.
    std::optional<CardTransactionDto> firstSale(const CardTransactionsViewModel& vm, bool settled) {
        for (const auto& row : vm.visibleRows())
            if (row.isReversableSale() && row.settled == settled)
                return row;
        return std::nullopt;
    }
    void select(CardTransactionsViewModel& vm, std::int64_t id) {
        harness.click(find(QStringLiteral("cardTxRow-%1").arg(id)));
        EXPECT_TRUE(test::waitUntil([&] { return vm.selected() && vm.selected()->id == id; }));
        // The ticket's hold is read before the panel offers anything.
        test::waitUntil([&] { return vm.reversal()->state() != "hidden" || vm.panelState() != "sale"; });
    }
};

} // namespace

TEST(CardReversalScreen, TheButtonsTheRefundConfirmationTheHoldNoticeAndTheVoidSummary) {
    ReversalScreenRig t;
    auto vm = t.screen();
    ASSERT_TRUE(t.harness.load("features/card_transactions/presentation/CardTransactionsScreen.qml",
                               {{"vm", QVariant::fromValue(vm.get())}}));
    // Made after the screen is loaded, since the dialogs need the view's engine. The content item
    // comes through a function, so it is looked up when needed and not fixed here.
    t.dialogs.emplace([&t] { return t.harness.view().contentItem(); }, t.harness.view().engine());

    // An open sale offers Void.
    const auto open = t.firstSale(*vm, false);
    ASSERT_TRUE(open);
    t.select(*vm, open->id);
    ASSERT_TRUE(t.find("cardReversalButton"));
    EXPECT_EQ(t.find("cardReversalButtonLabel")->property("text").toString(), "Void");
    t.harness.shotEveryScript(QStringLiteral("card_reversal_void_button"));

    // A settled sale of the history offers Refund, confirmed with the preview's figures.
    vm->showRange(QDate(2000, 1, 1), QDate::currentDate());
    // The state may still read "rows" from the open batch, so the wait also asks for a settled
    // sale, which the history brings.
    ASSERT_TRUE(test::waitUntil([&] { return vm->listState() == "rows" && t.firstSale(*vm, true).has_value(); }));
    const auto settled = t.firstSale(*vm, true);
    t.select(*vm, settled->id);
    ASSERT_TRUE(t.find("cardReversalButton"));
    EXPECT_EQ(t.find("cardReversalButtonLabel")->property("text").toString(), "Refund");
    t.harness.shotEveryScript(QStringLiteral("card_reversal_refund_button"));
    // From here the real dialog waits for a click. Awaiting pressNow would hold up the test before
    // it could click, so the press is detached and a failure in it is reported through the
    // handler.
    t.confirmWithDialog = true;
    utils::detach(vm->reversal()->pressNow(), [](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& x) {
            ADD_FAILURE() << "the refund failed: " << x.what();
        }
    });
    if (!t.find("transactionConfirmSummary")) {
        for (const auto& e : t.errors)
            ADD_FAILURE() << e.toStdString();
        for (const auto& e : t.rig.events)
            ADD_FAILURE() << e.message << " " << e.context.dump();
        // FAIL returns from the test, and vm is destroyed before t. The screen bound to vm is
        // therefore unloaded first, after the collected errors and events have been printed.
        const bool blank = t.harness.loadBlank();
        EXPECT_TRUE(blank);
        FAIL() << "no confirmation: " << vm->reversal()->state().toStdString() << " busy " << vm->reversal()->busy()
               << " fetching " << vm->reversal()->fetching() << " toasts " << t.errors.size();
    }
    const QString confirm = t.shownText();
    EXPECT_TRUE(confirm.contains("Refund total  ")) << confirm.toStdString();
    EXPECT_TRUE(confirm.contains("will be refunded to")) << confirm.toStdString();
    t.harness.shotEveryScript(QStringLiteral("card_reversal_refund_confirm"));
    t.harness.click(t.find("transactionConfirmCancel"));
    // The detached press ends some time after the click; the count below means something once it
    // is no longer busy.
    ASSERT_TRUE(test::waitUntil([&] { return !vm->reversal()->busy(); }));
    EXPECT_EQ(t.terminalCalls, 0) << "a cancelled refund sends nothing";

    // The refund's keypad starts at what may still go back to the card.
    const QVariantMap keypad{{QStringLiteral("title"), QStringLiteral("Refund amount")},
                             {QStringLiteral("initial"), 12.5},
                             {QStringLiteral("maxValue"), 12.5}};
    // The lambda is a coroutine and a temporary, so it captures nothing. The pointer and the map
    // are parameters, which are kept in the coroutine's frame while the dialog is open.
    utils::detach(
        [](KitDialogs* d, QVariantMap p) -> QCoro::Task<> {
            co_await d->showAt(QUrl(QStringLiteral("qrc:/Glimmerpad/features/card_transactions/presentation/"
                                                   "RefundAmountDialog.qml")),
                               p);
        }(&*t.dialogs, keypad),
        {});
    ASSERT_TRUE(t.find("amountNumpad"));
    // The initial 12.5 is shown as money with two decimals.
    EXPECT_EQ(t.find("amountNumpadAmount")->property("text").toString(), "$12.50");
    t.harness.shotEveryScript(QStringLiteral("card_reversal_refund_keypad"));
    t.harness.click(t.find("amountNumpadCancel"));

    // A hold on the sale's ticket stands in place of the button.
    t.rig.demo().db->execute("INSERT INTO app_settings (key, value) VALUES (?, ?)",
                             {"card_reversal_hold:" + std::to_string(*settled->ticketId),
                              nlohmann::json{{"v", 1}, {"holdKey", "other"}, {"ticketId", *settled->ticketId},
                                             {"purpose", "card_tx_refund"}, {"staffName", "Rita"},
                                             {"deviceId", "front-2"}, {"acquiredAt", "2026-12-17T10:00:00.000Z"}}
                                  .dump()});
    // The row went straight into the database, so no reply announced it and the note has to be
    // told to read again.
    vm->reversal()->holdNote()->reload();
    ASSERT_TRUE(t.find("cardReversalHoldNote"));
    EXPECT_TRUE(t.shownText().contains("A card refund for this sale was started on"));
    t.harness.shotEveryScript(QStringLiteral("card_reversal_hold_note"));

    // The open sale voided: it shows its summary.
    vm->showCurrentBatch();
    ASSERT_TRUE(test::waitUntil([&] { return vm->listState() == "rows"; }));
    // Confirmations are answered with yes again, which lets the press below be awaited.
    t.confirmWithDialog = false;
    // The first open sale the primary lets go alone (a ticket that also sold a gift card, package or
    // certificate is voided whole from the ticket, and says so).
    std::vector<CardTransactionDto> candidates;
    // The rows are copied before the loop, because selecting and voiding can reload the list while
    // it is being gone through.
    for (const auto& row : vm->visibleRows())
        if (row.isReversableSale() && !row.settled)
            candidates.push_back(row);
    for (const auto& row : candidates) {
        t.select(*vm, row.id);
        test::waitFor(vm->reversal()->pressNow());
        // A sale the primary turns down leaves the count at 0 and the next one is tried. The first
        // that reaches the terminal ends the loop, so a second sale is not voided and the count
        // must be exactly 1.
        if (t.terminalCalls > 0)
            break;
    }
    ASSERT_EQ(t.terminalCalls, 1) << (t.errors.empty() ? std::string() : t.errors.back().toStdString());
    ASSERT_TRUE(test::waitUntil([&] { return vm->panelState() == "reversal"; })) << vm->panelState().toStdString();
    ASSERT_TRUE(t.find("cardReversalSummary"));
    const QString summary = t.shownText();
    EXPECT_TRUE(summary.contains("Voided Transaction")) << summary.toStdString();
    EXPECT_TRUE(summary.contains("Voided before settlement. Not included in batch revenue.")) << summary.toStdString();
    t.harness.shotEveryScript(QStringLiteral("card_reversal_void_summary"));
    // Unloads the screen while vm still exists, as vm is destroyed before the harness that shows
    // it.
    ASSERT_TRUE(t.harness.loadBlank());
}
