/*
 * Drives the card transactions view model, and in some tests the QML screen on top of it, against
 * a demonstration primary running in the same process. A recording transport sits between client
 * and primary, so the tests check which requests went out as well as what is shown. Time moves
 * only by hand, and the terminal's answer is a field set by the test. Settling runs in a fixed
 * order that many tests rely on: confirm, store a marker, ask the terminal, record the batch on
 * the primary, clear the marker. Tests that load the screen blank the window before their view
 * model goes.
 */
#include "core/device/device_preferences.h"
#include "core/receipt/escpos_text_fixture.h"
#include "core/terminal/terminal_config.h"
#include "fakes/loopback_receipts.h"
#include "core/terminal/pending_sale_store.h"
#include "features/card_transactions/data/card_transaction_repository.h"
#include "features/card_transactions/presentation/card_transactions_view_model.h"
#include "qml_harness.h"
#include "screen_rig.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/kit_dialogs.h"
#include "wait.h"

#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::card_transactions;
using glimmerpad::test::QmlHarness;

namespace {

// Every request the screen sends, in order, before it reaches the primary.
class RecordingTransport : public network::HttpTransport {
public:
    explicit RecordingTransport(std::shared_ptr<network::HttpTransport> inner) : inner_(std::move(inner)) {}
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        // Held in the coroutine's frame, so the wrapped transport lives until its reply is back
        // even if this wrapper goes first.
        const auto inner = inner_;
        // The request comes in as const, so the header goes on a copy. The same copy is recorded
        // and sent, and it stays in the frame while the send refers to it.
        network::ApiRequest signed_ = request;
        if (!actionToken.empty())
            signed_.headers.set("X-Action-Token", actionToken);
        // Recorded before it is sent, so a request that the primary then fails still counts. The
        // test of a missed record relies on this when it finds two tries.
        sent->push_back(signed_);
        co_return co_await inner->send(signed_);
    }
    void close() override { inner_->close(); }
    // Shared, so the fixture can go on reading the list through its own handle while the client
    // owns the transport.
    std::shared_ptr<std::vector<network::ApiRequest>> sent = std::make_shared<std::vector<network::ApiRequest>>();
    // A manager's: the screen's reads and the batch close need the card permissions.
    std::string actionToken;

private:
    std::shared_ptr<network::HttpTransport> inner_;
};

// Returns a marker text when the key is absent, which keeps a missing parameter apart from an
// empty one. The value must be a JSON string.
QString queryOf(const network::ApiRequest& r, const char* key) {
    if (r.queryParameters.contains(key))
        return QString::fromStdString(r.queryParameters[key].get<std::string>());
    return QStringLiteral("<none>");
}

bool hasQuery(const network::ApiRequest& r, const char* key) { return r.queryParameters.contains(key); }

// The screen over the demonstration store's primary, with manual timers, a fake terminal's batch
// close and the kit's dialogs on a blank window.
class CardScreen : public ::testing::Test {
protected:
    // The order matters: the dialogs need a loaded window, the recorder exists only once the rig
    // has called the wrap function, and the token can be minted only by the finished rig. The rows
    // are reopened last, before a test builds its view model.
    void SetUp() override {
        ASSERT_TRUE(harness.loadBlank());
        dialogs.emplace([this] { return harness.view().contentItem(); }, harness.view().engine());
        test::ScreenRig::Options options;
        options.wrap = [this](std::shared_ptr<network::InProcessTransport> inner) {
            // Kept so that a test can make chosen paths fail through the primary's inject hook.
            primary = inner;
            auto recording = std::make_shared<RecordingTransport>(inner);
            sent = recording->sent;
            recording_ = recording;
            return std::shared_ptr<network::HttpTransport>(recording);
        };
        rig.emplace(options);
        recording_->actionToken =
            rig->demo().fx.tokens.mint({Permission::accessCCtransaction, Permission::settleCardBatch}, true, 1,
                                       std::chrono::hours(12)).token;
        marker = std::make_shared<terminal::PendingBatchCloseStore>(prefs);
        // Whatever the hour, the open batch holds the four newest card sales.
        rig->demo().db->execute("UPDATE card_transactions SET settled = 0, batch_no = NULL WHERE id IN (SELECT id "
                                "FROM card_transactions WHERE trans_type = 'sale' ORDER BY id DESC LIMIT 4)");
    }

    // Makes a fresh set of ports on each call, which a test may change before it builds its view
    // model. The scope and the terminal's answer are read through the fixture when they are
    // needed, so setting those fields later still takes effect.
    CardTransactionsPorts ports() {
        CardTransactionsPorts p;
        p.screen = rig->services();
        p.screen.dialogs = &*dialogs;
        auto repository = std::make_shared<CardTransactionRepository>(rig->client);
        p.journal = std::make_shared<CardJournal>(CardJournal{[repository] { return repository; }});
        p.batchScope = [this] { return scope; };
        p.batchMarker = marker;
        p.terminalBatchClose = [this]() -> QCoro::Task<std::optional<terminal::PaymentResult>> {
            return closeOnTerminal(this);
        };
        p.terminalFailureText = [](const terminal::PaymentResult& r) {
            return QStringLiteral("Card declined: ") + QString::fromStdString(r.message.value_or(""));
        };
        p.signedInStaff = [] { return std::optional<std::int64_t>(1); };
        p.holds = [](Permission) { return true; };
        return p;
    }

    // Stands in for the terminal. It notes what the marker store holds at the moment of the call,
    // which lets a test prove that the marker was written first. An unset answer means that there
    // is no terminal.
    static QCoro::Task<std::optional<terminal::PaymentResult>> closeOnTerminal(CardScreen* self) {
        ++self->terminalCalls;
        self->markerWhenAsked = self->marker->read();
        co_return self->terminalAnswer;
    }

    // Returns once both the list and the bar have finished loading, whatever state they ended in;
    // a test that needs rows checks for them itself.
    std::unique_ptr<CardTransactionsViewModel> screen() {
        auto vm = std::make_unique<CardTransactionsViewModel>(ports());
        EXPECT_TRUE(test::waitUntil([&] { return vm->listState() != "loading" && vm->barState() != "loading"; }));
        return vm;
    }

    // Compares whole paths, so reads of the list are not mixed up with the summary or the batch
    // close, whose paths begin the same way. The result is a copy and does not grow with later
    // requests; a test must ask again.
    std::vector<network::ApiRequest> requestsTo(const std::string& path) const {
        std::vector<network::ApiRequest> out;
        for (const auto& r : *sent)
            if (r.path == path)
                out.push_back(r);
        return out;
    }

    // Waits for a visible item with this name; null means that it did not appear in time.
    QQuickItem* find(const char* name) {
        QQuickItem* found = nullptr;
        test::waitUntil([&] { return (found = test::findVisibleItem(harness.view().contentItem(), QString::fromLatin1(name))); });
        return found;
    }
    // Waits for the question through find, so it can be called straight after a settle has
    // started.
    void confirm() { harness.click(find("transactionConfirmConfirm")); }
    template <class T> void run(QCoro::Task<T> task) { test::waitFor(std::move(task), 10000); }

    QmlHarness harness;
    std::optional<KitDialogs> dialogs;
    std::optional<test::ScreenRig> rig;
    std::shared_ptr<network::InProcessTransport> primary;
    std::shared_ptr<std::vector<network::ApiRequest>> sent;
    std::shared_ptr<RecordingTransport> recording_;
    // Declared before the marker store that is built on it, so it is still there when the store
    // goes.
    device::InMemoryDevicePreferences prefs;
    std::shared_ptr<terminal::PendingBatchCloseStore> marker;
    QString scope;
    std::optional<terminal::PaymentResult> terminalAnswer;
    int terminalCalls = 0;
    std::optional<terminal::PendingBatchClose> markerWhenAsked;
};

// Only a decline carries a message. With the prefix that the fixture's failure text adds, the
// screen shows "Card declined: Batch rejected".
terminal::PaymentResult terminalResult(terminal::PaymentOutcome outcome) {
    terminal::PaymentResult r;
    r.outcome = outcome;
    r.merchantOrderNo = "BATCH";
    if (outcome == terminal::PaymentOutcome::declined)
        r.message = "Batch rejected";
    return r;
}

} // namespace

// Typing must not send a request for each key: one read goes out after a pause, with the final
// text.
TEST_F(CardScreen, SearchWaitsForTheTypingToStopAndReadsOnce) {
    auto vm = screen();
    ASSERT_EQ(vm->listState(), "rows") << "the demonstration store has today's card sales";
    const size_t before = requestsTo("/api/card-transactions").size();
    // The four keys come 100 ms apart, so 400 ms pass without a read. The later step shows that a
    // pause of 350 ms is enough for one, so each key must start the wait again.
    for (const char* text : {"4", "42", "424", "4242"}) {
        vm->editSearch(text);
        rig->timers.advance(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(requestsTo("/api/card-transactions").size(), before) << "nothing while the keys come";
    rig->timers.advance(std::chrono::milliseconds(350));
    ASSERT_TRUE(test::waitUntil([&] { return vm->listState() != "loading"; }));
    auto reads = requestsTo("/api/card-transactions");
    ASSERT_EQ(reads.size(), before + 1);
    EXPECT_EQ(queryOf(reads.back(), "q"), "4242");
    EXPECT_EQ(queryOf(reads.back(), "unsettled"), "true");

    // Spaces are trimmed for the request but not in the field. An empty search must leave the
    // parameter out altogether, which hasQuery can tell from an empty value.
    vm->editSearch("   ");
    rig->timers.advance(std::chrono::milliseconds(350));
    ASSERT_TRUE(test::waitUntil([&] { return vm->listState() != "loading"; }));
    reads = requestsTo("/api/card-transactions");
    ASSERT_EQ(reads.size(), before + 2);
    EXPECT_FALSE(hasQuery(reads.back(), "q")) << "spaces alone read without q";
    EXPECT_EQ(vm->searchText(), "   ") << "the field keeps the spaces";

    // A status filter works on the rows already read.
    vm->setStatusFilter(1);
    vm->setStatusFilter(0);
    vm->setStatusFilter(-1);
    // Gives a read that was queued by mistake the chance to go out before the count is compared.
    EXPECT_TRUE(test::drainEvents());
    EXPECT_EQ(requestsTo("/api/card-transactions").size(), before + 2);
}

// The text is trimmed at its ends and otherwise sent as typed: " 12|34 " arrives as "12|34", with
// the bar intact, together with both dates of the range in ISO form.
TEST_F(CardScreen, ASearchWithABarReachesTheHistoryReadWhole) {
    auto vm = screen();
    // Taken from the rig's clock, not the machine's, so the test and the screen agree on the day.
    const QDate today = rig->clock.date();
    vm->showRange(today.addDays(-7), today);
    vm->editSearch(" 12|34 ");
    rig->timers.advance(std::chrono::milliseconds(350));
    ASSERT_TRUE(test::waitUntil([&] { return vm->listState() != "loading"; }));
    const auto reads = requestsTo("/api/card-transactions");
    ASSERT_FALSE(reads.empty());
    EXPECT_EQ(queryOf(reads.back(), "q"), "12|34");
    EXPECT_EQ(queryOf(reads.back(), "from"), today.addDays(-7).toString(Qt::ISODate));
    EXPECT_EQ(queryOf(reads.back(), "to"), today.toString(Qt::ISODate));
    EXPECT_EQ(vm->tab(), CardTransactionsViewModel::ByDate);
    EXPECT_EQ(vm->barLabel(), today.addDays(-7).toString("MM/dd/yyyy") + " – " + today.toString("MM/dd/yyyy"));
}

TEST_F(CardScreen, TheHistoryBadgeNamesTheYearsOfARangeAcrossANewYear) {
    auto vm = screen();
    ASSERT_TRUE(harness.load("features/card_transactions/presentation/CardTransactionsScreen.qml",
                             {{"vm", QVariant::fromValue(vm.get())}}));
    const struct {
        QDate from, to;
        const char* badge;
    } cases[] = {
        {QDate(2025, 12, 31), QDate(2026, 1, 2), "12/31/2025 – 1/2/2026"},
        {QDate(2025, 3, 9), QDate(2026, 3, 9), "3/9/2025 – 3/9/2026"},
        {QDate(2026, 3, 1), QDate(2026, 3, 9), "3/1 – 3/9"},
        {QDate(2026, 3, 9), QDate(2026, 3, 9), "3/9"},
    };
    // Finds the item anew each time and gives an empty text while it is not visible, so the wait
    // below can simply try again.
    const auto badge = [&] {
        QQuickItem* item = test::findVisibleItem(harness.view().contentItem(), QStringLiteral("batchDateBadgeText"));
        return item ? item->property("text").toString() : QString();
    };
    for (const auto& c : cases) {
        vm->showRange(c.from, c.to);
        EXPECT_TRUE(test::waitUntil([&] { return badge() == QString::fromUtf8(c.badge); }))
            << c.badge << " shows " << badge().toStdString();
    }
    // The screen goes before its view-model, as the page host lets them go.
    ASSERT_TRUE(harness.loadBlank());
}

// A tapped row is remembered while a filter hides it. The selection is empty as long as no row is
// visible, then returns to the tapped row and not to the first.
TEST_F(CardScreen, SelectionFollowsTheVisibleRowsAndComesBack) {
    auto vm = screen();
    const auto rows = vm->visibleRows();
    ASSERT_GE(rows.size(), 2u);
    ASSERT_TRUE(vm->selected());
    EXPECT_EQ(vm->selected()->id, rows.front().id) << "nothing tapped: the first row";
    vm->selectRow(rows[1].id);
    EXPECT_EQ(vm->selected()->id, rows[1].id);
    EXPECT_EQ(vm->panelState(), "sale");

    vm->setStatusFilter(1);  // the open batch has no settled rows
    EXPECT_EQ(vm->listState(), "empty");
    EXPECT_FALSE(vm->selected());
    EXPECT_EQ(vm->panelState(), "none");
    EXPECT_EQ(vm->emptyTitle(), "No transactions match these filters");
    vm->clearFilters();
    ASSERT_TRUE(vm->selected());
    EXPECT_EQ(vm->selected()->id, rows[1].id) << "the tapped row is selected again";

    // A second deep link asks for the queue again and keeps the view, the filter and the selection.
    vm->setStatusFilter(0);
    vm->setUnbookedRequest(QStringLiteral("1"));
    vm->setUnbookedRequest(QStringLiteral("2"));
    // A null request asks for nothing, so three calls make two asks.
    vm->setUnbookedRequest(QVariant::fromValue(nullptr));
    EXPECT_EQ(vm->unbookedQueueAsks(), 2);
    EXPECT_EQ(vm->statusFilter(), 0);
    EXPECT_EQ(vm->selected()->id, rows[1].id);
}

TEST_F(CardScreen, TheBarCountsTheListedRowsAndTheOtherTerminals) {
    auto vm = screen();
    ASSERT_EQ(vm->barState(), "data");
    const CardTxCounts c = vm->counts();
    // The expected text follows the count, with the singular for exactly one row.
    EXPECT_TRUE(vm->barCounts().startsWith(QString::number(c.count) + (c.count == 1 ? " transaction" : " transactions")))
        << vm->barCounts().toStdString();
    EXPECT_TRUE(vm->settleShown());
    EXPECT_TRUE(vm->settleEnabled());
    EXPECT_EQ(vm->barLabel(), "Current batch");
}

// The terminal has closed the batch but the primary could not be told. The marker must survive,
// and the retry must send the stored number and cutoff without closing the batch on the terminal a
// second time.
TEST_F(CardScreen, AnApprovedCloseTheprimaryMissesIsRecordedLaterUnderItsOwnNumber) {
    auto vm = screen();
    terminalAnswer = terminalResult(terminal::PaymentOutcome::approved);
    // Fails the recording request alone, so the reads behind the list and the bar go on working.
    primary->inject = [](const network::ApiRequest& r) -> std::optional<network::ApiErrorKind> {
        if (r.path == "/api/card-transactions/close-batch")
            return network::ApiErrorKind::connectionError;
        return std::nullopt;
    };
    // The task runs up to the confirmation and stops there. It is confirmed before it is waited
    // for; the other way round, the wait would hang on a question that nobody answers.
    auto settling = vm->settleBatchNow();
    confirm();
    run(std::move(settling));
    EXPECT_EQ(terminalCalls, 1);
    ASSERT_TRUE(markerWhenAsked) << "the marker is stored before the terminal is asked";
    EXPECT_TRUE(markerWhenAsked->batchNo->starts_with("B"));
    EXPECT_TRUE(vm->pendingRecord()) << "the banner";
    ASSERT_TRUE(marker->read()) << "the marker stays";
    ASSERT_EQ(rig->events.back().context.value("reason", ""), "record_failed");
    // The event is flagged as a money risk because the terminal's close was approved while the
    // primary has no record of it.
    EXPECT_TRUE(rig->events.back().context.value("moneyRisk", false));

    primary->inject = {};
    run(vm->retryPendingRecordNow());
    const auto records = requestsTo("/api/card-transactions/close-batch");
    // Two requests: the one that failed and the retry. Both must carry the same batch number and
    // cutoff.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].body->value("batchNo", ""), *markerWhenAsked->batchNo);
    EXPECT_EQ(records[1].body->value("cutoffAt", ""), records[0].body->value("cutoffAt", ""));
    EXPECT_EQ(records[1].body->value("terminalIp", "<none>"), "") << "the scope of a device without Dejavoo";
    EXPECT_EQ(terminalCalls, 1) << "the terminal is not asked again";
    EXPECT_FALSE(vm->pendingRecord());
    EXPECT_FALSE(marker->read());
    // The button stays but turns off once the bar has read again and found nothing left to settle,
    // hence the wait.
    ASSERT_TRUE(test::waitUntil([&] { return vm->settleShown() && !vm->settleEnabled(); }))
        << "the batch is settled on the primary";
    EXPECT_EQ(rig->count("SELECT COUNT(*) FROM card_transactions WHERE settled = 0"), 0);
}

// Without an approval nothing may be recorded and no marker may stay, whether the terminal
// refused, gave no clear answer or does not exist. Each case is told apart by the reason in its
// event.
TEST_F(CardScreen, ADeclinedOrUnknownCloseRecordsNothing) {
    auto vm = screen();
    for (auto outcome : {terminal::PaymentOutcome::declined, terminal::PaymentOutcome::unknown}) {
        terminalAnswer = terminalResult(outcome);
        auto settling = vm->settleBatchNow();
        confirm();
        run(std::move(settling));
        EXPECT_FALSE(marker->read());
        EXPECT_FALSE(vm->pendingRecord());
        EXPECT_EQ(rig->events.back().context.value("reason", ""),
                  outcome == terminal::PaymentOutcome::declined ? "declined" : "unconfirmed");
        // Only the decline is checked for its retry dialog. It is cancelled here so that it does
        // not cover the confirmation of the next round.
        if (outcome == terminal::PaymentOutcome::declined) {
            EXPECT_EQ(find("kitDialogTitle")->property("text").toString(), "Batch couldn't be settled");
            EXPECT_EQ(find("terminalRetryMessage")->property("text").toString(), "Card declined: Batch rejected");
            EXPECT_TRUE(find("terminalRetryDetail-0")->property("text").toString().startsWith("Transaction total $"));
            harness.click(find("terminalRetryCancel"));
        }
    }
    EXPECT_TRUE(requestsTo("/api/card-transactions/close-batch").empty());
    EXPECT_EQ(terminalCalls, 2);

    // No terminal at all: a warning, and nothing recorded either.
    terminalAnswer.reset();
    // The terminal port now answers with no result at all, which must end as a warning and not as
    // a decline.
    auto settling = vm->settleBatchNow();
    confirm();
    run(std::move(settling));
    EXPECT_EQ(rig->events.back().context.value("reason", ""), "no_terminal");
    EXPECT_EQ(rig->events.back().severity, obs::ObsSeverity::warning);
    EXPECT_TRUE(requestsTo("/api/card-transactions/close-batch").empty());
}

TEST_F(CardScreen, AMarkerThatCannotBeRecordedGoesWithoutARequest) {
    // The cutoff is not a date, so no request can be made from this marker. It is written before
    // the view model is built, which finds it and shows it as pending; the retry then has to drop
    // it, or the banner would stay for good.
    prefs.set(terminal::kPendingBatchCloseKey, R"({"cutoffAt":"yesterday","batchNo":"B1","terminalIp":""})");
    auto vm = screen();
    ASSERT_TRUE(vm->pendingRecord());
    run(vm->retryPendingRecordNow());
    EXPECT_FALSE(vm->pendingRecord());
    EXPECT_FALSE(marker->read());
    EXPECT_TRUE(requestsTo("/api/card-transactions/close-batch").empty());
}

TEST_F(CardScreen, TheSummaryReadFailingEndsTheSettleAsACrash) {
    auto vm = screen();
    // Set only after the screen has opened, so the first summary read succeeds and a later one
    // fails.
    primary->inject = [](const network::ApiRequest& r) -> std::optional<network::ApiErrorKind> {
        if (r.path == "/api/card-transactions/unsettled-summary")
            return network::ApiErrorKind::connectionError;
        return std::nullopt;
    };
    // Makes the bar read its summary again. The settle button going away shows that the failure
    // has arrived, and only then is the settle started.
    rig->bus.invalidateDomains({models::DataDomain::tickets});
    ASSERT_TRUE(test::waitUntil([&] { return !vm->settleShown(); }));
    vm->settleBatch();
    // The list is checked for being empty first, because back() on an empty vector is undefined.
    ASSERT_TRUE(test::waitUntil([&] { return !rig->events.empty() && rig->events.back().type == "crash"; }));
    EXPECT_EQ(rig->events.back().severity, obs::ObsSeverity::fatal);
    // The failure comes before the question, so no dialog, no marker and no terminal call may
    // follow.
    EXPECT_EQ(terminalCalls, 0);
    EXPECT_FALSE(test::findVisibleItem(harness.view().contentItem(), "transactionConfirmDialog"));
    EXPECT_FALSE(marker->read());
}

TEST_F(CardScreen, TheReplacedTerminalPickerLeavesOutThisDevicesOwnTerminal) {
    // Set before the view model is built, so its first reads already know which terminal belongs
    // to this device.
    scope = QStringLiteral("10.0.0.5");
    // Gives an address to one open sale, counted from 0 in id order. Two of the open sales get
    // one: the first this device's own, the second another terminal's.
    const auto open = [&](const char* ip, int nth) {
        rig->demo().db->execute("UPDATE card_transactions SET terminal_ip = ? WHERE id = (SELECT id FROM "
                                "card_transactions WHERE settled = 0 ORDER BY id LIMIT 1 OFFSET ?)",
                                {std::string(ip), std::int64_t(nth)});
    };
    open("10.0.0.5", 0);
    open("10.0.0.9", 1);
    // Counted before the marking, so that afterwards the settled rows of that terminal can be
    // compared with this number.
    const std::int64_t onOther = rig->count("SELECT COUNT(*) FROM card_transactions WHERE terminal_ip = '10.0.0.9'");
    auto vm = screen();
    EXPECT_TRUE(vm->replacedTerminalShown());
    EXPECT_EQ(vm->barHeight(), 240);
    EXPECT_NE(vm->barCounts().indexOf("Other terminals: 1 ("), -1) << vm->barCounts().toStdString();

    // Holds the task while the picker and then the confirmation are answered; it is waited for
    // only after both.
    auto marking = vm->settleOtherTerminalNow();
    ASSERT_TRUE(find("terminalPickerOption-0"));
    EXPECT_TRUE(test::visibleText(find("terminalPickerOption-0")).startsWith("10.0.0.9 · 1 · $"))
        << test::visibleText(find("terminalPickerOption-0")).toStdString();
    EXPECT_FALSE(test::findVisibleItem(harness.view().contentItem(), "terminalPickerOption-1"))
        << "neither this device's terminal nor the rows without an address";
    harness.click(find("terminalPickerOption-0"));
    EXPECT_EQ(find("kitDialogTitle")->property("text").toString(), "Mark 10.0.0.9 as settled?");
    confirm();
    run(std::move(marking));
    const auto records = requestsTo("/api/card-transactions/close-batch");
    ASSERT_EQ(records.size(), 1u);
    // Batches marked by hand begin with X, those closed on a terminal with B. This record names
    // one terminal, is limited to it and has no cutoff.
    EXPECT_TRUE(records[0].body->value("batchNo", "").starts_with("X"));
    EXPECT_EQ(records[0].body->value("terminalIp", ""), "10.0.0.9");
    EXPECT_TRUE(records[0].body->value("onlyTerminal", false));
    EXPECT_FALSE(records[0].body->contains("cutoffAt"));
    EXPECT_EQ(terminalCalls, 0) << "no terminal is asked";
    EXPECT_EQ(rig->count("SELECT COUNT(*) FROM card_transactions WHERE terminal_ip = '10.0.0.9' AND settled = 1"), onOther);
    // This device's own sale must stay open, which shows that the limit to one terminal was kept.
    EXPECT_EQ(rig->count("SELECT COUNT(*) FROM card_transactions WHERE terminal_ip = '10.0.0.5' AND settled = 0"), 1);
    EXPECT_FALSE(marker->read());
}


// Walks the whole screen in one go: current batch, shorter windows, history, an empty search, and
// a settle that is cancelled. Each part starts from the state the one before it left, so the order
// of the steps matters.
TEST_F(CardScreen, TheScreenShowsTheBatchTheListAndThePanel) {
    auto vm = screen();
    ASSERT_TRUE(harness.load("features/card_transactions/presentation/CardTransactionsScreen.qml",
                             {{"vm", QVariant::fromValue(vm.get())}}));
    // The dialogs were first made for the blank page. Making them again in the same optional keeps
    // the ports' pointer to them good.
    dialogs.emplace([this] { return harness.view().contentItem(); }, harness.view().engine());
    ASSERT_TRUE(find("cardTxList"));
    const auto rows = vm->visibleRows();
    ASSERT_FALSE(rows.empty());
    QQuickItem* first = find(("cardTxRow-" + std::to_string(rows.front().id)).c_str());
    ASSERT_TRUE(first);
    const QString tile = test::visibleText(first);
    EXPECT_TRUE(tile.contains("SALE")) << tile.toStdString();
    EXPECT_TRUE(tile.contains("Unsettled"));
    EXPECT_EQ(find("cardBarLabel")->property("text").toString(), "Current batch");
    EXPECT_TRUE(find("settleBatch")->isEnabled());
    EXPECT_TRUE(find("reprintMerchantCopy")) << "a sale with its ticket and order number";
    EXPECT_TRUE(find("batchDateBadgeText")->property("text").toString().startsWith("Opened "));
    // The opening date reads in the language's own pattern.
    setActiveLanguage(AppLanguage::SimplifiedChinese);
    // The view model is the same as before the switch, so its text must be made from the language
    // in force at the time of the call.
    EXPECT_TRUE(QRegularExpression(QString::fromUtf8("^批次开始 \\d+月\\d+日$")).match(vm->dateBadgeText()).hasMatch())
        << vm->dateBadgeText().toStdString();
    setActiveLanguage(AppLanguage::English);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Opened [A-Z][a-z]{2} \\d+$")).match(vm->dateBadgeText()).hasMatch());
    harness.shotEveryScript("card_transactions_current_batch");

    // On a shorter window the tip's Save stays clear of the Void button below it.
    for (const int height : {800, 640, 560}) {
        SCOPED_TRACE(height);
        harness.view().resize(1280, height);
        ASSERT_TRUE(harness.waitForFrame());
        QQuickItem* save = test::findVisibleItem(harness.view().contentItem(), "tipNumpadSave");
        QQuickItem* voidButton = test::findVisibleItem(harness.view().contentItem(), "cardReversalButton");
        ASSERT_TRUE(save && voidButton);
        // The two buttons may sit in different parents, so both rectangles are mapped to the scene
        // before their edges are compared.
        const QRectF saveAt = save->mapRectToScene(QRectF(0, 0, save->width(), save->height()));
        const QRectF voidAt = voidButton->mapRectToScene(QRectF(0, 0, voidButton->width(), voidButton->height()));
        EXPECT_LE(saveAt.bottom(), voidAt.top()) << "Save ends above Void";
    }
    // Back to the full size, so the pictures and clicks that follow do not depend on the last
    // height tried.
    harness.view().resize(1280, 800);
    ASSERT_TRUE(harness.waitForFrame());

    vm->showRange(rig->clock.date().addDays(-6), rig->clock.date());
    ASSERT_TRUE(test::waitUntil([&] { return vm->listState() == "rows"; }));
    EXPECT_FALSE(test::findVisibleItem(harness.view().contentItem(), "settleBatch")) << "History settles nothing";
    harness.shotEveryScript("card_transactions_history");

    // The filter and the search are set together, so that the one button has two things to clear
    // while the range stays as it is.
    vm->setStatusFilter(1);
    vm->editSearch("no-such-card");
    rig->timers.advance(std::chrono::milliseconds(350));
    ASSERT_TRUE(test::waitUntil([&] { return vm->listState() == "empty"; }));
    EXPECT_EQ(find("emptyPanelTitle")->property("text").toString(), "No transactions match these filters");
    harness.click(find("clearCardTxFilters"));
    ASSERT_TRUE(test::waitUntil([&] { return vm->listState() == "rows"; }));
    EXPECT_EQ(vm->searchText(), "");
    EXPECT_EQ(vm->statusFilter(), -1);
    EXPECT_EQ(vm->tab(), CardTransactionsViewModel::ByDate) << "the view and range stay";

    vm->showCurrentBatch();
    ASSERT_TRUE(test::waitUntil([&] { return vm->listState() == "rows"; }));
    harness.click(find("settleBatch"));
    ASSERT_TRUE(find("transactionConfirmConfirm"));
    harness.shotEveryScript("card_transactions_settle_confirm");
    harness.click(find("transactionConfirmCancel"));
    // Runs the events left by the click first; otherwise a terminal call still in the queue would
    // be missed by the count.
    EXPECT_TRUE(test::drainEvents());
    EXPECT_EQ(terminalCalls, 0) << "Cancel settles nothing";
    // The screen goes before its view-model, as the page host lets them go.
    ASSERT_TRUE(harness.loadBlank());
}

namespace {
// Takes the selector by value, so the coroutine's frame keeps it alive while the terminal closes
// its batch. With no terminal to use it gives an empty result, the same answer the fixture uses
// for that case.
QCoro::Task<std::optional<terminal::PaymentResult>> closeOn(std::shared_ptr<terminal::TerminalSelector> selector) {
    const auto terminal = selector->paymentTerminal();
    if (!terminal)
        co_return std::nullopt;
    co_return co_await terminal->batchClose();
}
} // namespace

// The demonstration store with no terminal set up: the card steps run on the sandbox terminal.
TEST_F(CardScreen, TheDemonstrationStoreSettlesOnTheSandboxAndReprintsToThePrinter) {
    device::InMemoryDevicePreferences terminalPrefs;
    // Both the preferences and the factories are empty, so the selector has no configured terminal
    // to offer; what makes the settle possible is the demonstration flag set on the next line.
    auto selector = std::make_shared<terminal::TerminalSelector>(terminalPrefs, terminal::TerminalFactories{});
    selector->setDemonstrationStore([] { return true; });
    test::LoopbackReceipts receipts([c = rig->client] { return c; });
    CardTransactionsPorts p = ports();
    p.terminalBatchClose = [selector] { return closeOn(selector); };
    p.receipts = [provider = receipts.provider.get()] { return provider->service(); };
    // Declared after the selector and the printer, so it is destroyed before them. The receipts
    // port holds a plain pointer into the loopback and relies on that order.
    CardTransactionsViewModel vm(std::move(p));
    ASSERT_TRUE(test::waitUntil([&] { return vm.listState() == "rows" && vm.settleEnabled(); }));

    const auto sale = vm.selected();
    ASSERT_TRUE(sale && sale->isReversableSale());
    ASSERT_TRUE(vm.reprintShown());
    run(vm.reprintNow());
    // The bytes arrive over the loopback after the reprint task has ended, so the test waits for
    // them before it reads the receipt.
    ASSERT_TRUE(test::waitUntil([&] { return receipts.printer.received().size() > 32; }));
    const QString printed = test::renderEscPos(receipts.printer.received());
    EXPECT_TRUE(printed.contains("****" + sale->cardLast4.value_or(""))) << printed.toStdString();
    EXPECT_TRUE(printed.contains("X_____")) << "the merchant copy carries the signature line";
    EXPECT_FALSE(vm.reprintBusy());

    // Counted before the settle; afterwards exactly this many rows must carry the new batch
    // number.
    const std::int64_t open = rig->count("SELECT COUNT(*) FROM card_transactions WHERE settled = 0");
    auto settling = vm.settleBatchNow();
    confirm();
    run(std::move(settling));
    const auto records = requestsTo("/api/card-transactions/close-batch");
    ASSERT_EQ(records.size(), 1u);
    const std::string batchNo = records[0].body->value("batchNo", "");
    ASSERT_TRUE(batchNo.starts_with("B")) << batchNo;
    // The number is a B followed by the rig clock's milliseconds since the epoch. The clock stands
    // still here, so the value can be compared exactly.
    EXPECT_EQ(QString::fromStdString(batchNo.substr(1)).toLongLong(), rig->clock.toMSecsSinceEpoch());
    EXPECT_EQ(rig->count("SELECT COUNT(*) FROM card_transactions WHERE batch_no = ?", {batchNo}), open);
    EXPECT_FALSE(marker->read());
    EXPECT_FALSE(vm.pendingRecord());
}

namespace {
// Grants the elevation at once and counts how often it was asked for. The counter belongs to the
// test and must live until the settle has ended.
QCoro::Task<std::optional<staff::PrivilegeGrant>> grantWith(int* asked) {
    ++*asked;
    co_return staff::PrivilegeGrant(nullptr, std::string("elevated-token"));
}
} // namespace

// A role without the settling permission: a PIN first, and the record carries that elevation.
TEST_F(CardScreen, ASettleBehindAPinRecordsUnderThatElevation) {
    int asked = 0;
    CardTransactionsPorts p = ports();
    // The role holds no permission at all, so the settle has to go through the elevate port, which
    // also checks that the right permission is asked for.
    p.holds = [](Permission) { return false; };
    p.elevate = [&asked](Permission permission, QString) {
        EXPECT_EQ(permission, Permission::settleCardBatch);
        return grantWith(&asked);
    };
    CardTransactionsViewModel vm(std::move(p));
    ASSERT_TRUE(test::waitUntil([&] { return vm.settleEnabled(); }));
    terminalAnswer = terminalResult(terminal::PaymentOutcome::approved);
    auto settling = vm.settleBatchNow();
    confirm();
    run(std::move(settling));
    // One PIN covers the whole settle, and the token it gave must travel on the recording request.
    EXPECT_EQ(asked, 1);
    const auto records = requestsTo("/api/card-transactions/close-batch");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].actionScopeToken, std::optional<std::string>("elevated-token"));
}

TEST_F(CardScreen, TheStatusMenuFiltersWithoutARead) {
    auto vm = screen();
    ASSERT_TRUE(harness.load("features/card_transactions/presentation/CardTransactionsScreen.qml",
                             {{"vm", QVariant::fromValue(vm.get())}}));
    // Counted after the screen has loaded, so only reads caused by the menu would raise it.
    const size_t reads = requestsTo("/api/card-transactions").size();
    harness.click(find("statusFilterButton"));
    ASSERT_TRUE(find("statusSettled"));
    harness.shotEveryLook("card_transactions_status_menu");
    harness.click(find("statusSettled"));
    EXPECT_EQ(vm->statusFilter(), 1);
    EXPECT_EQ(find("emptyPanelTitle")->property("text").toString(), "No transactions match these filters");
    // Goes back to all rows through the menu as well, which proves both directions without a read.
    harness.click(find("statusFilterButton"));
    harness.click(find("statusAll"));
    EXPECT_EQ(vm->statusFilter(), -1);
    EXPECT_TRUE(test::drainEvents());
    EXPECT_EQ(requestsTo("/api/card-transactions").size(), reads);
    ASSERT_TRUE(harness.loadBlank());
}

// After a decline, the retry button must go straight back to the terminal. It counts as a new
// attempt with its own batch number.
TEST_F(CardScreen, RetrySettlementRunsTheTerminalAgainWithoutTheConfirmation) {
    auto vm = screen();
    terminalAnswer = terminalResult(terminal::PaymentOutcome::declined);
    auto settling = vm->settleBatchNow();
    confirm();
    run(std::move(settling));
    ASSERT_TRUE(find("terminalRetryRetry"));
    terminalAnswer = terminalResult(terminal::PaymentOutcome::approved);
    // The batch number is made from this clock. If it stood still, the second attempt would get
    // the number of the first and the check below could not tell them apart.
    rig->clock = rig->clock.addSecs(5);
    harness.click(find("terminalRetryRetry"));
    ASSERT_TRUE(test::waitUntil([&] { return !requestsTo("/api/card-transactions/close-batch").empty(); }));
    EXPECT_EQ(terminalCalls, 2);
    EXPECT_FALSE(test::findVisibleItem(harness.view().contentItem(), "transactionConfirmDialog")) << "no second question";
    const auto records = requestsTo("/api/card-transactions/close-batch");
    EXPECT_EQ(records[0].body->value("batchNo", ""), "B" + std::to_string(rig->clock.toMSecsSinceEpoch()))
        << "a new batch number for the new attempt";
    // The record reaches the primary before the marker is cleared, so the test waits for the
    // clearing too instead of ending in the middle of the task.
    ASSERT_TRUE(test::waitUntil([&] { return !marker->read(); }));
}

// A marker left by an earlier run must bring up the banner, and the button on it must record that
// close under its stored number without a question or a terminal.
TEST_F(CardScreen, ThePendingRecordBannerRecordsTheLeftOverClose) {
    const QDateTime cutoff = rig->clock.addSecs(-60);
    // Stored before the view model is built, as it would be after a restart. The empty scope
    // matches the fixture's own default.
    marker->mark(std::string("B42"), cutoff, std::string(""));
    auto vm = screen();
    ASSERT_TRUE(vm->pendingRecord());
    ASSERT_TRUE(harness.load("features/card_transactions/presentation/CardTransactionsScreen.qml",
                             {{"vm", QVariant::fromValue(vm.get())}}));
    ASSERT_TRUE(find("pendingBatchCloseBanner"));
    harness.shotEveryScript("card_transactions_pending_record");
    harness.click(find("retryPendingRecord"));
    ASSERT_TRUE(test::waitUntil([&] { return !vm->pendingRecord(); }));
    const auto records = requestsTo("/api/card-transactions/close-batch");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].body->value("batchNo", ""), "B42");
    EXPECT_EQ(terminalCalls, 0) << "the terminal is never asked again";
    EXPECT_FALSE(marker->read());
    ASSERT_TRUE(harness.loadBlank());
}
