// The tip on the card transactions screen, over the demonstration store's primary: a sale's tip
// typed on its keypad and saved changes its ticket; leaving a sale with an unsaved tip asks first.

#include "core/network/client/money_failure.h"
#include "features/card_transactions/data/card_transaction_repository.h"
#include "features/card_transactions/presentation/card_tip_adjust.h"
#include "features/card_transactions/presentation/card_tip_entry.h"
#include "features/card_transactions/presentation/card_transactions_view_model.h"
#include "qml_harness.h"
#include "ready_task.h"
#include "screen_rig.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/kit_dialogs.h"
#include "wait.h"
#include "core/data/changed_domains_interceptor.h"
#include "core/utils/detach.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::card_transactions;
using namespace std::chrono_literals;

namespace {

// Holds what one tip test needs: the window, the dialogs, the demonstration primary and a client
// signed in to it. The ports built here capture this object, so the rig must outlive the view
// model; the tests declare the rig first for that reason. Members go in reverse order, which takes
// the dialogs down before the harness whose view they use.
struct TipScreenRig {
    test::QmlHarness harness;
    std::optional<KitDialogs> dialogs;
    test::ScreenRig rig;
    std::shared_ptr<CardTransactionRepository> repository;
    int terminalCalls = 0;
    std::vector<QString> successes;

    TipScreenRig() {
        setActiveLanguage(AppLanguage::English);
        EXPECT_TRUE(harness.loadBlank());
        // Filled in here because the dialogs need the view of a harness that has already loaded
        // its blank page; that is why the member is optional.
        dialogs.emplace([this] { return harness.view().contentItem(); }, harness.view().engine());
        const std::string token =
            rig.demo()
                .fx.tokens.mint({Permission::accessCCtransaction, Permission::adjustTip}, true, 1, std::chrono::hours(1))
                .token;
        auto client = test::ScreenRig::connect(test::signedInPrimary(rig.demo(), token), {});
        client->addInterceptor(std::make_shared<data::ChangedDomainsInterceptor>(&rig.bus));
        repository = std::make_shared<CardTransactionRepository>(client);
        // The open batch holds the four newest card sales, whatever the hour.
        rig.demo().db->execute("UPDATE card_transactions SET settled = 0, batch_no = NULL WHERE id IN (SELECT id "
                               "FROM card_transactions WHERE trans_type = 'sale' ORDER BY id DESC LIMIT 4)");
    }

    // The real tip adjustment runs on these parts, with only the permission question, the terminal
    // and the messages replaced. The caller hands in the mounted check, so it follows the life of
    // the entry that asks.
    CardTipAdjustDeps tipDeps(std::function<bool()> mounted) {
        CardTipAdjustDeps d;
        d.repository = [r = repository] { return r; };
        d.signedInStaff = [] { return std::optional<std::int64_t>(1); };
        d.withAdjustTip = [](std::function<QCoro::Task<>()> action) { return granted(std::move(action)); };
        d.mounted = std::move(mounted);
        d.hasTerminal = [] { return true; };
        d.terminalTransport = [] { return std::string("lan"); };
        // This terminal approves at once and echoes the order number it was given. It ignores the
        // amounts, so a wrong tip would pass here unseen; the tests therefore read the ticket in
        // the database to check the figure.
        d.runTerminalTipAdjust = [this](std::string mon, std::optional<std::string>, Money, Money,
                                        std::optional<std::string>) {
            ++terminalCalls;
            terminal::PaymentResult r;
            r.outcome = terminal::PaymentOutcome::approved;
            r.merchantOrderNo = mon;
            r.responseCode = "00";
            return test::ready(std::optional(r));
        };
        d.successToast = [this](QString m, int) { successes.push_back(m); };
        // No test here expects an error, so an error message or a money failure fails the test at
        // the moment it is reported, with its text in the output.
        d.errorToast = [](QString m) { ADD_FAILURE() << m.toStdString(); };
        d.moneyFailure = [](const network::MoneyFailure& f) { ADD_FAILURE() << "money failure " << f.errorCode.value_or(""); };
        return d;
    }

    // Grants the permission without asking: runs the action to its end, then answers true. The
    // action is a by-value parameter, so the coroutine's own frame keeps it alive across the
    // await.
    static QCoro::Task<bool> granted(std::function<QCoro::Task<>()> action) {
        co_await action();
        co_return true;
    }

    // Builds the view model with the real preview, adjust and unsaved-tip functions behind its
    // ports, and returns only when the journal's rows are listed, so a test can pick a sale at
    // once.
    std::unique_ptr<CardTransactionsViewModel> screen() {
        CardTransactionsPorts p;
        p.screen = rig.services();
        p.screen.dialogs = &*dialogs;
        const auto repo = repository;
        p.journal = std::make_shared<CardJournal>(CardJournal{[repo] { return repo; }});
        p.batchScope = [] { return QString(); };
        p.signedInStaff = [] { return std::optional<std::int64_t>(1); };
        p.holds = [](Permission) { return true; };
        p.tipEntry = [this](std::function<bool()> mounted) {
            // One set of parts is made for each entry and copied into the lambdas below, so they
            // stay valid after this function has returned.
            const CardTipAdjustDeps deps = tipDeps(std::move(mounted));
            CardTipEntryPorts e;
            e.preview = [deps](CardTransactionDto row, Money tip) { return previewTotal(deps.repository(), row, tip); };
            e.mayAdjustTip = [] { return true; };
            e.previewFailed = [deps](std::exception_ptr failure, Money tip, CardTransactionDto row) {
                reportCardTipPreviewFailure(deps, failure, tip, row);
            };
            e.withAdjustTip = deps.withAdjustTip;
            e.adjust = [deps](CardTransactionDto row, Money tip, std::optional<Money> shown) {
                return runCardTipAdjust(deps, std::move(row), tip, shown, true);
            };
            // Points into the optional's own storage. When a test emplaces the dialogs again, the
            // new object takes the same place, so this pointer and the one in the screen's
            // services reach the new dialogs.
            KitDialogs* kit = &*dialogs;
            e.askUnsaved = [kit](QObject* entry) { return askUnsavedTip(kit, entry); };
            // These timers move only when a test advances them, so the preview is not read until
            // then.
            e.timers = rig.timers.factory();
            return e;
        };
        auto vm = std::make_unique<CardTransactionsViewModel>(std::move(p));
        EXPECT_TRUE(test::waitUntil([&] { return vm->listState() == "rows"; }));
        return vm;
    }

    // Reduces the preview reply to the new card total, the one figure the entry's port wants. The
    // reply must carry that amount, as it is dereferenced directly.
    static QCoro::Task<Money> previewTotal(std::shared_ptr<CardTransactionRepository> repository,
                                           CardTransactionDto row, Money tip) {
        const TipAdjustPreview preview = co_await fetchCardTipPreview(std::move(repository), std::move(row), tip);
        co_return *preview.newCardAmount;
    }

    // Reads the tip back in whole cents, so the tests compare integers: a stored 12.34 gives 1234.
    // ROUND comes before CAST because CAST cuts off the fraction, and a product just under 1234
    // would otherwise read as 1233.
    std::int64_t ticketTipCents(std::int64_t ticketId) {
        return rig.count("SELECT CAST(ROUND(tip * 100) AS INTEGER) FROM tickets WHERE id = ?", {ticketId});
    }
};

// The visible sales whose tip may change.
std::vector<CardTransactionDto> tippableSales(const CardTransactionsViewModel& vm) {
    std::vector<CardTransactionDto> out;
    // Keeps the list's order, so index 0 and index 1 in the tests are two different rows of the
    // list. Settled sales are left out, as are those blocked by a deposit refund.
    for (const auto& row : vm.visibleRows())
        if (row.isReversableSale() && row.tipAdjustable && !row.tipBlockedByDepositRefund && !row.settled)
            out.push_back(row);
    return out;
}

// The live tips the list's rows show.
std::vector<QString> liveTipShown(CardTransactionsViewModel& vm) {
    std::vector<QString> out;
    CardTransactionListModel* rows = vm.rows();
    for (int i = 0; i < rows->rowCount(); ++i) {
        // A row with no tip being keyed answers with an invalid value and is skipped, so the
        // length of the result tells how many rows show a live tip.
        const QVariant tip = rows->data(rows->index(i), CardTransactionListModel::LiveTipRole);
        if (tip.isValid())
            out.push_back(tip.toString());
    }
    return out;
}

// Presses one key for each character. Digits fill the amount from the cents up: "1234" becomes
// $12.34 and "500" becomes $5.00.
void typeTip(CardTipEntry& entry, const QString& digits) {
    for (const QChar c : digits)
        entry.key(QString(c));
}

} // namespace

TEST(CardTipScreen, ATipTypedOnTheSelectedSaleChangesItsTicket) {
    TipScreenRig t;
    auto vm = t.screen();
    const auto sales = tippableSales(*vm);
    ASSERT_FALSE(sales.empty());
    const auto sale = sales.front();
    // Selecting is a task because it may have to ask about an unsaved tip first. Nothing is typed
    // yet, so it ends without a question.
    test::waitFor(vm->selectRowNow(sale.id));
    CardTipEntry& entry = *vm->tipEntry();
    EXPECT_EQ(entry.section(), CardTipEntry::Section::Numpad);
    // A sale without a tip and a sale with a zero tip must both read $0.00.
    EXPECT_EQ(entry.amountText(), QStringLiteral("$") + (sale.effectiveTip && !sale.effectiveTip->isZero()
                                                             ? AmountEntry::fromCents(sale.effectiveTip->cents())
                                                             : QStringLiteral("0.00")))
        << "the sale's current tip";
    typeTip(entry, QStringLiteral("1234"));
    EXPECT_EQ(entry.amountText(), "$12.34");
    EXPECT_EQ(liveTipShown(*vm), std::vector<QString>{"12.34"}) << "the selected row's tip cell shows the typed tip";
    entry.save();
    // Saving returns before the adjustment is done; the success message marks its end, so the
    // checks below wait for it.
    ASSERT_TRUE(test::waitUntil([&] { return !t.successes.empty(); }));
    EXPECT_EQ(t.successes[0], "Tip adjusted");
    EXPECT_EQ(t.terminalCalls, 1);
    EXPECT_EQ(t.ticketTipCents(*sale.ticketId), 1234) << "the ticket carries the tip typed";
    EXPECT_EQ(entry.amountText(), "$0.00") << "the entry empties after the save";
    EXPECT_FALSE(entry.unsaved());
}

// Tries to leave the same sale twice: a dismissed question must keep the sale and the typed tip,
// and Discard must drop the tip and move on. Neither way may reach the terminal.
TEST(CardTipScreen, LeavingASaleWithAnUnsavedTipAsksFirst) {
    TipScreenRig t;
    auto vm = t.screen();
    const auto sales = tippableSales(*vm);
    ASSERT_GE(sales.size(), 2u);
    test::waitFor(vm->selectRowNow(sales[0].id));
    CardTipEntry& entry = *vm->tipEntry();
    typeTip(entry, QStringLiteral("500"));
    // Lets the entry's wait run out so that the preview is read; the question needs its total
    // further down.
    t.rig.timers.advance(150ms);

    // Closed without a choice: the sale stays selected with its typed tip.
    bool done = false;
    // Started without waiting, because the selection cannot finish until the question is answered
    // below. The lambda captures nothing and takes its values as parameters, which live in the
    // coroutine's frame, while the closure itself is gone after this statement. The flag and the
    // view model must stay alive until the flag is set.
    utils::detach([](CardTransactionsViewModel* vm, std::int64_t id, bool* done) -> QCoro::Task<> {
        co_await vm->selectRowNow(id);
        *done = true;
    }(vm.get(), sales[1].id, &done), {});
    QQuickItem* discard = nullptr;
    ASSERT_TRUE(test::waitUntil(
        [&] { return (discard = test::findVisibleItem(t.harness.view().contentItem(), "unsavedTipDiscard")); }));
    // The total is waited for separately, since the preview's answer may arrive after the question
    // is on the screen.
    ASSERT_TRUE(test::waitUntil([&] {
        return test::visibleText(t.harness.view().contentItem()).contains(" · New total $");
    })) << "the question shows the new card total of the live preview: "
        << test::visibleText(t.harness.view().contentItem()).toStdString();
    t.harness.click(t.harness.view().contentItem(), QPointF(10, 10)); // a tap outside the question
    ASSERT_TRUE(test::waitUntil([&] { return done; }));
    EXPECT_EQ(vm->selected()->id, sales[0].id);
    EXPECT_EQ(entry.amountText(), "$5.00");

    // Discard: the selection moves and the entry takes the new sale's tip.
    done = false;
    // The tip is still unsaved, so the same selection asks again. The flag was cleared first; left
    // true, the later wait would pass at once.
    utils::detach([](CardTransactionsViewModel* vm, std::int64_t id, bool* done) -> QCoro::Task<> {
        co_await vm->selectRowNow(id);
        *done = true;
    }(vm.get(), sales[1].id, &done), {});
    // Looks the button up anew, because the earlier pointer belongs to the question that was
    // dismissed.
    ASSERT_TRUE(test::waitUntil(
        [&] { return (discard = test::findVisibleItem(t.harness.view().contentItem(), "unsavedTipDiscard")); }));
    t.harness.click(discard);
    ASSERT_TRUE(test::waitUntil([&] { return done; }));
    EXPECT_EQ(vm->selected()->id, sales[1].id);
    EXPECT_FALSE(entry.unsaved());
    EXPECT_EQ(t.terminalCalls, 0) << "nothing was saved";
}

// Goes through the same flow by clicks on the real screen, and answers with Save this time: the
// first sale gets its tip, then the selection moves to the second.
TEST(CardTipScreen, ThePanelsKeypadAndTheQuestionOnTheScreen) {
    TipScreenRig t;
    auto vm = t.screen();
    ASSERT_TRUE(t.harness.load("features/card_transactions/presentation/CardTransactionsScreen.qml",
                               {{"vm", QVariant::fromValue(vm.get())}}));
    // Rebuilt for the view as it is after the screen has loaded. The view model keeps its pointer,
    // as the new dialogs take the old ones' place.
    t.dialogs.emplace([&t] { return t.harness.view().contentItem(); }, t.harness.view().engine());
    const auto sales = tippableSales(*vm);
    ASSERT_GE(sales.size(), 2u);
    // Waits for the item to become visible and returns null if it never does, so a click may
    // follow an action directly.
    const auto find = [&t](const QString& name) {
        QQuickItem* found = nullptr;
        test::waitUntil([&] { return (found = test::findVisibleItem(t.harness.view().contentItem(), name)); });
        return found;
    };
    t.harness.click(find(QStringLiteral("cardTxRow-%1").arg(sales[0].id)));
    ASSERT_TRUE(test::waitUntil([&] { return vm->selected() && vm->selected()->id == sales[0].id; }));
    ASSERT_TRUE(find("embeddedTipNumpad"));
    for (const char* key : {"tipKey_7", "tipKey_5", "tipKey_0"})
        t.harness.click(find(key));
    EXPECT_EQ(find("tipNumpadAmount")->property("text").toString(), "$7.50");
    t.rig.timers.advance(150ms);
    // Holds on until the preview has arrived, so the question opened below has a new total to
    // show.
    ASSERT_TRUE(test::waitUntil([&] { return vm->tipEntry()->tipPreviewFor(sales[0]).has_value(); }));
    t.harness.shotEveryScript(QStringLiteral("card_tip_panel"));

    t.harness.click(find(QStringLiteral("cardTxRow-%1").arg(sales[1].id)));
    ASSERT_TRUE(find("unsavedTipSave"));
    ASSERT_TRUE(t.harness.waitForFrame());
    const QString text = test::visibleText(t.harness.view().contentItem());
    EXPECT_TRUE(text.contains("Unsaved tip $7.50")) << text.toStdString();
    EXPECT_TRUE(text.contains(cardLabel(sales[0]) + " · New total $")) << text.toStdString();
    t.harness.shotEveryScript(QStringLiteral("card_tip_panel_unsaved_question"));
    t.harness.click(find("unsavedTipSave"));
    ASSERT_TRUE(test::waitUntil([&] { return vm->selected() && vm->selected()->id == sales[1].id; }))
        << "Save Tip saves, then the selection moves";
    EXPECT_EQ(t.successes, std::vector<QString>{"Tip adjusted"});
    // Keys 7, 5 and 0 made $7.50. The ticket checked is that of the sale being left, not of the
    // one now selected.
    EXPECT_EQ(t.ticketTipCents(*sales[0].ticketId), 750);
    // The screen goes before its view-model does.
    ASSERT_TRUE(t.harness.loadBlank());
}
