// The Online Transactions view of the card transactions screen: when its tab is offered, and, over
// the demonstration store's primary and the stand-in cloud, what staff see and what each action of
// the panel sends: Keep sends 0 cents, a refund that gets no answer offers the check, mark handled
// reaches the primary, and a list that cannot be read shows the last one it had.

#include "features/booking/presentation/booking_module.h"
#include "features/card_transactions/data/card_transaction_repository.h"
#include "features/card_transactions/data/demo_deposits_fixture.h"
#include "features/card_transactions/presentation/card_transactions_view_model.h"
#include "qml_harness.h"
#include "screen_rig.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/kit_dialogs.h"
#include "wait.h"

#include <QTest>

#include <coroutine>
#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::card_transactions;
using glimmerpad::test::QmlHarness;

namespace {

// Every request the screen sends, in order, before it reaches the primary; while `drop` is set the
// primary's answer is lost, as on a connection that fails after the request went out.
class WatchedPrimary : public network::HttpTransport {
public:
    explicit WatchedPrimary(std::shared_ptr<network::HttpTransport> inner) : inner_(std::move(inner)) {}
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        // The local copy keeps the inner transport alive in the coroutine frame across the await,
        // so no member is touched after it. The request is a reference and is read again when the
        // answer is lost, so the caller must keep it alive until the task ends.
        const auto inner = inner_;
        sent->push_back(request);
        // The fate of a request is settled as it goes out: switching drop while it is under way
        // changes nothing for it, and the next request sees the new value.
        const bool lose = drop;
        network::ApiReply reply = co_await inner->send(request);
        // The throw comes after the inner transport has answered, so whatever the request changed
        // behind it has already happened. That is how a refund can succeed in the cloud while the
        // screen sees a timeout.
        if (lose)
            throw network::ApiError(network::ApiErrorKind::receiveTimeout, request, std::nullopt, "no reply in time");
        co_return reply;
    }
    // A request is logged before it is forwarded, so one whose answer gets lost is counted as
    // well.
    std::shared_ptr<std::vector<network::ApiRequest>> sent = std::make_shared<std::vector<network::ApiRequest>>();
    bool drop = false;

private:
    std::shared_ptr<network::HttpTransport> inner_;
};

// A read of the settings that answers only once the gate opens.
struct SettingsGate {
    // Plain handles that do not own their coroutines: a reader parked here must still exist when
    // release() runs.
    std::vector<std::coroutine_handle<>> waiting;
    bool open = false;
    void release() {
        // The flag goes up before anyone resumes, so a coroutine that awaits the gate again on the
        // way passes straight through. The list is moved out first because a push during the loop
        // would otherwise invalidate the iteration.
        open = true;
        auto resume = std::move(waiting);
        for (auto h : resume)
            h.resume();
    }
    // What the reading coroutine awaits (the coroutine copies it; the gate stays shared).
    struct Wait {
        std::shared_ptr<SettingsGate> gate;
        bool await_ready() const noexcept { return gate->open; }
        void await_suspend(std::coroutine_handle<> h) { gate->waiting.push_back(h); }
        void await_resume() const noexcept {}
    };
};

// Stands in for the read of the store settings and ends in one of two ways: the given use, or a
// throw when there is none. With a gate, both wait until it opens; without one the task completes
// without suspending. Both arguments are taken by value, so they live in the coroutine frame while
// it is parked.
QCoro::Task<OnlineDepositsUse> useOf(std::optional<OnlineDepositsUse> use, std::shared_ptr<SettingsGate> gate = {}) {
    if (gate) {
        SettingsGate::Wait opened{gate};
        co_await opened;
    }
    if (!use)
        throw std::runtime_error("the store settings could not be read");
    co_return *use;
}

// Ports for staff member 1, who holds every permission, with elevation granted at once so that no
// action stops for an approval. The deposits ports, depositsUse and online, are left unset; a test
// that wants the tab has to add them.
CardTransactionsPorts cardPorts(test::ScreenRig& rig) {
    CardTransactionsPorts p;
    p.screen = rig.services();
    auto repository = std::make_shared<CardTransactionRepository>(rig.client);
    p.journal = std::make_shared<CardJournal>(CardJournal{[repository] { return repository; }});
    p.signedInStaff = [] { return std::optional<std::int64_t>(1); };
    p.holds = [](Permission) { return true; };
    p.elevate = [](Permission, QString) -> QCoro::Task<std::optional<staff::PrivilegeGrant>> {
        co_return staff::PrivilegeGrant();
    };
    return p;
}

} // namespace

TEST(OnlineTab, TheTabIsOfferedWhileTheStoreUsesDepositsOrItsSettingsCannotBeRead) {
    test::ScreenRig rig;
    struct Case {
        const char* name;
        std::optional<OnlineDepositsUse> use; // none: the read fails
        bool offered;
    };
    // Either flag is enough to offer the tab, and a failed read counts as offered too. Of the four
    // cases, only a successful read with both flags false hides it.
    const Case cases[] = {
        {"deposits switched on", OnlineDepositsUse{true, false}, true},
        {"switched off, but bookings still carry deposits", OnlineDepositsUse{false, true}, true},
        {"never used", OnlineDepositsUse{false, false}, false},
        {"the settings cannot be read", std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CardTransactionsPorts p = cardPorts(rig);
        auto gate = std::make_shared<SettingsGate>();
        // The use and the gate are captured by value, and each case makes its own gate, so the
        // read of one case cannot be let through by another.
        p.depositsUse = [use = c.use, gate] { return useOf(use, gate); };
        p.online = [&rig] {
            OnlineTransactionsPorts o;
            o.repository = std::make_shared<OnlineDepositsRepository>(rig.client);
            return o;
        };
        CardTransactionsViewModel vm(p);
        // The read is still parked at the gate here, so this checks the state before any answer.
        // Asking for the tab now must be ignored: the screen stays on the open batch.
        EXPECT_FALSE(vm.onlineOffered()) << "not while the settings load";
        vm.showOnline();
        EXPECT_EQ(vm.tab(), CardTransactionsViewModel::OpenBatch);
        // Releasing resumes the read inside this call; draining then runs whatever it left on the
        // event loop before the result is checked.
        gate->release();
        ASSERT_TRUE(test::drainEvents());
        EXPECT_EQ(vm.onlineOffered(), c.offered);
        // The same call that was ignored above is made again now that the answer is in. For the
        // store that never used deposits it still changes nothing: the tab stays put and online()
        // stays null.
        vm.showOnline();
        EXPECT_EQ(vm.tab() == CardTransactionsViewModel::Online, c.offered);
        EXPECT_EQ(vm.online() != nullptr, c.offered);
        vm.showCurrentBatch();
        EXPECT_EQ(vm.online(), nullptr) << "the view closes with its tab";
        // Runs what the closed view left queued while the view-model still exists, since it is
        // destroyed at the end of this pass of the loop.
        ASSERT_TRUE(test::drainEvents());
    }
    // A screen given no deposits services never offers the tab.
    CardTransactionsViewModel without(cardPorts(rig));
    ASSERT_TRUE(test::drainEvents());
    EXPECT_FALSE(without.onlineOffered());
}

namespace {

// The card transactions screen over the demonstration store's primary, linked to the stand-in
// cloud, with the booking feature's own refund dialog and deposit check on the kit's dialogs.
class OnlineScreen : public ::testing::Test {
protected:
    // The blank page comes first because the toast and the dialogs attach to the window. The
    // view-model is not made here: open() does that, so a test can set the connection's state
    // before the screen exists.
    void SetUp() override {
        ASSERT_TRUE(harness.loadBlank());
        harness.toast().attachHost();
        dialogs.emplace([this] { return harness.view().contentItem(); }, harness.view().engine());
        // A deposit waiting for the store's decision: the booking expired after it was charged.
        postToStandin("/standin/deposits/" + std::string(utils::kDemoCloudStoreId) + "/dep-demo-bk-decide01",
                      R"({"bookingId":"demo-bk-decide01","amountCents":1800,"status":"decision_pending",
                          "cardBrand":"visa","cardLast4":"4444"})");
        test::ScreenRig::Options options;
        options.primary = [this] { return test::signedInPrimary(demo.primary, demo.staffToken); };
        // The fixture keeps the same object that it hands to the rig, which lets a test flip drop
        // and read the log while the client is sending through it.
        options.wrap = [this](std::shared_ptr<network::InProcessTransport> inner) {
            watched = std::make_shared<WatchedPrimary>(inner);
            return std::shared_ptr<network::HttpTransport>(watched);
        };
        rig.emplace(options);
    }

    void TearDown() override {
        // The screen lets go of its view-model before it goes, as the page host does.
        ASSERT_TRUE(harness.loadBlank());
        // The first drain finishes what unloading the page queued while the view-model is still
        // there; the second handles what its destruction queues, while the rig, the dialogs and
        // the window still exist.
        ASSERT_TRUE(test::drainEvents());
        vm.reset();
        ASSERT_TRUE(test::drainEvents());
    }

    void postToStandin(const std::string& path, const std::string& body) {
        network::CloudHttpClient http;
        network::CloudCall call;
        call.method = "POST";
        call.url = demo.cloud.url() + path;
        call.body = QByteArray::fromStdString(body);
        call.headers.set("Content-Type", "application/json");
        const auto reply = test::waitFor(http.send(std::move(call)));
        ASSERT_EQ(reply.status, 200) << reply.body;
    }

    void open() {
        CardTransactionsPorts p = cardPorts(*rig);
        // The dialogs and the toast must be in place before the services are copied on the way to
        // the booking dialogs. Set later, they would reach the screen but not that copy.
        p.screen.dialogs = &*dialogs;
        p.screen.toast = &harness.toast();
        auto services = std::make_shared<const ScreenServices>(p.screen);
        // Deposits are switched off with some still carried by bookings, which is enough to offer
        // the tab. The answer does not pass through the watched primary, so the tab appears even
        // when drop is set before opening.
        p.depositsUse = [] { return useOf(OnlineDepositsUse{false, true}); };
        const OnlineDepositDialogs booking =
            booking::onlineDepositDialogs(&*dialogs, services, nullptr, p.elevate);
        // Builds a new repository at every call, while the booking dialogs are made once and
        // copied in.
        p.online = [this, booking] {
            OnlineTransactionsPorts o;
            o.repository = std::make_shared<OnlineDepositsRepository>(rig->client);
            o.dialogs = booking;
            return o;
        };
        vm = std::make_unique<CardTransactionsViewModel>(p);
        ASSERT_TRUE(harness.load("features/card_transactions/presentation/CardTransactionsScreen.qml",
                                 {{"vm", QVariant::fromValue(vm.get())}}));
        ASSERT_TRUE(test::waitUntil([&] { return vm->onlineOffered(); }));
    }

    // Polls until the item is visible and returns null when the wait runs out, as the result of
    // the wait itself is dropped. A caller that uses the item directly relies on it having
    // appeared.
    QQuickItem* find(const QString& name) {
        QQuickItem* found = nullptr;
        test::waitUntil([&] { return (found = test::findVisibleItem(harness.view().contentItem(), name)); });
        return found;
    }
    // Looks once, without waiting. It suits checks that something is absent, where find() would
    // spend its whole timeout, and checks made after another wait has already brought the screen
    // up to date.
    bool shown(const QString& name) { return test::findVisibleItem(harness.view().contentItem(), name) != nullptr; }
    // A failed assertion returns from this helper, not from the test, so the test goes on to its
    // next wait.
    void tap(const QString& name) {
        QQuickItem* item = find(name);
        ASSERT_TRUE(item) << name.toStdString();
        harness.click(item);
    }
    OnlineTransactionsViewModel* online() const { return vm->online(); }
    // Covers both kinds of reading: the first, when the body itself says loading, and a later one
    // behind a list that stays on show. It cannot tell a new result from the old one, so steps
    // after a refresh also wait for the change they expect, such as offline().
    bool settled() { return online() && online()->body() != "loading" && !online()->page()->loading(); }
    // The deposit's row in the list as the view derives it now.
    std::optional<OnlineDepositItem> row(const QString& id) const {
        // Needs the online view to be open. The row is returned as a copy, so it stays valid when
        // the list is derived again.
        for (const auto& r : online()->derived().rows)
            if (r.id == id)
                return r;
        return std::nullopt;
    }
    // Matches POSTs on the exact path, including those whose answer was dropped. A count of one
    // therefore also shows that nothing was sent a second time.
    std::vector<network::ApiRequest> sentTo(const std::string& path) const {
        std::vector<network::ApiRequest> out;
        for (const auto& r : *watched->sent)
            if (r.method == "POST" && r.path == path)
                out.push_back(r);
        return out;
    }
    // Reads the cloud's own record, past the primary and the screen. An unknown id gives a null
    // value, so comparing its status fails the expectation instead of throwing.
    nlohmann::ordered_json standinDeposit(const std::string& id) {
        for (const auto& d : demo.standinDeposits())
            if (d["id"] == id)
                return d;
        return {};
    }
    QString toastText() const { return harness.toast().message(); }

    // Declared first and so destroyed last: the rig below runs over this primary and must go
    // before it.
    test::DemoDepositsPrimary demo;
    std::optional<test::ScreenRig> rig;
    std::shared_ptr<WatchedPrimary> watched;
    // Before the window, so that the window goes first.
    std::unique_ptr<CardTransactionsViewModel> vm;
    QmlHarness harness;
    // Declared after the harness so that it is destroyed first, as it was given the engine of that
    // window.
    std::optional<KitDialogs> dialogs;
};

} // namespace

// One continuous run on a single screen and cloud, so the order of the steps matters: the refund
// whose answer is lost midway is the one that a later reload shows as refunded.
TEST_F(OnlineScreen, EachActionOfThePanelReachesThePrimaryAndTheRowShowsItsAnswer) {
    // The first read gets no answer: the error state says why and offers another try.
    watched->drop = true;
    open();
    tap("viewOnline");
    ASSERT_TRUE(test::waitUntil([&] { return settled(); }));
    // With no earlier list to fall back on, a lost answer gives the error state. The same failure
    // further down, once a list has been read, leaves the body at "list".
    EXPECT_EQ(online()->body(), "error");
    const QString errorText = test::visibleText(find("onlineError"));
    EXPECT_TRUE(errorText.contains("Couldn't load online transactions")) << errorText.toStdString();
    EXPECT_TRUE(errorText.contains("Can't reach the online service.")) << errorText.toStdString();
    EXPECT_TRUE(shown("onlineOfflineLabel"));
    EXPECT_TRUE(shown("onlineOfflineNotice"));
    harness.shotEveryScript("online_transactions_first_read_offline");
    watched->drop = false;
    tap("onlineTryAgain");
    ASSERT_TRUE(test::waitUntil([&] { return settled() && online()->body() == "list"; }));
    EXPECT_FALSE(shown("onlineOfflineLabel"));

    // Every filter, as staff see it.
    const std::pair<const char*, const char*> filters[] = {
        {"onlineFilter-needsAttention", "online_transactions_needs_attention"},
        {"onlineFilter-paid", "online_transactions_paid"},
        {"onlineFilter-refunded", "online_transactions_refunded"},
        {"onlineFilter-kept", "online_transactions_kept"},
        {"onlineFilter-all", "online_transactions_all"},
    };
    // A filter may match no deposit, so the check is just that the body is not an error. The "all"
    // chip comes last because the steps that follow look for rows of several statuses.
    for (const auto& [chip, shot] : filters) {
        SCOPED_TRACE(chip);
        tap(chip);
        ASSERT_TRUE(test::waitUntil([&] { return settled(); }));
        EXPECT_NE(online()->body(), "error");
        harness.shotEveryScript(shot);
    }
    EXPECT_EQ(online()->filter(), int(OnlineDepositFilter::all));
    ASSERT_TRUE(row("dep-demo-bk-decide01")) << "the deposit waiting for a decision is listed";

    // Keep: the refund dialog opens on its keep choice, and the primary is asked to refund 0 cents.
    tap("onlineDepositRow-dep-demo-bk-decide01");
    ASSERT_TRUE(test::waitUntil([&] { return online()->panel().value("id") == "dep-demo-bk-decide01"; }));
    tap("onlineDepositAction-keep");
    ASSERT_TRUE(find("onlineDepositRefundConfirm")) << "the booking feature's refund dialog opens from the panel";
    harness.shotEveryScript("online_transactions_keep_dialog");
    tap("onlineDepositRefundConfirm");
    // The toast marks the end of the round trip through the primary to the cloud, so the log and
    // the cloud's record can be read straight after it.
    ASSERT_TRUE(test::waitUntil([&] { return toastText() == "Deposit kept."; }, 10000)) << toastText().toStdString();
    const auto keeps = sentTo("/api/online-deposits/dep-demo-bk-decide01/refund");
    ASSERT_EQ(keeps.size(), 1u);
    ASSERT_TRUE(keeps[0].body);
    // A missing refundCents reads as -1 here, so the test passes only when the 0 is really sent.
    EXPECT_EQ(keeps[0].body->value("refundCents", -1), 0);
    EXPECT_EQ(standinDeposit("dep-demo-bk-decide01")["status"], "retained") << "the cloud kept it";
    // The row is polled because the list can catch up after the toast. Its presence is tested
    // first at every poll, as the optional may be empty.
    ASSERT_TRUE(test::waitUntil([&] { return row("dep-demo-bk-decide01") && row("dep-demo-bk-decide01")->status == "retained"; }));

    // Mark handled: the confirmation names the amount, and the primary records the refund on the terminal.
    tap("onlineDepositRow-dep-demo-bk-e7c2054d");
    ASSERT_TRUE(test::waitUntil([&] { return online()->panel().value("id") == "dep-demo-bk-e7c2054d"; }));
    harness.shotEveryScript("online_transactions_refund_failed_panel");
    tap("onlineDepositAction-markHandled");
    QQuickItem* amount = find("transactionConfirmAmount");
    ASSERT_TRUE(amount);
    EXPECT_EQ(amount->property("text").toString(), "$30.00");
    EXPECT_TRUE(find("transactionConfirmNote")->property("text").toString().startsWith("Refund exactly this amount ($30.00)"));
    harness.shotEveryScript("online_transactions_mark_handled_confirm");
    tap("transactionConfirmConfirm");
    ASSERT_TRUE(test::waitUntil([&] { return toastText() == "Marked as handled on the terminal."; }, 10000))
        << toastText().toStdString();
    EXPECT_EQ(sentTo("/api/online-deposits/dep-demo-bk-e7c2054d/mark-handled").size(), 1u);
    ASSERT_TRUE(test::waitUntil([&] { return row("dep-demo-bk-e7c2054d") && row("dep-demo-bk-e7c2054d")->handledExternally; }));
    EXPECT_TRUE(shown("onlineDepositHandledHeading"));
    EXPECT_FALSE(shown("onlineDepositAction-retry")) << "a refund handled on the terminal offers no retry";

    // A refund that gets no answer: the outcome is unknown, the money buttons lock, the check is offered.
    tap("onlineDepositRow-dep-demo-online-1001");
    ASSERT_TRUE(test::waitUntil([&] { return online()->panel().value("id") == "dep-demo-online-1001"; }));
    tap("onlineDepositAction-refund");
    ASSERT_TRUE(find("onlineDepositRefundConfirm"));
    // Set after the dialog has opened and just before the confirmation, so the refund itself is
    // the request that loses its answer, not something sent while the dialog was opening.
    watched->drop = true;
    tap("onlineDepositRefundConfirm");
    ASSERT_TRUE(test::waitUntil([&] { return toastText().startsWith("No answer in time"); }, 10000)) << toastText().toStdString();
    EXPECT_EQ(sentTo("/api/online-deposits/dep-demo-online-1001/refund").size(), 1u);
    EXPECT_TRUE(shown("onlineDepositUnknownNote"));
    EXPECT_TRUE(shown("onlineDepositCheck")) << "the check is offered on it";
    // The button is still found as a visible item, but disabled: it is locked rather than taken
    // away.
    EXPECT_FALSE(find("onlineDepositAction-refund")->isEnabled()) << "no second refund while the outcome is unknown";
    harness.shotEveryScript("online_transactions_outcome_unknown");

    // The list read again without an answer: the last list stays, offline, with refunds paused.
    tap("onlineRefresh");
    ASSERT_TRUE(test::waitUntil([&] { return settled() && online()->offline(); }));
    EXPECT_EQ(online()->body(), "list");
    EXPECT_TRUE(shown("onlineOfflineNotice"));
    EXPECT_FALSE(find("onlineDepositAction-refund")->isEnabled()) << "money actions wait for the online service";
    harness.shotEveryScript("online_transactions_offline_with_list");

    // Back online, the refund the cloud did take shows.
    watched->drop = false;
    tap("onlineRefresh");
    ASSERT_TRUE(test::waitUntil([&] { return settled() && !online()->offline(); }));
    ASSERT_TRUE(row("dep-demo-online-1001"));
    EXPECT_EQ(row("dep-demo-online-1001")->status, "refunded");
    EXPECT_FALSE(online()->panel().value("outcomeUnknown").toBool()) << "a reload clears the unknown outcome";

    // Leaving the tab closes the view; coming back starts it afresh.
    tap("onlineFilter-refunded");
    ASSERT_TRUE(test::waitUntil([&] { return settled(); }));
    tap("viewCurrentBatch");
    ASSERT_TRUE(test::waitUntil([&] { return vm->online() == nullptr; }));
    EXPECT_TRUE(find("cardTxSearch")) << "the current batch shows again";
    EXPECT_FALSE(shown("onlineTransactionsPage"));
    tap("viewOnline");
    ASSERT_TRUE(test::waitUntil([&] { return settled() && online()->body() == "list"; }));
    EXPECT_EQ(online()->filter(), int(OnlineDepositFilter::all));
    EXPECT_FALSE(online()->panel().value("outcomeUnknown").toBool());
}

namespace {

// Answers each request by its method and path (the status query added), else with an empty page.
class PanelPrimary : public network::HttpTransport {
public:
    // The key is method, space and path, and a status query adds a question mark and its bare
    // value. The scripted list has no status in its key, so a filtered list falls through to the
    // empty page, as does any other unscripted request, with status 200.
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        std::string key = request.method + " " + request.path;
        if (request.queryParameters.contains("status"))
            key += "?" + request.queryParameters["status"].get<std::string>();
        sent.push_back(key);
        const auto it = replies.find(key);
        co_return it == replies.end() ? network::ApiReply{200, {}, R"({"items":[]})", {}} : it->second;
    }
    std::map<std::string, network::ApiReply> replies;
    std::vector<std::string> sent;
};

// The order of the data matters. The pending refund is neither first nor newest (09:00 against
// 15:00 for the party), guest 2 is listed before guest 0, one service has no price, and
// markHandled stands before refund, so the order on screen has to come from the view.
const char* kPanelDeposits = R"({"items":[
  {"id":"dep-party","kind":"deposit","bookingId":"bk-party","status":"captured","amountCents":4500,
   "remainingCents":4500,"capturedAmountCents":4500,"refundableCents":4500,"cardBrand":"visa","cardLast4":"4242",
   "createdAt":"2026-03-02T15:00:00Z","customerName":"Harriet Lindqvist","customerPhone":"14155550123",
   "isGroup":true,"guestCount":3,"scheduledAt":"2026-03-04T17:00:00Z","scheduledEndAt":"2026-03-04T18:30:00Z",
   "allowedActions":["markHandled","refund"],
   "serviceLines":[{"guestIndex":2,"name":"Blowout","priceCents":4000,"staffName":"Mira"},
                   {"guestIndex":0,"name":"Women's Haircut","priceCents":6500,"staffName":"Jonas"},
                   {"guestIndex":0,"name":"Deep Conditioning"}]},
  {"id":"pending:bk-late","kind":"pending_refund","bookingId":"bk-late","status":"refunding","amountCents":0,
   "createdAt":"2026-03-02T09:00:00Z","refundCheckPending":true,"allowedActions":[]},
  {"id":"dep-damaged","kind":"deposit","bookingId":"bk-damaged","status":"captured","amountCents":2000,"remainingCents":2000,
   "capturedAmountCents":2000,"createdAt":"2026-03-01T12:00:00Z","corruptIntent":true,"allowedActions":["refund"]},
  {"id":"dep-credited","kind":"deposit","bookingId":"bk-credited","status":"credited","amountCents":2500,"remainingCents":0,
   "capturedAmountCents":2500,"createdAt":"2026-02-28T12:00:00Z","customerName":"Theo Brandt",
   "creditedAtCheckout":true,"creditedTicketId":88,"creditedTicketNumber":1042,"allowedActions":[]}
],"skipped":1})";

} // namespace

// A group booking's panel, a refund the cloud has not confirmed, a credited deposit, and the discard
// of a damaged record from the panel, over a scripted primary.
TEST(OnlinePanel, TheGroupPanelTheUnconfirmedRefundAndTheDiscardOfADamagedRecord) {
    // Made before the window, so that the window goes first.
    std::unique_ptr<OnlineTransactionsViewModel> vm;
    QmlHarness harness;
    ASSERT_TRUE(harness.loadBlank());
    harness.toast().attachHost();
    // Made after the harness, so it is destroyed before the window whose engine it uses, even when
    // an assertion ends the test early.
    KitDialogs dialogs([&] { return harness.view().contentItem(); }, harness.view().engine());
    auto primary = std::make_shared<PanelPrimary>();
    primary->replies["GET /api/online-deposits"] = network::ApiReply{200, {}, kPanelDeposits, {}};
    // The same path answers twice: the GET is the look at what the cloud knows, which feeds the
    // confirmation, and the POST does the discarding.
    primary->replies["GET /api/online-deposits/by-booking/bk-damaged/discard"] =
        network::ApiReply{200, {}, R"({"corrupt":true,"cloudChecked":true,"cloudStatus":"captured"})", {}};
    primary->replies["POST /api/online-deposits/by-booking/bk-damaged/discard"] =
        network::ApiReply{200, {}, R"({"discarded":true,"cloudChecked":true,"cloudStatus":"captured"})", {}};
    test::ScreenRig::Options options;
    options.primary = [&] {
        test::ScreenRigPrimary link;
        link.client = std::make_shared<network::ApiClient>(primary);
        return link;
    };
    test::ScreenRig rig(options);
    // The dialogs port for refunds stays unset, as no step here opens the refund dialog; the
    // discard confirmation comes from the kit's dialogs.
    OnlineTransactionsPorts ports;
    ports.screen = rig.services();
    ports.screen.dialogs = &dialogs;
    ports.screen.toast = &harness.toast();
    ports.repository = std::make_shared<OnlineDepositsRepository>(rig.client);
    ports.holds = [](Permission) { return true; };
    std::vector<std::int64_t> opened;
    ports.openTicket = [&](std::int64_t id) { opened.push_back(id); };
    vm = std::make_unique<OnlineTransactionsViewModel>(ports);
    ASSERT_TRUE(harness.load("features/card_transactions/presentation/OnlineTransactionsPage.qml",
                             {{"vm", QVariant::fromValue(vm.get())}}));
    ASSERT_TRUE(test::waitUntil([&] { return vm->body() == "list"; }));
    const auto find = [&](const QString& name) {
        QQuickItem* found = nullptr;
        test::waitUntil([&] { return (found = test::findVisibleItem(harness.view().contentItem(), name)); });
        return found;
    };

    // The unconfirmed refund comes first, with no amount and its check under way.
    const auto rows = vm->derived().rows;
    // Four items were sent and four are listed, the damaged one included. The skipped count of 1
    // in the reply is separate and shows up as the notice.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].id, "pending:bk-late");
    const QString pendingRow = test::visibleText(find("onlineDepositRow-pending:bk-late"));
    // The record carries amountCents 0, yet the row shows a dash and not a zero amount.
    EXPECT_TRUE(pendingRow.contains("—")) << pendingRow.toStdString();
    EXPECT_TRUE(pendingRow.contains("Checking")) << pendingRow.toStdString();
    EXPECT_TRUE(pendingRow.contains("Online booking (details unavailable)"));
    EXPECT_EQ(find("onlineSkippedNotice")->property("text").toString(), "1 could not be shown.");
    EXPECT_TRUE(find("onlineDepositCheck")) << "the first row's panel offers the check";

    // The party: guests in order, numbered from their index, collapsed until tapped.
    harness.click(find("onlineDepositRow-dep-party"));
    ASSERT_TRUE(test::waitUntil([&] { return vm->panel().value("id") == "dep-party"; }));
    // The 3 comes from guestCount, although only guests 0 and 2 have service lines.
    EXPECT_EQ(find("onlineDepositBookingType")->property("text").toString(), "Group booking · 3 guests");
    // The priced lines add up to 4000 + 6500 = 10500 cents, but Deep Conditioning has no
    // priceCents, so a sum would understate the bill and just the count of lines is shown.
    EXPECT_EQ(find("onlineDepositServices")->property("text").toString(), "3 services")
        << "no total while a line has no price";
    EXPECT_EQ(find("onlineDepositPhone")->property("text").toString(), "(415) 555-0123");
    // The item names carry the raw guest index while the headings add one: index 0 reads "Guest 1"
    // and index 2 reads "Guest 3".
    EXPECT_TRUE(find("onlineDepositGuest-dep-party:0"));
    EXPECT_TRUE(find("onlineDepositGuest-dep-party:2"));
    const QString panelText = test::visibleText(find("onlineDepositPanel"));
    EXPECT_TRUE(panelText.contains("Guest 1 · 2 services")) << panelText.toStdString();
    EXPECT_TRUE(panelText.contains("Guest 3 · 1 service"));
    EXPECT_FALSE(panelText.contains("Women's Haircut")) << "collapsed at first";
    harness.click(find("onlineDepositGuest-dep-party:0"));
    ASSERT_TRUE(test::waitUntil([&] { return test::visibleText(find("onlineDepositPanel")).contains("Women's Haircut"); }));
    const QString actions = test::visibleText(find("onlineDepositPanel"));
    // The line break in the search text ties the match to a label that ends in "Refund", not to
    // longer wording that starts with it. The reply lists markHandled first, so this order is the
    // panel's own.
    EXPECT_LT(actions.indexOf("Refund\n"), actions.indexOf("Mark handled on terminal")) << "the buttons keep their order";
    harness.shotEveryScript("online_transactions_group_panel");

    // Credited at checkout: the ticket's number, and its link opens the ticket by id.
    harness.click(find("onlineDepositRow-dep-credited"));
    ASSERT_TRUE(test::waitUntil([&] { return vm->panel().value("id") == "dep-credited"; }));
    EXPECT_TRUE(test::visibleText(find("onlineDepositPanel")).contains("Paid toward Ticket #1042 — refund it from the bill."));
    harness.click(find("onlineDepositTicketLink"));
    // The link passes creditedTicketId, 88, while the text shows creditedTicketNumber, 1042;
    // mixing the two up would open another ticket.
    EXPECT_EQ(opened, std::vector<std::int64_t>{88});

    // The damaged record: the confirmation says what the cloud knows; discarding reloads the list.
    harness.click(find("onlineDepositRow-dep-damaged"));
    ASSERT_TRUE(test::waitUntil([&] { return vm->panel().value("id") == "dep-damaged"; }));
    harness.shotEveryScript("online_transactions_damaged_record");
    harness.click(find("onlineDepositDiscard"));
    QQuickItem* title = find("kitDialogTitle");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->property("text").toString(), "Discard the damaged refund record?");
    // This wording follows from the GET reply, where cloudStatus is "captured", meaning the money
    // was taken and no refund is recorded.
    EXPECT_EQ(find("transactionConfirmDetail")->property("text").toString(), "The cloud shows no refund for this deposit.");
    harness.shotEveryScript("online_transactions_discard_confirm");
    // Counted before confirming, because the list has been read already: only a higher count
    // afterwards proves a reload.
    const auto listsBefore = std::count(primary->sent.begin(), primary->sent.end(), "GET /api/online-deposits");
    harness.click(find("transactionConfirmConfirm"));
    ASSERT_TRUE(test::waitUntil([&] { return harness.toast().message() == "Damaged record discarded."; }))
        << harness.toast().message().toStdString();
    EXPECT_EQ(std::count(primary->sent.begin(), primary->sent.end(), "POST /api/online-deposits/by-booking/bk-damaged/discard"), 1);
    ASSERT_TRUE(test::waitUntil([&] {
        return std::count(primary->sent.begin(), primary->sent.end(), "GET /api/online-deposits") > listsBefore;
    })) << "the list reads again";
    EXPECT_FALSE(vm->state().busy);

    // The same order as the fixture's TearDown, done by hand: the page lets go, pending events
    // run, then the view-model goes while the rig and the dialogs still exist. If an assertion
    // returns earlier, the order of the declarations takes over.
    ASSERT_TRUE(harness.loadBlank());
    ASSERT_TRUE(test::drainEvents());
    vm.reset();
}
