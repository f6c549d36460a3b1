/*
 * Runs runGiftCardRefund from start to end against scripted server answers and checks the saved
 * record, the messages and the requests it leaves behind. RefundDesk builds the ports the flow
 * calls and notes each call in its own fields, while RefundScript sits in the transport and
 * answers the preview and refund routes. A press goes from the preview through the confirmation to
 * the terminal, then to the booking, with a pending record kept on the device until the booking
 * succeeds. Tests set the script and the desk's fields before pressing, because the ports read
 * them during the run. Two tests skip the flow and call the prompt and error text functions
 * directly.
 */
#include "core/device/device_preferences.h"
#include "core/network/http/api_error.h"
#include "features/gift_cards/data/gift_card_admin_repository.h"
#include "features/gift_cards/data/gift_card_refund_records.h"
#include "features/gift_cards/presentation/gift_card_refund_flow.h"
#include "ready_task.h"
#include "screen_rig.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

using namespace glimmerpad;
using namespace glimmerpad::gift_cards;

namespace {

// Answers the gift card refund routes in place of the primary, one scripted answer per request; a
// status of 0 is a request that got no answer. Everything else goes to the primary.
class RefundScript : public network::HttpTransport {
public:
    explicit RefundScript(std::shared_ptr<network::HttpTransport> inner) : inner_(std::move(inner)) {}
    // The defaults describe a plain success, so a refund request made while the script is empty is
    // answered with 200 and an empty object.
    struct Answer {
        int status = 200;
        std::string body = "{}";
    };
    // The default purchase is $50 paid wholly by credit card on ticket 77, which the terminal can
    // reverse. Tests for cash or payouts replace this text before the run.
    std::string preview = R"({"ticketId":77,"purchaseAmount":50,"legs":[{"method":"credit_card","amount":50}],"creditCardAmount":50,"terminalReversible":true})";
    // Answers are taken from the front, but the last one stays and repeats. A script of one 503
    // therefore answers the first try and all its retries with 503.
    std::deque<Answer> refunds;
    // Filled before the answer is chosen, so a request that ends without a reply is still counted
    // as an attempt.
    std::vector<network::ApiRequest> refundRequests;
    int previews = 0;

    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        const bool isPreview = request.path.find("/refund-preview") != std::string::npos;
        // The preview path also contains the refund path as its beginning, so the preview test
        // must exclude it here. Otherwise a preview would use up a scripted refund answer.
        const bool isRefund = !isPreview && request.path.find("/api/gift-cards/12/refund") != std::string::npos;
        if (!isPreview && !isRefund) {
            // The local copy keeps the inner transport alive while the coroutine is suspended,
            // even if this object is destroyed in the meantime.
            const auto inner = inner_;
            co_return co_await inner->send(request);
        }
        Answer answer;
        if (isPreview) {
            ++previews;
            answer.body = preview;
        } else {
            refundRequests.push_back(request);
            if (!refunds.empty()) {
                answer = refunds.front();
                // Popping only while more than one answer is left is what makes the last answer
                // repeat.
                if (refunds.size() > 1)
                    refunds.pop_front();
            }
        }
        // The throw comes after the request was recorded. The error carries no reply, which lets
        // the flow tell a lost answer from a refusal by the server.
        if (answer.status == 0)
            throw network::ApiError(network::ApiErrorKind::receiveTimeout, request, std::nullopt, "no answer");
        network::ApiReply reply;
        reply.status = answer.status;
        reply.body = answer.body;
        co_return reply;
    }
    void close() override { inner_->close(); }

private:
    std::shared_ptr<network::HttpTransport> inner_;
};

// Holds all the state that the ports read or write. The lambdas capture this object's address, so
// a desk must stay where it was built and outlive any run started from it.
struct RefundDesk {
    // Declared before rig because rig's options hold a callback that assigns it. If it were
    // declared later, its own initialization would set it back to null after an assignment made
    // while rig is built.
    std::shared_ptr<RefundScript> script;
    test::ScreenRig rig{[this] {
        test::ScreenRigOptions o;
        o.wrap = [this](std::shared_ptr<network::InProcessTransport> inner) {
            script = std::make_shared<RefundScript>(std::move(inner));
            return std::static_pointer_cast<network::HttpTransport>(script);
        };
        return o;
    }()};
    // Kept apart from the store so that a test can build a second store over the same preferences,
    // as after a restart. Being declared first, it also outlives the store.
    device::InMemoryDevicePreferences prefs;
    std::shared_ptr<PendingCardRefundStore> records = std::make_shared<PendingCardRefundStore>(prefs, nullptr, [] {});
    // A fixed time that moves only when a test changes it, so ages of records and approvals do not
    // depend on how long the test runs.
    QDateTime now = QDateTime(QDate(2026, 3, 10), QTime(14, 0), Qt::UTC);
    bool shown = true;
    int terminalRuns = 0;
    std::vector<QString> confirms;
    struct Choice {
        QString message;
        bool discardAllowed;
        std::optional<QString> label;
    };
    std::vector<Choice> choices;
    GiftCardRecordChoice nextChoice = GiftCardRecordChoice::cancel;
    std::vector<Choice> failedNotices;
    // Accepts the discard in the booking-failed message, but just where that message offers one.
    bool discardAfterFailure = false;
    std::vector<QString> successes, errors, warnings;
    std::vector<std::pair<QString, std::int64_t>> released;
    std::vector<obs::ObsEventDraft> events;

    // The id matches the route that RefundScript answers, and the code is the one the tests use to
    // look up the record. The balance of 5000 cents equals the $50 of the default preview.
    GiftCardAdminDto card() const {
        GiftCardAdminDto c;
        c.id = 12;
        c.code = "GC-1234";
        c.balance = Money::fromCents(5000);
        return c;
    }

    // Builds a new set of ports on each call over the same desk, so two presses share counters,
    // records and clock as two visits to one device would.
    std::shared_ptr<const GiftCardRefundPorts> ports() {
        auto p = std::make_shared<GiftCardRefundPorts>();
        p->repository = std::make_shared<GiftCardAdminRepository>([c = rig.client] { return c; });
        p->records = records;
        p->mounted = [this] { return shown; };
        p->canManage = [] { return true; };
        p->clock = [this] { return now; };
        p->staffId = [] { return std::optional<std::int64_t>(3); };
        p->terminalConfigured = [] { return true; };
        // Plays a terminal that succeeds at once. It hands the key it was given back as the hold
        // key, and its result object is what the booking must later carry as cardReversal.
        p->cardReversal = [this](Money amount, QString key, std::int64_t ticketId) {
            ++terminalRuns;
            terminal::CardReversalDrive drive;
            drive.proceed = true;
            drive.holdKey = key;
            nlohmann::ordered_json result = nlohmann::ordered_json::object();
            result["merchantOrderNo"] = "MON-77";
            result["amount"] = amount.dollars();
            result["ticket"] = ticketId;
            drive.cardReversal = result;
            return test::ready(drive);
        };
        p->releaseHold = [this](QString key, std::int64_t ticketId) {
            released.emplace_back(key, ticketId);
            return test::ready();
        };
        p->confirm = [this](QString title, QString, QString, QString) {
            confirms.push_back(title);
            return test::ready(true);
        };
        p->recordChoice = [this](QString message, bool discardAllowed, std::optional<QString> label) {
            choices.push_back({message, discardAllowed, label});
            return test::ready(nextChoice);
        };
        // Both conditions are needed: a test that wants to discard still gets false when the flow
        // does not allow it.
        p->commitFailed = [this](QString message, bool discardAllowed) {
            failedNotices.push_back({message, discardAllowed, std::nullopt});
            return test::ready(discardAfterFailure && discardAllowed);
        };
        p->toastSuccess = [this](QString t) { successes.push_back(t); };
        p->toastError = [this](QString t) { errors.push_back(t); };
        p->toastWarning = [this](QString t) { warnings.push_back(t); };
        p->report = [this](obs::ObsEventDraft d) { events.push_back(std::move(d)); };
        // One issue row on ticket 77 and no refund row, so a card_used refusal in these runs is
        // not taken for a refund that was already made.
        p->ledger = [] {
            GiftCardTxnDto issue;
            issue.id = 1;
            issue.type = "issue";
            issue.amount = Money::fromCents(5000);
            issue.ticketId = 77;
            return std::optional<GiftCardLedger>(GiftCardLedger{issue});
        };
        // Two delays give at most three attempts: the first one and a retry after each delay. They
        // are 1 ms long to keep the tests quick.
        p->retryDelays = {std::chrono::milliseconds(1), std::chrono::milliseconds(1)};
        p->newKey = [] { return std::string("key-1"); };
        return p;
    }

    // Returns when the whole run has ended, so the checks after it see the final state.
    void press() { test::waitFor(runGiftCardRefund(ports(), card())); }
};

} // namespace

// A card refund through the terminal, and what each answer of the booking leaves behind.
TEST(GiftCardRefundFlow, BookingAfterTheTerminalLeavesTheRecordUntilBooked) {
    // The refusal is what the kept record must remember: no value when the server refused nothing,
    // an empty string when it refused without giving a code.
    struct Case {
        const char* name;
        std::vector<RefundScript::Answer> answers;
        bool recordStays;
        std::optional<std::string> refusal;
        int attempts;
        const char* notice; // the booking-failed message's ending; none when booked
        bool discardOffered;
    };
    // Lost answers and 503 are tried again, while a 409 ends the attempts. With no answer followed
    // by card_used, the first try is lost and the second is refused, which makes 2 attempts. Of
    // the refusals here, card_used alone allows a discard.
    const Case cases[] = {
        {"booked", {{200, R"({"refunded":50})"}}, false, std::nullopt, 1, nullptr, false},
        {"already applied counts as booked", {{409, R"({"error":"operation_already_applied"})"}}, false, std::nullopt, 1, nullptr, false},
        {"503 three times", {{503, "{}"}, {503, "{}"}, {503, "{}"}}, true, std::nullopt, 3, "this device has not recorded it yet", false},
        {"no answer, then refused as used", {{0, ""}, {409, R"({"error":"card_used"})"}}, true, std::string("card_used"), 2,
         "Ask a manager to check the books", true},
        {"409 without a code", {{409, "{}"}}, true, std::string(""), 1, "Ask a manager to check the books", false},
        {"no open session", {{409, R"({"error":"no_open_session"})"}}, true, std::string("no_open_session"), 1,
         "no business session is open", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RefundDesk d;
        d.script->refunds.assign(c.answers.begin(), c.answers.end());
        d.press();
        // Booking retries must not reach the terminal again, since another run there would pay the
        // customer twice.
        EXPECT_EQ(d.terminalRuns, 1);
        ASSERT_EQ(static_cast<int>(d.script->refundRequests.size()), c.attempts);
        for (const auto& r : d.script->refundRequests) {
            // All attempts of one refund carry the same key, which lets the server recognise a
            // retry of a booking whose answer was lost.
            EXPECT_EQ(r.headers.value("Idempotency-Key"), "key-1");
            EXPECT_EQ(r.headers.value("X-Card-Reversal-Hold"), "key-1");
            EXPECT_TRUE(r.flag("noEmergencyBuffer"));
            ASSERT_TRUE(r.body);
            EXPECT_EQ((*r.body)["cardReversal"]["merchantOrderNo"], "MON-77");
            // The flag bookOnly belongs to refunds made by hand and must be absent when the
            // terminal paid.
            EXPECT_FALSE(r.body->contains("bookOnly"));
        }
        const std::optional<PendingCardRefund> record = d.records->read(card_transactions::CardRefundKind::giftCard, 12, giftCardRefundOf("GC-1234"));
        EXPECT_EQ(record.has_value(), c.recordStays);
        if (record) {
            EXPECT_EQ(record->lastRefusal, c.refusal);
        }
        if (!c.notice) {
            EXPECT_TRUE(d.failedNotices.empty());
            ASSERT_EQ(d.successes.size(), 1u);
            EXPECT_EQ(d.successes.front(), "Card refunded.");
            continue;
        }
        ASSERT_EQ(d.failedNotices.size(), 1u);
        EXPECT_TRUE(d.failedNotices.front().message.contains("reference MON-77"));
        EXPECT_TRUE(d.failedNotices.front().message.contains(c.notice)) << d.failedNotices.front().message.toStdString();
        EXPECT_EQ(d.failedNotices.front().discardAllowed, c.discardOffered);
        EXPECT_TRUE(d.successes.empty());
    }
}

// The first press leaves a record because its 503 repeats for all attempts. The second finds that
// record and goes straight to the booking, with neither a preview nor a terminal run.
TEST(GiftCardRefundFlow, TheNextPressRecordsUnderTheSameKeyWithoutTheTerminalAlsoAfterARestart) {
    RefundDesk d;
    d.script->refunds = {{503, "{}"}};
    d.press();
    ASSERT_TRUE(d.records->read(card_transactions::CardRefundKind::giftCard, 12, giftCardRefundOf("GC-1234")));
    // A restart: a new store over the same preferences, a new screen.
    d.records = std::make_shared<PendingCardRefundStore>(d.prefs, nullptr, [] {});
    d.script->refunds = {{200, R"({"refunded":50})"}};
    // Emptied so that the later checks see the requests of the second press alone. The counters
    // for the terminal and the previews are left running and cover both presses.
    d.script->refundRequests.clear();
    d.nextChoice = GiftCardRecordChoice::record;
    d.press();
    ASSERT_EQ(d.choices.size(), 1u);
    EXPECT_EQ(d.choices.front().label, std::optional<QString>("Record refund"));
    // The clock has not moved and a 503 is no refusal, so neither reason for offering a discard
    // applies.
    EXPECT_FALSE(d.choices.front().discardAllowed);
    EXPECT_TRUE(d.choices.front().message.startsWith("The card terminal refunded $50.00 at "));
    EXPECT_EQ(d.terminalRuns, 1) << "the terminal is never used again";
    EXPECT_EQ(d.script->previews, 1) << "no preview either";
    ASSERT_EQ(d.script->refundRequests.size(), 1u);
    EXPECT_EQ(d.script->refundRequests.front().headers.value("Idempotency-Key"), "key-1");
    EXPECT_EQ(d.script->refundRequests.front().headers.value("X-Card-Reversal-Hold"), "key-1");
    EXPECT_FALSE(d.records->read(card_transactions::CardRefundKind::giftCard, 12, giftCardRefundOf("GC-1234")));
}

// The order matters: the record is cleared first and the hold is released after it, with the
// record's key and the purchase ticket.
TEST(GiftCardRefundFlow, APermanentRefusalOffersDiscardWhichClearsThenReleasesTheHold) {
    RefundDesk d;
    d.script->refunds = {{409, R"({"error":"card_used"})"}};
    d.discardAfterFailure = true;
    d.press();
    ASSERT_EQ(d.failedNotices.size(), 1u);
    EXPECT_TRUE(d.failedNotices.front().discardAllowed);
    EXPECT_FALSE(d.records->read(card_transactions::CardRefundKind::giftCard, 12, giftCardRefundOf("GC-1234"))) << "discarded";
    ASSERT_EQ(d.released.size(), 1u);
    EXPECT_EQ(d.released.front().first, "key-1");
    EXPECT_EQ(d.released.front().second, 77);
    ASSERT_FALSE(d.warnings.empty());
    EXPECT_TRUE(d.warnings.back().startsWith("Record discarded."));
    // Searched among all events because the run may report others too. The empty default lets
    // events without these fields be passed over instead of throwing.
    const bool reported = std::any_of(d.events.begin(), d.events.end(), [](const obs::ObsEventDraft& e) {
        return e.context.value("reason", "") == "refund_record_discarded" && e.context.value("reversalRef", "") == "MON-77";
    });
    EXPECT_TRUE(reported);
}

// A discard is offered for a record older than 7 days or for a permanent refusal. At 8 days the
// age is enough by itself; at 2 days a refusal for exceeding the sale is not, though it adds the
// terminal reference to the message.
TEST(GiftCardRefundFlow, RecordAgeAndRefusalDecideWhetherDiscardIsOffered) {
    PendingCardRefund r;
    r.kind = card_transactions::CardRefundKind::giftCard;
    r.idempotencyKey = "k";
    r.body["cardReversal"]["merchantOrderNo"] = "MON-9";
    // Differs from the $50.00 purchase on purpose: the prompt must name the $30.00 that the
    // terminal paid.
    r.body["cardReversal"]["amount"] = 30.0;
    r.purchaseAmount = Money::fromCents(5000);
    const QDateTime now(QDate(2026, 3, 10), QTime(12, 0), Qt::LocalTime);
    struct Case {
        const char* name;
        int daysOld;
        std::optional<std::string> refusal;
        bool discard;
        bool sevenDays;
        bool exceeds;
    };
    const Case cases[] = {
        {"fresh, not refused", 2, std::nullopt, false, false, false},
        {"8 days old", 8, std::nullopt, true, true, false},
        {"2 days, exceeds the sale", 2, std::string("card_reversal_exceeds_sale"), false, false, true},
        {"8 days, exceeds the sale", 8, std::string("card_reversal_exceeds_sale"), true, true, true},
        {"permanent refusal", 1, std::string("card_adjusted"), true, false, false},
        {"no open session is not permanent", 1, std::string("no_open_session"), false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        r.savedAt = now.addDays(-c.daysOld);
        r.lastRefusal = c.refusal;
        const GiftCardRecordPrompt prompt = giftCardRecordPrompt(r, now);
        EXPECT_EQ(prompt.discardAllowed, c.discard);
        EXPECT_TRUE(prompt.message.startsWith("The card terminal refunded $30.00 at "));
        EXPECT_EQ(prompt.message.contains("more than 7 days ago"), c.sevenDays);
        EXPECT_EQ(prompt.message.contains("reference MON-9"), c.exceeds);
    }
}

// Known codes get their own sentence and others the general one. The message about the remaining
// sale needs both amounts from the body, so the same code without them falls back to the general
// text.
TEST(GiftCardRefundFlow, RefusalTexts) {
    GiftCardRefundPorts ports;
    // An empty optional means the ledger is not loaded, so it cannot show that the card was
    // refunded.
    ports.ledger = [] { return std::optional<GiftCardLedger>(); };
    const auto refusal = [](int status, std::string body) {
        network::ApiReply reply;
        reply.status = status;
        reply.body = std::move(body);
        return std::make_exception_ptr(network::ApiError(network::ApiErrorKind::badResponse, {}, reply, "refused"));
    };
    struct Case {
        const char* body;
        const char* text;
    };
    const Case cases[] = {
        {R"({"error":"card_reversal_exceeds_sale","saleRemaining":20,"cardAmount":50})",
         "This card sale has only $20.00 left to refund — less than the $50.00 card part. Nothing was refunded. Ask a manager."},
        {R"({"error":"card_reversal_exceeds_sale"})", "Action failed. Please try again."},
        {R"({"error":"card_used"})", "This card has been used and can't be refunded."},
        {R"({"error":"card_has_topups"})", "This card was reloaded, so this purchase can't be refunded here."},
        {R"({"error":"card_adjusted"})", "This card's balance was changed by hand, so it can't be refunded here."},
        {R"({"error":"no_open_session"})", "No session is open. Open one before refunding a gift card."},
        {R"({"error":"refund_capacity_exceeded"})", "The purchase ticket doesn't have enough payment left to refund this card."},
        {R"({"error":"payout_amount_mismatch"})", "The refund amount changed. Check it and try again."},
        {R"({"error":"card_reversal_in_progress"})", "Action failed. Please try again."},
        {R"({"error":"something_else"})", "Action failed. Please try again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(giftCardRefundErrorText(ports, refusal(409, c.body)), QString(c.text));
    }
    // The code is heeded with status 409; under a 500 the same body gives the general text.
    EXPECT_EQ(giftCardRefundErrorText(ports, refusal(500, R"({"error":"card_used"})")), "Action failed. Please try again.");
    // With a refund row in the ledger, card_used means that the refund already happened, and the
    // text says so.
    GiftCardTxnDto refundRow;
    refundRow.type = "refund";
    ports.ledger = [refundRow] { return std::optional<GiftCardLedger>(GiftCardLedger{refundRow}); };
    EXPECT_EQ(giftCardRefundErrorText(ports, refusal(409, R"({"error":"card_used"})")), "Already refunded");
}

// With no card part there is nothing to reverse, so no record is needed. The $20.00 in the message
// comes from the preview and not from the card's $50.00 balance.
TEST(GiftCardRefundFlow, ACashPurchaseIsBookedWithoutTheTerminalOrARecord) {
    RefundDesk d;
    d.script->preview = R"({"ticketId":77,"purchaseAmount":20,"legs":[{"method":"cash","amount":20}],"creditCardAmount":0,"cashAmount":20})";
    d.script->refunds = {{200, R"({"refunded":20})"}};
    d.press();
    EXPECT_EQ(d.terminalRuns, 0);
    ASSERT_EQ(d.script->refundRequests.size(), 1u);
    const auto& body = *d.script->refundRequests.front().body;
    EXPECT_FALSE(body.contains("cardReversal"));
    EXPECT_FALSE(body.contains("bookOnly"));
    EXPECT_EQ(body["staffId"], 3);
    EXPECT_TRUE(d.records->storedIds(card_transactions::CardRefundKind::giftCard).empty());
    ASSERT_EQ(d.successes.size(), 1u);
    EXPECT_EQ(d.successes.front(), "Refunded. Give the customer $20.00 in cash.");
    ASSERT_EQ(d.confirms.size(), 1u);
    EXPECT_EQ(d.confirms.front(), "Refund purchase");
}

TEST(GiftCardRefundFlow, WithoutATerminalTheCardPartIsRefundedByHandAndBookedOnly) {
    RefundDesk d;
    d.script->refunds = {{200, "{}"}};
    // Casting away const is allowed here because ports() created the object as non-const. The
    // change affects this one set of ports.
    auto ports = std::const_pointer_cast<GiftCardRefundPorts>(d.ports());
    ports->terminalConfigured = [] { return false; };
    test::waitFor(runGiftCardRefund(ports, d.card()));
    EXPECT_EQ(d.terminalRuns, 0);
    ASSERT_EQ(d.confirms.size(), 1u);
    EXPECT_EQ(d.confirms.front(), "Refund the card by hand");
    ASSERT_EQ(d.script->refundRequests.size(), 1u);
    // Tells the server that the card money was returned outside the terminal, so no cardReversal
    // is expected with the booking.
    EXPECT_EQ((*d.script->refundRequests.front().body)["bookOnly"], true);
    EXPECT_TRUE(d.records->storedIds(card_transactions::CardRefundKind::giftCard).empty());
}

namespace {

// Each write fails while reads still work, as on a device with no space left.
struct RefusingPreferences : device::InMemoryDevicePreferences {
    void set(const std::string&, const std::string&) override { throw std::runtime_error("the disk is full"); }
};

// Acts as a payout driver that makes two payouts and asks for the approval before each. It takes
// its arguments as parameters because a coroutine keeps those in its own frame; the desk and the
// answers must outlive the run.
QCoro::Task<std::optional<GiftCardPayoutOutcome>> payTwice(RefundDesk* desk, std::function<QCoro::Task<bool>()> before,
                                                           std::vector<bool>* answers) {
    const bool first = co_await before();
    answers->push_back(first);
    // 200 s is past the 180 s limit, so the second call finds the approval too old.
    desk->now = desk->now.addSecs(200);
    const bool second = co_await before();
    answers->push_back(second);
    co_return std::nullopt;
}

} // namespace

// A record the device cannot keep is reported and the refund is booked all the same.
TEST(GiftCardRefundFlow, ARecordThatCannotBeSavedIsReportedAndTheRefundStillBooked) {
    // Declared before the desk so that it is destroyed after the store that is built over it.
    RefusingPreferences full;
    RefundDesk d;
    d.records = std::make_shared<PendingCardRefundStore>(full, nullptr, [] {});
    d.script->refunds = {{200, R"({"refunded":50})"}};
    d.press();
    EXPECT_EQ(d.terminalRuns, 1);
    ASSERT_EQ(d.script->refundRequests.size(), 1u);
    EXPECT_EQ((*d.script->refundRequests.front().body)["cardReversal"]["merchantOrderNo"], "MON-77");
    EXPECT_EQ(d.successes, std::vector<QString>{"Card refunded."});
    const bool reported = std::any_of(d.events.begin(), d.events.end(), [](const obs::ObsEventDraft& e) {
        return e.context.value("reason", "") == "refund_pending_save" && e.severity == obs::ObsSeverity::error;
    });
    EXPECT_TRUE(reported);
}

// Before each payout the run's approval goes back to the session's holder for the payout driver's
// booking, asked again once it is older than 180 s; a member who holds the right hands nothing.
TEST(GiftCardRefundFlow, EachPayoutGetsTheRunsApprovalRenewedWhenOld) {
    for (const bool holdsRight : {false, true}) {
        SCOPED_TRACE(holdsRight ? "holds the right" : "approved by PIN");
        RefundDesk d;
        // The payout part of this preview is what sends the run to the payout port instead of a
        // plain cash booking.
        d.script->preview = R"({"ticketId":77,"purchaseAmount":50,"legs":[{"method":"cash","amount":50}],"creditCardAmount":0,)"
                            R"("cashAmount":50,"payout":{"moneyTotal":50,"methods":["cash"]}})";
        auto p = std::const_pointer_cast<GiftCardRefundPorts>(d.ports());
        p->canManage = [holdsRight] { return holdsRight; };
        int pins = 0;
        // Numbered tokens show which approval was handed on: tok-1 for the first payout, tok-2
        // after the renewal.
        p->elevate = [&pins] { return test::ready(std::optional<std::string>("tok-" + std::to_string(++pins))); };
        std::vector<std::string> held;
        p->holdToken = [&held](const std::string& token) { held.push_back(token); };
        std::vector<bool> answers;
        p->payout = [&d, &answers](std::int64_t, std::int64_t, models::RefundPayoutPreview,
                                   std::function<QCoro::Task<bool>()> before) { return payTwice(&d, std::move(before), &answers); };
        test::waitFor(runGiftCardRefund(p, d.card()));
        EXPECT_EQ(answers, (std::vector<bool>{true, true}));
        if (holdsRight) {
            EXPECT_EQ(pins, 0);
            EXPECT_TRUE(held.empty());
        } else {
            // One approval serves the first payout and a second is asked for 200 s later. Each is
            // handed to the holder before its payout.
            EXPECT_EQ(pins, 2);
            EXPECT_EQ(held, (std::vector<std::string>{"tok-1", "tok-2"}));
        }
    }
}
