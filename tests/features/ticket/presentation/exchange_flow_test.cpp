/*
 * Tests the exchange of sold products from both ends: the flow that checks the price, takes the
 * money and records the exchange, and the dialog that gathers the selection and shows its preview.
 * The flow tests queue replies in the order the requests come, price check before commit, and then
 * read the recorded requests, toasts, reports and log lines. The dialog tests hold each preview
 * open until they answer it and use manual timers for the pause before asking, so answers can
 * arrive out of order. After an answer, settle() must run before the view model is read.
 */
#include "core/network/client/api_client.h"
#include "features/ticket/presentation/exchange_dialog_view_model.h"
#include "features/ticket/presentation/exchange_flow.h"
#include "manual_timers.h"
#include "ready_task.h"
#include "wait.h"
#include "json_view_of.h"

#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

using namespace glimmerpad;
using namespace glimmerpad::ticket;
using namespace std::chrono_literals;
using network::ApiError;
using network::ApiErrorKind;
using network::ApiReply;
using network::ApiRequest;

namespace {

class ExchangeScriptedTransport : public network::HttpTransport {
public:
    // Takes one step from the front of the script for each request, whatever its path, so replies
    // must be queued in the order the flow asks. An empty step is thrown as a receive timeout
    // without a reply. Once the script is used up, requests get a 200 with {}.
    QCoro::Task<ApiReply> send(const ApiRequest& request) override {
        sent.push_back(request);
        if (script.empty())
            co_return ApiReply{200, {}, "{}", {}};
        // The step is copied out because pop_front destroys the element that front() refers to.
        std::optional<ApiReply> step = script.front();
        script.pop_front();
        if (!step)
            throw ApiError(ApiErrorKind::receiveTimeout, request, std::nullopt, "timed out");
        co_return *step;
    }
    void answer(int status, std::string body) { script.push_back(ApiReply{status, {}, std::move(body), {}}); }
    void timeOut() { script.push_back(std::nullopt); }
    std::deque<std::optional<ApiReply>> script;
    std::vector<ApiRequest> sent;
};

// Goes through text to turn the request's own JSON type into a plain nlohmann::json. A request
// without a body reads as JSON null.
nlohmann::json exchangeRequestBody(const ApiRequest& r) { return r.body ? nlohmann::json::parse(r.body->dump()) : nlohmann::json(); }

// The customer owes $12.00 (by card $12.36 with its surcharge).
constexpr const char* kExchangeCollect = R"({"billSpaceAmount":12.0,"netAmount":12.0,"returnedValue":15.0,"addedValue":27.0,
    "adds":[{"amount":27.0,"price":27.0,"productId":9,"quantity":1}],
    "collectOptions":{"cash":{"adjustment":0,"charge":12.0},"credit_card":{"adjustment":0.36,"charge":12.36}}})";
// The same exchange two dollars dearer: $14.00, or $14.42 by card. Set against kExchangeCollect it
// plays a price that moved.
constexpr const char* kExchangeCollectMoved = R"({"billSpaceAmount":14.0,"netAmount":14.0,"returnedValue":15.0,"addedValue":29.0,
    "adds":[{"amount":29.0,"price":29.0,"productId":9,"quantity":1}],
    "collectOptions":{"cash":{"adjustment":0,"charge":14.0},"credit_card":{"adjustment":0.42,"charge":14.42}}})";
// $15.00 comes back and $15.00 goes out, so there are neither collect options nor a give back.
constexpr const char* kExchangeEven = R"({"billSpaceAmount":0,"netAmount":0,"returnedValue":15.0,"addedValue":15.0,
    "adds":[{"amount":15.0,"price":15.0,"productId":9,"quantity":1}]})";

// Builds by hand what the dialog would pass to the flow. The request is the same for each preview
// apart from the collect method, so the added product costs $27.00 here even when the preview
// prices it at $15.00.
ExchangeResult exchangeResultOf(const char* preview, std::optional<QString> collect) {
    ExchangeResult r;
    r.request.ticketId = 7;
    r.request.returns = {ExchangeReturnInput{50, 1}};
    r.request.adds = {ExchangeAddInput{9, QStringLiteral("Hand cream"), Money::fromCents(2700), 1}};
    r.request.netCollectMethod = collect;
    r.preview = ExchangePreview::fromJson(glimmerpad::test::jsonView(OJson::parse(preview)));
    return r;
}

// Plays the panel, the terminal and the server around an ExchangeFlow. The ports capture this, so
// the fixture must outlive the flow and stay where it is. A test sets the plain members before the
// run to choose the situation and reads the collected lists afterwards.
struct ExchangeFixture {
    std::shared_ptr<ExchangeScriptedTransport> transport = std::make_shared<ExchangeScriptedTransport>();
    std::shared_ptr<network::ApiClient> client = std::make_shared<network::ApiClient>(transport);
    std::shared_ptr<TicketRepository> repo = std::make_shared<TicketRepository>(client);
    bool showing = true;
    bool terminal = true;
    std::optional<std::int64_t> actor = 3;
    int keys = 0;
    int sales = 0;
    bool confirmHand = true;
    std::vector<std::pair<QString, QString>> toasts;
    std::vector<obs::ObsEventDraft> reports;
    std::vector<std::string> operations;
    std::vector<QString> logged;
    // Approves unless a test replaces it. The order number EX-1 has to turn up again in the card
    // part of the commit.
    std::function<std::optional<terminal::PaymentResult>()> saleAnswer = [] {
        terminal::PaymentResult r;
        r.outcome = terminal::PaymentOutcome::approved;
        r.merchantOrderNo = "EX-1";
        r.cardLast4 = "4242";
        return std::optional(r);
    };

    ExchangeFlow flow() {
        ExchangeFlowPorts p;
        p.repo = repo;
        p.showing = [this] { return showing; };
        p.actor = [this] { return actor; };
        // The keys count up from key-1, so a retry that took a new key would show.
        p.newKey = [this] { return QStringLiteral("key-%1").arg(++keys); };
        p.askRetry = [](QString) -> QCoro::Task<bool> { co_return true; };
        p.toast = [this](QString kind, QString text) { toasts.emplace_back(kind, text); };
        p.report = [this](obs::ObsEventDraft d) { reports.push_back(std::move(d)); };
        // Money failures share the list with the toasts and can be told apart by the kind "money",
        // with the operation in place of the text.
        p.moneyFailure = [this](std::exception_ptr, std::string op) { toasts.emplace_back("money", QString::fromStdString(op)); };
        p.operation = [this](std::string a, QString s, std::optional<std::int64_t>) {
            operations.push_back(a);
            // Every operation leaves its name, but only the completed exchange leaves its text, so
            // logged holds finished exchanges alone.
            if (a == "exchange_completed")
                logged.push_back(s);
        };
        p.terminalConfigured = [this] { return terminal; };
        p.transportName = [] { return std::string("fake"); };
        p.runSale = [this](Money) -> QCoro::Task<std::optional<terminal::PaymentResult>> {
            ++sales;
            auto r = saleAnswer();
            showing = false;   // the panel closed while the terminal worked
            return test::ready<std::optional<terminal::PaymentResult>>(r);
        };
        p.confirmByHand = [this](QString, QString, QString) -> QCoro::Task<bool> {
            return test::ready<bool>(confirmHand);
        };
        return ExchangeFlow(7, std::move(p));
    }
    // Picks the commits out of all requests by their path, so the price checks are not counted.
    std::vector<ApiRequest> commits() const {
        std::vector<ApiRequest> out;
        for (const auto& r : transport->sent)
            if (r.path == "/api/tickets/7/exchanges")
                out.push_back(r);
        return out;
    }
    // The reason and the moneyRisk mark must sit in the same report. The defaults make a report
    // that lacks either one a mismatch.
    bool moneyRiskFiled(const char* reason) const {
        for (const auto& r : reports)
            if (r.context.value("reason", "") == reason && r.context.value("moneyRisk", false))
                return true;
        return false;
    }
};

} // namespace

TEST(ExchangeFlow, ApprovedSaleIsCommittedOnceAfterThePanelClosed) {
    ExchangeFixture f;
    f.transport->answer(200, kExchangeCollect);                  // the fresh price check
    f.transport->answer(200, R"({"exchangeId":11})");   // the commit
    auto flow = f.flow();
    // The sale sets showing to false, yet the commit must still go out: the card is charged by
    // then, and stopping would leave the payment without a record.
    EXPECT_TRUE(test::waitFor(flow.record(exchangeResultOf(kExchangeCollect, QStringLiteral("credit_card")))));
    EXPECT_EQ(f.sales, 1);
    const auto commits = f.commits();
    ASSERT_EQ(commits.size(), 1u);
    const auto body = exchangeRequestBody(commits[0]);
    EXPECT_EQ(body["netCollectMethod"], "credit_card");
    EXPECT_EQ(body["netTarget"], "original");
    EXPECT_EQ(body["card"]["merchantOrderNo"], "EX-1");
    EXPECT_EQ(body["card"]["transType"], "sale");
    // The card is charged its own figure with the surcharge, 12.00 + 0.36, and not the $12.00 of
    // the bill.
    EXPECT_EQ(body["card"]["amount"], 12.36);
    EXPECT_EQ(commits[0].headers.get("Idempotency-Key").value_or(""), "key-1");
    ASSERT_EQ(f.logged.size(), 1u);
    EXPECT_EQ(f.logged[0], "Exchanged 1 item(s) for 1 item(s) on ticket #7; customer paid $12.36 by credit card");
}

TEST(ExchangeFlow, DeclinedSaleRecordsNothing) {
    ExchangeFixture f;
    f.saleAnswer = [] {
        terminal::PaymentResult r;
        r.outcome = terminal::PaymentOutcome::declined;
        return std::optional(r);
    };
    // Only the price check is scripted, since a declined sale must lead to no commit.
    f.transport->answer(200, kExchangeCollect);
    auto flow = f.flow();
    EXPECT_FALSE(test::waitFor(flow.record(exchangeResultOf(kExchangeCollect, QStringLiteral("credit_card")))));
    EXPECT_TRUE(f.commits().empty());
    ASSERT_FALSE(f.reports.empty());
    EXPECT_EQ(f.reports.back().type, "card_terminal_failure");
}

TEST(ExchangeFlow, KeyedByHandThenThePriceMovedRecordsNothingAndFilesAMoneyRisk) {
    ExchangeFixture f;
    // Without a terminal the card is keyed by hand, and confirmHand says yes. No sale runs, but
    // the money counts as taken, so the flow checks the price a second time before it commits.
    f.terminal = false;
    f.transport->answer(200, kExchangeCollect);        // before the money: still priced
    f.transport->answer(200, kExchangeCollectMoved);   // after the card was keyed: the books moved
    auto flow = f.flow();
    EXPECT_FALSE(test::waitFor(flow.record(exchangeResultOf(kExchangeCollect, QStringLiteral("credit_card")))));
    EXPECT_EQ(f.sales, 0);
    EXPECT_TRUE(f.commits().empty());
    EXPECT_TRUE(f.moneyRiskFiled("exchange_keyed_price_changed"));
    ASSERT_FALSE(f.toasts.empty());
    EXPECT_EQ(f.toasts.back().second,
              "The card was charged $12.36, but the books now say $14.42 — settle the difference. The exchange was not recorded.");
}

TEST(ExchangeFlow, PriceMovedBeforeAnyMoneyStopsWithATellingToast) {
    ExchangeFixture f;
    // One reply is enough: the check finds $14.00 in place of $12.00 and the flow stops before
    // cash changes hands. Nothing has to be settled, so no report is filed.
    f.transport->answer(200, kExchangeCollectMoved);
    auto flow = f.flow();
    EXPECT_FALSE(test::waitFor(flow.record(exchangeResultOf(kExchangeCollect, QStringLiteral("cash")))));
    EXPECT_TRUE(f.commits().empty());
    EXPECT_EQ(f.toasts.back().second, "The price changed since this was last checked. Please re-check the ticket and try again.");
    EXPECT_TRUE(f.reports.empty());
}

TEST(ExchangeFlow, EvenExchangeCommitsAtOnceAndRetriesUnderOneKey) {
    ExchangeFixture f;
    f.transport->answer(200, kExchangeEven);
    // After a timeout the client cannot know whether the exchange was recorded, so the second
    // commit must reuse the key or it could be recorded twice.
    f.transport->timeOut();
    f.transport->answer(200, R"({"exchangeId":11})");
    auto flow = f.flow();
    EXPECT_TRUE(test::waitFor(flow.record(exchangeResultOf(kExchangeEven, std::nullopt))));
    const auto commits = f.commits();
    ASSERT_EQ(commits.size(), 2u);
    EXPECT_EQ(commits[0].headers.get("Idempotency-Key"), commits[1].headers.get("Idempotency-Key"));
    EXPECT_TRUE(exchangeRequestBody(commits[0])["netCollectMethod"].is_null());
    EXPECT_EQ(f.logged.at(0), "Exchanged 1 item(s) for 1 item(s) on ticket #7; no balance either way");
}

TEST(ExchangeFlow, StillPricedToTheCentAndTenderNames) {
    const auto kept = exchangeResultOf(kExchangeCollect, QStringLiteral("cash"));
    EXPECT_TRUE(kept.stillPricedBy(ExchangePreview::fromJson(glimmerpad::test::jsonView(OJson::parse(kExchangeCollect)))));
    EXPECT_FALSE(kept.stillPricedBy(ExchangePreview::fromJson(glimmerpad::test::jsonView(OJson::parse(kExchangeCollectMoved)))));
    EXPECT_FALSE(kept.stillPricedBy(ExchangePreview::fromJson(glimmerpad::test::jsonView(OJson::parse(kExchangeEven)))));
    // An unset method still gets words that fit the log line. A custom: prefix is cut off, and the
    // underscore in bank_transfer becomes a space.
    EXPECT_EQ(exchangeTenderLogName(std::nullopt), "an unrecorded method");
    EXPECT_EQ(exchangeTenderLogName(QStringLiteral("custom:Venmo")), "Venmo");
    EXPECT_EQ(exchangeTenderLogName(QStringLiteral("bank_transfer")), "bank transfer");
}

// The dialog.

namespace {

// Runs the dialog's view model over ticket 7, whose only product line, 50, holds two pieces at
// $15.00. Each preview request gets its own empty answer slot, and writing JSON into answers[i]
// lets preview i return. The callbacks capture this, so the fixture must not be moved.
struct ExchangeDialogFixture {
    // `returned` is the fixture's, which outlives every preview the test starts.
    static QCoro::Task<ExchangePreview> previewWhenAnswered(std::shared_ptr<std::optional<std::string>> answer,
                                                            std::ptrdiff_t* returned) {
        // Polls in real time, not on the manual timers. The slot is shared, so what the test
        // writes later reaches the coroutine through its own copy of the pointer.
        while (!*answer)
            co_await QCoro::sleepFor(2ms);
        ++*returned;
        co_return ExchangePreview::fromJson(glimmerpad::test::jsonView(OJson::parse(**answer)));
    }
    test::ManualTimers timers;
    std::vector<ExchangePreviewRequest> asked;
    std::vector<std::shared_ptr<std::optional<std::string>>> answers;
    std::ptrdiff_t returned = 0;
    std::function<QCoro::Task<terminal::RefundPayoutEnd>()> payout;
    std::vector<QString> toasts;
    // Declared last and so destroyed first, while the timers and lists that its callbacks use are
    // still alive.
    std::unique_ptr<ExchangeDialogViewModel> vm;

    ExchangeDialogFixture() {
        models::TicketWithDetails t;
        t.ticket.id = 7;
        t.ticket.status = QStringLiteral("completed");
        models::TicketProductLine p;
        p.id = 50;
        p.name = QStringLiteral("Cuticle oil");
        p.price = Money::fromCents(1500);
        p.quantity = 2;
        t.products.push_back(p);
        ExchangeDialogInputs in;
        in.ticket = t;
        // This lambda is a plain function that returns the task of previewWhenAnswered. The slot
        // and the counter's address are copied into that coroutine, so it does not depend on the
        // closure.
        in.preview = [this](ExchangePreviewRequest r) -> QCoro::Task<ExchangePreview> {
            asked.push_back(r);
            auto answer = std::make_shared<std::optional<std::string>>();
            answers.push_back(answer);
            return previewWhenAnswered(answer, &returned);
        };
        in.products = []() -> QCoro::Task<std::vector<ExchangeProductOption>> {
            co_return std::vector<ExchangeProductOption>{{9, QStringLiteral("Hand cream"), Money::fromCents(2700)}};
        };
        // payout is empty until a test sets it, and calling it before then throws
        // std::bad_function_call.
        in.payout = [this](ExchangeResult, RefundPayoutMethod, Money) { return payout(); };
        in.toast = [this](QString, QString text) { toasts.push_back(text); };
        in.timers = timers.factory();
        vm = std::make_unique<ExchangeDialogViewModel>(std::move(in));
        vm->start();
        settle();
    }
    // The previews answered so far come back and the dialog has taken them in.
    void settle() {
        // Waits until as many previews have returned as slots are filled. A slot still empty is
        // not counted, so an older preview can stay open meanwhile.
        EXPECT_TRUE(test::settle([this] {
            return returned == std::count_if(answers.begin(), answers.end(), [](const auto& a) { return a->has_value(); });
        }));
    }
};

// Returns worth $35.00 against an add of $27.00 leave $8.00 for the customer, with cash as the
// only way to pay it out.
constexpr const char* kExchangeGiveBackPayout = R"({"billSpaceAmount":-8.0,"netAmount":-8.0,"returnedValue":35.0,"addedValue":27.0,
    "adds":[{"amount":27.0,"price":27.0,"productId":9,"quantity":1}],
    "giveBack":{"cardTotal":0,"cashTotal":8.0,"storedValueTotal":0},
    "payout":{"moneyTotal":8.0,"methods":["cash"],"cardAvailable":false}})";

} // namespace

TEST(ExchangeDialog, ChangesWithinAPauseAskOnceAndOnlyTheLatestAnswerCounts) {
    ExchangeDialogFixture d;
    d.vm->toggleReturn(50, 0);
    d.timers.advance(400ms);
    EXPECT_TRUE(d.asked.empty()) << "no product added yet";
    d.vm->pickAdd(9);
    d.timers.advance(100ms);
    d.vm->toggleReturn(50, 1);
    // The toggle at 100 ms starts the 400 ms pause again. Without that the request would have gone
    // out 300 ms into this step.
    d.timers.advance(399ms);
    EXPECT_TRUE(d.asked.empty());
    d.timers.advance(1ms);
    ASSERT_EQ(d.asked.size(), 1u);
    EXPECT_EQ(d.asked[0].returns.at(0).quantity, 2);

    d.vm->pickAdd(9);   // ×2
    d.timers.advance(400ms);
    ASSERT_EQ(d.asked.size(), 2u);
    *d.answers[1] = kExchangeEven;
    d.settle();
    *d.answers[0] = kExchangeCollect;   // the older answer arrives last
    d.settle();
    // The late answer to the first request would show that the customer pays $12.00, so this text
    // proves that it was ignored.
    EXPECT_EQ(d.vm->netText(), "Even exchange");
    EXPECT_TRUE(d.vm->canConfirm());
    EXPECT_EQ(d.vm->addedRows().at(0).toMap().value("title").toString(), "Hand cream ×2");
    // No timer runs here: confirming must be barred at once, or the figures for two pieces could
    // be accepted for one.
    d.vm->decrementAdd(9);
    EXPECT_EQ(d.vm->netText(), "—") << "the figures hide as soon as the selection changes";
    EXPECT_FALSE(d.vm->canConfirm());
}

TEST(ExchangeDialog, CustomerPaysNeedsTheChosenCollectOption) {
    ExchangeDialogFixture d;
    d.vm->toggleReturn(50, 0);
    d.vm->pickAdd(9);
    d.timers.advance(400ms);
    *d.answers[0] = kExchangeCollect;
    d.settle();
    EXPECT_EQ(d.vm->direction(), 1);
    EXPECT_EQ(d.vm->netText(), "Customer pays $12.00");
    // Until now the plain $12.00 was shown. Choosing the card switches to its charge, 12.00 + 0.36
    // = 12.36, and the result carries the same 1236 cents.
    d.vm->setCollectMethod(QStringLiteral("credit_card"));
    EXPECT_EQ(d.vm->netText(), "Customer pays $12.36");
    EXPECT_EQ(d.vm->adjustmentText(), "Includes $0.36 surcharge");
    d.vm->confirm();
    ASSERT_TRUE(d.vm->result().has_value());
    EXPECT_EQ(d.vm->result()->request.netCollectMethod.value_or(""), "credit_card");
    EXPECT_EQ(d.vm->result()->netAmount(), Money::fromCents(1236));
}

TEST(ExchangeDialog, AThrowingPayoutUnlocksTheDialog) {
    ExchangeDialogFixture d;
    // The co_return is never reached, but it makes the lambda a coroutine. The exception is
    // therefore kept in the task and comes out where that is awaited, not at the call.
    d.payout = []() -> QCoro::Task<terminal::RefundPayoutEnd> {
        throw std::runtime_error("driver broke");
        co_return terminal::RefundPayoutEnd::stay;
    };
    d.vm->toggleReturn(50, 0);
    d.vm->pickAdd(9);
    d.timers.advance(400ms);
    *d.answers[0] = kExchangeGiveBackPayout;
    d.settle();
    EXPECT_TRUE(d.vm->showPayoutChoice());
    d.vm->confirm();
    d.settle();
    // After the failure the dialog must be open, idle and ready to confirm again, with one toast.
    // A busy state left behind would lock the user in.
    EXPECT_FALSE(d.vm->busy());
    EXPECT_FALSE(d.vm->isClosed());
    EXPECT_TRUE(d.vm->canConfirm());
    ASSERT_EQ(d.toasts.size(), 1u);
}
