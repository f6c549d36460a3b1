// The store credit dialog: the typed target and its button, the history's type and day filters, a
// refused deduction, and a balance set on the primary with the demonstration store.

#include "app/theme/theme_controller.h"
#include "core/data/changed_domains_interceptor.h"
#include "core/network/client/api_client.h"
#include "core/network/http/api_error.h"
#include "core/network/store_fixture.h"
#include "features/customers/presentation/customer_dialogs.h"
#include "features/customers/presentation/store_credit_dialog_view_model.h"
#include "qml_harness.h"
#include "ready_task.h"
#include "screen_rig.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/kit_dialogs.h"
#include "wait.h"

#include <QQuickItem>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::customers;

namespace {

// Builds one history entry. The amount is signed, negative for money taken off, and the second
// figure is the balance after the entry. The balance before is not stored: the dialog works it
// out, so 2000 with 4500 after reads as $25.00 → $45.00. Pass std::nullopt as staff for an entry
// without a staff name, since leaving the argument out gives "Amy".
StoreCreditHistoryEntryDto creditEntry(std::int64_t id, const char* type, std::int64_t cents, std::int64_t afterCents,
                                       QDateTime at, std::optional<QString> reason = std::nullopt,
                                       std::optional<QString> staff = QStringLiteral("Amy")) {
    StoreCreditHistoryEntryDto e;
    e.id = id;
    e.type = QString::fromLatin1(type);
    e.amount = Money::fromCents(cents);
    e.balanceAfter = Money::fromCents(afterCents);
    e.reason = std::move(reason);
    e.staffName = std::move(staff);
    e.createdAt = std::move(at);
    return e;
}

// One dialog over fixed ports: the history it reads and what it was asked to save.
struct CreditBench {
    // The view model gets pointers to the catalogue and the toast, and callbacks that capture this
    // bench. The bench must therefore outlive each dialog it opens and must not be moved; the
    // tests declare it first so that it is destroyed last.
    AppLocalizations catalogue{nullptr};
    AppToast toast{nullptr};
    std::vector<obs::ObsEventDraft> events;
    std::vector<StoreCreditHistoryEntryDto> history;
    std::vector<std::pair<QString, Money>> sent;
    // What the primary is made to reply: the amount applied, then the balance after it. The
    // default fits a dialog opened at $50.00 with a target of $20.00, as 5000 - 3000 = 2000. A
    // test replaces it to try another reply or a failure.
    std::function<QCoro::Task<StoreCreditResult>()> answer = [] { return test::ready(StoreCreditResult{Money::fromCents(-3000), Money::fromCents(2000)}); };
    std::vector<std::pair<nlohmann::ordered_json, std::string>> actions;

    CreditBench() {
        // The expected texts are English, so the bench sets the language itself instead of relying
        // on what an earlier test left.
        setActiveLanguage(AppLanguage::English);
        toast.attachHost();
    }
    // Opens a dialog for customer 7 with a fixed clock and ports that answer at once, so no server
    // or event loop decides the outcome. The id matters only where the name is blank and "#7" is
    // written instead.
    std::unique_ptr<StoreCreditDialogViewModel> open(std::int64_t balanceCents, QString name = QStringLiteral("Mia Chen")) {
        ScreenServices s;
        s.clock = [] { return QDateTime(QDate(2025, 3, 12), QTime(15, 0)); };
        s.localizations = &catalogue;
        s.toast = &toast;
        s.report = [this](obs::ObsEventDraft d) { events.push_back(std::move(d)); };
        StoreCreditDialogViewModel::Ports ports;
        // The history is copied when the dialog asks for it, so a test fills it before opening the
        // dialog.
        ports.history = [this](std::int64_t) { return test::ready(history); };
        ports.setCredit = [this](std::int64_t, QString reason, Money target) {
            // The request is noted before the answer is made, so a refused save is recorded here
            // as well. The answer is looked up at the time of the call and can still be swapped
            // after the dialog is open.
            sent.emplace_back(reason, target);
            return answer();
        };
        ports.userAction = [this](nlohmann::ordered_json data, std::string sentence) { actions.emplace_back(data, sentence); };
        return std::make_unique<StoreCreditDialogViewModel>(s, 7, std::move(name), Money::fromCents(balanceCents), std::move(ports));
    }
};

// Joins the six cells of each row in a fixed order, so one string comparison covers the date,
// type, details, staff, amount and balance.
QStringList creditRowTexts(const StoreCreditDialogViewModel& vm) {
    QStringList out;
    for (const QVariant& r : vm.rows()) {
        const QVariantMap m = r.toMap();
        out << QStringList{m.value("when").toString(), m.value("type").toString(), m.value("details").toString(),
                           m.value("staff").toString(), m.value("amount").toString(), m.value("balance").toString()}
                   .join(" | ");
    }
    return out;
}

} // namespace

TEST(StoreCreditDialog, TheTypedTargetDecidesTheNewBalanceAndTheButton) {
    CreditBench bench;
    auto vm = bench.open(1250);
    EXPECT_EQ(vm->amountText(), QStringLiteral("12.50"));
    // One view model runs through all the cases, so each text replaces the one before. 12.5 equals
    // the current 1250 cents and cannot be saved, while 12.51 differs by a cent and can. An empty
    // text or a lone point falls back to the current balance. A minus sign leaves nothing, a third
    // decimal is cut off (1.234 becomes 1.23), and a comma ends the number, so "1,000" means
    // $1.00. Zero is a valid target that empties the balance.
    const struct {
        const char* typed;
        const char* kept;
        const char* shown;
        bool canSave;
    } cases[] = {
        {"12.5", "12.5", "$12.50", false},  {"12.51", "12.51", "$12.51", true}, {"", "", "$12.50", false},
        {".", ".", "$12.50", false},         {"-5", "", "$12.50", false},        {"1.234", "1.23", "$1.23", true},
        {"1,000", "1", "$1.00", true},       {"0", "0", "$0.00", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        vm->setAmountText(QString::fromLatin1(c.typed));
        EXPECT_EQ(vm->amountText(), QString::fromLatin1(c.kept));
        EXPECT_EQ(vm->newText(), QString::fromLatin1(c.shown));
        EXPECT_EQ(vm->canSave(), c.canSave);
    }
    // Typing moves only the new balance; the current one still shows what the dialog was opened
    // with.
    EXPECT_EQ(vm->currentText(), QStringLiteral("$12.50"));

    vm->setMemo(QString(205, u'x'));
    EXPECT_EQ(vm->memoCounter(), QStringLiteral("200/200")) << "the memo stops at 200 characters";
    // Each of these emoji takes two UTF-16 units, so QString's own size would give 4 here instead
    // of 2.
    vm->setMemo(QStringLiteral("😀😀"));
    EXPECT_EQ(vm->memoCounter(), QStringLiteral("2/200")) << "counted as staff see them";
}

TEST(StoreCreditDialog, SendsTheTargetAndRecordsWhatThePrimaryApplied) {
    CreditBench bench;
    auto vm = bench.open(5000);
    QSignalSpy closed(vm.get(), &StoreCreditDialogViewModel::closed);
    vm->setAmountText(QStringLiteral("20"));
    vm->setMemo(QStringLiteral("   "));
    ASSERT_TRUE(test::waitFor(vm->save()));
    ASSERT_EQ(bench.sent.size(), 1u);
    EXPECT_EQ(bench.sent[0].first, QString()) << "a memo of spaces is sent empty";
    EXPECT_EQ(bench.sent[0].second, Money::fromCents(2000)) << "the target, not a difference";
    ASSERT_EQ(bench.actions.size(), 1u);
    EXPECT_EQ(bench.actions[0].second, "Adjusted store credit for customer Mia Chen: deducted $30.00");
    // The recorded cents keep their sign, while the sentence says "deducted" and shows the amount
    // without one. The default of 0 makes a missing key fail the check.
    EXPECT_EQ(bench.actions[0].first.value("amountCents", 0), -3000);
    EXPECT_EQ(bench.actions[0].first.value("action", ""), "store_credit_adjusted");
    ASSERT_EQ(closed.size(), 1);
    EXPECT_TRUE(closed[0][0].toBool());
    EXPECT_EQ(bench.toast.message(), QStringLiteral("Store credit updated"));

    // Without a name the breadcrumb names the id; nothing applied is written as added $0.00.
    CreditBench other;
    // The target of $1.00 differs from the balance of $0.00, so the save goes ahead, but the reply
    // says nothing was applied. The sentence must follow the reply and not the 100 cents the
    // dialog could work out itself.
    other.answer = [] { return test::ready(StoreCreditResult{Money::zero(), Money::fromCents(100)}); };
    auto unnamed = other.open(0, QStringLiteral("  "));
    unnamed->setAmountText(QStringLiteral("1"));
    ASSERT_TRUE(test::waitFor(unnamed->save()));
    ASSERT_EQ(other.actions.size(), 1u);
    EXPECT_EQ(other.actions[0].second, "Adjusted store credit for customer #7: added $0.00");
}

TEST(StoreCreditDialog, ARefusedDeductionToastsAndKeepsTheDialogOpen) {
    CreditBench bench;
    // The refusal arrives as a failed task carrying an ApiError, with the status and the error
    // code in its body, in place of a result.
    bench.answer = [] {
        network::ApiReply reply;
        reply.status = 409;
        reply.body = R"({"error":"store_credit_insufficient"})";
        return test::failed<StoreCreditResult>(
            std::make_exception_ptr(network::ApiError(network::ApiErrorKind::badResponse, {}, reply, "refused")));
    };
    auto vm = bench.open(1000);
    QSignalSpy closed(vm.get(), &StoreCreditDialogViewModel::closed);
    vm->setAmountText(QStringLiteral("5"));
    vm->setMemo(QStringLiteral("Spill"));
    // The error is handled inside save, which returns false instead of throwing to its caller.
    EXPECT_FALSE(test::waitFor(vm->save()));
    EXPECT_EQ(bench.toast.message(), QStringLiteral("Deduction exceeds current balance — nothing was deducted"));
    EXPECT_EQ(closed.size(), 0);
    EXPECT_FALSE(vm->saving());
    EXPECT_TRUE(vm->canSave()) << "the inputs stay for another try";
    EXPECT_EQ(vm->memo(), QStringLiteral("Spill"));
    // The failure is reported once with its HTTP status, and no user action is recorded because no
    // balance changed.
    ASSERT_EQ(bench.events.size(), 1u);
    EXPECT_EQ(bench.events[0].message, "StoreCreditDialog._save failed: refused");
    EXPECT_EQ(bench.events[0].context.value("status", 0), 409);
    EXPECT_TRUE(bench.actions.empty());
}

TEST(StoreCreditDialog, FiltersTheHistoryByTypeAndByDay) {
    CreditBench bench;
    const QDate day(2025, 3, 10);
    // Newest first, with times placed on the edges of March 10: id 6 is at the midnight that ends
    // it, 5 in its last minute, 4 at its first midnight and 3 a minute before that. The balances
    // form a chain from the bottom up: 3000, 4000, 3500, 2500, 4500, ending at the balance the
    // dialog is opened with.
    bench.history = {
        creditEntry(6, "adjust", 2000, 4500, QDateTime(day.addDays(1), QTime(0, 0)), QStringLiteral("Goodwill")),
        creditEntry(5, "redeem", -1000, 2500, QDateTime(day, QTime(23, 59)), std::nullopt, std::nullopt),
        creditEntry(4, "adjust", -500, 3500, QDateTime(day, QTime(0, 0)), QStringLiteral("  ")),
        creditEntry(3, "refund", 1000, 4000, QDateTime(day.addDays(-1), QTime(23, 59))),
        creditEntry(2, "adjust", 0, 3000, QDateTime(day.addDays(-3), QTime(9, 0))),
    };
    auto vm = bench.open(4500);
    ASSERT_EQ(vm->historyState(), QStringLiteral("rows"));
    // The balance before is the balance after less the amount: 4500 - 2000 = 2500.
    EXPECT_EQ(creditRowTexts(*vm).at(0), QStringLiteral("Mar 11, 2025 12:00 AM | Add Store Credit | Goodwill | Amy | +20.00 | $25.00 → $45.00"));
    // Taking off a negative amount adds it back, 2500 + 1000 = 3500. An entry with no reason shows
    // a dash and one with no staff name shows "System".
    EXPECT_EQ(creditRowTexts(*vm).at(1), QStringLiteral("Mar 10, 2025 11:59 PM | Used at Checkout | - | System | -10.00 | $35.00 → $25.00"));
    // "add" and "deduct" split the adjust entries by sign, and an adjustment of zero (id 2) counts
    // as added. "redeem" and "refund" go by the entry's type, so the refund of +10.00 is not
    // listed under "add".
    const struct {
        const char* filter;
        std::vector<qint64> ids;
    } cases[] = {{"all", {6, 5, 4, 3, 2}}, {"add", {6, 2}}, {"deduct", {4}}, {"redeem", {5}}, {"refund", {3}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        vm->setTypeFilter(QString::fromLatin1(c.filter));
        std::vector<qint64> ids;
        for (const QVariant& r : vm->rows())
            ids.push_back(r.toMap().value("id").toLongLong());
        EXPECT_EQ(ids, c.ids);
    }
    vm->setTypeFilter(QStringLiteral("all"));
    // Both ends of the range are included, so the same day twice means that whole day. Ids 6 and 3
    // lie just outside it.
    vm->setRange(day, day);
    EXPECT_EQ(vm->rangeLabel(), QStringLiteral("Mar 10, 2025 – Mar 10, 2025"));
    std::vector<qint64> ids;
    for (const QVariant& r : vm->rows())
        ids.push_back(r.toMap().value("id").toLongLong());
    EXPECT_EQ(ids, (std::vector<qint64>{5, 4})) << "one day keeps that day from midnight to its last minute";
    // The two filters apply together: the only refund is from March 9, so none is left on March
    // 10. Clearing the range keeps the type filter, and the refund comes back.
    vm->setTypeFilter(QStringLiteral("refund"));
    EXPECT_EQ(vm->historyState(), QStringLiteral("empty"));
    vm->clearRange();
    EXPECT_EQ(vm->rangeLabel(), QStringLiteral("All Time"));
    EXPECT_EQ(vm->historyState(), QStringLiteral("rows"));
    // The labels of a dialog that is already open follow the language. It is set back to English
    // afterwards because other tests share it.
    setActiveLanguage(AppLanguage::TraditionalChinese);
    EXPECT_EQ(vm->rangeLabel(), QString::fromUtf8("所有時間"));
    EXPECT_EQ(vm->typeFilterText(), QString::fromUtf8("退款"));
    setActiveLanguage(AppLanguage::English);
}

// The dialog against the primary with the demonstration store: a balance set from 0 to 20.00 shows
// in the history the next dialog reads; the dialog's looks are saved.
TEST(StoreCreditDialog, SetsTheBalanceOnThePrimaryAndTheHistoryShowsIt) {
    using namespace std::chrono_literals;
    test::ScreenRig rig;
    test::StoreFixture& demo = rig.demo();
    // Takes the lowest id among customers who are not deleted and have no credit, so the new entry
    // must read as starting from $0.00.
    const std::int64_t customerId = rig.count("SELECT id FROM customers WHERE store_credit = 0 AND deleted_at IS NULL ORDER BY id LIMIT 1");
    network::Headers headers;
    headers.set("Content-Type", "application/json");
    headers.set("Authorization", "Bearer " + demo.lanToken);
    // The client carries two credentials, the bearer token for the LAN and an action token minted
    // with the gift card permission.
    headers.set("X-Action-Token", demo.fx.tokens.mint({network::Permission::manageGiftCards}, true, 1, 43200s).token);
    auto manager = std::make_shared<network::ApiClient>(
        std::make_shared<network::InProcessTransport>(demo.pipeline, demo.fx.cert.fingerprint), headers);
    manager->addInterceptor(std::make_shared<data::ChangedDomainsInterceptor>(&rig.bus));
    ScreenServices s = rig.services();
    s.client = [manager] { return manager; };
    AppToast toast{nullptr};
    toast.attachHost();
    s.toast = &toast;

    // With empty ports the dialog works through the client in the services, so this save really
    // reaches the primary's database. QML is handed only a raw pointer to the view model, which is
    // declared before the harness so that it outlives the window.
    auto vm = std::make_unique<StoreCreditDialogViewModel>(s, customerId, QStringLiteral("Demo"), Money::zero(),
                                                           StoreCreditDialogViewModel::Ports{});
    test::QmlHarness harness;
    ASSERT_TRUE(harness.loadBlank());
    KitDialogs dialogs([&] { return harness.view().contentItem(); }, harness.view().engine());
    QVariantMap properties;
    properties.insert(QStringLiteral("vm"), QVariant::fromValue(vm.get()));
    // The task is kept here and awaited after the save, since it finishes with the dialog's answer
    // only once the dialog closes.
    auto shown = dialogs.showAt(customerDialogUrl("StoreCreditDialog.qml"), properties);
    QQuickItem* root = harness.view().contentItem();
    ASSERT_TRUE(test::waitUntil([&] { return test::findVisibleItem(root, QStringLiteral("creditSave")) != nullptr; }));
    // Waits for the history to load, so the saved pictures do not catch the loading state.
    ASSERT_TRUE(test::waitUntil([&] { return vm->historyState() != QStringLiteral("loading"); }));
    vm->setAmountText(QStringLiteral("20.00"));
    // The memo holds markup on purpose: the history must give it back character for character.
    vm->setMemo(QStringLiteral("<b>Birthday</b>"));
    // Reads the label on screen and not the view model, which shows that the typed amount has
    // reached the QML.
    EXPECT_TRUE(test::waitUntil([&] { return test::visibleText(test::findVisibleItem(root, QStringLiteral("creditNew"))) == QStringLiteral("$20.00"); }));
    harness.shotEveryLook(QStringLiteral("store_credit_dialog"));
    setActiveLanguage(AppLanguage::SimplifiedChinese);
    for (bool dark : {false, true}) {
        harness.theme().setDark(dark);
        harness.look(QStringLiteral("store_credit_dialog_zh_Hans") + (dark ? "_dark" : "_light"), activeLanguage(), dark);
    }
    // The theme and the language go back to light and English before the click, as the row texts
    // checked below are in English.
    harness.theme().setDark(false);
    setActiveLanguage(AppLanguage::English);
    harness.click(test::findVisibleItem(root, QStringLiteral("creditSave")));
    // The click only starts the save, so the test waits for the view model to say it is done
    // before looking at the database.
    ASSERT_TRUE(test::waitUntil([&] { return vm->saved(); }));
    EXPECT_EQ(test::waitFor(std::move(shown)), QVariant(true)) << "the dialog closes with the save";
    // The column holds dollars, so it is turned into cents. ROUND comes before CAST because CAST
    // drops the fraction, and a product such as 1999.9999 would otherwise count as 1999.
    EXPECT_EQ(rig.count("SELECT CAST(ROUND(store_credit * 100) AS INTEGER) FROM customers WHERE id = ?", {customerId}), 2000);

    // A second view model starts with no knowledge of the first, so its newest row can only come
    // from what the primary stored.
    StoreCreditDialogViewModel again(s, customerId, QStringLiteral("Demo"), Money::fromCents(2000), StoreCreditDialogViewModel::Ports{});
    ASSERT_TRUE(test::waitUntil([&] { return again.historyState() == QStringLiteral("rows"); }));
    const QVariantMap newest = again.rows().front().toMap();
    EXPECT_EQ(newest.value("amount").toString(), QStringLiteral("+20.00"));
    EXPECT_EQ(newest.value("details").toString(), QStringLiteral("<b>Birthday</b>"));
    EXPECT_EQ(newest.value("balance").toString(), QStringLiteral("$0.00 → $20.00"));
    EXPECT_EQ(newest.value("type").toString(), QStringLiteral("Add Store Credit"));
}
