// The Online Transactions view's controller and attention badge: one action at a time, the PIN
// elevation ended whatever happens, an unknown outcome that locks the money buttons and offers the
// check, pages a filter change made stale, the rows shown offline, and the badge's two-minute age
// rule, over a scripted primary and over the demonstration store with the stand-in cloud.

#include "features/card_transactions/data/demo_deposits_fixture.h"
#include "features/card_transactions/presentation/online_deposits_badge.h"
#include "features/card_transactions/presentation/online_deposits_controller.h"
#include "screen_rig.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <coroutine>

using namespace glimmerpad;
using namespace glimmerpad::card_transactions;
using Kind = OnlineDepositActOutcome::Kind;
using E = glimmerpad::OnlineDepositError;

namespace {

// Answers each request by its method and path (with the status query), else with `fallback`
// (status 0: no answer in time); a request whose key is in `held` waits until released.
class ScriptedPrimary : public network::HttpTransport {
public:
    // The script key is the method, the path and the bare status value, so a read of one filter is
    // "GET /api/online-deposits?captured" with no "status=" in it. The paging cursor is not part
    // of the key, so a first read and a "Load more" with the same status get the same scripted
    // reply.
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        std::string key = request.method + " " + request.path;
        if (request.queryParameters.contains("status"))
            key += "?" + request.queryParameters["status"].get<std::string>();
        sent.push_back(key);
        // The request is already in `sent` when it parks here, so a test can see that it went out
        // before it is answered. The reply is looked up after the wait, so a script changed in the
        // meantime is the one that answers.
        if (held.count(key)) {
            Wait wait{gate};
            co_await wait;
        }
        const auto it = replies.find(key);
        const network::ApiReply reply = it == replies.end() ? fallback : it->second;
        // Status 0 becomes a thrown receive timeout. Other statuses, 4xx included, go back as
        // ordinary replies, so turning them into deposit errors is left to the layers above the
        // transport.
        if (reply.status == 0)
            throw network::ApiError(network::ApiErrorKind::receiveTimeout, request, std::nullopt, "no reply");
        co_return reply;
    }
    // Resumes the parked requests on the caller's stack. `held` is left as it is, so a later
    // request with the same key parks again.
    void release() {
        // The handles are moved out before the loop because a resumed coroutine may park again at
        // once, and its push_back into the vector being walked would invalidate the iteration.
        auto waiting = std::move(gate->waiting);
        gate->waiting.clear();
        for (auto h : waiting)
            h.resume();
    }
    struct Gate {
        std::vector<std::coroutine_handle<>> waiting;
    };
    // Awaiter that suspends unconditionally and leaves its handle in the gate. It shares ownership
    // of the gate, so the gate lives as long as a coroutine waits on it. The host's privilege step
    // below uses the same type with a gate of its own.
    struct Wait {
        std::shared_ptr<Gate> gate;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) { gate->waiting.push_back(h); }
        void await_resume() const noexcept {}
    };
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    std::map<std::string, network::ApiReply> replies;
    network::ApiReply fallback{200, {}, "{}", {}};
    std::set<std::string> held;
    std::vector<std::string> sent;
};

// `actions` is pasted in as raw JSON, so it must be a whole array such as ["refund"]. The booking
// id follows from the id ("d1" gives "bk-d1"), which is what the expected bookings in the tests
// rely on.
std::string depositJson(const std::string& id, const std::string& status, const std::string& actions,
                        const std::string& createdAt = "2026-03-02T10:00:00Z") {
    return R"({"id":")" + id + R"(","kind":"deposit","bookingId":"bk-)" + id + R"(","status":")" + status +
           R"(","amountCents":2500,"remainingCents":2500,"capturedAmountCents":2500,"refundableCents":2500,"failedRefundCents":2500,"createdAt":")" +
           createdAt + R"(","allowedActions":)" + actions + "}";
}

// The parse result is dereferenced unchecked, so the JSON must describe a deposit the model
// accepts.
OnlineDepositItem item(const std::string& json) {
    const models::JsonDocument doc(json);
    return *OnlineDepositItem::fromJson(doc.root());
}

// The view's side of an action: every step answers at once as the test set it, and what the
// controller asked is counted.
struct Host {
    bool granted = true;
    bool confirmed = true;
    // nullopt stands for a cancelled amount dialog, while 0 is a real answer that keeps the
    // deposit.
    std::optional<std::int64_t> cents = 2500;
    bool throwAtAmount = false;
    // `asked` counts the amount dialogs opened and `ended` the times the elevation was given back.
    // Together they show how far an action got before it stopped.
    int asked = 0;
    int ended = 0;
    std::shared_ptr<ScriptedPrimary::Gate> privilegeGate; // set: the privilege dialog stays open until released
    // The callbacks capture this object by pointer and read its fields when called, so the Host
    // must outlive the action and may be changed until the step in question runs.
    OnlineDepositsHost host() {
        OnlineDepositsHost h;
        h.shown = [] { return true; };
        // The lambda only forwards to a static coroutine. Its pointer parameter is copied into the
        // coroutine frame, whereas captures of a coroutine lambda live in the closure and would
        // dangle if that were gone after a suspension.
        h.ensureRefundPrivilege = [this] { return privilege(this); };
        h.confirmMarkHandled = [this](OnlineDepositItem) { return test::ready(confirmed); };
        // Counts the question before it answers, so a dialog that fails is counted as well. The
        // failure travels inside the returned task and surfaces where the controller awaits it.
        h.askRefundCents = [this](OnlineDepositItem, OnlineDepositAction) -> QCoro::Task<std::optional<std::int64_t>> {
            ++asked;
            if (throwAtAmount)
                return test::failed<std::optional<std::int64_t>>(std::make_exception_ptr(std::runtime_error("dialog gone")));
            return test::ready(cents);
        };
        h.approvedScope = [] { return std::optional<std::string>("elevated"); };
        h.endRefundPrivilege = [this] { ++ended; };
        return h;
    }
    static QCoro::Task<bool> privilege(Host* self) {
        if (self->privilegeGate) {
            ScriptedPrimary::Wait wait{self->privilegeGate};
            co_await wait;
        }
        co_return self->granted;
    }
};

// A controller wired to a scripted primary, with its outgoing calls counted. The controller is the
// last member and so is destroyed first, while the counters and the event list that its callbacks
// write to still exist.
struct Controlled {
    std::shared_ptr<ScriptedPrimary> primary = std::make_shared<ScriptedPrimary>();
    std::shared_ptr<OnlineDepositsRepository> repository =
        std::make_shared<OnlineDepositsRepository>(std::make_shared<network::ApiClient>(primary));
    int rereads = 0;
    int attention = 0;
    std::vector<obs::ObsEventDraft> events;
    std::unique_ptr<OnlineDepositsController> controller;
    Controlled() {
        OnlineDepositsControllerPorts p;
        p.repository = repository;
        p.report = [this](obs::ObsEventDraft d) { events.push_back(std::move(d)); };
        p.rereadDeposits = [this] { ++rereads; };
        p.rereadAttention = [this] { ++attention; };
        controller = std::make_unique<OnlineDepositsController>(std::move(p));
    }
    // Overwrites an earlier script for the same key. A status of 0 makes the request time out.
    void answer(const std::string& key, int status, std::string body) {
        primary->replies[key] = network::ApiReply{status, {}, std::move(body), {}};
    }
};

std::vector<std::string> idsOf(const std::vector<OnlineDepositItem>& rows) {
    std::vector<std::string> ids;
    for (const auto& r : rows)
        ids.push_back(r.id.toStdString());
    return ids;
}

} // namespace

// Runs each allowed action on a fresh controller, so the counters and the sent list hold one
// action's traffic. `cents` is what the amount dialog answers and `doneCents` what the outcome
// must report: keep gives 0, while retry and mark handled report none.
TEST(OnlineDepositsController, EachActionSendsWhatStaffChoseAndEndsTheElevation) {
    struct Case {
        const char* name;
        std::string status;
        std::string actions;
        OnlineDepositAction action;
        std::optional<std::int64_t> cents;
        std::string path;
        std::string body;
        std::optional<std::int64_t> doneCents;
    };
    const std::vector<Case> cases{
        {"refund of part", "captured", R"(["refund"])", OnlineDepositAction::refund, 1000,
         "POST /api/online-deposits/d1/refund", R"({"refundCents":1000,"bookingId":"bk-d1"})", 1000},
        {"keep sends 0 cents", "decision_pending", R"(["refund","keep"])", OnlineDepositAction::keep, 0,
         "POST /api/online-deposits/d1/refund", R"({"refundCents":0,"bookingId":"bk-d1"})", 0},
        {"retry asks no amount", "refund_failed", R"(["retry","markHandled"])", OnlineDepositAction::retry, std::nullopt,
         "POST /api/online-deposits/d1/retry-refund", R"({"bookingId":"bk-d1"})", std::nullopt},
        {"mark handled", "refund_failed", R"(["retry","markHandled"])", OnlineDepositAction::markHandled, std::nullopt,
         "POST /api/online-deposits/d1/mark-handled", R"({"bookingId":"bk-d1"})", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Controlled t;
        // The fallback answers whichever route the action takes with the refunded deposit, so a
        // wrong route shows up in `sent` and not as a failed action.
        t.primary->fallback = network::ApiReply{200, {}, depositJson("d1", "refunded", "[]"), {}};
        Host host;
        host.cents = c.cents;
        const auto outcome = test::waitFor(t.controller->act(item(depositJson("d1", c.status, c.actions)), c.action, host.host()));
        EXPECT_EQ(outcome.kind, Kind::done);
        EXPECT_EQ(outcome.cents, c.doneCents);
        // Comparing the whole list proves both the route and that nothing else was sent. Keep goes
        // to the refund route, told apart from a refund by its 0 cents.
        ASSERT_EQ(t.primary->sent, std::vector<std::string>{c.path});
        EXPECT_EQ(host.ended, 1);
        EXPECT_FALSE(t.controller->state().busy);
        EXPECT_FALSE(t.controller->state().sendingOp);
        EXPECT_EQ(t.controller->state().updated.at(QStringLiteral("d1")).status, "refunded")
            << "the answered deposit replaces its row";
        EXPECT_EQ(t.attention, 1) << "the needs-attention page and the badge read again";
        EXPECT_EQ(t.rereads, 0) << "the current list is not read again";
    }
}

// Five ways an action stops short, all on one controller, so the empty `sent` at the end covers
// them together. The first two stop at a step of the host, the other three at a check on the
// deposit itself.
TEST(OnlineDepositsController, NothingIsSentWhenAGuardOrAStepSaysNo) {
    Controlled t;
    const auto captured = item(depositJson("d1", "captured", R"(["refund"])"));
    Host refused;
    refused.granted = false;
    EXPECT_EQ(test::waitFor(t.controller->act(captured, OnlineDepositAction::refund, refused.host())).kind, Kind::skipped);
    Host cancelled;
    cancelled.cents = std::nullopt;
    EXPECT_EQ(test::waitFor(t.controller->act(captured, OnlineDepositAction::refund, cancelled.host())).kind, Kind::skipped);
    EXPECT_EQ(cancelled.ended, 1) << "cancelling the dialog ends the elevation";
    Host any;
    EXPECT_EQ(test::waitFor(t.controller->act(captured, OnlineDepositAction::keep, any.host())).kind, Kind::skipped)
        << "an action the primary does not allow";
    // A pending_refund row is skipped although its own allowed actions list a refund, so it is the
    // kind that stops it here and not the action list.
    auto pending = item(R"({"id":"pending:bk-1","kind":"pending_refund","bookingId":"bk-1","status":"refunding",
        "createdAt":"2026-03-02T10:00:00Z","allowedActions":["refund"]})");
    EXPECT_EQ(test::waitFor(t.controller->act(pending, OnlineDepositAction::refund, any.host())).kind, Kind::skipped);
    auto noBooking = captured;
    noBooking.bookingId.reset();
    EXPECT_EQ(test::waitFor(t.controller->act(noBooking, OnlineDepositAction::refund, any.host())).kind, Kind::skipped);
    // The three skipped deposits never reached the amount dialog, so these checks run before staff
    // are asked for anything.
    EXPECT_EQ(any.asked, 0);
    EXPECT_TRUE(t.primary->sent.empty());
    EXPECT_FALSE(t.controller->state().busy);
}

// Parks the first action in its privilege dialog, tries a second on another deposit, then lets the
// first finish.
TEST(OnlineDepositsController, WhileOneActionWaitsASecondIsSkippedAndAThrowStillEndsTheElevation) {
    Controlled t;
    t.primary->fallback = network::ApiReply{200, {}, depositJson("d1", "refunded", "[]"), {}};
    const auto captured = item(depositJson("d1", "captured", R"(["refund"])"));
    Host first;
    first.privilegeGate = std::make_shared<ScriptedPrimary::Gate>();
    // The task runs up to its first suspension as soon as it is called, which is why `busy` can be
    // checked before anything waits on it.
    auto running = t.controller->act(captured, OnlineDepositAction::refund, first.host());
    EXPECT_TRUE(t.controller->state().busy) << "the privilege dialog is open";
    Host second;
    EXPECT_EQ(test::waitFor(t.controller->act(item(depositJson("d2", "captured", R"(["refund"])")),
                                              OnlineDepositAction::refund, second.host()))
                  .kind,
              Kind::skipped);
    // The handle is parked in the host's own gate, not the primary's, so release() would not reach
    // it and it is resumed by hand.
    auto waiting = std::move(first.privilegeGate->waiting);
    for (auto h : waiting)
        h.resume();
    EXPECT_EQ(test::waitFor(std::move(running)).kind, Kind::done);
    // Only d1 went out. The second action was dropped when it was skipped, not queued behind the
    // first.
    EXPECT_EQ(t.primary->sent.size(), 1u);

    Host throwing;
    throwing.throwAtAmount = true;
    // The exception reaches the caller instead of becoming a failed outcome, and `busy` must still
    // be cleared, or no later action could start.
    EXPECT_THROW(test::waitFor(t.controller->act(captured, OnlineDepositAction::refund, throwing.host())), std::runtime_error);
    EXPECT_EQ(throwing.ended, 1) << "the elevation ends on a throw";
    EXPECT_FALSE(t.controller->state().busy);
}

// The last three columns are separate effects: `unknown` locks the deposit, `check` offers the
// check, and `rereads` asks for the list again. A refund under way offers the check without
// locking, and the two conflicts that show the row is out of date only reread.
TEST(OnlineDepositsController, FailuresAreToldAndAnUnknownOutcomeLocksTheDeposit) {
    struct Case {
        const char* name;
        int status;
        const char* body;
        E error;
        bool unknown;
        bool check;
        int rereads;
    };
    const Case cases[] = {
        {"no answer to a refund", 0, "", E::ResultUnknown, true, true, 0},
        {"the status changed", 409, R"({"error":"wrong_state","status":"refunded"})", E::WrongState, false, false, 1},
        {"handled on the terminal", 409, R"({"error":"handled_externally"})", E::HandledExternally, false, false, 1},
        {"a booking refund under way", 409, R"({"error":"deposit_refund_in_progress"})", E::RefundInProgress, false, true, 0},
        {"no permission", 403, "{}", E::NoAccess, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Controlled t;
        // For the first case, status 0 makes the transport throw a timeout. The refund may have
        // gone through by then, so the error is ResultUnknown and not a plain failure.
        t.primary->fallback = network::ApiReply{c.status, {}, c.body, {}};
        Host host;
        const auto outcome =
            test::waitFor(t.controller->act(item(depositJson("d1", "captured", R"(["refund"])")), OnlineDepositAction::refund, host.host()));
        EXPECT_EQ(outcome.kind, Kind::failed);
        EXPECT_EQ(outcome.error, c.error);
        EXPECT_EQ(t.controller->state().unknownId.has_value(), c.unknown);
        EXPECT_EQ(t.controller->state().checkId.has_value(), c.check);
        EXPECT_EQ(t.rereads, c.rereads);
        EXPECT_EQ(host.ended, 1);
        // One event per failed action, with the deposit id and a fixed reason in its context and
        // the error's code at the end of the message.
        ASSERT_EQ(t.events.size(), 1u);
        EXPECT_EQ(t.events[0].message, std::string("online deposit refund failed: ") + onlineDepositErrorCode(c.error));
        EXPECT_EQ(t.events[0].context["reason"], "online_deposit_action_failed");
        EXPECT_EQ(t.events[0].context["depositId"], "d1");
    }
    // A reply that is not the deposit: unknown as well.
    Controlled t;
    // A 200 says the request was accepted, but an array cannot be read as the deposit, so what
    // became of the money is as open as after a timeout.
    t.primary->fallback = network::ApiReply{200, {}, "[]", {}};
    Host host;
    const auto outcome =
        test::waitFor(t.controller->act(item(depositJson("d1", "captured", R"(["refund"])")), OnlineDepositAction::refund, host.host()));
    EXPECT_EQ(outcome.error, E::ResultUnknown);
    EXPECT_EQ(t.controller->state().unknownId, QStringLiteral("d1"));
    t.controller->reload();
    EXPECT_FALSE(t.controller->state().unknownId) << "a reload clears the unknown outcome";
    EXPECT_FALSE(t.controller->state().checkId);
    // The single reread comes from reload(), so the unreadable answer did not ask for one itself.
    EXPECT_EQ(t.rereads, 1);
}

// Feeds view() hand-made page results in the order a query would give them. The controller keeps
// the last page between these calls, so the order of the steps matters.
TEST(OnlineDepositsController, TheViewShowsTheLastListOfflineAndMergesLoadMore) {
    Controlled t;
    OnlineDepositPage page;
    page.items = {item(depositJson("d2", "captured", "[]", "2026-03-02T10:00:00Z")),
                  item(depositJson("d1", "captured", "[]", "2026-03-01T10:00:00Z"))};
    // The one cursor left is what makes `more` true. The skipped count of 2 is the base that "Load
    // more" adds to further down.
    page.cursors = {{QString(), QStringLiteral("c1")}};
    page.skipped = 2;

    OnlineDepositPageResult loading{true, std::nullopt, nullptr};
    auto v = t.controller->view(loading);
    EXPECT_FALSE(v.page) << "nothing arrived yet";
    EXPECT_FALSE(v.selected) << "no rows, no selection";

    v = t.controller->view(OnlineDepositPageResult{false, page, nullptr});
    EXPECT_EQ(idsOf(v.rows), (std::vector<std::string>{"d2", "d1"}));
    EXPECT_EQ(v.selected->id, "d2") << "the first row stands for no choice";
    EXPECT_TRUE(v.more);
    EXPECT_EQ(v.skipped, 2);

    // Offline with an earlier page: the rows stay and the view says it is offline.
    const auto offline = std::make_exception_ptr(OnlineDepositException(E::Offline));
    // This result carries an error and no page. The two rows come from the page the controller
    // remembered from the earlier call.
    v = t.controller->view(OnlineDepositPageResult{false, std::nullopt, offline});
    EXPECT_EQ(v.error, E::Offline);
    EXPECT_TRUE(v.offline);
    EXPECT_EQ(idsOf(v.rows), (std::vector<std::string>{"d2", "d1"}));
    // Another failure shows no list.
    v = t.controller->view(OnlineDepositPageResult{false, std::nullopt, std::make_exception_ptr(std::runtime_error("x"))});
    EXPECT_EQ(v.error, E::Refused);
    EXPECT_FALSE(v.page);

    // Load more repeats d1 (listed once, with its newer value) and brings d0; its cursors end the paging.
    t.answer("GET /api/online-deposits", 200,
             R"({"items":[)" + depositJson("d1", "refunded", "[]", "2026-03-01T10:00:00Z") + "," +
                 depositJson("d0", "captured", "[]", "2026-02-28T10:00:00Z") + R"(],"skipped":1})");
    // The result is false when there is no failure to tell, which holds here and also for a
    // dropped answer in the next test.
    EXPECT_FALSE(test::waitFor(t.controller->loadMore(page)));
    // The same first page goes in again, and the loaded rows are merged on top of it. d1 keeps its
    // place with the newer status, d0 goes to the end, and the skipped counts add up: 2 + 1 = 3.
    v = t.controller->view(OnlineDepositPageResult{false, page, nullptr});
    EXPECT_EQ(idsOf(v.rows), (std::vector<std::string>{"d2", "d1", "d0"}));
    EXPECT_EQ(v.rows[1].status, "refunded");
    EXPECT_FALSE(v.more);
    EXPECT_EQ(v.skipped, 3);

    // A chosen deposit that is no longer listed: no deposit in the panel.
    t.controller->select(QStringLiteral("gone"));
    // A choice that matches no row is not replaced by the first row. That fallback applies only
    // while nothing has been chosen.
    EXPECT_FALSE(t.controller->view(OnlineDepositPageResult{false, page, nullptr}).selected);
}

// The answer is held so that the filter changes while the request is in flight, which fixes the
// order that would otherwise be a race.
TEST(OnlineDepositsController, ALoadMoreAnsweredAfterTheFilterChangedIsDropped) {
    Controlled t;
    OnlineDepositPage page;
    page.cursors = {{QString(), QStringLiteral("c1")}};
    t.primary->held.insert("GET /api/online-deposits");
    t.answer("GET /api/online-deposits", 200, R"({"items":[)" + depositJson("late", "captured", "[]") + "]}");
    auto more = t.controller->loadMore(page);
    EXPECT_TRUE(t.controller->state().loadingMore);
    t.controller->setFilter(OnlineDepositFilter::paid);
    t.primary->release();
    EXPECT_FALSE(test::waitFor(std::move(more)));
    EXPECT_TRUE(t.controller->state().extra.empty()) << "the rows of the earlier filter stay out";
    // The flag must clear although the answer is thrown away, or the new filter could not load
    // more.
    EXPECT_FALSE(t.controller->state().loadingMore);
    EXPECT_EQ(t.controller->statusText(), "captured");
}

TEST(OnlineDepositsBadge, CountsWhatNeedsStaffAndAsksAgainAfterTwoMinutes) {
    // The second argument says that more pages exist. "0+" is therefore a real label, since later
    // pages may hold some, and only 0 with nothing further gives none.
    EXPECT_EQ(onlineDepositsBadgeLabel(3, false), QStringLiteral("3"));
    EXPECT_EQ(onlineDepositsBadgeLabel(0, true), QStringLiteral("0+"));
    EXPECT_EQ(onlineDepositsBadgeLabel(3, true), QStringLiteral("3+"));
    EXPECT_FALSE(onlineDepositsBadgeLabel(0, false));

    test::ScreenRig rig;
    int asks = 0;
    std::optional<E> failWith;
    QDateTime now = QDateTime::fromString(QStringLiteral("2026-03-02T10:00:00Z"), Qt::ISODate);
    OnlineDepositsBadgePorts ports;
    // The clock reads `now` by reference, so the test ages the count by assigning to it and no
    // real time has to pass.
    ports.clock = [&] { return now; };
    ports.unavailable = std::make_shared<bool>(false);
    ports.list = [&](QString status) -> QCoro::Task<OnlineDepositPage> {
        ++asks;
        EXPECT_EQ(status, "needs_attention");
        if (failWith)
            return test::failed<OnlineDepositPage>(std::make_exception_ptr(OnlineDepositException(*failWith)));
        OnlineDepositPage page;
        // Four rows, one of them with handledExternally set, so the count is 3. The page carries
        // no cursors, so no plus sign follows it.
        page.items = {item(depositJson("a", "refund_failed", "[]")), item(depositJson("b", "decision_pending", "[]")),
                      item(depositJson("c", "refund_failed", "[]")),
                      item(R"({"id":"d","kind":"deposit","status":"refund_failed","amountCents":1,"remainingCents":0,
                               "createdAt":"2026-03-02T10:00:00Z","handledExternally":true})")};
        return test::ready(std::move(page));
    };
    OnlineDepositsBadge badge(ports, rig.services());
    badge.refreshIfStale();
    ASSERT_TRUE(test::waitUntil([&] { return badge.query()->ready(); }));
    EXPECT_EQ(badge.label(), QStringLiteral("3")) << "the one handled on the terminal is not counted";
    now = now.addSecs(119);
    badge.refreshIfStale();
    EXPECT_EQ(asks, 1) << "119 s old: kept";
    // 119 + 1 = 120 seconds: the limit itself already counts as stale.
    now = now.addSecs(1);
    badge.refreshIfStale();
    ASSERT_TRUE(test::waitUntil([&] { return asks == 2 && badge.query()->ready(); }));

    // An offline count is asked again at the next look, however soon.
    failWith = E::Offline;
    // reload() asks whatever the age of the count is, so it puts the failure in place without
    // moving the clock.
    badge.query()->reload();
    ASSERT_TRUE(test::waitUntil([&] { return asks == 3 && badge.query()->ready(); }));
    EXPECT_EQ(badge.label(), QString());
    now = now.addSecs(1);
    badge.refreshIfStale();
    ASSERT_TRUE(test::waitUntil([&] { return asks == 4 && badge.query()->ready(); }));

    // A store not onboarded is asked nothing more for the run.
    failWith = E::NotOnboarded;
    badge.query()->reload();
    ASSERT_TRUE(test::waitUntil([&] { return asks == 5 && badge.query()->ready(); }));
    EXPECT_TRUE(*ports.unavailable);
    // 600 seconds is well past the age limit, so only the unavailable flag can hold the request
    // back.
    now = now.addSecs(600);
    badge.refreshIfStale();
    ASSERT_TRUE(test::waitUntil([&] { return badge.query()->ready(); }));
    // Lets a request that was wrongly queued run before the count is checked. Without this the
    // check could pass too early.
    test::drainEvents();
    EXPECT_EQ(asks, 5);
    EXPECT_EQ(badge.label(), QString());
}

// The same unknown outcome as above, but over a store that really carries out the refund, so the
// list read afterwards can show what happened.
TEST(OnlineDepositsController, OverTheDemonstrationStoreARefundWithoutAnAnswerOffersTheCheck) {
    test::DemoDepositsPrimary demo;
    std::shared_ptr<test::DroppedAnswers> drop;
    OnlineDepositsControllerPorts p;
    p.repository = std::make_shared<OnlineDepositsRepository>(demo.client([&](std::shared_ptr<network::HttpTransport> inner) {
        // The wrapper is kept in `drop` so the test can lose answers on demand between the client
        // and the demonstration store.
        drop = std::make_shared<test::DroppedAnswers>(std::move(inner));
        return drop;
    }));
    // Only the repository port is set, so the failed action and the reload run without the report
    // and reread callbacks. The ports are copied in, which leaves p.repository usable below.
    OnlineDepositsController controller(p);
    const auto page = test::waitFor(p.repository->list(controller.statusText()));
    auto v = controller.view(OnlineDepositPageResult{false, page, nullptr});
    std::optional<OnlineDepositItem> kept;
    for (const auto& row : v.rows) {
        // Copied out of the view, because `v` is assigned again later.
        if (row.bookingId == QStringLiteral("demo-bk-3f9a61c2"))
            kept = row;
    }
    ASSERT_TRUE(kept);
    Host host;
    host.cents = 500;
    // Switched on after the list was read, so it is the refund whose answer gets lost.
    drop->drop = true;
    auto outcome = test::waitFor(controller.act(*kept, OnlineDepositAction::refund, host.host()));
    EXPECT_EQ(outcome.error, E::ResultUnknown);
    EXPECT_EQ(controller.state().unknownId, kept->id);
    EXPECT_EQ(controller.state().checkId, kept->id) << "the check is offered on it";

    // The refund did reach the cloud; the list read again shows it, and the next refund is of what is left.
    drop->drop = false;
    controller.reload();
    // No reread port is set, so the test reads the list itself and hands the page to view().
    const auto after = test::waitFor(p.repository->list(controller.statusText()));
    v = controller.view(OnlineDepositPageResult{false, after, nullptr});
    for (const auto& row : v.rows) {
        if (row.bookingId == QStringLiteral("demo-bk-3f9a61c2")) {
            // The status is "refunded" after a partial refund too: 500 cents went back and 2000
            // can still be refunded.
            EXPECT_EQ(row.status, "refunded");
            EXPECT_EQ(row.refundableCents, 2000);
        }
    }
}
