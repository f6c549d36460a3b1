// The Online Transactions view-model over a scripted primary: what each filter asks for and shows
// (never another filter's page), "Load more" and its failure, and what each panel action sends
// and tells staff, also when the answer fails or never comes.

#include "features/card_transactions/presentation/online_deposit_labels.h"
#include "features/card_transactions/presentation/online_transactions_view_model.h"
#include "qml_harness.h"
#include "ready_task.h"
#include "screen_rig.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/kit_dialogs.h"
#include "shared/ui/money_failure_message.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <coroutine>

using namespace glimmerpad;
using namespace glimmerpad::card_transactions;

namespace {

// Answers each request by its method, path and status and cursor queries ("GET
// /api/online-deposits?status=captured&before=c1"); unscripted requests get an empty page. Status
// 0 is no answer in time. A request whose key is in `held` waits until `releaseHeld`.
class ViewPrimary : public network::HttpTransport {
public:
    // Keys here spell the queries out, as in "GET /api/online-deposits?status=captured&before=c1",
    // so each page of each filter can be scripted and counted on its own.
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        std::string key = request.method + " " + request.path;
        if (request.queryParameters.contains("status"))
            key += "?status=" + request.queryParameters["status"].get<std::string>();
        if (request.queryParameters.contains("before"))
            key += "&before=" + request.queryParameters["before"].get<std::string>();
        // The three lists grow together, one entry per request, so an index found in `sent` is
        // valid in the others. A request without a body or scope still adds an empty entry, which
        // keeps them aligned.
        sent.push_back(key);
        bodies.push_back(request.body ? *request.body : nlohmann::ordered_json());
        scopes.push_back(request.actionScopeToken.value_or(""));
        // The request is recorded before it parks, so count() includes held requests. Its reply is
        // looked up after the release and can still be changed while it waits.
        if (held.count(key)) {
            HeldUntil wait{gate};
            co_await wait;
        }
        const auto it = replies.find(key);
        const network::ApiReply reply = it == replies.end() ? network::ApiReply{200, {}, R"({"items":[]})", {}} : it->second;
        if (reply.status == 0)
            throw network::ApiError(network::ApiErrorKind::receiveTimeout, request, std::nullopt, "no reply in time");
        co_return reply;
    }
    // Clearing `held` first lets requests made by the resumed coroutines go straight through. The
    // handles are moved out before the loop because a coroutine that parks again would otherwise
    // change the vector being walked.
    void releaseHeld() {
        held.clear();
        auto waiting = std::move(gate->waiting);
        gate->waiting.clear();
        for (auto h : waiting)
            h.resume();
    }
    long count(const std::string& key) const { return std::count(sent.begin(), sent.end(), key); }
    // The body of the last request sent with that key.
    nlohmann::ordered_json bodyOf(const std::string& key) const {
        // Walks backwards so that the latest of several requests with the key wins. The decrement
        // sits inside the condition because an unsigned index cannot go below 0. If the key was
        // not sent, the result is a null JSON value, on which value() throws and fails the test.
        for (std::size_t i = sent.size(); i-- > 0;)
            if (sent[i] == key)
                return bodies[i];
        return {};
    }
    // Finds the latest request the same way as bodyOf. An empty result means either no such
    // request or one sent without a scope.
    std::string scopeOf(const std::string& key) const {
        for (std::size_t i = sent.size(); i-- > 0;)
            if (sent[i] == key)
                return scopes[i];
        return {};
    }

    struct Gate {
        std::vector<std::coroutine_handle<>> waiting;
    };
    // Suspends each time it is awaited and parks the handle in the gate, which it keeps alive
    // through the shared pointer.
    struct HeldUntil {
        std::shared_ptr<Gate> gate;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) { gate->waiting.push_back(h); }
        void await_resume() const noexcept {}
    };
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    std::map<std::string, network::ApiReply> replies;
    std::set<std::string> held;
    std::vector<std::string> sent;
    std::vector<nlohmann::ordered_json> bodies;
    std::vector<std::string> scopes;
};

network::ApiReply okReply(std::string body) { return network::ApiReply{200, {}, std::move(body), {}}; }

// One listed deposit; `more` adds members (",\"refundCheckPending\":true").
std::string listed(const std::string& id, const std::string& status, const std::string& actions,
                   const std::string& createdAt = "2026-03-02T10:00:00Z", const std::string& more = "") {
    // `more` lands just before the closing brace, so it must begin with a comma. "p1" gives the
    // booking "bk-p1" and the customer "Guest p1". The money fields are fixed at 2500, and
    // failedRefundCents is absent unless `more` adds it.
    return R"({"id":")" + id + R"(","kind":"deposit","bookingId":"bk-)" + id + R"(","status":")" + status +
           R"(","amountCents":2500,"remainingCents":2500,"capturedAmountCents":2500,"refundableCents":2500,)"
           R"("customerName":"Guest )" + id + R"(","createdAt":")" + createdAt + R"(","allowedActions":)" + actions +
           more + "}";
}

// `more` follows the items array inside the object and must begin with a comma too, as in
// ,"nextBefore":"c1" for a page that has another after it.
std::string pageOf(const std::vector<std::string>& items, const std::string& more = "") {
    std::string out = R"({"items":[)";
    for (std::size_t i = 0; i < items.size(); ++i)
        out += (i ? "," : "") + items[i];
    return out + "]" + more + "}";
}

// These must match the key format built in send() exactly. A mismatch would not fail loudly: the
// request would simply get the empty default page.
const std::string kList = "GET /api/online-deposits";
const std::string kNeeds = "GET /api/online-deposits?status=needs_attention";
const std::string kPaid = "GET /api/online-deposits?status=captured";

// Runs the view-model with a real toast, a real QML window and the real confirmation dialogs,
// while the primary, the PIN step and the refund dialog are scripted. The callbacks read the
// fixture's fields when called, so a test can change `mayRefund` or `refundCents` between actions.
class OnlineViewModel : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests compare English texts, so the language is set before anything that could write
        // one is created.
        setActiveLanguage(AppLanguage::English);
        ASSERT_TRUE(harness.loadBlank());
        // The parent item is fetched through a callback each time it is wanted, while the engine
        // is taken once, so the harness has to be loaded first.
        dialogs.emplace([this] { return harness.view().contentItem(); }, harness.view().engine());
        toast.attachHost();
        test::ScreenRig::Options options;
        options.primary = [this] {
            test::ScreenRigPrimary link;
            link.client = std::make_shared<network::ApiClient>(primary);
            return link;
        };
        rig.emplace(options);
    }
    void TearDown() override {
        // Held requests are answered and their events drained while the view-model still exists,
        // so no coroutine resumes into a destroyed one. The second drain handles what its
        // destruction posted.
        primary->releaseHeld();
        ASSERT_TRUE(test::drainEvents());
        vm.reset();
        ASSERT_TRUE(test::drainEvents());
    }

    // Can be called again within a test. The new view-model is built before the old one is
    // destroyed, and it starts without the old one's pages or choices.
    void open() {
        OnlineTransactionsPorts p;
        p.screen = rig->services();
        // Replaces the rig's toast and dialogs with the fixture's own, so the tests can read the
        // messages and click the buttons.
        p.screen.toast = &toast;
        p.screen.dialogs = &*dialogs;
        p.repository = std::make_shared<OnlineDepositsRepository>(rig->client);
        p.holds = [this](Permission) { return mayRefund; };
        // Grants at once and records the permission, so `asked` shows whether a PIN was needed at
        // all. "pin-grant" is the token that should turn up later as the request's scope.
        p.elevate = [this](Permission permission, QString) {
            asked.push_back(permission);
            return test::ready(std::optional<staff::PrivilegeGrant>(staff::PrivilegeGrant(nullptr, std::string("pin-grant"))));
        };
        // Only the refund dialog is replaced. Mark handled goes through the real confirmation,
        // which is why its tests click QML items.
        p.dialogs.askRefundCents = [this](OnlineDepositRefundAsk ask) {
            refundAsks.push_back(ask);
            return test::ready(refundCents);
        };
        p.rereadBadge = [this] { ++badgeRereads; };
        vm = std::make_unique<OnlineTransactionsViewModel>(p);
    }
    // Both parts are needed: during a reread the body stays on the old list, so only the page's
    // loading flag tells that the read is still running.
    bool settled() { return vm->body() != "loading" && !vm->page()->loading(); }
    std::vector<QString> ids() const {
        std::vector<QString> out;
        for (const auto& r : vm->derived().rows)
            out.push_back(r.id);
        return out;
    }
    // A failed ASSERT returns from this helper only. The calling test is marked failed but carries
    // on.
    void select(const QString& id) {
        vm->select(id);
        ASSERT_EQ(vm->panel().value("id").toString(), id);
    }
    // Waits for the whole action, so it suits actions with no real dialog in their way. Where a
    // confirmation has to be clicked, the tests call vm->act() instead and do not wait on it.
    OnlineDepositActOutcome act(OnlineDepositAction action) { return test::waitFor(vm->actNow(action)); }
    // Waits for the item to become visible, since dialogs appear some events after the action
    // starts. Returns null when the wait runs out.
    QQuickItem* find(const char* name) {
        QQuickItem* found = nullptr;
        test::waitUntil([&] { return (found = test::findVisibleItem(harness.view().contentItem(), QString::fromLatin1(name))); });
        return found;
    }
    // A button that is not there gives an empty map, whose "enabled" reads as false. An
    // expectation of false thus covers both a disabled and an absent button.
    QVariantMap actionButton(const QString& name) const {
        for (const QVariant& a : vm->panel().value("actions").toList())
            if (a.toMap().value("action") == name)
                return a.toMap();
        return {};
    }

    std::shared_ptr<ViewPrimary> primary = std::make_shared<ViewPrimary>();
    std::optional<test::ScreenRig> rig;
    test::QmlHarness harness;
    std::optional<KitDialogs> dialogs;
    AppToast toast{nullptr};
    bool mayRefund = true;
    std::vector<Permission> asked;
    // nullopt stands for a cancelled dialog and 0 for keeping the deposit.
    std::optional<std::int64_t> refundCents = 1200;
    std::vector<OnlineDepositRefundAsk> refundAsks;
    int badgeRereads = 0;
    std::unique_ptr<OnlineTransactionsViewModel> vm;
};

} // namespace

// Holds a filter's read open to look at the screen in between, when rows of the previous filter
// could still be showing.
TEST_F(OnlineViewModel, EachFilterAsksForItsStatusAndNeverShowsAnotherFiltersPage) {
    primary->replies[kList] = okReply(pageOf({listed("all-1", "captured", "[]", "2026-03-03T10:00:00Z"),
                                              listed("all-2", "retained", "[]", "2026-03-02T10:00:00Z")}));
    primary->replies[kNeeds] = okReply(pageOf({listed("need-1", "decision_pending", R"(["keep","refund"])")}));
    primary->replies[kPaid] = okReply(pageOf({}));
    open();
    ASSERT_TRUE(test::waitUntil([&] { return settled(); }));
    EXPECT_EQ(ids(), (std::vector<QString>{"all-1", "all-2"}));

    // Held before the filter changes, so the read it triggers is certain to be caught.
    primary->held.insert(kNeeds);
    vm->setFilter(int(OnlineDepositFilter::needsAttention));
    ASSERT_TRUE(test::drainEvents());
    EXPECT_EQ(vm->body(), "loading") << "the list of All is not shown under Needs attention";
    EXPECT_FALSE(vm->hasPanel());
    primary->releaseHeld();
    ASSERT_TRUE(test::waitUntil([&] { return settled(); }));
    EXPECT_EQ(ids(), std::vector<QString>{"need-1"});

    // Back to All while its read is held: the Needs attention page is neither shown nor kept as All's.
    primary->held.insert(kList);
    vm->setFilter(int(OnlineDepositFilter::all));
    ASSERT_TRUE(test::drainEvents());
    for (const auto& id : ids())
        EXPECT_NE(id, "need-1") << "another filter's row under All";
    // The loop above would also pass on an empty list. This comparison proves that All's
    // remembered rows are shown while the new read is still held.
    EXPECT_EQ(ids(), (std::vector<QString>{"all-1", "all-2"})) << "All's own last page while it reads again";
    primary->releaseHeld();
    ASSERT_TRUE(test::waitUntil([&] { return settled(); }));
    EXPECT_EQ(ids(), (std::vector<QString>{"all-1", "all-2"}));

    // An empty filter says so in its own words.
    vm->setFilter(int(OnlineDepositFilter::paid));
    ASSERT_TRUE(test::waitUntil([&] { return settled(); }));
    EXPECT_EQ(vm->body(), "empty");
    EXPECT_EQ(vm->emptyMessage(), "No deposits match this filter.");
    EXPECT_EQ(primary->count(kPaid), 1);
    EXPECT_EQ(primary->count("GET /api/online-deposits?status=refunding"), 0) << "only Refunded asks for refunds";

    // Refunded asks for each of its three statuses.
    vm->setFilter(int(OnlineDepositFilter::refunded));
    ASSERT_TRUE(test::waitUntil([&] { return settled(); }));
    // One filter leads to three requests, one for each status. None is scripted, so each gets the
    // empty default page.
    for (const char* status : {"refunding", "refunded", "refunded_externally"})
        EXPECT_EQ(primary->count(std::string(kList) + "?status=" + status), 1) << status;
    vm->setFilter(int(OnlineDepositFilter::kept));
    ASSERT_TRUE(test::waitUntil([&] { return settled(); }));
    // The filter called kept is "retained" in the request.
    EXPECT_EQ(primary->count("GET /api/online-deposits?status=retained"), 1);
}

// First each kind of failure with no list to fall back on, then the same loss of contact once a
// list has been read. `button` is the action offered beside the message, "" for none.
TEST_F(OnlineViewModel, TheListsErrorStatesAndTheLastListKeptOffline) {
    struct Case {
        const char* name;
        network::ApiReply reply;
        const char* title;
        const char* button;
    };
    const Case cases[] = {
        {"store not onboarded", {409, {}, R"({"error":"not_onboarded"})", {}}, "This store isn't connected to online booking yet.", ""},
        {"no access", {403, {}, R"({"error":"forbidden"})", {}}, "You don't have access to online transactions.", "pin"},
        {"older primary", {404, {}, "", {}}, "Update the main device to use Online Transactions.", ""},
        {"no answer", {0, {}, "", {}}, "Couldn't load online transactions", "retry"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        primary->replies[kList] = c.reply;
        // A fresh view-model per case, so no page or error from the previous case can show
        // through.
        open();
        ASSERT_TRUE(test::waitUntil([&] { return settled(); }));
        EXPECT_EQ(vm->body(), "error");
        EXPECT_EQ(vm->errorTitle(), c.title);
        EXPECT_EQ(vm->errorButton(), c.button);
    }
    // The view-model left over from the loop is that of the last case, the one without an answer.
    EXPECT_EQ(vm->offline(), true) << "no answer on the first read is offline too";

    // With a list read once, a read without an answer keeps it, offline, with the money actions locked.
    primary->replies[kList] = okReply(pageOf({listed("d1", "captured", R"(["refund"])")}));
    vm->reload();
    // Waiting for the body as well guards against returning before the reload has begun, when the
    // old error would already count as settled.
    ASSERT_TRUE(test::waitUntil([&] { return settled() && vm->body() == "list"; }));
    EXPECT_TRUE(actionButton("refund").value("enabled").toBool());
    primary->replies[kList] = {0, {}, "", {}};
    vm->reload();
    ASSERT_TRUE(test::waitUntil([&] { return settled() && vm->offline(); }));
    EXPECT_EQ(vm->body(), "list");
    EXPECT_EQ(ids(), std::vector<QString>{"d1"});
    // The row still allows a refund, and the same button was enabled a moment ago. Being offline
    // is what disables it.
    EXPECT_FALSE(actionButton("refund").value("enabled").toBool());
}

// The pages form a chain: the first names c1, the page at c1 names c2, and the request at c2 first
// times out and is scripted to succeed later.
TEST_F(OnlineViewModel, LoadMoreAddsTheNextRowsOnceAndAFailureLeavesTheListAsItWas) {
    primary->replies[kPaid] = okReply(pageOf({listed("p1", "captured", "[]", "2026-03-03T10:00:00Z"),
                                              listed("p2", "captured", "[]", "2026-03-02T10:00:00Z")},
                                             R"(,"nextBefore":"c1")"));
    primary->replies[kPaid + "&before=c1"] = okReply(pageOf(
        {listed("p2", "captured", "[]", "2026-03-02T10:00:00Z"), listed("p3", "captured", "[]", "2026-03-01T10:00:00Z")},
        R"(,"nextBefore":"c2","skipped":2)"));
    primary->replies[kPaid + "&before=c2"] = {0, {}, "", {}};
    open();
    vm->setFilter(int(OnlineDepositFilter::paid));
    ASSERT_TRUE(test::waitUntil([&] { return settled(); }));
    EXPECT_TRUE(vm->more());

    test::waitFor(vm->loadMoreNow());
    EXPECT_EQ(ids(), (std::vector<QString>{"p1", "p2", "p3"})) << "p2, on both pages, is listed once";
    EXPECT_EQ(vm->skippedNotice(), "2 could not be shown.");
    // The cursor c2 from the second page is still to be followed. The two skipped deposits are
    // told to staff and do not end the paging.
    EXPECT_TRUE(vm->more());

    // Asks for c2 and times out. Rows already loaded must survive, and the loading flag must clear
    // so that staff can try again.
    test::waitFor(vm->loadMoreNow());
    EXPECT_EQ(ids(), (std::vector<QString>{"p1", "p2", "p3"}));
    EXPECT_EQ(toast.kind(), AppToast::Kind::Error);
    EXPECT_FALSE(toast.message().isEmpty());
    EXPECT_FALSE(vm->loadingMore());

    // A "Load more" answered after the filter changed adds nothing to the new filter.
    primary->replies[kPaid + "&before=c2"] = okReply(pageOf({listed("p4", "captured", "[]", "2026-02-28T10:00:00Z")}));
    // c2 would now succeed with p4, so if that row stays out it is because of the filter change
    // and not because of a failed request.
    primary->held.insert(kPaid + "&before=c2");
    vm->loadMore();
    // Lets the request reach the primary and park there before the filter changes. Otherwise it
    // might not be in flight yet.
    ASSERT_TRUE(test::drainEvents());
    vm->setFilter(int(OnlineDepositFilter::all));
    primary->releaseHeld();
    ASSERT_TRUE(test::waitUntil([&] { return settled(); }));
    // Being settled covers the read of All. The extra drain gives the late page its chance to
    // arrive before the checks.
    ASSERT_TRUE(test::drainEvents());
    EXPECT_TRUE(vm->state().extra.empty()) << "the late page of Paid is dropped";
    for (const auto& id : ids())
        EXPECT_NE(id, "p4");
}

// One view-model goes through all the actions in turn, so the dialog and PIN records add up from
// step to step and the order of the steps matters.
TEST_F(OnlineViewModel, EachActionSendsItsRequestAndTellsStaffTheOutcome) {
    primary->replies[kList] = okReply(pageOf({
        listed("decide", "decision_pending", R"(["keep","refund"])", "2026-03-03T10:00:00Z"),
        listed("failed", "refund_failed", R"(["retry","markHandled"])", "2026-03-02T10:00:00Z",
               R"(,"failedRefundCents":2550,"cardBrand":"visa","cardLast4":"4242")"),
        listed("captured", "captured", R"(["refund"])", "2026-03-01T10:00:00Z"),
    }));
    primary->replies["POST /api/online-deposits/decide/refund"] =
        okReply(listed("decide", "retained", R"(["refund"])", "2026-03-03T10:00:00Z"));
    primary->replies["POST /api/online-deposits/failed/retry-refund"] =
        okReply(listed("failed", "refunding", "[]", "2026-03-02T10:00:00Z"));
    primary->replies["POST /api/online-deposits/captured/refund"] =
        okReply(listed("captured", "refunding", "[]", "2026-03-01T10:00:00Z"));
    open();
    ASSERT_TRUE(test::waitUntil([&] { return settled(); }));

    // Keep: the refund dialog opens on its keep choice, and 0 cents go out.
    select("decide");
    refundCents = 0;
    EXPECT_EQ(act(OnlineDepositAction::keep).kind, OnlineDepositActOutcome::Kind::done);
    ASSERT_EQ(refundAsks.size(), 1u);
    EXPECT_TRUE(refundAsks[0].startOnKeep);
    EXPECT_TRUE(refundAsks[0].keepAllowed);
    EXPECT_EQ(refundAsks[0].refundableCents, 2500);
    // The default of -1 keeps an absent member apart from a real 0, which is the very amount that
    // keeps the deposit.
    EXPECT_EQ(primary->bodyOf("POST /api/online-deposits/decide/refund").value("refundCents", -1), 0);
    EXPECT_EQ(primary->bodyOf("POST /api/online-deposits/decide/refund").value("bookingId", ""), "bk-decide");
    EXPECT_EQ(toast.message(), "Deposit kept.");
    EXPECT_EQ(vm->derived().selected->status, "retained") << "the answer replaces the row at once";
    const int afterKeep = badgeRereads;
    EXPECT_GT(afterKeep, 0) << "the attention badge reads again";

    // Refund of a kept deposit: its own dialog kind, the chosen cents.
    refundCents = 1200;
    // Same route as the keep just before, now scripted with the answer to a refund.
    primary->replies["POST /api/online-deposits/decide/refund"] =
        okReply(listed("decide", "refunding", "[]", "2026-03-03T10:00:00Z"));
    EXPECT_EQ(act(OnlineDepositAction::refund).kind, OnlineDepositActOutcome::Kind::done);
    ASSERT_EQ(refundAsks.size(), 2u);
    // The row became "retained" through the previous answer, without the list being read again,
    // and that is what selects the dialog for a kept deposit.
    EXPECT_TRUE(refundAsks[1].keptKind);
    EXPECT_EQ(primary->bodyOf("POST /api/online-deposits/decide/refund").value("refundCents", -1), 1200);
    EXPECT_EQ(toast.message(), "Refund sent.");

    // Retry: no dialog, its own route.
    select("failed");
    EXPECT_EQ(act(OnlineDepositAction::retry).kind, OnlineDepositActOutcome::Kind::done);
    // Still 2, the asks from keep and refund, so retry opened no refund dialog.
    EXPECT_EQ(refundAsks.size(), 2u);
    EXPECT_EQ(primary->count("POST /api/online-deposits/failed/retry-refund"), 1);
    EXPECT_EQ(toast.message(), "Refund sent again.");

    // Without the right to refund, a manager's PIN is asked once and the request carries its grant.
    mayRefund = false;
    select("captured");
    EXPECT_EQ(act(OnlineDepositAction::refund).kind, OnlineDepositActOutcome::Kind::done);
    // The whole record holds one entry, so the earlier actions, made while staff had the right,
    // asked for no PIN.
    EXPECT_EQ(asked, std::vector<Permission>{Permission::refundOrder});
    EXPECT_EQ(primary->scopeOf("POST /api/online-deposits/captured/refund"), "pin-grant");

    // A cancelled refund dialog sends nothing and says nothing.
    mayRefund = true;
    // A new id gives a row that no earlier answer has replaced, and waiting for it below shows
    // that the reread has landed.
    primary->replies[kList] = okReply(pageOf({listed("captured2", "captured", R"(["refund"])")}));
    vm->reload();
    ASSERT_TRUE(test::waitUntil([&] { return settled() && ids() == std::vector<QString>{"captured2"}; }));
    select("captured2");
    refundCents.reset();
    // A marker message: if the cancelled action wrote any toast, this text would be gone.
    toast.success("before");
    EXPECT_EQ(act(OnlineDepositAction::refund).kind, OnlineDepositActOutcome::Kind::skipped);
    EXPECT_EQ(primary->count("POST /api/online-deposits/captured2/refund"), 0);
    EXPECT_EQ(toast.message(), "before");
}

// The first deposit has a failed amount that differs from its other money fields, 2550 against
// 2500, so the dialog shows which one it uses.
TEST_F(OnlineViewModel, MarkHandledConfirmsTheFailedAmountAndReachesThePrimary) {
    primary->replies[kList] = okReply(pageOf({
        listed("failed", "refund_failed", R"(["retry","markHandled"])", "2026-03-02T10:00:00Z",
               R"(,"failedRefundCents":2550,"cardBrand":"visa","cardLast4":"4242")"),
        listed("bare", "refund_failed", R"(["markHandled"])", "2026-03-01T10:00:00Z"),
    }));
    primary->replies["POST /api/online-deposits/failed/mark-handled"] =
        okReply(listed("failed", "refund_failed", "[]", "2026-03-02T10:00:00Z", R"(,"handledExternally":true)"));
    open();
    ASSERT_TRUE(test::waitUntil([&] { return settled(); }));

    select("failed");
    // Started without waiting, because the action cannot finish until the confirmation below is
    // clicked.
    vm->act("markHandled");
    QQuickItem* amount = find("transactionConfirmAmount");
    ASSERT_TRUE(amount) << "the confirmation opens";
    // 2550 cents, the failed refund, and not the 2500 that was captured.
    EXPECT_EQ(amount->property("text").toString(), "$25.50");
    EXPECT_EQ(find("transactionConfirmDetail")->property("text").toString(), "Visa ••4242 · Refund that failed online");
    EXPECT_TRUE(find("transactionConfirmNote")->property("text").toString().startsWith("Refund exactly this amount ($25.50) on"));
    EXPECT_EQ(primary->count("POST /api/online-deposits/failed/mark-handled"), 0) << "nothing before the confirmation";
    harness.click(find("transactionConfirmConfirm"));
    ASSERT_TRUE(test::waitUntil([&] { return toast.message() == "Marked as handled on the terminal."; })) << toast.message().toStdString();
    EXPECT_EQ(primary->count("POST /api/online-deposits/failed/mark-handled"), 1);
    EXPECT_EQ(primary->bodyOf("POST /api/online-deposits/failed/mark-handled").value("bookingId", ""), "bk-failed");
    // The flag comes from the answered deposit, whose status stays refund_failed. Marking it
    // handled does not turn it into a refund.
    EXPECT_TRUE(vm->derived().selected->handledExternally);
    EXPECT_FALSE(vm->state().busy);

    // Without a failed amount there is nothing to confirm and nothing is sent.
    select("bare");
    // The action is allowed on this row, but listed() adds no failedRefundCents by itself, so it
    // is skipped before any dialog opens and waiting on it directly cannot hang.
    EXPECT_EQ(act(OnlineDepositAction::markHandled).kind, OnlineDepositActOutcome::Kind::skipped);
    EXPECT_EQ(primary->count("POST /api/online-deposits/bare/mark-handled"), 0);
}

TEST_F(OnlineViewModel, AFailedActionSaysWhyAndAnUnknownRefundLocksTheMoneyButtons) {
    primary->replies[kList] = okReply(pageOf({
        listed("r1", "captured", R"(["refund"])", "2026-03-03T10:00:00Z"),
        listed("f1", "refund_failed", R"(["retry","markHandled"])", "2026-03-02T10:00:00Z", R"(,"failedRefundCents":2500)"),
    }));
    open();
    ASSERT_TRUE(test::waitUntil([&] { return settled(); }));

    // The cloud could not be reached by the primary while it refunded: the outcome is unknown.
    primary->replies["POST /api/online-deposits/r1/refund"] = {502, {}, R"({"code":"offline"})", {}};
    select("r1");
    const OnlineDepositActOutcome unknown = act(OnlineDepositAction::refund);
    EXPECT_EQ(unknown.kind, OnlineDepositActOutcome::Kind::failed);
    EXPECT_EQ(unknown.error, OnlineDepositError::ResultUnknown);
    EXPECT_EQ(toast.kind(), AppToast::Kind::Error);
    EXPECT_EQ(toast.message(), onlineDepositErrorText(OnlineDepositError::ResultUnknown));
    EXPECT_TRUE(vm->panel().value("outcomeUnknown").toBool());
    EXPECT_TRUE(vm->panel().value("checkOffered").toBool()) << "the check is offered on it";
    EXPECT_FALSE(actionButton("refund").value("enabled").toBool());

    // Mark handled without an answer: the warning not to refund twice follows the reason.
    primary->replies["POST /api/online-deposits/f1/mark-handled"] = {0, {}, "", {}};
    select("f1");
    vm->act("markHandled");
    QQuickItem* confirm = find("transactionConfirmConfirm");
    ASSERT_TRUE(confirm);
    harness.click(confirm);
    ASSERT_TRUE(test::waitUntil([&] { return toast.message().contains("do NOT refund again"); })) << toast.message().toStdString();
    // The reason comes first and the warning follows on a new line, so both must be in the one
    // toast.
    EXPECT_TRUE(toast.message().startsWith(onlineDepositErrorText(OnlineDepositError::Offline) + "\n"))
        << toast.message().toStdString();
    EXPECT_EQ(primary->count("POST /api/online-deposits/f1/mark-handled"), 1);

    // Refused by the primary: the reason, and the row stays as it was.
    primary->replies["POST /api/online-deposits/f1/retry-refund"] = {502, {}, R"({"code":"unauthorized"})", {}};
    EXPECT_EQ(act(OnlineDepositAction::retry).error, OnlineDepositError::Refused);
    EXPECT_EQ(toast.message(), onlineDepositErrorText(OnlineDepositError::Refused));
    EXPECT_EQ(vm->derived().selected->status, "refund_failed");
    EXPECT_FALSE(vm->state().busy);
}

namespace {

// `members` must start with a comma, which substr(1) drops: ,"status":"voided" becomes
// {"status":"voided"} and is merged over the base. An empty string would make substr throw. The
// base has no booking id and no captured amount, so a case that needs one has to add it.
OnlineDepositItem depositOf(const std::string& members) {
    // The members given replace those of a plain charged deposit.
    nlohmann::ordered_json d = nlohmann::ordered_json::parse(
        R"({"id":"d","kind":"deposit","status":"captured","amountCents":2500,"remainingCents":2500,"createdAt":"2026-03-02T10:00:00Z","allowedActions":[]})");
    d.merge_patch(nlohmann::ordered_json::parse("{" + members.substr(1) + "}"));
    const models::JsonDocument doc(d.dump());
    return *OnlineDepositItem::fromJson(doc.root());
}

} // namespace

// The second case has a booking but no customer name, and no captured amount, so no charge is
// shown. The third is voided and shows $0.00 without an amount, and as a group without a guest
// count it gets no booking type. The fourth is voided too, but as a pending_refund it shows no
// charge.
TEST(OnlineDepositLabels, WhatRowsAndPanelWriteOfADeposit) {
    setActiveLanguage(AppLanguage::English);
    struct Case {
        const char* members;
        const char* customer;
        const char* card;
        const char* charged; // "" for none
        const char* bookingType;
    };
    const Case cases[] = {
        {R"(,"customerName":"Ada","cardBrand":"visa","cardLast4":"4242","capturedAmountCents":2500,"isGroup":false)", "Ada",
         "Visa ••4242", "$25.00", "Single booking"},
        {R"(,"bookingId":"bk","cardBrand":"AmEx","isGroup":true,"guestCount":1)", "Online booking (details unavailable)", "AmEx",
         "", "Group booking · 1 guest"},
        {R"(,"status":"voided","cardLast4":"0005","isGroup":true)",
         "Online booking not completed — the card hold was released, nothing was charged", "••0005", "$0.00", ""},
        {R"(,"kind":"pending_refund","status":"voided")", "(no matching booking)", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.members);
        const OnlineDepositItem d = depositOf(c.members);
        EXPECT_EQ(onlineDepositCustomerLabel(d), c.customer);
        EXPECT_EQ(onlineDepositCardLabel(d), c.card);
        const auto charged = onlineDepositChargedCents(d);
        // Keeps "no charge known" apart from a charge of zero: the first gives an empty text, the
        // second "$0.00".
        EXPECT_EQ(charged ? onlineDepositMoney(*charged) : QString(), c.charged);
        EXPECT_EQ(onlineDepositBookingType(d).value_or(QString()), c.bookingType);
    }
    // Eleven digits with a leading 1 lose that 1 and are grouped. Nine digits do not make such a
    // number and come back unchanged.
    EXPECT_EQ(onlineDepositPhone("14155550123"), "(415) 555-0123");
    EXPECT_EQ(onlineDepositPhone("415555012"), "415555012");
    EXPECT_EQ(onlineDepositRowRefundedCents(depositOf(R"(,"status":"refunded","refundCents":500)")), 500);
    // A refund amount alone is not enough: after a failed refund the 500 cents did not go back, so
    // the row shows none.
    EXPECT_EQ(onlineDepositRowRefundedCents(depositOf(R"(,"status":"refund_failed","refundCents":500)")), std::nullopt);
    EXPECT_EQ(onlineDepositReleaseReason("no_show"), "No-show");
    // An unfamiliar reason falls back to a general text, so a new value from the primary still
    // gives staff something readable.
    EXPECT_EQ(onlineDepositReleaseReason("something_new"), "Authorization released");
    setActiveLanguage(AppLanguage::TraditionalChinese);
    EXPECT_EQ(onlineDepositBookingType(depositOf(R"(,"isGroup":true,"guestCount":3)")).value_or(QString()), "團體預約 · 3 位客人");
    setActiveLanguage(AppLanguage::SimplifiedChinese);
    EXPECT_EQ(onlineDepositServiceCount(2), "2 项服务");
    // Sets English again so that tests run later in the same process do not inherit Chinese.
    setActiveLanguage(AppLanguage::English);
}
