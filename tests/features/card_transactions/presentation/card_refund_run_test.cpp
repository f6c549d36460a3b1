// The one money-back run over a scripted terminal and primary: the order of its steps, a booking
// that fails after the card step, and the records each refund wrote before the run was shared.

#include "core/device/device_preferences.h"
#include "core/network/http/api_error.h"
#include "features/card_transactions/presentation/card_refund_run.h"
#include "ready_task.h"
#include "shared/l10n/app_localizations.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <deque>

namespace glimmerpad::card_transactions {
namespace {

using OJson = nlohmann::ordered_json;

// Wraps a reply as the exception a booking fails with. The run takes the refusal code from the
// body: a 409 with {"error":"no_open_session"} leaves "no_open_session" on the record, while a 503
// with {} leaves no refusal.
std::exception_ptr primaryAnswer(int status, std::string body) {
    network::ApiReply reply;
    reply.status = status;
    reply.body = std::move(body);
    return std::make_exception_ptr(network::ApiError(network::ApiErrorKind::badResponse, {}, reply, "refused"));
}

// A refund of 30.00 on the card of sale ticket 900, for one package, with what each step did
// written down in order.
struct RunDesk {
    // The failure texts are compared in English, so the language is set before a run can build
    // one.
    RunDesk() { setActiveLanguage(AppLanguage::English); }

    // Must stay above records, whose initializer uses it: members are initialized in the order
    // they are declared.
    device::InMemoryDevicePreferences prefs;
    std::shared_ptr<PendingCardRefundStore> records = std::make_shared<PendingCardRefundStore>(prefs, nullptr);
    std::vector<std::string> steps;
    // The primary's answers to the bookings in turn, the last one again; none: booked.
    std::deque<std::exception_ptr> bookingAnswers;
    // Key and body are noted before the answer is chosen, so attempts that fail are listed too.
    std::vector<std::string> bookingKeys;
    std::vector<OJson> bookingBodies;
    // The answer given when a stored record is offered; by default the record gets booked.
    CardRefundRecordChoice choice = CardRefundRecordChoice::record;
    std::vector<QString> failureTexts;
    // Numbers the elevations, so a token shows which one it came from: the first gives tok-1, the
    // second tok-2.
    int pins = 0;

    CardRefundPorts ports(CardRefundKind kind = CardRefundKind::package, std::int64_t id = 7) {
        CardRefundPorts p;
        p.records = records;
        p.kind = kind;
        p.id = id;
        // Not permitted by default, so a run has to ask for elevation and books with the token it
        // was granted.
        p.permitted = [] { return false; };
        p.elevate = [this] {
            steps.push_back("elevate");
            CardRefundElevation granted;
            granted.granted = true;
            granted.token = "tok-" + std::to_string(++pins);
            return test::ready(granted);
        };
        // A fixed time, later than the savedAt of the stored records used further down.
        p.clock = [] { return QDateTime(QDate(2026, 3, 10), QTime(14, 0)); };
        // Says yes and leaves a step behind. The step lists compared below hold no such entry, so
        // a run that began to ask here would fail them.
        p.confirm = [this](QString title, QString, QString, QString) {
            steps.push_back("confirm " + title.toStdString());
            return test::ready(true);
        };
        p.askRecord = [this](QString, bool, std::optional<QString>) {
            steps.push_back("offer the record");
            return test::ready(choice);
        };
        // Keeps the text staff would see and answers false, which ends the press with the record
        // still stored.
        p.commitFailed = [this](QString text, bool) {
            failureTexts.push_back(text);
            return test::ready(false);
        };
        // With no delays listed, a failed booking is not repeated within the same press: two
        // presses, the first of them failing, leave exactly two entries in bookingKeys.
        p.retryDelays = {};
        p.texts.commitFailed = [](const QString& reference, bool hasRecord, const std::optional<std::string>& refusal,
                                  const std::exception_ptr&) { return cardRefundAfterCardText(reference, hasRecord, refusal); };
        p.texts.recordPrompt = [](const PendingCardRefund& record, const QDateTime& now) {
            return cardRefundStoredPrompt(record, now, QStringLiteral("$30.00"));
        };
        return p;
    }

    // Used for a new refund and for a stored one, so both leave their trace in the same lists. Key
    // and body are captured by value because send runs after this method has returned.
    CardRefundBooking booking(const std::string& key, const OJson& body) {
        CardRefundBooking b;
        b.key = key;
        b.reference = cardReversalReference(body);
        b.send = [this, key, body](std::optional<std::string> token) {
            // The store is looked up at the moment of sending, which shows whether the record was
            // written before the primary was asked. It looks for package 7 whatever the kind, so
            // the wording means something for the default ports alone.
            steps.push_back("book with " + token.value_or("no token") +
                            (records->peek(CardRefundKind::package, 7) ? ", the record stored" : ", no record"));
            bookingKeys.push_back(key);
            bookingBodies.push_back(body);
            // An empty queue means booked, and so does a null entry. The front is dropped only
            // while another stands behind it: with {503, null} the first send fails and the later
            // ones succeed, while a single 503 fails each send until the queue is cleared.
            if (bookingAnswers.empty())
                return test::ready(std::optional<Money>());
            const std::exception_ptr answer = bookingAnswers.front();
            if (bookingAnswers.size() > 1)
                bookingAnswers.pop_front();
            if (!answer)
                return test::ready(std::optional<Money>());
            return test::failed<std::optional<Money>>(answer);
        };
        b.booked = [this](std::optional<Money>) { steps.push_back("booked"); };
        return b;
    }

    // The callbacks of a new refund: a key, the preview, the card step, the record of it and the
    // booking. They hand on one key, and the step texts spell it out, so a step run under another
    // key would show.
    CardRefundSteps refundSteps() {
        CardRefundSteps s;
        s.newKey = [] { return QStringLiteral("key-1"); };
        s.prepare = [this](QString key) {
            steps.push_back("preview under " + key.toStdString());
            CardRefundPlan plan;
            // 3000 cents, the same 30.00 the card step reports below.
            plan.card = Money::fromCents(3000);
            plan.ticketId = 900;
            plan.reversible = true;
            return test::ready(std::optional<CardRefundPlan>(plan));
        };
        s.hasTerminal = [] { return true; };
        s.drive = [this](QString key, std::optional<CardRefundSale>) {
            steps.push_back("card step under " + key.toStdString());
            CardRefundDrive drive;
            drive.proceed = true;
            // Goes into the record and into the booking alike. Its merchantOrderNo is what the
            // failure text later quotes as "reference R-1".
            drive.cardReversal = OJson{{"merchantOrderNo", "R-1"}, {"amount", 30.0}};
            return test::ready(drive);
        };
        // The body stored here has to equal the one the booking sends, since the next press books
        // from the record and the two bodies are compared.
        s.record = [](QString key, const OJson& cardReversal) {
            PendingCardRefund r;
            r.operation = "refund";
            r.idempotencyKey = key.toStdString();
            r.ticketId = 900;
            r.body["cardReversal"] = cardReversal;
            return r;
        };
        s.booking = [this](QString key, std::optional<OJson> cardReversal, bool) {
            // Starts as an empty object, so a booking without a card step sends {} and not null.
            OJson body = OJson::object();
            if (cardReversal)
                body["cardReversal"] = *cardReversal;
            return booking(key.toStdString(), body);
        };
        return s;
    }

    // One press of the refund button. A stored record is dealt with first, and a new refund starts
    // only when settleStoredCardRefund returns true. The run is built afresh for the press, so
    // what links two presses is the store in records.
    void press() {
        const CardRefundRunPtr run = makeCardRefundRun(ports());
        std::function<CardRefundBooking(const PendingCardRefund&)> stored = [this](const PendingCardRefund& r) {
            CardRefundBooking b = booking(r.idempotencyKey, r.body);
            // The money already went back to the card in an earlier press; the run has just the
            // booking left to do.
            b.cardReversed = true;
            b.record = r;
            return b;
        };
        if (test::waitFor(settleStoredCardRefund(run, stored)))
            test::waitFor(startCardRefund(run, refundSteps()));
    }
};

TEST(CardRefundRun, ElevationThenTheCardStepThenTheBookingUnderOneKeyThenTheRecordGoes) {
    RunDesk d;
    d.press();
    // The record is stored after the card step and before the booking. Were it written later, a
    // stop in between would leave money returned with nothing to finish the booking from.
    EXPECT_EQ(d.steps, (std::vector<std::string>{"elevate", "preview under key-1", "card step under key-1",
                                                 "book with tok-1, the record stored", "booked"}));
    EXPECT_EQ(d.bookingKeys, std::vector<std::string>{"key-1"});
    EXPECT_EQ(d.bookingBodies.front()["cardReversal"]["merchantOrderNo"], "R-1");
    EXPECT_FALSE(d.records->peek(CardRefundKind::package, 7)) << "booked: the record is gone";
    EXPECT_TRUE(d.failureTexts.empty());
}

TEST(CardRefundRun, ABookingThatFailsAfterTheCardStepKeepsTheRecordAndTheNextPressFinishesItOnce) {
    RunDesk d;
    d.bookingAnswers = {primaryAnswer(503, "{}")};
    d.press();
    ASSERT_EQ(d.failureTexts.size(), 1u);
    EXPECT_TRUE(d.failureTexts.front().contains("reference R-1"));
    EXPECT_TRUE(d.failureTexts.front().contains("this device has not recorded it yet"));
    const std::optional<PendingCardRefund> kept = d.records->peek(CardRefundKind::package, 7);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->idempotencyKey, "key-1");
    EXPECT_EQ(kept->lastRefusal, std::nullopt) << "no answer is no refusal";

    d.steps.clear();
    // With no scripted answer left, the next booking succeeds.
    d.bookingAnswers.clear();
    d.press();
    EXPECT_EQ(d.steps, (std::vector<std::string>{"offer the record", "elevate", "book with tok-2, the record stored", "booked"}))
        << "no preview and no card step again; booked with this press's own elevation";
    // The same idempotency key goes out twice, which lets the primary tell the second booking from
    // a second refund.
    EXPECT_EQ(d.bookingKeys, (std::vector<std::string>{"key-1", "key-1"}));
    EXPECT_EQ(d.bookingBodies.back(), d.bookingBodies.front());
    EXPECT_FALSE(d.records->peek(CardRefundKind::package, 7));

    d.steps.clear();
    d.press();
    EXPECT_EQ(d.steps.front(), "elevate") << "nothing stored: a new refund";
}

TEST(CardRefundRun, ARefusalAfterTheCardStepStaysOnTheRecord) {
    RunDesk d;
    // Unlike the 503 above, this answer carries an error code, which is kept on the record and
    // picks the sentence staff read.
    d.bookingAnswers = {primaryAnswer(409, R"({"error":"no_open_session"})")};
    d.press();
    const std::optional<PendingCardRefund> kept = d.records->peek(CardRefundKind::package, 7);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->lastRefusal, "no_open_session");
    ASSERT_EQ(d.failureTexts.size(), 1u);
    EXPECT_TRUE(d.failureTexts.front().contains("no business session is open"));
}

// A record of each kind, as the package, certificate and gift card refunds wrote it before they
// shared the run, is offered and booked under its own key and body, and then goes.
TEST(CardRefundRun, RecordsWrittenBeforeTheRunWasSharedAreBookedAndCleared) {
    // text is the record as it lies in the preferences under key; body is the exact JSON the
    // booking must send for it.
    struct Case {
        const char* name;
        CardRefundKind kind;
        std::int64_t id;
        const char* key;
        const char* text;
        const char* body;
    };
    // The three layouts differ. The package and certificate records hold a finished body, the
    // package one with a reason beside the card reversal. The gift card record has cardReversal at
    // the top level and no body, so the body has to be built around it.
    const Case cases[] = {
        {"package", CardRefundKind::package, 7, "package_pending_reversal_7",
         R"({"v":1,"kind":"void","idempotencyKey":"K-pkg","ticketId":900,"body":{"cardReversal":{"merchantOrderNo":"R-7",)"
         R"("amount":30.0},"reason":"moved"},"savedAt":"2026-03-09T09:30:00.000Z","staffId":4})",
         R"({"cardReversal":{"merchantOrderNo":"R-7","amount":30.0},"reason":"moved"})"},
        {"certificate", CardRefundKind::certificate, 57, "certificate_pending_refund_57",
         R"({"v":1,"voucherId":57,"ticketId":900,"idempotencyKey":"K-cert","body":{"cardReversal":)"
         R"({"merchantOrderNo":"R-57","amount":30}},"savedAt":"2026-03-09T14:05:00.000Z","cashAmount":5.0})",
         R"({"cardReversal":{"merchantOrderNo":"R-57","amount":30}})"},
        {"gift card", CardRefundKind::giftCard, 12, "gift_card_pending_refund_12",
         R"({"idempotencyKey":"K-gift","cardReversal":{"merchantOrderNo":"R-12","amount":30},"purchaseAmount":50.0,)"
         R"("savedAt":"2026-03-09T10:15:00.000Z","cardCode":"GC-OLD"})",
         R"({"cardReversal":{"merchantOrderNo":"R-12","amount":30}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunDesk d;
        d.prefs.set(c.key, c.text);
        const CardRefundRunPtr run = makeCardRefundRun(d.ports(c.kind, c.id));
        std::function<CardRefundBooking(const PendingCardRefund&)> stored = [&d](const PendingCardRefund& r) {
            CardRefundBooking b = d.booking(r.idempotencyKey, r.body);
            b.cardReversed = true;
            b.record = r;
            return b;
        };
        // False means no new refund may follow in this press; press() relies on the same answer.
        EXPECT_FALSE(test::waitFor(settleStoredCardRefund(run, stored))) << "the record took the press";
        ASSERT_EQ(d.bookingKeys.size(), 1u);
        EXPECT_EQ(d.bookingKeys.front(), std::string("K-") + (c.kind == CardRefundKind::package       ? "pkg"
                                                              : c.kind == CardRefundKind::certificate ? "cert"
                                                                                                       : "gift"));
        // Compared as text, so field order and number form count too: 30.0 must stay 30.0 and 30
        // must stay 30.
        EXPECT_EQ(d.bookingBodies.front().dump(), c.body);
        // Looks in the preferences themselves, so a record left behind under its old key would be
        // found.
        EXPECT_FALSE(d.prefs.get(c.key)) << "booked: the record is gone";
    }
}

} // namespace
} // namespace glimmerpad::card_transactions
