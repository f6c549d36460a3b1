/*
 * Drives the flow that takes an e-gift payment for a ticket, holds it while the checkout is
 * finished, and releases it or reads it again when something fails. A scripted port stands in for
 * the primary: each route has a queue of answers, filled before the call and used up in order, and
 * a queued exception is thrown as if the call had failed. FlowRig joins the flow to that port and
 * to hooks that record toasts, reports and questions, so a case is a script, a call, then checks
 * on the flow's state and the records. The last two tests cover lookup failures and banner texts,
 * which need no flow.
 */
#include "features/checkout/data/egift_deduction_flow.h"
#include "ready_task.h"

#include "core/network/http/api_error.h"
#include "features/checkout/data/egift_messages.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <deque>

namespace glimmerpad::checkout {
namespace {

// A refusal the primary did send. The reply travels inside the ApiError, so the receiver can read
// both the status and the error code in the body.
std::exception_ptr egiftRefused(int status, nlohmann::ordered_json body) {
    network::ApiReply reply{status, {}, body.dump(), {}};
    return std::make_exception_ptr(network::ApiError(network::ApiErrorKind::badResponse, {}, reply, "refused"));
}

// A time-out without a reply: the caller cannot tell whether the primary carried out the request,
// which is what puts the flow in doubt in the tests below.
std::exception_ptr egiftNoAnswer() {
    return std::make_exception_ptr(
        network::ApiError(network::ApiErrorKind::receiveTimeout, {}, std::nullopt, "receive time-out"));
}

// The defaults match what FlowRig::deduct sends: ticket 77 and $25.00 on ****4242. The read-back
// case depends on this match, so changing one side alone would turn its deduction into another
// attempt's.
EgiftDeductionDto deductionOf(QString status, std::int64_t cents = 2500, QString masked = QStringLiteral("****4242")) {
    EgiftDeductionDto d;
    d.deductionId = 9;
    d.ticketId = 77;
    d.status = std::move(status);
    d.amount = Money::fromCents(cents);
    d.maskedRef = std::move(masked);
    return d;
}

// The primary's e-gift routes as the test scripts them: each call takes the next answer.
struct ScriptedEgift : EgiftPort {
    using Answer = std::variant<EgiftDeductionDto, std::exception_ptr>;
    // The answer types differ by route. A create gives the deduction together with a flag, which
    // the cases set to true for a deduction read back after a lost answer; an open read may also
    // succeed with no deduction.
    std::deque<std::variant<EgiftCreated, std::exception_ptr>> creates;
    std::deque<Answer> retries, releases, cardMarks;
    std::deque<std::variant<std::optional<EgiftDeductionDto>, std::exception_ptr>> opens;
    std::vector<EgiftCreateRequest> created;
    int releaseCalls = 0;

    // Takes the answer off the queue before throwing or returning it, so a failed call uses up its
    // answer and the next call meets the next one. The queue must not be empty, because front on
    // an empty deque is undefined behaviour: a case has to script each call it causes.
    template <class T, class Q> static T next(Q& queue) {
        auto a = queue.front();
        queue.pop_front();
        if (auto* e = std::get_if<std::exception_ptr>(&a))
            std::rethrow_exception(*e);
        return std::get<T>(a);
    }
    QCoro::Task<std::optional<EgiftDeductionDto>> openDeduction(std::int64_t) override {
        co_return next<std::optional<EgiftDeductionDto>>(opens);
    }
    QCoro::Task<EgiftDeductionDto> release(std::int64_t) override {
        // Counted before the answer is taken, so a refused release counts as well: a 403 followed
        // by a success makes two.
        ++releaseCalls;
        co_return next<EgiftDeductionDto>(releases);
    }
    // What the dialog would show while the create is on its way.
    std::function<void()> onCreate;
    QCoro::Task<EgiftCreated> create(EgiftCreateRequest r) override {
        // The request is recorded and onCreate is run before the answer is taken, at the point
        // where the flow has sent the create and is still waiting. The banner test looks at the
        // flow from here, as that state is gone once the answer has been handled.
        created.push_back(r);
        if (onCreate)
            onCreate();
        co_return next<EgiftCreated>(creates);
    }
    QCoro::Task<EgiftDeductionDto> retry(std::int64_t, std::int64_t) override { co_return next<EgiftDeductionDto>(retries); }
    QCoro::Task<EgiftDeductionDto> cardStarted(std::int64_t, bool) override { co_return next<EgiftDeductionDto>(cardMarks); }
};

struct FlowRig {
    std::shared_ptr<ScriptedEgift> port = std::make_shared<ScriptedEgift>();
    std::vector<QString> toasts;
    std::vector<std::pair<std::string, nlohmann::ordered_json>> reports;
    std::deque<std::optional<bool>> answers; // to the questions asked
    std::vector<QString> questions;
    int privilegeAsks = 0;
    bool grant = true;
    // What the ticketCompleted hook answers: true for a paid ticket, false for one still open,
    // empty when its state cannot be read. A rig starts with an open ticket.
    std::optional<bool> completed = false;
    std::vector<QString> paid;
    std::shared_ptr<EgiftDeductionFlow> flow;

    // The hooks capture this and are moved into the flow, so a rig must stay where it was built.
    // The flow of a copied rig would still write its toasts and reports into the first one.
    FlowRig() {
        EgiftDeductionFlow::Hooks h;
        h.language = [] { return AppLanguage::English; };
        h.toast = [this](const QString& t, bool) { toasts.push_back(t); };
        h.report = [this](const std::string& r, std::exception_ptr, const char*, nlohmann::ordered_json extra) {
            reports.emplace_back(r, extra);
        };
        h.ask = [this](QString title, QString body, QString, QString, bool) -> QCoro::Task<std::optional<bool>> {
            questions.push_back(title + QStringLiteral(": ") + body);
            // With no scripted answer left the cashier's reply is an empty optional, neither yes
            // nor no, so an unexpected question does not read from an empty deque. It still shows
            // up in questions.
            auto a = answers.empty() ? std::optional<bool>() : answers.front();
            if (!answers.empty())
                answers.pop_front();
            return test::ready<std::optional<bool>>(a);
        };
        h.askRefundPrivilege = [this]() -> QCoro::Task<bool> {
            ++privilegeAsks;
            return test::ready<bool>(grant);
        };
        h.ticketCompleted = [this](std::int64_t) -> QCoro::Task<std::optional<bool>> {
            return test::ready<std::optional<bool>>(completed);
        };
        h.finishAsPaid = [this](QString t) { paid.push_back(t); };
        flow = std::make_shared<EgiftDeductionFlow>(port, std::move(h));
    }
    // Deducts for a $35.00 split on ticket 77, with $10.00 cash first and $25.00 e-gift second.
    // The create request goes in blank, so the amount, lookup id and ticket found in port->created
    // were filled in by the flow. The result is the legs to check out with, or empty when the
    // e-gift payment did not come through.
    std::optional<std::vector<models::PaymentEntry>> deduct() {
        models::PaymentEntry cash;
        cash.method = QStringLiteral("cash");
        cash.amount = Money::fromCents(1000);
        models::PaymentEntry egift;
        egift.method = QStringLiteral("egift_card");
        egift.amount = Money::fromCents(2500);
        egift.egiftLookupId = QStringLiteral("lk-1");
        egift.maskedCardRef = QStringLiteral("****4242");
        return test::waitFor(flow->deduct(77, {cash, egift}, EgiftCreateRequest{}));
    }
};

TEST(EgiftDeductionFlow, APendingDeductionAsksUntilTheCloudConfirms) {
    FlowRig rig;
    rig.port->creates.push_back(EgiftCreated{deductionOf("pending"), false});
    rig.port->retries.push_back(deductionOf("pending")); // still waiting: asked again
    rig.port->retries.push_back(deductionOf("succeeded"));
    // Two yes answers are needed because the first retry is pending again: question, retry,
    // pending, question, retry, succeeded.
    rig.answers = {true, true};
    const auto legs = rig.deduct();
    ASSERT_TRUE(legs.has_value());
    // The legs come back in the order they were passed, so the e-gift is still at index 1. The id
    // 9 and ticket 77 are those of the confirmed deduction.
    EXPECT_EQ(legs->at(1).egiftDeductionId, 9);
    EXPECT_EQ(legs->at(1).egiftTicketId, 77);
    EXPECT_FALSE(legs->at(0).egiftDeductionId.has_value()) << "only the e-gift leg carries the deduction";
    ASSERT_EQ(rig.questions.size(), 2u);
    EXPECT_EQ(rig.questions[0].toStdString(),
              "E-gift payment not confirmed: The cloud hasn't confirmed the $25.00 payment on E-Gift ****4242 yet. "
              "Retry to check again, or cancel it to give the money back to the card.");
    ASSERT_EQ(rig.port->created.size(), 1u);
    EXPECT_EQ(rig.port->created[0].amountCents, 2500);
    EXPECT_EQ(rig.port->created[0].lookupId, QStringLiteral("lk-1"));
    EXPECT_EQ(rig.port->created[0].ticketId, 77);

    // Cancelling gives the money back to the card.
    FlowRig cancel;
    cancel.port->creates.push_back(EgiftCreated{deductionOf("pending"), false});
    cancel.port->releases.push_back(deductionOf("released"));
    // False picks the cancel choice. No retry answer is queued, so the flow has to go straight to
    // the release.
    cancel.answers = {false};
    EXPECT_FALSE(cancel.deduct().has_value());
    EXPECT_EQ(cancel.port->releaseCalls, 1);
    EXPECT_EQ(cancel.toasts, (std::vector<QString>{QStringLiteral("The e-gift payment was released.")}));
    EXPECT_FALSE(cancel.flow->open());
}

TEST(EgiftDeductionFlow, RefusalsAndLostAnswersOfTheCreate) {
    struct Case {
        const char* name;
        std::exception_ptr error;
        const char* toast;
        bool rethrown;
        bool unknown;
    };
    // The first three codes have a wording: one toast, one report, no legs and no exception. The
    // last two go on to the caller, and their empty toast is not compared. Of these, the time-out
    // alone calls for a re-read, since a 500 is still an answer from the primary.
    const Case cases[] = {
        {"card not active", egiftRefused(409, {{"error", "card_not_active"}, {"cardStatus", "frozen"}}),
         "This e-gift can't be used (status: frozen).", false, false},
        {"a card reversal runs", egiftRefused(409, {{"error", "card_reversal_in_progress"}}),
         "A card refund or void is in progress on this ticket. Try again when it has finished.", false, false},
        {"lookup expired", egiftRefused(409, {{"error", "lookup_expired"}}),
         "The e-gift lookup expired. Please look the card up again.", false, false},
        {"a code it cannot word", egiftRefused(500, {{"error", "boom"}}), "", true, false},
        {"no answer", egiftNoAnswer(), "", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FlowRig rig;
        rig.port->creates.push_back(c.error);
        bool threw = false;
        try {
            EXPECT_FALSE(rig.deduct().has_value());
        } catch (const network::ApiError&) {
            threw = true;
        }
        EXPECT_EQ(threw, c.rethrown);
        EXPECT_EQ(rig.flow->needsReread(), c.unknown) << "nothing else is charged until a read says what happened";
        if (!c.rethrown) {
            ASSERT_EQ(rig.toasts.size(), 1u);
            EXPECT_EQ(rig.toasts[0].toStdString(), c.toast);
            ASSERT_EQ(rig.reports.size(), 1u);
            EXPECT_EQ(rig.reports[0].first, "egift_deduction_refused");
        }
    }

    // A lock: the blocking deduction is read for the banner.
    FlowRig locked;
    // The lock means that a deduction already on the ticket blocks this create. The $40.00 on
    // ****1111 differs from the $25.00 just tried, which proves that the banner shows the
    // deduction read from the primary and not the refused attempt.
    locked.port->creates.push_back(egiftRefused(409, {{"error", "egift_lock"}, {"ticketId", 77}}));
    locked.port->opens.push_back(std::optional<EgiftDeductionDto>(deductionOf("succeeded", 4000, "****1111")));
    EXPECT_FALSE(locked.deduct().has_value());
    // Waiting here means the test does not rely on the read being finished when deduct returns.
    ASSERT_TRUE(test::waitUntil([&] { return locked.flow->open(); }));
    EXPECT_EQ(locked.flow->deduction()->amount, Money::fromCents(4000));
    // The primary's error code goes into the report's extra data. The empty default makes a
    // missing key fail the check instead of throwing.
    EXPECT_EQ(locked.reports[0].second.value("code", ""), "egift_lock");

    // A deduction read back after a lost answer that is another attempt's is shown, never spent.
    FlowRig other;
    // True marks the deduction as read back. Its $18.00 does not match the leg's $25.00, so no
    // legs are returned, but it stays open so that the cashier can finish or release it.
    other.port->creates.push_back(EgiftCreated{deductionOf("succeeded", 1800), true});
    EXPECT_FALSE(other.deduct().has_value());
    EXPECT_TRUE(other.flow->open());
    EXPECT_EQ(other.toasts.back().toStdString(),
              "This ticket has an e-gift payment in progress. Finish or release it first, in Checkout or Ticket Detail.");
    // The same amount and card read back continues as if the answer had come.
    FlowRig same;
    same.port->creates.push_back(EgiftCreated{deductionOf("succeeded"), true});
    ASSERT_TRUE(same.deduct().has_value());

    // Declined by the cloud.
    FlowRig declined;
    auto failed = deductionOf("failed");
    failed.errorCode = QStringLiteral("card_merged");
    // A decline arrives as an ordinary answer with the status failed, not as an exception.
    // errorCode chooses the wording, and nothing stays open to be released.
    declined.port->creates.push_back(EgiftCreated{failed, false});
    EXPECT_FALSE(declined.deduct().has_value());
    EXPECT_EQ(declined.toasts.back(), QStringLiteral("This e-gift was merged into another card. Please use the new card."));
    EXPECT_FALSE(declined.flow->open());
}

// The create waits on the cloud (up to its time limit): the banner says so from the moment it is
// sent, and afterwards shows what the answer says.
TEST(EgiftDeductionFlow, TheBannerWaitsFromTheMomentTheCreateIsSentAndThenShowsTheAnswer) {
    using Answer = std::variant<EgiftCreated, std::exception_ptr>;
    auto failed = deductionOf("failed");
    failed.errorCode = QStringLiteral("card_merged");
    struct Case {
        const char* name;
        Answer answer;
        std::deque<std::optional<bool>> answers; // to "E-gift payment not confirmed"
        std::optional<QString> statusAfter;      // the banner's deduction afterwards, none: no banner
        const char* lastToast;
    };
    // Whatever the answer, creating has to be off afterwards. Only the taken deduction keeps its
    // banner; the other four rows must clear the one shown while waiting. An empty lastToast means
    // that no toast is expected.
    const Case cases[] = {
        {"refused", egiftRefused(409, {{"error", "lookup_expired"}}), {}, std::nullopt,
         "The e-gift lookup expired. Please look the card up again."},
        {"no answer", egiftNoAnswer(), {}, std::nullopt, ""},
        {"declined by the cloud", EgiftCreated{failed, false}, {}, std::nullopt,
         "This e-gift was merged into another card. Please use the new card."},
        {"not confirmed, then cancelled", EgiftCreated{deductionOf("pending"), false}, {false}, std::nullopt,
         "The e-gift payment was released."},
        {"taken", EgiftCreated{deductionOf("succeeded"), false}, {}, QStringLiteral("succeeded"), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FlowRig rig;
        rig.answers = c.answers;
        // Queued for each row so that the one that cancels finds it; a leftover answer does no
        // harm.
        rig.port->releases.push_back(deductionOf("released"));
        std::optional<EgiftDeductionDto> whileSent;
        bool creatingWhileSent = false;
        QString lineWhileSent;
        // Runs inside the port's create and copies what it sees, because the flow's deduction is
        // replaced or cleared once the answer is handled. The checks on these copies follow after
        // deduct has ended.
        rig.port->onCreate = [&] {
            whileSent = rig.flow->deduction();
            creatingWhileSent = rig.flow->creating();
            if (whileSent)
                lineWhileSent = egiftBannerText(AppLanguage::English, *whileSent).line;
        };
        rig.port->creates.push_back(c.answer);
        // deduct rethrows the lost answer, and here only the state left behind matters. Any other
        // type of exception still fails the test.
        try {
            rig.deduct();
        } catch (const network::ApiError&) {
        }
        // Fails when nothing was shown during the create, and also when the create was never
        // reached.
        ASSERT_TRUE(whileSent);
        EXPECT_TRUE(creatingWhileSent) << "nothing may be done with it before the answer";
        EXPECT_EQ(lineWhileSent, QStringLiteral("E-Gift ****4242 · $25.00 — waiting for the cloud to confirm"));
        EXPECT_FALSE(rig.flow->creating());
        if (c.statusAfter) {
            ASSERT_TRUE(rig.flow->deduction());
            EXPECT_EQ(rig.flow->deduction()->status, *c.statusAfter);
            // The id shows that the answer's deduction has taken the place of the one displayed
            // while waiting.
            EXPECT_EQ(rig.flow->deduction()->deductionId, 9);
        } else {
            EXPECT_FALSE(rig.flow->deduction()) << "no banner is left behind";
        }
        EXPECT_EQ(rig.toasts.empty() ? std::string() : rig.toasts.back().toStdString(), c.lastToast);
    }
}

TEST(EgiftDeductionFlow, ReleaseAsksAManagerOnceAndHandlesAUsedDeduction) {
    FlowRig rig;
    // The 403 makes the flow ask for the refund privilege, which the rig grants by default, and
    // then release again: one question, two calls.
    rig.port->releases = {egiftRefused(403, {{"error", "permission_denied"}}), deductionOf("released")};
    EXPECT_TRUE(test::waitFor(rig.flow->release(deductionOf("succeeded"), true)));
    EXPECT_EQ(rig.privilegeAsks, 1);
    EXPECT_EQ(rig.port->releaseCalls, 2);

    FlowRig twice;
    // The privilege is granted, yet the second release is refused too. Asking once per release
    // keeps a primary that goes on refusing from causing an endless run of prompts.
    twice.port->releases = {egiftRefused(403, {{"error", "permission_denied"}}), egiftRefused(403, {{"error", "permission_denied"}})};
    EXPECT_FALSE(test::waitFor(twice.flow->release(deductionOf("succeeded"), true)));
    EXPECT_EQ(twice.privilegeAsks, 1) << "a second refusal is a failure like any other";
    EXPECT_EQ(twice.toasts.back(), QStringLiteral("Couldn't release the e-gift payment now. Please try again."));

    struct Case {
        const char* name;
        std::optional<bool> completed;
        bool paid, stale, unknown;
    };
    // After egift_invalid_state the flow asks whether the ticket was completed. Yes ends it as
    // paid, no marks the deduction held here as stale, and no answer records the ticket as one
    // with an unknown checkout. Each row expects exactly one of the three.
    const Case cases[] = {{"the ticket is paid", true, true, false, false},
                          {"the ticket is open: out of date", false, false, true, false},
                          {"cannot tell", std::nullopt, false, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FlowRig used;
        // Gives the flow a current deduction without a scripted create, as if it had been taken
        // earlier.
        used.flow->adopt(deductionOf("succeeded"));
        used.completed = c.completed;
        used.port->releases = {egiftRefused(409, {{"error", "egift_invalid_state"}})};
        EXPECT_FALSE(test::waitFor(used.flow->release(deductionOf("succeeded"), true)));
        EXPECT_EQ(!used.paid.empty(), c.paid);
        EXPECT_EQ(used.flow->stale(), c.stale);
        EXPECT_EQ(used.flow->unknownCheckoutTicketId().has_value(), c.unknown);
        EXPECT_EQ(used.reports.at(0).first, "egift_release_failed");
    }

    // A deduction whose card charge started is never released on its own.
    FlowRig card;
    // No release answer is queued: cardStarted alone has to stop the flow before it reaches the
    // port.
    auto started = deductionOf("succeeded");
    started.cardStarted = true;
    card.flow->adopt(started);
    test::waitFor(card.flow->releaseIfNoCard(true));
    EXPECT_EQ(card.port->releaseCalls, 0);
}

TEST(EgiftDeductionFlow, ReadsAndCardChecks) {
    FlowRig rig;
    EXPECT_TRUE(test::waitFor(rig.flow->loadOpen(std::nullopt))) << "no ticket, nothing to read";
    // The body is an empty object without an error code, so this 404 says that the route is
    // missing. It counts as a successful read that found nothing.
    rig.port->opens.push_back(egiftRefused(404, nlohmann::ordered_json::object()));
    EXPECT_TRUE(test::waitFor(rig.flow->loadOpen(77))) << "a primary without e-gift routes has no deduction";
    // The same time-out is tried twice. On a flow that has never held a deduction it leaves
    // nothing in doubt; after adopt the fate of that deduction is open, so needsReread has to be
    // set.
    rig.port->opens.push_back(egiftNoAnswer());
    EXPECT_FALSE(test::waitFor(rig.flow->loadOpen(77)));
    EXPECT_FALSE(rig.flow->needsReread()) << "never touched: nothing to re-read";
    rig.flow->adopt(deductionOf("succeeded"));
    rig.port->opens.push_back(egiftNoAnswer());
    EXPECT_FALSE(test::waitFor(rig.flow->loadOpen(77)));
    EXPECT_TRUE(rig.flow->needsReread());

    // Before a card: an open deduction stops it; a missing route lets it go; a failed read stops it.
    FlowRig card;
    // One answer for each of the three calls for ticket 77, used in this order. The fourth call
    // has no ticket and must pass without a read, as the queue is empty by then.
    card.port->opens = {std::optional<EgiftDeductionDto>(deductionOf("pending")),
                        egiftRefused(404, nlohmann::ordered_json::object()), egiftNoAnswer()};
    EXPECT_FALSE(test::waitFor(card.flow->clearForCard(77)));
    EXPECT_TRUE(test::waitFor(card.flow->clearForCard(77)));
    EXPECT_FALSE(test::waitFor(card.flow->clearForCard(77)));
    EXPECT_EQ(card.toasts.back().toStdString(),
              "Couldn't check this ticket's e-gift payment with the main device, so nothing was charged. Please try again.");
    EXPECT_TRUE(test::waitFor(card.flow->clearForCard(std::nullopt)));

    // The card-start mark: without it the card is not charged.
    FlowRig mark;
    // cardMarks is still empty, so the flow has to refuse before it asks the port.
    EXPECT_FALSE(test::waitFor(mark.flow->markCard(true))) << "no deduction: a charge is not this flow's to allow";
    mark.flow->adopt(deductionOf("succeeded"));
    mark.port->cardMarks = {egiftNoAnswer()};
    EXPECT_FALSE(test::waitFor(mark.flow->markCard(true)));
    EXPECT_EQ(mark.toasts.back(), QStringLiteral("Couldn't reach the main device, so the card was not charged. Please try again."));
    // The report repeats the argument given to markCard. With false as the default, a missing key
    // fails the check.
    EXPECT_EQ(mark.reports.back().second.value("started", false), true);
}

TEST(EgiftDeductionFlow, TheReReadAfterALostCheckoutAnswer) {
    const QString unknownText = QStringLiteral(
        "Couldn't confirm with the main device whether this payment went through. Nothing more is charged until it "
        "answers: tap Continue payment or Release e-gift to check again.");
    // The ticket completed meanwhile: paid, and tenders stop here.
    {
        FlowRig rig;
        // Sets up a checkout whose answer was lost. With ticket 77 marked as unknown, the re-read
        // starts from the state of the ticket and turns to the deduction only if the ticket is not
        // completed.
        rig.flow->markCheckoutUnknown(77);
        rig.completed = true;
        // False although the payment went through: the result says whether further tenders may go
        // ahead, and a paid ticket must not be charged again.
        EXPECT_FALSE(test::waitFor(rig.flow->rereadIfNeeded(77)));
        EXPECT_EQ(rig.paid, std::vector<QString>{QStringLiteral("The payment went through. The ticket is paid.")});
    }
    // The ticket's state cannot be read: still unknown, nothing is charged.
    {
        FlowRig rig;
        rig.flow->markCheckoutUnknown(77);
        // No open read is scripted either, so the flow has to stop at the unreadable ticket and
        // keep its mark for the next try.
        rig.completed = std::nullopt;
        EXPECT_FALSE(test::waitFor(rig.flow->rereadIfNeeded(77)));
        EXPECT_TRUE(rig.flow->rereadPending());
        EXPECT_EQ(rig.toasts.back(), unknownText);
        EXPECT_TRUE(rig.paid.empty());
    }
    // Not completed: the open deduction is read; a failed read keeps the tenders back.
    {
        FlowRig rig;
        rig.flow->markCheckoutUnknown(77);
        // completed is false by default, so the re-read goes on to the deduction. Each call uses
        // one answer: the first times out, the second finds the deduction.
        rig.port->opens = {egiftNoAnswer(), std::optional<EgiftDeductionDto>(deductionOf("succeeded"))};
        EXPECT_FALSE(test::waitFor(rig.flow->rereadIfNeeded(77)));
        // The two doubts are settled separately. The ticket is now known to be open, so its mark
        // is gone, while the deduction has yet to be read and still holds the tenders back.
        EXPECT_EQ(rig.flow->unknownCheckoutTicketId(), std::nullopt);
        EXPECT_TRUE(rig.flow->needsReread());
        EXPECT_EQ(rig.toasts.back().toStdString(),
                  "Couldn't check this ticket's e-gift payment with the main device, so nothing was charged. Please try again.");
        EXPECT_TRUE(test::waitFor(rig.flow->rereadIfNeeded(77)));
        EXPECT_FALSE(rig.flow->rereadPending());
        EXPECT_TRUE(rig.flow->open()) << "the deduction read back shows in the banner";
    }
    // Nothing unknown: nothing is read.
    FlowRig quiet;
    // No answer is queued for a read, so the flow must let the tenders go on without one.
    EXPECT_TRUE(test::waitFor(quiet.flow->rereadIfNeeded(77)));
}

TEST(EgiftDeductionFlow, AfterAFailedCheckout) {
    models::PaymentEntry egift;
    egift.method = QStringLiteral("egift_card");
    egift.amount = Money::fromCents(2500);
    // The same id as in deductionOf, so this leg refers to the deduction that the flow adopts
    // below.
    egift.egiftDeductionId = 9;
    // Refused for another reason: an uncharged deduction goes back quietly.
    FlowRig rig;
    rig.flow->adopt(deductionOf("succeeded"));
    rig.port->releases.push_back(deductionOf("released"));
    // The first argument is the code the checkout was refused with. The next case passes none, for
    // a failure without a code.
    test::waitFor(rig.flow->afterCheckoutFailure(std::string("payment_total_mismatch"), {egift}, 77));
    EXPECT_EQ(rig.port->releaseCalls, 1);
    EXPECT_FALSE(rig.flow->open());
    EXPECT_TRUE(rig.toasts.empty()) << "the refusal said what happened";
    // A card charge for the rest started: it stays.
    FlowRig started;
    auto card = deductionOf("succeeded");
    card.cardStarted = true;
    started.flow->adopt(card);
    // No release answer is queued. The started card charge must keep the deduction in place, since
    // the rest of the ticket may already be paid by card.
    test::waitFor(started.flow->afterCheckoutFailure(std::nullopt, {egift}, 77));
    EXPECT_EQ(started.port->releaseCalls, 0);
    EXPECT_TRUE(started.flow->open());
    // "egift_lock": the deduction that blocked is read and shown.
    FlowRig lock;
    lock.port->opens = {std::optional<EgiftDeductionDto>(deductionOf("pending"))};
    // No legs are passed, so the flow can learn of the blocking deduction only by reading it from
    // the primary.
    test::waitFor(lock.flow->afterCheckoutFailure(std::string("egift_lock"), {}, 77));
    EXPECT_TRUE(lock.flow->open());
    // touched matters later: once a flow has held a deduction, a failed read calls for a re-read.
    EXPECT_TRUE(lock.flow->touched());
}

TEST(EgiftLookupFailure, WhatTheCashierIsToldForEachAnswer) {
    struct Case {
        const char* name;
        std::exception_ptr error;
        // Empty for an error that did not come from the primary; it stays unclassified instead of
        // being shown as a lookup failure.
        std::optional<EgiftLookupFailure> failure;
    };
    // A missing route and a missing card must not be confused: the bare 404 means that the primary
    // needs an update, while an unknown card comes as a 422 with its own code. A cloud that is
    // offline or not onboarded gives the same result as no answer, but a 502 with unavailable is
    // kept apart.
    const Case cases[] = {
        {"no answer", egiftNoAnswer(), EgiftLookupFailure::offline},
        {"no such route", egiftRefused(404, nlohmann::ordered_json::object()), EgiftLookupFailure::primaryOutdated},
        {"not served here", std::make_exception_ptr(StoredValueRefusal(kStoredValueUnavailable)),
         EgiftLookupFailure::primaryOutdated},
        {"not found", egiftRefused(422, {{"error", "card_not_found"}}), EgiftLookupFailure::notFound},
        {"bad number", egiftRefused(400, {{"error", "invalid_card_number"}}), EgiftLookupFailure::notFound},
        {"rate limited", egiftRefused(429, {{"error", "rate_limited"}}), EgiftLookupFailure::rateLimited},
        {"cloud offline", egiftRefused(503, {{"error", "offline"}}), EgiftLookupFailure::offline},
        {"not onboarded", egiftRefused(503, {{"error", "not_onboarded"}}), EgiftLookupFailure::offline},
        {"unavailable", egiftRefused(502, {{"error", "unavailable"}}), EgiftLookupFailure::unavailable},
        {"already worded", std::make_exception_ptr(EgiftLookupException(EgiftLookupFailure::rateLimited)),
         EgiftLookupFailure::rateLimited},
        {"not the primary's", std::make_exception_ptr(std::runtime_error("bad")), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(egiftLookupFailureOf(c.error), c.failure);
    }
    EXPECT_EQ(egiftLookupFailureMessage(AppLanguage::SimplifiedChinese, EgiftLookupFailure::primaryOutdated),
              QString::fromUtf8("主机（Primary）需要更新才能使用电子礼品卡。"));
    // The exception's own text carries the name of the failure, not the sentence shown to the
    // cashier.
    EXPECT_STREQ(EgiftLookupException(EgiftLookupFailure::notFound).what(), "EgiftLookupException(notFound)");
    EXPECT_TRUE(egiftCardNotRecoverableMessage(AppLanguage::TraditionalChinese, false).startsWith(
        QString::fromUtf8("此電子禮品卡付款已開始刷卡")));
}

TEST(EgiftBannerText, SaysWhichStateTheDeductionIsIn) {
    auto started = deductionOf("succeeded");
    started.cardStarted = true;
    // Pending outweighs a started card: as long as the cloud has not confirmed the money, the
    // banner offers Retry and not Continue payment.
    auto pendingStarted = deductionOf("pending");
    pendingStarted.cardStarted = true;
    struct Case {
        const char* name;
        EgiftDeductionDto d;
        AppLanguage lang;
        const char* line;
        const char* primary;
    };
    // An empty masked reference drops the number together with its space, giving "E-Gift · $25.00"
    // in the third row.
    const Case cases[] = {
        {"waiting", deductionOf("pending"), AppLanguage::English,
         "E-Gift ****4242 · $25.00 — waiting for the cloud to confirm", "Retry"},
        {"pending with a card started still waits", pendingStarted, AppLanguage::English,
         "E-Gift ****4242 · $25.00 — waiting for the cloud to confirm", "Retry"},
        {"held", deductionOf("succeeded", 2500, QString()), AppLanguage::English,
         "E-Gift · $25.00 taken — finish the payment or release it", "Continue payment"},
        {"held, Simplified Chinese", deductionOf("succeeded"), AppLanguage::SimplifiedChinese,
         "电子礼品卡 ****4242 · 已扣 $25.00 — 请完成付款或释放", "继续付款"},
        {"card started, Traditional Chinese", started, AppLanguage::TraditionalChinese,
         "電子禮品卡 ****4242 · 已扣 $25.00 — 已開始刷卡。請在刷卡的那台裝置按「繼續付款」，它會先核對該筆刷卡，而不是再刷一次。",
         "繼續付款"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto text = egiftBannerText(c.lang, c.d);
        EXPECT_EQ(text.line.toStdString(), c.line);
        EXPECT_EQ(text.primary.toStdString(), c.primary);
    }
    // The second button follows the status as well. A pending deduction is cancelled, while a
    // succeeded one is released, even when a card has started.
    EXPECT_EQ(egiftBannerText(AppLanguage::English, deductionOf("pending")).secondary, QStringLiteral("Cancel e-gift"));
    EXPECT_EQ(egiftBannerText(AppLanguage::English, started).secondary, QStringLiteral("Release e-gift"));
}

} // namespace
} // namespace glimmerpad::checkout
