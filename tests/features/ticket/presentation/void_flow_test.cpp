/*
 * Drives the voiding of a ticket at two levels, with scripted answers in place of the server, the
 * terminal and the staff. The flow tests go from approval through an optional card preview, a
 * terminal run or a manual acknowledgement, to the PATCH that records the void, and check what is
 * sent, in which order and under which key. The dialog tests check which reason and deposit answer
 * reach the void, and when the dialog may confirm or close. The fixtures hand out callbacks that
 * point back at themselves, so each must outlive the flow or view model built from it.
 */
#include "core/network/client/api_client.h"
#include "features/ticket/presentation/void_dialog_view_model.h"
#include "features/ticket/presentation/void_flow.h"
#include "ready_task.h"
#include "wait.h"

#include <gtest/gtest.h>
#include <QSignalSpy>

#include <algorithm>
#include <deque>

using namespace glimmerpad;
using namespace glimmerpad::ticket;
using network::ApiError;
using network::ApiErrorKind;
using network::ApiReply;
using network::ApiRequest;

namespace {

// Answers each request from a script (in order) and keeps every request it saw; a step with no
// reply ends without an answer, as a time-out does.
class ScriptedTransport : public network::HttpTransport {
public:
    struct Step {
        std::optional<ApiReply> reply;
    };
    // The request is recorded before the script is read, so one that times out still counts as
    // sent. Once the script has run out, further requests succeed with an empty object, so an
    // unexpected extra request shows up in the recorded list and not as an error.
    QCoro::Task<ApiReply> send(const ApiRequest& request) override {
        sent.push_back(request);
        if (script.empty())
            co_return ApiReply{200, {}, "{}", {}};
        // Copied before the pop, since a reference to the front would dangle once the step is
        // removed.
        Step step = script.front();
        script.pop_front();
        // A receive time-out means the request went out but its outcome is unknown. That is the
        // case in which the flow has to ask before sending again.
        if (!step.reply)
            throw ApiError(ApiErrorKind::receiveTimeout, request, std::nullopt, "timed out");
        co_return *step.reply;
    }
    void answer(int status, std::string body) { script.push_back(Step{ApiReply{status, {}, std::move(body), {}}}); }
    void timeOut() { script.push_back(Step{std::nullopt}); }
    std::deque<Step> script;
    std::vector<ApiRequest> sent;
};

// Going through text gives a plain json value, whose objects compare equal whatever order their
// members were sent in. A request without a body gives null.
nlohmann::json bodyOf(const ApiRequest& r) { return r.body ? nlohmann::json::parse(r.body->dump()) : nlohmann::json(); }

// The payment method picks the path through the flow: in these tests cash goes straight to the
// void, while credit_card asks for a preview first.
models::TicketWithDetails ticketPaidBy(const char* method, std::int64_t cents) {
    models::TicketWithDetails t;
    t.ticket.id = 7;
    t.ticket.status = QStringLiteral("completed");
    models::PaymentDto p;
    p.method = QString::fromLatin1(method);
    p.amount = Money::fromCents(cents);
    t.payments.push_back(p);
    return t;
}

// Holds the answers and the records for one flow. The callbacks read its fields when they are
// called, so a test can change the actor or the showing flag while a confirm is under way.
struct VoidFlowFixture {
    std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>();
    std::shared_ptr<network::ApiClient> client = std::make_shared<network::ApiClient>(transport);
    std::shared_ptr<TicketRepository> repo = std::make_shared<TicketRepository>(client);
    bool showing = true;
    bool terminal = false;
    std::optional<std::int64_t> actor = 3;
    // Counts the keys handed out, which also numbers them: the first is key-1. A count still at 1
    // after a retry shows that no second key was made.
    int keys = 0;
    std::vector<std::pair<QString, QString>> toasts;
    std::vector<QString> acknowledged;
    // Holds how many requests had gone out at each acknowledgement, at the same index as its text.
    // This is what tells an acknowledgement before the void from one after it.
    std::vector<std::size_t> acknowledgedAfterRequests;
    std::vector<obs::ObsEventDraft> reports;
    int terminalRuns = 0;
    // Has no default, and calling an empty std::function throws. A test that expects a terminal
    // run must set it first.
    std::function<terminal::CardReversalDrive()> terminalAnswer;
    std::function<bool()> onAskRetry = [] { return true; };
    std::vector<std::pair<std::string, QString>> operations;
    std::vector<std::optional<std::int64_t>> approvals;
    bool approveAnswer = true;

    // Wires the ports to this fixture. They capture its address, so the fixture must not be moved
    // or destroyed while the returned flow is in use.
    VoidFlow flow(models::TicketWithDetails ticket) {
        VoidFlowPorts p;
        p.card.repo = repo;
        p.card.showing = [this] { return showing; };
        p.card.terminalConfigured = [this] { return terminal; };
        p.card.runTerminal = [this](Money, QString, QString, terminal::ReversalType) -> QCoro::Task<terminal::CardReversalDrive> {
            ++terminalRuns;
            return test::ready<terminal::CardReversalDrive>(terminalAnswer());
        };
        p.card.acknowledge = [this](QString text) -> QCoro::Task<> {
            acknowledged.push_back(text);
            acknowledgedAfterRequests.push_back(transport->sent.size());
            return test::ready();
        };
        // Card errors go into the same list as the ordinary toasts, so the last entry is the
        // latest message from either port.
        p.card.errorToast = [this](QString t) { toasts.emplace_back(QStringLiteral("error"), t); };
        p.actor = [this] { return actor; };
        p.newKey = [this] { return QStringLiteral("key-%1").arg(++keys); };
        p.askRetry = [this](QString) -> QCoro::Task<bool> { return test::ready<bool>(onAskRetry()); };
        p.toast = [this](QString kind, QString text) { toasts.emplace_back(kind, text); };
        p.report = [this](obs::ObsEventDraft d) { reports.push_back(std::move(d)); };
        p.operation = [this](std::string a, QString s, std::optional<std::int64_t>) { operations.emplace_back(a, s); };
        p.approve = [this](std::optional<std::int64_t> cents) -> QCoro::Task<bool> {
            approvals.push_back(cents);
            return test::ready<bool>(approveAnswer);
        };
        return VoidFlow(std::move(ticket), std::move(p));
    }
    // Picks out the void requests by their PATCH method, leaving out the card preview. The result
    // holds copies in sending order, so it does not follow requests made later.
    std::vector<ApiRequest> voids() const {
        std::vector<ApiRequest> out;
        for (const auto& r : transport->sent)
            if (r.method == "PATCH")
                out.push_back(r);
        return out;
    }
};

} // namespace

// Separates three deposit answers: no value leaves the decision out of the body, 0 means keep, and
// 1500 means refund that many cents. Zero is a decision of its own and must not be treated as
// missing.
TEST(VoidFlow, CashVoidIsSentOnceUnderOneKeyWithItsDepositDecision) {
    struct Case {
        const char* name;
        std::optional<std::int64_t> cents;
        nlohmann::json decision;   // null: no member
    };
    const Case cases[] = {
        {"no deposit", std::nullopt, nullptr},
        {"keep", 0, {{"action", "keep"}}},
        {"refund part", 1500, {{"action", "refund"}, {"refundCents", 1500}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case starts the key counter again, so each void is expected under
        // key-1.
        VoidFlowFixture f;
        f.transport->answer(200, R"({"depositRefund":{"state":"refunded"}})");
        auto flow = f.flow(ticketPaidBy("cash", 5000));
        // The spaces around the reason must be trimmed before it is sent, as the body check below
        // shows.
        EXPECT_TRUE(test::waitFor(flow.confirm(QStringLiteral("  Wrong ticket "), c.cents)));
        ASSERT_EQ(f.transport->sent.size(), 1u) << "a cash ticket asks for no preview";
        const auto& r = f.transport->sent[0];
        EXPECT_EQ(r.path, "/api/tickets/7/void");
        EXPECT_EQ(r.headers.get("Idempotency-Key").value_or(""), "key-1");
        // The reversal hold carries the same key as the void, even for a cash ticket.
        EXPECT_EQ(r.headers.get("X-Card-Reversal-Hold").value_or(""), "key-1");
        const auto body = bodyOf(r);
        EXPECT_EQ(body["reason"], "Wrong ticket");
        EXPECT_EQ(body["actorStaffId"], 3);
        EXPECT_FALSE(body.contains("cardReversal"));
        if (c.decision.is_null())
            EXPECT_FALSE(body.contains("depositDecision"));
        else
            EXPECT_EQ(body["depositDecision"], c.decision);
        if (c.cents) {
            ASSERT_FALSE(f.toasts.empty());
            EXPECT_EQ(f.toasts.back().first, "success");
            // For 1500 cents the message must name $15.00. For 0 the second half is true, so the
            // success toast is enough and no amount is required.
            EXPECT_TRUE(f.toasts.back().second.contains("$15.00") || !*c.cents);
        }
    }
}

TEST(VoidFlow, LostAnswerIsRetriedUnderTheSameKeyOnlyForTheSameStaff) {
    {
        VoidFlowFixture f;
        f.transport->timeOut();
        f.transport->answer(200, "{}");
        auto flow = f.flow(ticketPaidBy("cash", 5000));
        // The first request gets no answer, the fixture says yes to the retry question, and the
        // second request succeeds, so the confirm ends well with two requests sent.
        EXPECT_TRUE(test::waitFor(flow.confirm(QStringLiteral("Duplicate ticket"), std::nullopt)));
        const auto sent = f.voids();
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0].headers.get("Idempotency-Key"), sent[1].headers.get("Idempotency-Key"));
        EXPECT_EQ(f.keys, 1) << "one key for the whole commit";
    }
    {
        VoidFlowFixture f;
        f.transport->timeOut();
        // The actor changes from 3 to 9 before the yes is given. The flow has to compare the actor
        // after the question, or the second request would go out on behalf of someone who did not
        // start the void.
        f.onAskRetry = [&f] {
            f.actor = 9;   // another staff member signed in while the question was shown
            return true;
        };
        auto flow = f.flow(ticketPaidBy("cash", 5000));
        EXPECT_FALSE(test::waitFor(flow.confirm(QStringLiteral("Duplicate ticket"), std::nullopt)));
        EXPECT_EQ(f.voids().size(), 1u) << "the retry never went out";
        ASSERT_FALSE(f.toasts.empty());
        EXPECT_EQ(f.toasts.back().first, "error");
    }
}

TEST(VoidFlow, FinalRefusalClosesTheDialogOtherRefusalsKeepItOpen) {
    const std::pair<const char*, bool> cases[] = {{"gift_card_used", true}, {"ticket_merged", true}, {"ticket_not_closed", false}};
    for (const auto& [code, closes] : cases) {
        SCOPED_TRACE(code);
        VoidFlowFixture f;
        f.transport->answer(409, std::string(R"({"error":")") + code + "\"}");
        auto flow = f.flow(ticketPaidBy("cash", 5000));
        // The result says whether the dialog should close, not whether the ticket was voided. The
        // two final refusals give true although the server answered 409.
        EXPECT_EQ(test::waitFor(flow.confirm(QStringLiteral("Wrong price"), std::nullopt)), closes);
        EXPECT_EQ(f.voids().size(), 1u) << "a refusal is not retried";
        ASSERT_FALSE(f.toasts.empty());
        EXPECT_EQ(f.toasts.back().first, "error");
    }
}

TEST(VoidFlow, CardMoneyWithNoTerminalIsAcknowledgedByHandBeforeTheVoid) {
    VoidFlowFixture f;
    // The first answer is for the preview and the second for the void. The order matters, because
    // the script is matched by position and not by path.
    f.transport->answer(200, R"({"creditCardAmount":25.0})");
    f.transport->answer(200, "{}");
    auto flow = f.flow(ticketPaidBy("credit_card", 2500));
    EXPECT_TRUE(test::waitFor(flow.confirm(QStringLiteral("Wrong ticket"), std::nullopt)));
    ASSERT_EQ(f.acknowledged.size(), 1u);
    EXPECT_TRUE(f.acknowledged[0].contains("$25.00"));
    // One request out at this moment can only be the preview, so staff confirm the $25.00 before
    // the void is recorded.
    EXPECT_EQ(f.acknowledgedAfterRequests[0], 1u) << "acknowledged after the preview, before the void";
    EXPECT_EQ(f.terminalRuns, 0);
    const auto sent = f.voids();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(bodyOf(f.transport->sent[0])["kind"], "void");
    // The preview already carries the key as its hold, so the key has to be made before the first
    // request and not just before the void.
    EXPECT_EQ(f.transport->sent[0].headers.get("X-Card-Reversal-Hold").value_or(""), "key-1");
    EXPECT_FALSE(bodyOf(sent[0]).contains("cardReversal"));
}

TEST(VoidFlow, ApprovedCardReversalIsRecordedEvenWhenTheScreenClosedMeanwhile) {
    VoidFlowFixture f;
    f.terminal = true;
    f.terminalAnswer = [&f] {
        // Closing the screen normally stops the flow, but here the card has already been reversed.
        // Stopping now would leave that reversal unrecorded, so the void must still go out.
        f.showing = false;   // the panel closed while the terminal worked
        terminal::CardReversalDrive d;
        d.proceed = true;
        d.cardReversal = nlohmann::ordered_json{{"merchantOrderNo", "R1"}, {"origMerchantOrderNo", "S1"}, {"amount", 25.0}};
        return d;
    };
    f.transport->answer(200, R"({"creditCardAmount":25.0})");
    f.transport->answer(200, "{}");
    auto flow = f.flow(ticketPaidBy("credit_card", 2500));
    EXPECT_TRUE(test::waitFor(flow.confirm(QStringLiteral("Wrong ticket"), std::nullopt)));
    const auto sent = f.voids();
    ASSERT_EQ(sent.size(), 1u);
    // The reversal details from the terminal travel in the void body, which ties the recorded void
    // to the original sale S1.
    EXPECT_EQ(bodyOf(sent[0])["cardReversal"]["origMerchantOrderNo"], "S1");

    // Declined on the terminal: nothing is recorded.
    VoidFlowFixture g;
    g.terminal = true;
    // A default result does not tell the flow to proceed, so the confirm gives false and the
    // preview is the last request sent.
    g.terminalAnswer = [] { return terminal::CardReversalDrive{}; };
    g.transport->answer(200, R"({"creditCardAmount":25.0})");
    auto declined = g.flow(ticketPaidBy("credit_card", 2500));
    EXPECT_FALSE(test::waitFor(declined.confirm(QStringLiteral("Wrong ticket"), std::nullopt)));
    EXPECT_TRUE(g.voids().empty());
}

// The terminal has given the money back but the server answers the void with 500, so the two no
// longer agree. The flow must report this as a money risk and tell staff that the reversal did
// happen.
TEST(VoidFlow, RecordFailureAfterTheCardMovedIsAMoneyRisk) {
    VoidFlowFixture f;
    f.terminal = true;
    f.terminalAnswer = [] {
        terminal::CardReversalDrive d;
        d.proceed = true;
        d.cardReversal = nlohmann::ordered_json{{"amount", 25.0}};
        return d;
    };
    f.transport->answer(200, R"({"creditCardAmount":25.0})");
    f.transport->answer(500, R"({"error":"internal"})");
    auto flow = f.flow(ticketPaidBy("credit_card", 2500));
    EXPECT_FALSE(test::waitFor(flow.confirm(QStringLiteral("Wrong ticket"), std::nullopt)));
    ASSERT_FALSE(f.reports.empty());
    // The default of false makes a report without the flag fail here instead of passing unnoticed.
    EXPECT_EQ(f.reports.back().context.value("moneyRisk", false), true);
    EXPECT_TRUE(f.toasts.back().second.contains("Reversed on the terminal"));
}

// The ticket has $50.00 on card, made up of sales of $30.00 and $20.00. Neither covers the whole
// amount, so the terminal is not run even though one is configured, and staff get the list of
// sales to reverse by hand.
TEST(VoidFlow, CardSalesNoSingleOneCoversAreNamedAfterTheVoid) {
    VoidFlowFixture f;
    f.terminal = true;
    f.transport->answer(200, R"({"creditCardAmount":50.0,"cardSalesLeft":[
        {"merchantOrderNo":"A","remaining":30.0,"last4":"1111"},{"merchantOrderNo":"B","remaining":20.0,"last4":"2222"}]})");
    f.transport->answer(200, "{}");
    auto flow = f.flow(ticketPaidBy("credit_card", 5000));
    EXPECT_TRUE(test::waitFor(flow.confirm(QStringLiteral("Wrong ticket"), std::nullopt)));
    EXPECT_EQ(f.terminalRuns, 0);
    ASSERT_EQ(f.acknowledged.size(), 1u);
    EXPECT_EQ(f.acknowledgedAfterRequests[0], 2u) << "after the void was recorded";
    const QString text = f.acknowledged[0];
    // A missing text gives -1. Without the first test, a missing 1111 would count as coming before
    // 2222, while a missing 2222 already fails the comparison.
    EXPECT_TRUE(text.indexOf("card ending 1111: $30.00") >= 0 && text.indexOf("card ending 1111") < text.indexOf("card ending 2222"))
        << text.toStdString();
}

// The counterpart of the approved reversal above: no money has moved yet, so a closed screen stops
// the flow before any request.
TEST(VoidFlow, ScreenGoneBeforeMoneyMovedSendsNothing) {
    VoidFlowFixture f;
    f.showing = false;
    auto flow = f.flow(ticketPaidBy("cash", 5000));
    EXPECT_FALSE(test::waitFor(flow.confirm(QStringLiteral("Wrong ticket"), std::nullopt)));
    EXPECT_TRUE(f.transport->sent.empty());
}

// The dialog.

namespace {

// Stands in for what surrounds the dialog and records the voids it asks for. The flow itself is
// not involved: the void is answered directly with a set value.
struct DialogFixture {
    std::vector<std::pair<QString, std::optional<std::int64_t>>> voids;
    std::vector<QString> toasts;
    bool voidAnswer = true;
    int lookups = 0;
    bool lookupFails = false;
    std::optional<VoidDepositDecisionPreview> deposit;
    // No value stands for backing out of the deposit question, while a number is the amount of
    // cents chosen.
    std::optional<std::int64_t> promptAnswer;

    // Builds and starts a view model, then runs events so that its first reads are done when it is
    // returned. Answers those reads depend on, such as a failing lookup, must be set before the
    // call. An empty reason list leaves that port unset, which is not the same as a store that
    // answers with no reasons.
    std::unique_ptr<VoidDialogViewModel> make(bool withLookup, std::vector<QString> reasons = {}) {
        VoidDialogInputs in;
        in.voidTicket = [this](QString reason, std::optional<std::int64_t> cents) -> QCoro::Task<bool> {
            voids.emplace_back(reason, cents);
            return test::ready<bool>(voidAnswer);
        };
        if (withLookup)
            in.depositLookup = [this]() -> QCoro::Task<std::optional<VoidDepositDecisionPreview>> {
                // Counted before the failure is decided, so a failed lookup and its retry add up
                // to 2.
                ++lookups;
                if (lookupFails)
                    return test::failed<std::optional<VoidDepositDecisionPreview>>(
                        std::make_exception_ptr(std::runtime_error("offline")));
                return test::ready<std::optional<VoidDepositDecisionPreview>>(deposit);
            };
        in.depositPrompt = [this](VoidDepositDecisionPreview) -> QCoro::Task<std::optional<std::int64_t>> {
            return test::ready<std::optional<std::int64_t>>(promptAnswer);
        };
        // One custom tender and one cash amount, so the tests can tell that cash gives no line of
        // its own.
        in.giveBack = []() -> QCoro::Task<std::vector<models::CustomTotal>> {
            co_return std::vector<models::CustomTotal>{{Money::fromCents(1200), QStringLiteral("custom:Voucher book")},
                                                        {Money::fromCents(500), QStringLiteral("cash")}};
        };
        if (!reasons.empty())
            in.reasons = [reasons]() -> QCoro::Task<std::vector<QString>> {
                return test::ready<std::vector<QString>>(reasons);
            };
        in.toast = [this](QString, QString text) { toasts.push_back(text); };
        auto vm = std::make_unique<VoidDialogViewModel>(std::move(in));
        vm->start();
        EXPECT_TRUE(test::drainEvents()) << "the dialog's reads come";
        return vm;
    }
};

} // namespace

TEST(VoidDialog, ReasonRulesAndGiveBackLines) {
    DialogFixture d;
    auto vm = d.make(false);
    ASSERT_EQ(vm->giveBackLines().size(), 1) << "only store tenders give a line";
    EXPECT_TRUE(vm->giveBackLines()[0].startsWith("Give back $12.00 by Voucher book."));
    EXPECT_EQ(vm->reasonChips().first().toMap().value("selected").toBool(), true) << "the first reason is preselected";

    vm->pickOther();
    vm->setOtherText(QStringLiteral("   "));
    vm->confirm();
    EXPECT_TRUE(vm->reasonError()) << "blanks are no reason";
    EXPECT_TRUE(d.voids.empty());

    vm->setOtherText(QStringLiteral("Typed"));
    // The typed text is still there when the chip is picked, so the void must follow the latest
    // choice and not whichever text is filled in.
    vm->pickReason(QStringLiteral("Wrong price"));
    vm->confirm();
    test::detail::runEventsUntil([&] { return !d.voids.empty(); }, 1000);
    ASSERT_EQ(d.voids.size(), 1u);
    EXPECT_EQ(d.voids[0].first, "Wrong price") << "a chip tapped after Other sends the chip";
}

// The inputs are built by hand because the fixture leaves the reasons port unset for an empty
// list, and this case needs a port that answers with one.
TEST(VoidDialog, StoreWithoutReasonsAsksForATypedOne) {
    DialogFixture d;
    // An empty store list: only "Other…".
    VoidDialogInputs none;
    none.voidTicket = [&d](QString r, std::optional<std::int64_t> c) -> QCoro::Task<bool> {
        d.voids.emplace_back(r, c);
        return test::ready<bool>(true);
    };
    none.reasons = []() -> QCoro::Task<std::vector<QString>> { co_return std::vector<QString>{}; };
    none.toast = [&d](QString, QString t) { d.toasts.push_back(t); };
    VoidDialogViewModel empty(std::move(none));
    empty.start();
    // The list arrives through an asynchronous read, so the confirm below must wait for it.
    // Otherwise it could run with reasons shown before the store's answer.
    test::detail::runEventsUntil([&] { return empty.reasonChips().isEmpty(); }, 1000);
    EXPECT_TRUE(empty.reasonChips().isEmpty());
    empty.confirm();
    ASSERT_EQ(d.toasts.size(), 1u);
    EXPECT_EQ(d.toasts[0], "A reason is required.");
    EXPECT_TRUE(d.voids.empty());
}

TEST(VoidDialog, DepositStateGatesTheConfirm) {
    DialogFixture d;
    // Set before the dialog is made, because the first lookup runs while it is being built.
    d.lookupFails = true;
    auto vm = d.make(true);
    EXPECT_TRUE(vm->depositFailed());
    EXPECT_FALSE(vm->canConfirm());
    // The call goes straight to the view model and not through a button, so the view model itself
    // has to refuse while the deposit is unknown.
    vm->confirm();
    EXPECT_TRUE(d.voids.empty());

    d.lookupFails = false;
    VoidDepositDecisionPreview p;
    p.remainingCents = 2000;
    d.deposit = p;
    // The second lookup succeeds with 2000 cents remaining, which makes the confirm possible again
    // without opening a new dialog.
    vm->retryDeposit();
    test::detail::runEventsUntil([&] { return vm->canConfirm(); }, 1000);
    EXPECT_EQ(d.lookups, 2);

    // Backing out of the deposit question sends nothing and leaves the dialog open.
    QSignalSpy closed(vm.get(), &VoidDialogViewModel::closed);
    // No prompt answer has been set yet, so this confirm ends at the deposit question. The spy is
    // already attached and would catch a wrong close.
    vm->confirm();
    test::detail::runEventsUntil([&] { return !vm->submitting(); }, 1000);
    EXPECT_TRUE(d.voids.empty());
    EXPECT_EQ(closed.count(), 0);

    d.promptAnswer = 2000;
    vm->confirm();
    test::detail::runEventsUntil([&] { return closed.count() > 0; }, 1000);
    ASSERT_EQ(d.voids.size(), 1u);
    // The answer from the prompt reaches the void unchanged, as the number of cents to refund.
    EXPECT_EQ(d.voids[0].second, 2000);
}

TEST(VoidDialog, RefusedVoidKeepsTheDialogOpenForAnotherTry) {
    DialogFixture d;
    d.voidAnswer = false;
    auto vm = d.make(false);
    QSignalSpy closed(vm.get(), &VoidDialogViewModel::closed);
    // Works without picking anything, because the first reason is already selected.
    vm->confirm();
    // Both conditions are needed: the void is recorded as soon as it is called, while the dialog
    // may still be busy with its answer.
    test::detail::runEventsUntil([&] { return !d.voids.empty() && !vm->submitting(); }, 1000);
    EXPECT_EQ(closed.count(), 0);
    EXPECT_TRUE(vm->canConfirm());
}

TEST(VoidFlow, RightsAreAskedWithTheDepositAndTheVoidIsLogged) {
    {
        VoidFlowFixture f;
        f.approveAnswer = false;
        auto flow = f.flow(ticketPaidBy("cash", 5000));
        EXPECT_FALSE(test::waitFor(flow.confirm(QStringLiteral("Wrong ticket"), 1500)));
        ASSERT_EQ(f.approvals.size(), 1u);
        // The approval gets the deposit cents, not the $50.00 paid in cash, since that amount
        // decides whether a refund right is needed too.
        EXPECT_EQ(f.approvals[0], 1500) << "a deposit refund needs refundOrder as well";
        EXPECT_TRUE(f.transport->sent.empty()) << "a refused approval sends nothing";
    }
    {
        VoidFlowFixture f;
        f.terminal = true;
        f.terminalAnswer = [] {
            terminal::CardReversalDrive d;
            d.proceed = true;
            d.cardReversal = nlohmann::ordered_json{{"amount", 25.0}};
            return d;
        };
        f.transport->answer(200, R"({"creditCardAmount":25.0})");
        f.transport->answer(200, "{}");
        auto flow = f.flow(ticketPaidBy("credit_card", 2500));
        EXPECT_TRUE(test::waitFor(flow.confirm(QStringLiteral("Wrong ticket"), std::nullopt)));
        const auto logged = std::find_if(f.operations.begin(), f.operations.end(),
                                         [](const auto& o) { return o.first == "ticket_voided"; });
        ASSERT_NE(logged, f.operations.end());
        // The log entry adds the amount reversed on the card, which the $25.00 of this reversal
        // makes visible.
        EXPECT_EQ(logged->second, "Voided ticket #7 (card reversed $25.00)");
    }
}

TEST(VoidFlow, EachMissingRightIsAskedOnceAndADepositRefundAddsRefundOrder) {
    std::vector<Permission> asked;
    VoidRights rights;
    rights.can = [](Permission) { return false; };
    // Grants whatever is asked and notes it, so the list shows exactly which rights were requested
    // and in which order.
    rights.ask = [&asked](Permission p) -> QCoro::Task<bool> {
        asked.push_back(p);
        return test::ready<bool>(true);
    };
    EXPECT_TRUE(test::waitFor(rights.approve(std::nullopt)));
    EXPECT_TRUE(test::waitFor(rights.approve(0))) << "keeping the deposit needs no refund right";
    // Two approvals have run but only one question was asked, so the rights object has to remember
    // what was granted.
    EXPECT_EQ(asked, std::vector<Permission>{Permission::voidTicket}) << "voidTicket asked once";
    // Refunding $15.00 adds one question, for refundOrder. The earlier grant of voidTicket still
    // holds and is not asked for again.
    EXPECT_TRUE(test::waitFor(rights.approve(1500)));
    EXPECT_EQ(asked, (std::vector<Permission>{Permission::voidTicket, Permission::refundOrder}));

    // This role holds voidTicket and is refused anything else. A plain void passes without asking,
    // while 1500 cents needs refundOrder, which is asked for and refused.
    VoidRights refused;
    refused.can = [](Permission p) { return p == Permission::voidTicket; };
    refused.ask = [](Permission) -> QCoro::Task<bool> { co_return false; };
    EXPECT_TRUE(test::waitFor(refused.approve(std::nullopt))) << "the role holds voidTicket: nothing asked";
    EXPECT_FALSE(test::waitFor(refused.approve(1500)));
}
