// The e-gift section of the ticket panel: the state words of each deduction and return, the
// actions offered, and what retry, release and the cash pay-out send and tell.

#include "core/data/domain_bus.h"
#include "core/network/http/api_error.h"
#include "core/observability/obs_event.h"
#include "features/ticket/data/ticket_egift_client.h"
#include "features/ticket/presentation/ticket_detail_view_model.h"
#include "features/ticket/presentation/ticket_egift_section.h"
#include "ready_task.h"
#include "shared/l10n/app_localizations.h"
#include "qml_harness.h"
#include "wait.h"

#include <QQuickItem>
#include <QTest>

#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

#include <chrono>

using namespace glimmerpad;
using namespace glimmerpad::ticket;
using namespace std::chrono_literals;

namespace {

// Checks the e-gift part of the ticket panel from its wording up to the drawn buttons. The first
// tests pass hand-made deductions and returns straight to the text and section functions. The
// others build a panel on ticket 41 with a scripted client, run retry, release or pay-out, and
// compare the calls sent with the questions asked and the notices told. The client can wait before
// it answers, so a test can start a second action or destroy the panel while a request is under
// way. Deductions and returns share one amount, $25.00, which the expected messages repeat.
models::TicketEgiftReturnDto giveBack(std::int64_t id, QString source, QString status, std::optional<QString> code = {},
                                      bool cashPayable = false) {
    models::TicketEgiftReturnDto r;
    r.id = id;
    r.source = std::move(source);
    r.amountCents = 2500;
    r.status = std::move(status);
    r.errorCode = std::move(code);
    r.cashPayable = cashPayable;
    return r;
}

// The defaults describe a deduction that can't be retried, has no error code and has no returns,
// so each case names just what sets it apart. Tests that need cardStarted set it afterwards.
models::TicketEgiftDto deduction(std::int64_t id, QString status, bool retryable = false, std::optional<QString> code = {},
                                 std::vector<models::TicketEgiftReturnDto> returns = {}) {
    models::TicketEgiftDto d;
    d.deductionId = id;
    d.maskedRef = "••1234";
    d.amountCents = 2500;
    d.status = std::move(status);
    d.retryable = retryable;
    d.errorCode = std::move(code);
    d.returns = std::move(returns);
    return d;
}

// A refusal carries a reply: the primary was reached and said no. The status and the error code in
// the body decide what the panel does next; the default body has no code.
std::exception_ptr egiftRefused(int status, std::string body = "{}") {
    return std::make_exception_ptr(network::ApiError(network::ApiErrorKind::badResponse, {},
                                                     network::ApiReply{status, {}, std::move(body), {}}, "refused"));
}

// A lost answer has no reply at all, so the caller can't know whether the request took effect. The
// panel must treat this differently from a refusal.
std::exception_ptr egiftLost() {
    return std::make_exception_ptr(network::ApiError(network::ApiErrorKind::receiveTimeout, {}, std::nullopt, "timeout"));
}

// Keeps the order and all the keys, so comparing the list catches an extra button as well as a
// missing one.
QStringList egiftActionKeys(const QVariantList& actions) {
    QStringList out;
    for (const auto& a : actions)
        out << a.toMap().value("key").toString();
    return out;
}

// The language is shared by the whole process and some tests switch it, so it's set back on both
// sides of each test.
struct EgiftEnglish : ::testing::Test {
    void SetUp() override { setActiveLanguage(AppLanguage::English); }
    void TearDown() override { setActiveLanguage(AppLanguage::English); }
};

// Answers the ticket it was given; the panel never reads anything else here.
class EgiftOneTicket : public TicketRepository {
public:
    explicit EgiftOneTicket(models::TicketWithDetails t) : TicketRepository(TicketClientSource{}), ticket(std::move(t)) {}
    QCoro::Task<models::TicketWithDetails> fetchTicket(Id) override {
        // A copy is given out, so each later read by the panel gets the same ticket however it
        // used the earlier one.
        models::TicketWithDetails copy = ticket;
        co_return copy;
    }
    QCoro::Task<std::vector<models::AuditEntryDto>> fetchAuditLog(Id) override { co_return std::vector<models::AuditEntryDto>{}; }
    models::TicketWithDetails ticket;
};

// Answers each call with the next scripted failure (none: success), after a wait the test sets.
class ScriptedEgift : public TicketEgiftClient {
public:
    ScriptedEgift() : TicketEgiftClient({}) {}
    QCoro::Task<> retry(std::int64_t id) override { co_await answer("retry " + std::to_string(id), std::nullopt); }
    QCoro::Task<> release(std::int64_t id, std::optional<std::string> token) override {
        co_await answer("release " + std::to_string(id), token);
    }
    QCoro::Task<> resolveWithCash(std::int64_t id, std::optional<std::string> token) override {
        co_await answer("resolve " + std::to_string(id), token);
    }
    QCoro::Task<std::optional<std::int64_t>> openDeductionId(std::int64_t ticketId) override {
        calls << QString("open %1").arg(ticketId);
        // The answer is whatever the test put in open, and the call goes on the same list as the
        // actions, so the order of a retry and its read-back can be checked.
        const std::optional<std::int64_t> answer = open;
        co_return answer;
    }
    // Used from the front, one entry for each action call. A null entry stands for one success,
    // and once the list is empty further calls succeed too.
    std::vector<std::exception_ptr> failures;
    QStringList calls;
    int waitMs = 0;
    std::optional<std::int64_t> open;

private:
    // The parameters are taken by value because the coroutine keeps them across the wait, when the
    // caller's temporaries may be gone.
    QCoro::Task<> answer(std::string call, std::optional<std::string> token) {
        // The call is noted before the wait, so a test can watch for it and know the request is
        // pending. With a token it reads "release 3 token=manager-token", without one "release 3".
        calls << QString::fromStdString(call + (token ? " token=" + *token : ""));
        if (waitMs > 0)
            co_await QCoro::sleepFor(std::chrono::milliseconds(waitMs));
        if (!failures.empty()) {
            auto next = failures.front();
            // The entry is removed before it's thrown, so the next call meets the next entry and
            // not the same failure again.
            failures.erase(failures.begin());
            if (next)
                std::rethrow_exception(next);
        }
    }
};

// A panel on one ticket, with its ports replaced by lambdas that note what they were asked and
// answer from fields the test can change. Those lambdas capture this object, so it can't be moved
// or copied once built.
struct EgiftPanel {
    AppLocalizations catalogue{nullptr};
    std::vector<obs::ObsEventDraft> events;
    QStringList notices;
    QStringList confirms;
    bool confirmAnswer = true;
    std::vector<Permission> asked;
    std::shared_ptr<ScriptedEgift> egift = std::make_shared<ScriptedEgift>();
    std::optional<Money> pendingCardSale;
    bool terminal = true;
    data::DomainBus bus;
    // Declared last so that it's destroyed first: the view-model holds pointers to the bus and the
    // catalogue, and its callbacks write into the lists above. Tests also reset it early to play a
    // panel that went away.
    std::unique_ptr<TicketDetailViewModel> vm;

    explicit EgiftPanel(std::vector<models::TicketEgiftDto> deductions) {
        models::TicketWithDetails t;
        // The same number is used in show, in the pending sale port and in the expected "open 41"
        // call.
        t.ticket.id = 41;
        t.ticket.status = "in_service";
        t.egift = std::move(deductions);
        ScreenServices s;
        s.report = [this](obs::ObsEventDraft d) { events.push_back(std::move(d)); };
        s.localizations = &catalogue;
        s.bus = &bus;
        vm = std::make_unique<TicketDetailViewModel>(s, std::make_shared<EgiftOneTicket>(t));
        vm->setEgiftClient(egift);
        TicketDetailPorts ports;
        // The user holds all rights but the refund right, which is why release and pay-out end up
        // asking for a manager's token.
        ports.can = [](Permission p) { return p != Permission::refundOrder; };
        // A manager always approves here; asked keeps the permissions in order, so a test can see
        // how often the approval was sought.
        ports.privilegeToken = [this](Permission p) -> QCoro::Task<std::optional<std::string>> {
            asked.push_back(p);
            return test::ready<std::optional<std::string>>(std::optional<std::string>("manager-token"));
        };
        ports.pendingCardSale = [this](std::int64_t ticketId) -> std::optional<Money> {
            return ticketId == 41 ? pendingCardSale : std::nullopt;
        };
        ports.hasCardTerminal = [this] { return terminal; };
        // Title and message are joined with "|" so that one string comparison covers both. The
        // third argument isn't kept.
        ports.confirmDanger = [this](QString title, QString message, QString) -> QCoro::Task<bool> {
            confirms << title + "|" + message;
            return test::ready<bool>(confirmAnswer);
        };
        vm->setPorts(ports);
        // Connected before show, so a notice sent during the first load is collected as well.
        QObject::connect(vm.get(), &TicketDetailViewModel::notice, [this](QString kind, QString text) { notices << kind + ": " + text; });
        vm->show(41);
        // Actions look the deduction up in the loaded ticket, so tests start once it's ready.
        // EXPECT is used because ASSERT returns from the function, which a constructor doesn't
        // allow.
        EXPECT_TRUE(test::waitUntil([this] { return vm->state() == "ready"; }));
    }
};

} // namespace

using TicketEgiftSection = EgiftEnglish;

TEST_F(TicketEgiftSection, StateWordsOfDeductionsAndReturns) {
    struct Case {
        const char* name;
        models::TicketEgiftDto d;
        const char* text;
    };
    // The error code comes before the status: a pending deduction with card_not_found gets the
    // linked-card text, not the waiting one. Where a deduction is releasing or released, the state
    // of its release return decides the words, such as "paid back in cash" for a resolved one.
    const Case cases[] = {
        {"card linked, no release", deduction(1, "pending", true, QString("card_not_found")),
         "An E-Gift payment can't be confirmed: the card was linked to a customer account. Ask the cloud team what was taken."},
        {"conflict", deduction(1, "releasing", true, QString("idempotency_conflict")),
         "The cloud refused an E-Gift request as a conflict with an earlier one that may have gone through. Don't pay cash; ask the cloud team."},
        {"pending retryable", deduction(1, "pending", true), "Waiting for the cloud to confirm this payment."},
        {"pending restored", deduction(1, "pending"), "A restored E-Gift payment is still open. Finish the checkout or release it."},
        {"held", deduction(1, "succeeded"), "Taken from the card and held for this ticket's payment."},
        {"consumed", deduction(1, "consumed"), "Paid"},
        {"releasing, no return, retryable", deduction(1, "releasing", true), "Being given back to the card."},
        {"releasing, no return", deduction(1, "releasing"),
         "An E-Gift payment cannot be confirmed from this device. Check the card with the cloud."},
        {"releasing, return failed, cash", deduction(1, "releasing", false, {}, {giveBack(5, "release", "failed", {}, true)}),
         "Couldn't be given back to the card. Pay it out in cash below."},
        {"released, nothing taken", deduction(1, "released"), "Released. Nothing was taken from the card."},
        {"released, paid in cash", deduction(1, "released", false, {}, {giveBack(5, "release", "resolved")}),
         "Released. Paid back in cash instead of to the card."},
        {"released to the card", deduction(1, "released", false, {}, {giveBack(5, "release", "succeeded")}),
         "Given back to the card."},
        {"unknown status", deduction(1, "odd"), "odd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(egiftDeductionStateText(c.d), QString::fromUtf8(c.text));
    }
    // The code from the cloud is shown in brackets, so the staff can quote it.
    EXPECT_EQ(egiftReturnStateText(giveBack(1, "void", "failed", QString("reversal_limit"))),
              "Return failed: the cloud refused it (reversal_limit).");
    EXPECT_EQ(egiftReturnStateText(giveBack(1, "void", "failed", QString(""))), "Return failed: the cloud refused it.");
    EXPECT_EQ(egiftReturnSourceText("exchange"), "Exchange return");
    // A source with no wording of its own is shown as it stands, like the unknown status "odd"
    // above, so a new value isn't hidden.
    EXPECT_EQ(egiftReturnSourceText("other"), "other");
    // The same code gives a cause while the return is pending, but none once it has failed and
    // can't be paid in cash.
    EXPECT_FALSE(egiftReturnCauseText(giveBack(1, "void", "failed", QString("card_not_found"), false)));
    EXPECT_TRUE(egiftReturnCauseText(giveBack(1, "void", "pending", QString("card_not_found"))));
    // The words are picked when the function is called, so the same data reads differently
    // straight after the switch.
    setActiveLanguage(AppLanguage::TraditionalChinese);
    EXPECT_EQ(egiftReturnStateText(giveBack(1, "void", "resolved")), "已改付現金");
    EXPECT_EQ(egiftLegLabel(""), "電子禮品卡");
}

TEST_F(TicketEgiftSection, OffersOnlyTheActionsEachStateAllows) {
    models::TicketWithDetails t;
    t.egift = {deduction(1, "failed")};
    EXPECT_TRUE(egiftSection(t).value("rows").toList().isEmpty()) << "a failed deduction is not shown";
    // Three deductions for three outcomes: pending and not retryable, releasing and retryable, and
    // released with returns that carry actions of their own.
    t.egift = {deduction(1, "pending"), deduction(2, "releasing", true),
               deduction(3, "released", false, {},
                         {giveBack(7, "release", "failed", QString("x"), false), giveBack(8, "void", "failed", QString("reversal_limit"), true),
                          giveBack(9, "refund", "pending")})};
    const auto section = egiftSection(t);
    // The number counts deductions. The three returns under the last one aren't added, or the
    // title would say 6.
    EXPECT_EQ(section.value("title").toString(), "E-GIFT (3)");
    const auto rows = section.value("rows").toList();
    EXPECT_EQ(egiftActionKeys(rows[0].toMap().value("actions").toList()), QStringList{"release"});
    EXPECT_EQ(egiftActionKeys(rows[1].toMap().value("actions").toList()), QStringList{"retry"});
    const auto returns = rows[2].toMap().value("returns").toList();
    // Failed and not payable in cash: there's nothing the staff can do here, so a note takes the
    // place of the button.
    EXPECT_TRUE(returns[0].toMap().value("actions").toList().isEmpty());
    EXPECT_EQ(returns[0].toMap().value("notes").toStringList(),
              QStringList{"This return can't be paid in cash here. Check the card with the cloud first."});
    EXPECT_EQ(egiftActionKeys(returns[1].toMap().value("actions").toList()), QStringList{"payOut"});
    // The reversal_limit code puts this warning first among the notes, ahead of the pay-out, since
    // paying cash on top of a completed return would give the money twice.
    EXPECT_EQ(returns[1].toMap().value("notes").toStringList().front(),
              "The money may already be back on the card. Check the card balance before paying out cash.");
    EXPECT_EQ(returns[1].toMap().value("tone").toString(), "failed");
    EXPECT_EQ(egiftActionKeys(returns[2].toMap().value("actions").toList()), QStringList{"retry"});
    EXPECT_EQ(returns[2].toMap().value("tone").toString(), "pending");
    // The line joins the source's wording and the amount: "refund" and 2500 cents give "Refund
    // return · $25.00".
    EXPECT_EQ(returns[2].toMap().value("line").toString(), "Refund return · $25.00");
}

TEST_F(TicketEgiftSection, ReleaseAsksAManagerOnceAfterAFirstRefusal) {
    EgiftPanel p({deduction(3, "succeeded")});
    // The first try is refused for lack of the right and the second, made with the manager's
    // token, succeeds.
    p.egift->failures = {egiftRefused(403), nullptr};
    test::waitFor(p.vm->runEgiftRelease(3));
    // Two requests go out, but the staff confirm once: the second try belongs to the same action.
    ASSERT_EQ(p.confirms.size(), 1);
    EXPECT_EQ(p.confirms[0], "Release the e-gift payment?|Give $25.00 back to E-Gift ••1234? Collect that amount another way.");
    EXPECT_EQ(p.egift->calls, (QStringList{"release 3", "release 3 token=manager-token"}));
    EXPECT_EQ(p.asked, std::vector<Permission>{Permission::refundOrder});
    EXPECT_EQ(p.notices, QStringList{"info: The e-gift payment was released."});

    // A second refusal is told, not asked again; a declined confirmation sends nothing.
    p.notices.clear();
    p.egift->calls.clear();
    // Both tries are refused, the one with the token too. The action must stop there and not ask
    // for approval in a loop.
    p.egift->failures = {egiftRefused(403), egiftRefused(403)};
    test::waitFor(p.vm->runEgiftRelease(3));
    EXPECT_EQ(p.egift->calls.size(), 2);
    EXPECT_EQ(p.notices, QStringList{"error: A manager with the Refund permission must approve this."});
    // The question comes before the first request, so a "no" leaves the list of calls empty.
    p.confirmAnswer = false;
    p.egift->calls.clear();
    test::waitFor(p.vm->runEgiftRelease(3));
    EXPECT_TRUE(p.egift->calls.isEmpty());

    p.confirmAnswer = true;
    p.notices.clear();
    // The code in the body picks the wording: this one says the payment was already used for the
    // bill, so neither a retry nor a manager would help.
    p.egift->failures = {egiftRefused(409, R"({"error":"egift_invalid_state"})")};
    test::waitFor(p.vm->runEgiftRelease(3));
    EXPECT_EQ(p.notices, QStringList{"error: This e-gift payment was already used for the bill, so it can't be released."});
    // The failure is also filed as an event, which names the action, apart from the notice the
    // staff see.
    EXPECT_EQ(p.events.back().message, "TicketEgiftSection.release failed");
}

TEST_F(TicketEgiftSection, OneActionAtATimeAndALostPayOutSaysWhatToCheck) {
    EgiftPanel p({deduction(3, "releasing", true, {}, {giveBack(8, "release", "failed", {}, true)})});
    // The wait keeps the retry pending long enough for a second action to be tried against it.
    p.egift->waitMs = 150;
    // The task is kept and not awaited yet. It runs up to its first wait at once, so the panel is
    // busy by the next line.
    auto retry = p.vm->runEgiftRetry(3);
    EXPECT_TRUE(p.vm->egiftBusy());
    // The pay-out ends without a question, a request or a notice of its own, because one action at
    // a time holds for the whole section and not for each deduction.
    test::waitFor(p.vm->runEgiftPayOut(3, 8));
    EXPECT_TRUE(p.confirms.isEmpty()) << "busy: nothing is asked";
    test::waitFor(std::move(retry));
    // The busy mark must go once the retry ends, or the pay-outs below would be dropped in the
    // same way.
    EXPECT_FALSE(p.vm->egiftBusy());
    EXPECT_EQ(p.egift->calls, QStringList{"retry 3"});

    p.egift->waitMs = 0;
    // The timeout leaves it open whether the pay-out was stored, so the message sends the staff to
    // the ticket before they hand over money.
    p.egift->failures = {egiftLost()};
    test::waitFor(p.vm->runEgiftPayOut(3, 8));
    ASSERT_EQ(p.confirms.size(), 1);
    EXPECT_TRUE(p.confirms[0].startsWith("Pay out $25.00 in cash?|$25.00 leaves the cash drawer now, instead of going back to E-Gift ••1234."));
    // The token is already on the call that failed: the pay-out asks for it up front, while a
    // release first tries without one.
    EXPECT_EQ(p.egift->calls.back(), "resolve 8 token=manager-token") << "the pay-out needs the refund right";
    EXPECT_EQ(p.notices.back(),
              "error: No answer from the main device, so it isn't known whether the $25.00 cash pay-out was recorded. "
              "Check the ticket: hand over $25.00 only if it now shows \"Paid back in cash\".");

    // Here the primary did answer, so the notice can give the cause and the remedy instead of
    // telling the staff to check.
    p.egift->failures = {egiftRefused(409, R"({"error":"no_open_session"})")};
    test::waitFor(p.vm->runEgiftPayOut(3, 8));
    EXPECT_EQ(p.notices.back(), "error: No business session is open. Open one, then pay out the cash.");
    p.egift->failures = {nullptr};
    test::waitFor(p.vm->runEgiftPayOut(3, 8));
    EXPECT_EQ(p.notices.back(), "info: $25.00 paid out in cash.");
}

TEST_F(TicketEgiftSection, APayOutAnsweredAfterThePanelWentTellsNothing) {
    EgiftPanel p({deduction(3, "releasing", false, {}, {giveBack(8, "release", "failed", {}, true)})});
    p.egift->waitMs = 100;
    auto payOut = p.vm->runEgiftPayOut(3, 8);
    // Seeing the call proves that the request has been sent and is waiting for its answer;
    // resetting the panel sooner would test something else.
    ASSERT_TRUE(test::waitUntil([&] { return p.egift->calls.contains("resolve 8 token=manager-token"); }));
    // The view-model goes while its coroutine is suspended. When the coroutine resumes it must
    // notice this before it touches the panel or sends a signal.
    p.vm.reset();
    test::waitFor(std::move(payOut));
    EXPECT_TRUE(p.notices.isEmpty()) << "nothing is told once the panel went";
}

TEST_F(TicketEgiftSection, ARetryOrReleaseThatFailsAfterThePanelWentTellsAndReportsNothing) {
    struct Case {
        const char* name;
        // A pointer to the member function lets retry and release go through the same steps.
        QCoro::Task<> (TicketDetailViewModel::*run)(std::int64_t);
        QString call;
    };
    for (const Case& c : {Case{"retry", &TicketDetailViewModel::runEgiftRetry, "retry 3"},
                          Case{"release", &TicketDetailViewModel::runEgiftRelease, "release 3"}}) {
        SCOPED_TRACE(c.name);
        // Each pass needs a panel of its own, because the view-model is destroyed during it.
        EgiftPanel p({deduction(3, "pending", true)});
        p.egift->waitMs = 100;
        // With the panel still there a lost answer like this would be told, so the empty lists
        // below show that the panel's absence made the difference.
        p.egift->failures = {egiftLost()};
        auto running = (p.vm.get()->*c.run)(3);
        ASSERT_TRUE(test::waitUntil([&] { return p.egift->calls.contains(c.call); }));
        p.vm.reset();
        // The task is awaited to its end, so the lists are checked after the failure has come back
        // and not before.
        test::waitFor(std::move(running));
        EXPECT_TRUE(p.notices.isEmpty()) << "nothing is told once the panel went";
        EXPECT_TRUE(p.events.empty()) << "nor filed";
    }
}

TEST_F(TicketEgiftSection, ReleaseAfterACardPaymentStartedSaysHowToCheckOutAgain) {
    // Used for the language check at the end; the cases in the table build their own deductions.
    models::TicketEgiftDto started = deduction(3, "succeeded");
    started.cardStarted = true;
    struct Case {
        const char* name;
        bool cardStarted;
        bool terminal;
        std::optional<Money> pending;
        const char* message;
    };
    // The choice runs in steps. Without a started card payment a pending sale of $40.00 is
    // ignored. With one, the question depends on whether a card terminal is set up, and then on
    // whether this device knows of a sale it started for the ticket, whose exact amount must be
    // named.
    const Case cases[] = {
        {"no card payment", false, true, Money::fromCents(4000), "Give $25.00 back to E-Gift ••1234? Collect that amount another way."},
        {"a card machine that is no terminal here", true, false, std::nullopt,
         "The card may already have been charged on the card machine: do not charge it again without checking. Releasing "
         "gives $25.00 back to E-Gift ••1234; collect $25.00 another way. Then check out again: if the card machine shows "
         "the card payment as approved, record that amount without charging again; otherwise take the payment normally."},
        {"a terminal, no sale of this device", true, true, std::nullopt,
         "A card payment may already have gone through. Releasing gives $25.00 back to E-Gift ••1234; collect that amount another way."},
        {"this device's sale of $40", true, true, Money::fromCents(4000),
         "A card payment of $40.00 for this ticket was started on this device and may already have gone through. Releasing "
         "gives $25.00 back to E-Gift ••1234. Then check out again with a card part of exactly $40.00: the app checks that "
         "card payment and records it without charging the card again. Collect the rest another way."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        models::TicketEgiftDto d = deduction(3, "succeeded");
        d.cardStarted = c.cardStarted;
        EgiftPanel p({d});
        p.terminal = c.terminal;
        p.pendingCardSale = c.pending;
        // Declining ends the action after the question, so just the wording is tested and no
        // request may follow.
        p.confirmAnswer = false;
        test::waitFor(p.vm->runEgiftRelease(3));
        ASSERT_EQ(p.confirms.size(), 1);
        // The whole text is compared, since it tells the staff whether the card may be charged
        // again and which amounts to collect.
        EXPECT_EQ(p.confirms[0], QString::fromUtf8("Release the e-gift payment?|") + QString::fromUtf8(c.message));
        EXPECT_TRUE(p.egift->calls.isEmpty());
    }
    // The question follows the language.
    setActiveLanguage(AppLanguage::SimplifiedChinese);
    // A new panel is built after the switch, and the $40.00 of the pending sale must appear in the
    // translated question too.
    EgiftPanel p({started});
    p.pendingCardSale = Money::fromCents(4000);
    p.confirmAnswer = false;
    test::waitFor(p.vm->runEgiftRelease(3));
    ASSERT_EQ(p.confirms.size(), 1);
    EXPECT_TRUE(p.confirms[0].startsWith(QString::fromUtf8("释放电子礼品卡扣款？|这张工单在本机已开始一笔 $40.00 的刷卡"))) << p.confirms[0].toStdString();
}

TEST_F(TicketEgiftSection, ThePanelShowsEachDeductionWithItsReturnsAndButtons) {
    EgiftPanel p({deduction(3, "succeeded"),
                  deduction(4, "released", false, {},
                            {giveBack(8, "release", "failed", QString("reversal_limit"), true), giveBack(9, "refund", "pending")})});
    test::QmlHarness harness(QSize(1000, 800));
    ASSERT_TRUE(harness.load("features/ticket/presentation/TicketDetailPanel.qml", {{"vm", QVariant::fromValue(p.vm.get())}}));
    // The button of the last return is waited for, since the rows are made after the page loads.
    // The result isn't checked here because the lines below look for each item themselves.
    test::waitUntil([&] { return test::findVisibleItem(harness.root(), "ticketEgiftAction-retry-4-9") != nullptr; });
    ASSERT_TRUE(test::findVisibleItem(harness.root(), "ticketEgiftSection"));
    // A deduction's button is named by action and deduction id; a return's button adds its own id,
    // as in payOut-4-8, so the same action on two rows can be told apart.
    EXPECT_TRUE(test::findVisibleItem(harness.root(), "ticketEgiftAction-release-3"));
    EXPECT_TRUE(test::findVisibleItem(harness.root(), "ticketEgiftAction-payOut-4-8"));
    EXPECT_TRUE(test::findVisibleItem(harness.root(), "ticketEgiftAction-retry-4-9"));
    const QString text = test::visibleText(harness.root());
    EXPECT_TRUE(text.contains("E-GIFT (2)"));
    EXPECT_TRUE(text.contains("Taken from the card and held for this ticket's payment."));
    EXPECT_TRUE(text.contains("The money may already be back on the card. Check the card balance before paying out cash."));
    harness.shotEveryScript("ticket_detail_egift");
}

TEST_F(TicketEgiftSection, ALostRetryAnswerIsReadBackFromTheTicket) {
    // One panel serves all the cases, so the notices and calls are cleared at the start of each
    // pass.
    EgiftPanel p({deduction(3, "pending", true)});
    struct Case {
        const char* name;
        std::optional<std::int64_t> open;
        bool toast;
    };
    // After a lost answer to the retry of deduction 3, the panel asks which deduction is still
    // open. If it's 3, the row already says so and no notice is needed; with 7 or none, the ticket
    // has moved on and the staff are told.
    const Case cases[] = {
        {"the same deduction is still open: that is the answer", 3, false},
        {"another deduction is open", 7, true},
        {"none is open", std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        p.notices.clear();
        p.egift->calls.clear();
        p.egift->open = c.open;
        p.egift->failures = {egiftLost()};
        test::waitFor(p.vm->runEgiftRetry(3));
        // The read-back names the ticket, 41, and not the deduction, and it follows the retry
        // exactly once.
        EXPECT_EQ(p.egift->calls, (QStringList{"retry 3", "open 41"}));
        EXPECT_EQ(p.notices.isEmpty(), !c.toast);
    }
    // A refusal is an answer: nothing is read back.
    p.egift->calls.clear();
    p.egift->failures = {egiftRefused(409, R"({"error":"egift_invalid_state"})")};
    test::waitFor(p.vm->runEgiftRetry(3));
    // The list has the retry alone: the primary's reply already settles what happened, so there's
    // nothing to find out.
    EXPECT_EQ(p.egift->calls, QStringList{"retry 3"});
    EXPECT_EQ(p.notices.back(), "error: Couldn't reach the main device. Please try again.");
}
