/*
 * Runs the whole certificate refund flow, from the press of Refund to the booked result, against a
 * scripted server and a simulated device. RefundRig supplies each port the flow calls and records
 * what went through it; press() runs the flow to its end, and the tests then read the rig's lists
 * and counters. The state that matters between presses is the pending record in the preferences:
 * it is what lets a later press book money that already moved without using the terminal again.
 * The last test swaps the scripted terminal step for a real CardReversalDriver, to cover an
 * approval whose record was never written.
 */
#include "core/device/device_preferences.h"
#include "core/network/client/api_client.h"
#include "core/network/http/api_error.h"
#include "core/observability/obs_event.h"
#include "features/terminal/presentation/card_reversal_driver.h"
#include "features/vouchers/presentation/certificate_refund_actions.h"
#include "core/utils/detach.h"
#include "manual_timers.h"
#include "ready_task.h"
#include "shared/l10n/app_localizations.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>

namespace glimmerpad::vouchers {
namespace {

using OJson = nlohmann::ordered_json;

struct Reply {
    int status = 200;
    std::string body = "{}";
    // Takes precedence over status and body: the transport throws a connection error that carries
    // no reply.
    bool noAnswer = false;
};

// The primary's certificate refund routes, scripted: the preview answers `preview`, each refund the
// next reply (the last one again once they run out).
class RefundPrimary : public network::HttpTransport {
public:
    // The path decides which script answers, and each request is stored before any throw, so
    // failed attempts count too. The parameter is a reference, but nothing here suspends before
    // its last use.
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        Reply reply;
        if (request.path.ends_with("/refund-preview")) {
            previews.push_back(request);
            reply = preview;
        } else {
            refunds.push_back(request);
            if (!refundReplies.empty()) {
                reply = refundReplies.front();
                // The last reply is kept. With {503, 503, 200} the first two are removed as they
                // are used, and the 200 answers the third attempt and any after it.
                if (refundReplies.size() > 1)
                    refundReplies.pop_front();
            }
        }
        // This comes first because a reply without an answer has status 0, which would pass the
        // check below and look like a success.
        if (reply.noAnswer)
            throw network::ApiError(network::ApiErrorKind::connectionError, request, std::nullopt, "no answer");
        // A refusal is thrown with its reply attached, so the flow can still read the error code
        // from the body.
        if (reply.status >= 300)
            throw network::ApiError(network::ApiErrorKind::badResponse, request,
                                    network::ApiReply{reply.status, {}, reply.body, {}}, "refused");
        co_return network::ApiReply{reply.status, {}, reply.body, {}};
    }
    // The default certificate was paid with 30 dollars by card and 20 in cash. The tests rely on
    // this split: the terminal step covers the 30, and the success text names the 20 to hand back.
    Reply preview{200, R"({"ticketId":900,"orderNumber":12,"amount":50,"legs":[{"method":"credit_card","amount":30},
        {"method":"cash","amount":20}],"creditCardAmount":30,"cashAmount":20})"};
    std::deque<Reply> refundReplies{{200, R"({"ok":true,"refunded":50})"}};
    std::vector<network::ApiRequest> previews;
    std::vector<network::ApiRequest> refunds;
};

// The device around one refund: its pending records, a fake terminal step, the dialogs' answers.
struct RefundRig {
    // The expected texts are English, so the language is set before any flow runs. The primary
    // already exists here, because member initializers run before the constructor's body.
    RefundRig() {
        setActiveLanguage(AppLanguage::English);
        client = std::make_shared<network::ApiClient>(primary);
    }
    std::shared_ptr<RefundPrimary> primary = std::make_shared<RefundPrimary>();
    std::shared_ptr<network::ApiClient> client;
    device::InMemoryDevicePreferences prefs;
    int revisions = 0;
    // Writes go to prefs, declared above so that it exists first and outlives the store. It is
    // held by shared pointer, so a test can put another store in its place.
    std::shared_ptr<card_transactions::PendingCardRefundStore> records =
        std::make_shared<card_transactions::PendingCardRefundStore>(prefs, nullptr, [this] { ++revisions; });
    test::ManualTimers timers;

    bool shown = true;
    bool terminalHere = true;
    bool closeDuringTerminal = false;
    // What the terminal step answers: approved, or it gives none (no terminal or sale).
    bool noTerminalOrSale = false;
    int terminalRefunds = 0;
    // The order numbers whose kept terminal marker the flow asked to drop, in the order of the
    // calls.
    std::vector<std::string> clearedMarkers;
    bool confirmAnswer = true;
    std::vector<QString> confirmTitles;
    std::vector<QString> messages;
    std::vector<bool> messageDiscardOffered;
    CertificateRecordChoice recordChoice = CertificateRecordChoice::record;
    std::vector<QString> recordTexts;
    std::vector<QString> successes;
    std::vector<QString> errors;
    std::vector<std::string> reasons;
    // Breadcrumbs are kept as text, so comparing them checks the order of the fields as well as
    // their values.
    std::vector<std::pair<std::string, std::string>> crumbs; // data as JSON text, sentence
    int refreshes = 0;

    // The callbacks capture the rig and read its fields when they are called, so a test may change
    // an answer between presses, but the rig has to outlive the run. The record store is copied at
    // this point instead: a replacement must be set before ports() is called.
    CertificateRefundPorts ports() {
        CertificateRefundPorts p;
        p.repository = std::make_shared<VoucherRepository>([c = client] { return c; });
        p.records = records;
        p.hasTerminal = [this] { return terminalHere; };
        p.saleForTicket = [](std::int64_t) {
            CertificateCardSale sale;
            sale.ref.merchantOrderNo = "M-1";
            // The sale is for the full 50 dollars, more than the card part of 30, so the amount to
            // reverse has to come from the preview and not from the sale.
            sale.amount = Money::fromCents(5000);
            return test::ready(std::optional<CertificateCardSale>(sale));
        };
        p.driveCard = [this](Money amount, QString, std::int64_t, std::int64_t, std::optional<terminal::CardSaleRef>) {
            terminal::CardReversalDrive drive;
            drive.proceed = true;
            // The flow may go on, but there is no reversal to book. This is what leads it to ask
            // whether the card was refunded by hand. The refund counter stays untouched.
            if (noTerminalOrSale) {
                drive.notice = terminal::CardReversalNotice::noTerminalOrSale;
                return test::ready(drive);
            }
            ++terminalRefunds;
            // The screen goes away before the approval is returned, so the flow first sees it
            // closed when the money has already moved.
            if (closeDuringTerminal)
                shown = false;
            // The reversal has its own order number, R-1, and points back to the sale M-1. The
            // kept marker carries the same R-1, which is how a test can tell that the right one
            // was cleared.
            OJson reversal = OJson::object();
            reversal["merchantOrderNo"] = "R-1";
            reversal["origMerchantOrderNo"] = "M-1";
            reversal["amount"] = amount.dollars();
            drive.cardReversal = reversal;
            drive.keptMarker = "R-1";
            return test::ready(drive);
        };
        p.clearKeptMarker = [this](const std::string& mon) { clearedMarkers.push_back(mon); };
        p.releaseHold = [](QString, std::int64_t) { return test::ready(); };
        p.canManage = [] { return true; };
        p.elevate = [] { return test::ready(CertificateRefundElevation{true, std::string("tok")}); };
        p.confirm = [this](QString title, QString, QString, QString) {
            confirmTitles.push_back(title);
            return test::ready(confirmAnswer);
        };
        p.message = [this](QString text, bool canDiscard) {
            messages.push_back(text);
            messageDiscardOffered.push_back(canDiscard);
            // The answer is always false, so an offered discard is not taken and the record is
            // still there to be checked.
            return test::ready(false);
        };
        p.askRecord = [this](QString text, bool, std::optional<QString>) {
            recordTexts.push_back(text);
            return test::ready(recordChoice);
        };
        p.toastSuccess = [this](QString t) { successes.push_back(t); };
        p.toastError = [this](QString t) { errors.push_back(t); };
        p.toastWarning = [](QString) {};
        p.mounted = [this] { return shown; };
        p.refresh = [this] { ++refreshes; };
        // A draft without a reason is stored as an empty string, so each report leaves an entry.
        p.report = [this](obs::ObsEventDraft d) { reasons.push_back(d.context.value("reason", "")); };
        p.breadcrumb = [this](OJson data, std::string sentence) { crumbs.emplace_back(data.dump(), std::move(sentence)); };
        p.timers = timers.factory();
        // A fixed key gives the tests a known value to expect in the request headers and in the
        // stored record.
        p.newKey = [] { return QStringLiteral("key-1"); };
        return p;
    }

    // Runs one press of Refund to its end, moving the retry waits on by hand.
    void press() {
        auto done = std::make_shared<bool>(false);
        // The ports and the flag are passed as parameters, not captured. A coroutine keeps its
        // parameters in its own frame, while captures would die with the temporary lambda at the
        // end of this statement.
        utils::detach(
            [](CertificateRefundPorts ports, std::shared_ptr<bool> done) -> QCoro::Task<> {
                auto running = runCertificateRefund(std::move(ports), QString::fromLatin1("GC-5"), 900, 5);
                co_await std::move(running);
                *done = true;
            }(ports(), done),
            {});
        // Each poll fires the next waiting timer, so the pauses between retries take no real time.
        // The flag is set only after the flow has returned; if it never does, this fails. A failed
        // ASSERT leaves press() alone, and the calling test goes on.
        ASSERT_TRUE(test::waitUntil([&] {
            timers.fireNext();
            return *done;
        }));
    }
};

// The full path when everything works: preview, terminal, record, commit, and then the record is
// cleared.
TEST(CertificateRefundFlow, ACardRefundCarriesOneKeyAndClearsItsRecordOnceBooked) {
    RefundRig rig;
    rig.press();
    EXPECT_EQ(rig.terminalRefunds, 1);
    ASSERT_EQ(rig.primary->refunds.size(), 1u);
    const network::ApiRequest& sent = rig.primary->refunds.front();
    EXPECT_EQ(sent.headers.get("Idempotency-Key"), std::optional<std::string>("key-1"));
    EXPECT_EQ(sent.headers.get("X-Card-Reversal-Hold"), std::optional<std::string>("key-1"));
    // The preview already carries the hold key, so the key has to be made before the first request
    // and kept until the commit.
    EXPECT_EQ(rig.primary->previews.front().headers.get("X-Card-Reversal-Hold"), std::optional<std::string>("key-1"));
    EXPECT_EQ(sent.body->at("cardReversal").at("merchantOrderNo"), "R-1");
    EXPECT_FALSE(rig.records->peek(card_transactions::CardRefundKind::certificate, 5)) << "booked: the record is gone";
    EXPECT_EQ(rig.revisions, 2) << "saved, then cleared";
    EXPECT_EQ(rig.clearedMarkers, std::vector<std::string>{"R-1"}) << "the kept marker goes once the record stands";
    // The whole refund is 50 dollars, but the customer gets only the cash part by hand; the other
    // 30 went back to the card.
    EXPECT_EQ(rig.successes, std::vector<QString>{QStringLiteral("Refunded. Give the customer $20.00 in cash.")});
    ASSERT_EQ(rig.crumbs.size(), 1u);
    // The amount is the whole refund, 5000 cents, and not just the card part of 3000.
    EXPECT_EQ(rig.crumbs.front().first, R"({"action":"certificate_refunded","screen":"settings","voucherId":5,)"
                                        R"("amountCents":5000,"bookOnly":false,"reversalRef":"R-1"})");
    EXPECT_EQ(rig.crumbs.front().second, "Refunded gift certificate #5 $50.00");
}

// In each case the terminal has already refunded the card, and only the answer to the commit
// differs. The rule behind the table is that the record may go only once the server has the
// refund, whether through this attempt or an earlier one.
TEST(CertificateRefundFlow, CommitOutcomes) {
    struct Case {
        const char* name;
        std::deque<Reply> replies;
        // How many commits the flow sends: a 503 or a missing answer is tried again, up to three
        // in all in these cases, while a 409 ends the run at once.
        std::size_t attempts;
        bool booked;
        const char* message;   // the message dialog's text, or "" for none
        // The code expected in the stored record. It stays unset when no answer came, since
        // nothing was refused.
        std::optional<std::string> lastRefusal;
        // True only for the refusal that pressing again cannot cure. With no open session the
        // record stays useful, so no discard is offered.
        bool discardOffered;
    };
    const Case cases[] = {
        {"503, 503, 200 books once", {{503, "{}"}, {503, "{}"}, {200, R"({"ok":true,"refunded":50})"}}, 3, true, "", {}, false},
        {"already applied counts as booked", {{409, R"({"error":"operation_already_applied"})"}}, 1, true, "", {}, false},
        {"no session after the terminal refunded", {{409, R"({"error":"no_open_session"})"}}, 1, false,
         "The card terminal already refunded the customer (reference R-1), but no business session is open, so it could "
         "not be recorded. Open a session, then press Refund again.",
         std::string("no_open_session"), false},
        {"a permanent refusal offers the discard", {{409, R"({"error":"certificate_redeemed"})"}}, 1, false,
         "The card terminal already refunded the customer (reference R-1), but the refund could not be recorded. Do not "
         "refund it on the terminal again. Ask a manager to check the books. This Gift Certificate has already been "
         "redeemed, so it can't be refunded.",
         std::string("certificate_redeemed"), true},
        {"no answer at all keeps the record", {{0, "", true}}, 3, false,
         "The card terminal already refunded the customer (reference R-1), but this device has not recorded it yet. Press "
         "Refund again on this device to record it; this device will not use the terminal again.",
         std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each case, so no record, counter or message carries over from the one
        // before.
        RefundRig rig;
        rig.primary->refundReplies = c.replies;
        rig.press();
        EXPECT_EQ(rig.primary->refunds.size(), c.attempts);
        EXPECT_EQ(rig.terminalRefunds, 1);
        for (const network::ApiRequest& r : rig.primary->refunds)
            EXPECT_EQ(r.headers.get("Idempotency-Key"), std::optional<std::string>("key-1")) << "every retry, one key";
        // No record left means booked, so the two sides have to agree in each case.
        EXPECT_EQ(!rig.records->peek(card_transactions::CardRefundKind::certificate, 5), c.booked);
        EXPECT_EQ(rig.successes.size(), c.booked ? 1u : 0u);
        if (std::string(c.message).empty()) {
            EXPECT_TRUE(rig.messages.empty());
        } else {
            ASSERT_EQ(rig.messages.size(), 1u);
            EXPECT_EQ(rig.messages.front(), QString::fromUtf8(c.message));
            EXPECT_EQ(rig.messageDiscardOffered.front(), c.discardOffered);
            // Asserted first, because the next line dereferences the result.
            ASSERT_TRUE(rig.records->peek(card_transactions::CardRefundKind::certificate, 5));
            EXPECT_EQ(rig.records->peek(card_transactions::CardRefundKind::certificate, 5)->lastRefusal, c.lastRefusal);
        }
    }
}

// Once the card is refunded the flow has to finish its booking, even with nobody left to see it. A
// closed screen suppresses the toast but not the commit or the clearing of the record.
TEST(CertificateRefundFlow, AClosedScreenStillRecordsMoneyThatMoved) {
    {
        SCOPED_TRACE("closed while the terminal ran");
        RefundRig rig;
        rig.closeDuringTerminal = true;
        rig.press();
        EXPECT_EQ(rig.primary->refunds.size(), 1u);
        EXPECT_FALSE(rig.records->peek(card_transactions::CardRefundKind::certificate, 5));
        EXPECT_TRUE(rig.successes.empty()) << "no toast on a closed screen";
    }
}

// Money returned by hand leaves no reversal to look up later, so the answer to this confirmation
// has to be booked even if the screen closes at that moment.
TEST(CertificateRefundFlow, ARefundByHandIsBookedEvenWhenTheScreenWentAtTheConfirmation) {
    RefundRig rig;
    rig.noTerminalOrSale = true;
    // The confirmation is replaced in a copy of the ports. press() builds its own set on each call
    // and would not see the change, so the flow is started here directly.
    CertificateRefundPorts ports = rig.ports();
    // "I refunded it, record it" is the last thing the screen shows.
    ports.confirm = [&rig](QString title, QString, QString, QString) {
        rig.confirmTitles.push_back(title);
        // The title picks out the one dialog that matters, so any other confirmation would leave
        // the screen open. The answer is yes in either case.
        if (title == QStringLiteral("Refund the card by hand"))
            rig.shown = false;
        return test::ready(true);
    };
    auto done = std::make_shared<bool>(false);
    utils::detach(
        [](CertificateRefundPorts ports, std::shared_ptr<bool> done) -> QCoro::Task<> {
            auto running = runCertificateRefund(std::move(ports), QString::fromLatin1("GC-5"), 900, 5);
            co_await std::move(running);
            *done = true;
        }(ports, done),
        {});
    // No timer has to be fired here: the default reply books the refund at the first attempt, so
    // there is no retry to wait for.
    ASSERT_TRUE(test::waitUntil([&] { return *done; }));
    ASSERT_EQ(rig.primary->refunds.size(), 1u);
    // The default of false makes a missing field fail the check.
    EXPECT_EQ(rig.primary->refunds.front().body->value("bookOnly", false), true);
}

// Two presses on one rig. The first leaves a record behind, and the second has to book from that
// record instead of starting a new refund.
TEST(CertificateRefundFlow, AStoredRecordIsBookedWithItsKeyAndNoSecondTerminalRefund) {
    RefundRig rig;
    // A run that stopped after the record was written: no answer to its commit.
    rig.primary->refundReplies = {{0, "", true}};
    rig.press();
    ASSERT_TRUE(rig.records->peek(card_transactions::CardRefundKind::certificate, 5));
    EXPECT_EQ(rig.terminalRefunds, 1);

    // The server turns out to have booked the refund already, as when only its answer was lost.
    // The flow has to treat this as success and clear the record.
    rig.primary->refundReplies = {{409, R"({"error":"operation_already_applied"})"}};
    rig.messages.clear();
    rig.press();
    EXPECT_EQ(rig.terminalRefunds, 1) << "the stored reversal is booked, the card is not refunded again";
    // Only the second press asks about a stored record; the first one found none. Just the start
    // of the text is compared, because a time follows it.
    ASSERT_EQ(rig.recordTexts.size(), 1u);
    EXPECT_TRUE(rig.recordTexts.front().startsWith(QStringLiteral("The card terminal refunded $30.00 at ")));
    EXPECT_EQ(rig.primary->refunds.back().headers.get("Idempotency-Key"), std::optional<std::string>("key-1"));
    EXPECT_FALSE(rig.records->peek(card_transactions::CardRefundKind::certificate, 5));
    EXPECT_EQ(rig.successes.size(), 1u);
}

// Covers the runs in which the terminal is not used: a refund in cash alone, two refusals at the
// preview, and a card that has to be refunded by hand.
TEST(CertificateRefundFlow, CashOnlyAndPreviewRefusals) {
    {
        SCOPED_TRACE("cash only");
        RefundRig rig;
        // The card part of 0.001 dollars comes to zero cents, so this counts as a cash refund
        // although the field is not exactly 0.
        rig.primary->preview = {200, R"({"ticketId":900,"amount":20,"legs":[{"method":"cash","amount":20}],
            "creditCardAmount":0.001,"cashAmount":20})"};
        rig.press();
        EXPECT_EQ(rig.terminalRefunds, 0) << "a card part of 0.001 is none";
        ASSERT_EQ(rig.primary->refunds.size(), 1u);
        // An empty body means that neither a card reversal nor a booking by hand is claimed.
        EXPECT_EQ(rig.primary->refunds.front().body->dump(), "{}");
        EXPECT_EQ(rig.revisions, 0) << "no record without card money";
        EXPECT_EQ(rig.successes, std::vector<QString>{QStringLiteral("Refunded. Give the customer $20.00 in cash.")});
    }
    {
        SCOPED_TRACE("redeemed");
        RefundRig rig;
        rig.primary->preview = {409, R"({"error":"certificate_redeemed"})"};
        rig.press();
        EXPECT_EQ(rig.errors, std::vector<QString>{QStringLiteral(
                                  "This Gift Certificate has already been redeemed, so it can't be refunded.")});
        EXPECT_TRUE(rig.reasons.empty()) << "a refusal is no event";
        // The certificate on the screen was out of date, so a refusal reloads it once even though
        // nothing was refunded.
        EXPECT_EQ(rig.refreshes, 1);
        EXPECT_TRUE(rig.primary->refunds.empty());
    }
    {
        SCOPED_TRACE("old main register");
        RefundRig rig;
        // The 404 comes without an error code, which is read as a register that does not know the
        // route and not as a missing certificate.
        rig.primary->preview = {404, "{}"};
        rig.press();
        EXPECT_EQ(rig.errors, std::vector<QString>{QStringLiteral("Update the main register to refund Gift Certificates.")});
    }
    {
        SCOPED_TRACE("not reversible on the terminal");
        RefundRig rig;
        // A terminal is available in this rig, but the preview says that the sale cannot be
        // reversed on it. The flow has to go straight to the confirmation by hand.
        rig.primary->preview = {200, R"({"ticketId":900,"amount":30,"legs":[],"creditCardAmount":30,"terminalReversible":false})"};
        rig.press();
        EXPECT_EQ(rig.confirmTitles, std::vector<QString>{QStringLiteral("Refund the card by hand")});
        EXPECT_EQ(rig.terminalRefunds, 0);
        ASSERT_EQ(rig.primary->refunds.size(), 1u);
        // The body says only that the refund is to be booked. There is no cardReversal, as no
        // terminal took part.
        EXPECT_EQ(rig.primary->refunds.front().body->dump(), R"({"bookOnly":true})");
        ASSERT_EQ(rig.crumbs.size(), 1u);
        EXPECT_NE(rig.crumbs.front().first.find(R"("bookOnly":true)"), std::string::npos);
        EXPECT_EQ(rig.crumbs.front().first.find("reversalRef"), std::string::npos) << "no card reversal was sent";
    }
}

// A record that cannot be read may stand for money that already moved, so the flow must not start
// another refund over it. Discarding is the only way on, and it leaves both a report and a
// breadcrumb.
TEST(CertificateRefundFlow, AnUnreadableRecordOffersOnlyTheDiscard) {
    RefundRig rig;
    // Written straight to the preferences, past the store, under the key that ends in this
    // voucher's id.
    rig.prefs.set("certificate_pending_refund_5", "not json");
    rig.recordChoice = CertificateRecordChoice::discard;
    rig.press();
    ASSERT_EQ(rig.recordTexts.size(), 1u);
    EXPECT_TRUE(rig.recordTexts.front().startsWith(QStringLiteral("A card refund record for this certificate")));
    EXPECT_TRUE(rig.primary->previews.empty()) << "nothing else moves money";
    EXPECT_FALSE(rig.prefs.get("certificate_pending_refund_5")) << "discarded after the confirmation";
    EXPECT_NE(std::find(rig.reasons.begin(), rig.reasons.end(), "certificate_refund_record_discarded"), rig.reasons.end());
    ASSERT_EQ(rig.crumbs.size(), 1u);
    EXPECT_EQ(rig.crumbs.front().first,
              R"({"action":"certificate_refund_record_discarded","screen":"settings","voucherId":5})")
        << "an unreadable record names no reference";
    EXPECT_EQ(rig.crumbs.front().second, "Discarded the unrecorded refund record of gift certificate #5");
}

// A card terminal that approves every reversal and answers a query of one it approved.
struct ApprovingTerminal : terminal::PaymentTerminal {
    // Counts refund() alone. Queries and the other operations do not touch it, so a recovery that
    // only asks about an earlier refund leaves it unchanged.
    int refunds = 0;
    // Echoes the order number it was given, which lets the caller match the result to its own
    // request. The queries below use it too, without checking that the number was seen before.
    terminal::PaymentResult approved(std::string mon) {
        terminal::PaymentResult x;
        x.outcome = terminal::PaymentOutcome::approved;
        x.merchantOrderNo = std::move(mon);
        return x;
    }
    QCoro::Task<terminal::PaymentResult> sale(terminal::PaymentSaleRequest q) override { co_return approved(q.merchantOrderNo); }
    QCoro::Task<terminal::PaymentResult> unreferencedRefund(terminal::UnreferencedRefundRequest q) override {
        co_return approved(q.merchantOrderNo);
    }
    QCoro::Task<terminal::PaymentResult> queryUnreferencedRefund(std::string m) override { co_return approved(m); }
    QCoro::Task<terminal::PaymentResult> voidTxn(terminal::PaymentReversalRequest q) override { co_return approved(q.merchantOrderNo); }
    QCoro::Task<terminal::PaymentResult> refund(terminal::PaymentReversalRequest q) override {
        ++refunds;
        co_return approved(q.merchantOrderNo);
    }
    QCoro::Task<terminal::PaymentResult> tipAdjust(terminal::PaymentTipAdjustRequest q) override { co_return approved(q.merchantOrderNo); }
    QCoro::Task<terminal::PaymentResult> query(std::string m) override { co_return approved(m); }
    QCoro::Task<terminal::PaymentResult> queryReversal(terminal::ReversalQuery q) override { co_return approved(q.merchantOrderNo); }
    QCoro::Task<terminal::PaymentResult> batchClose() override { co_return approved("batch"); }
};

// Grants each hold at once and keeps no state, so holds cannot delay or stop the driver.
struct OpenHolds : terminal::CardReversalHolds {
    QCoro::Task<> acquire(terminal::HoldRequest) override { co_return; }
    QCoro::Task<> release(QString, std::int64_t) override { co_return; }
};

// Reports itself as mounted but returns at once, so recovery never waits for a person.
struct SilentPrompts : terminal::RecoveryPrompter {
    bool mounted() const override { return true; }
    QCoro::Task<void> show(terminal::RecoveryMode, terminal::PendingSale) override { co_return; }
};

// Stays mounted for the whole run and shows nothing, so the driver's result depends on the
// terminal and the stored state alone.
struct SilentHost : terminal::TerminalDialogHost {
    bool mounted() const override { return true; }
    void open(terminal::TerminalOperationViewModel&) override {}
    void close(terminal::TerminalOperationViewModel&) override {}
    std::shared_ptr<terminal::RecoveryPrompter> recoveryPrompter() override { return std::make_shared<SilentPrompts>(); }
};

// Preferences whose writes of the certificate's refund record fail while `failRecord` is set: the
// device stops between the terminal's approval and the record.
struct RecordFailingPrefs : device::InMemoryDevicePreferences {
    bool failRecord = false;
    void set(const std::string& key, const std::string& value) override {
        // With position 0, rfind() can match only at the start, so this is a prefix test. Writes
        // under other keys still succeed.
        if (failRecord && key.rfind("certificate_pending_refund_", 0) == 0)
            throw std::runtime_error("disk full");
        InMemoryDevicePreferences::set(key, value);
    }
};

// The hardest gap to recover from: the card is refunded, but the flow's own record is missing.
// What remains is the marker the driver kept, and the second press has to find it, book that
// reversal and leave the card alone.
TEST(CertificateRefundFlow, AnApprovalWithoutItsRecordIsBookedNextTimeWithoutASecondCardRefund) {
    using namespace std::chrono_literals;
    RefundRig rig;
    // Holds the terminal's configuration and its pending entries through both presses. It is
    // separate from the record's preferences below, and its failRecord is never set, so the driver
    // can still keep its approval while the record write fails.
    RecordFailingPrefs terminalPrefs;
    auto card = std::make_shared<ApprovingTerminal>();
    auto host = std::make_shared<SilentHost>();
    // Built once for both presses, and declared before the ports that refer to it. The factory
    // hands out the same card object each time, so its counter covers the whole test, and the
    // clock is fixed.
    terminal::CardReversalDriver driver{
        std::make_shared<terminal::TerminalOperations>(terminal::TerminalOperationServices{
            std::make_shared<terminal::TerminalSelector>(
                terminalPrefs, terminal::TerminalFactories{{}, {}, {}, {}, [card](const std::string&) { return card; },
                                                           [] { return false; }}),
            std::make_shared<terminal::PendingSaleStore>(terminalPrefs), nullptr, nullptr,
            [] { return std::int64_t{1700000000000}; }, 5000ms, 5000ms}),
        std::make_shared<OpenHolds>()};
    terminal::TerminalConfig::write(terminalPrefs, {terminal::TerminalTransport::lan, "10.0.0.8", terminal::TerminalBrand::dejavoo});
    driver.setTerminalConfigured([] { return true; });
    RecordFailingPrefs recordPrefs;
    // Has to be replaced before ports() is called, since that copies the pointer. Otherwise the
    // flow would write to the rig's own store, which does not fail.
    rig.records = std::make_shared<card_transactions::PendingCardRefundStore>(recordPrefs, nullptr, [] {});
    CertificateRefundPorts ports = rig.ports();
    // From here the real driver decides whether the terminal is used, so the rig's terminalRefunds
    // stays at 0 and card->refunds is the count to check.
    ports.driveCard = [&driver, host](Money amount, QString key, std::int64_t ticketId, std::int64_t voucherId,
                                      std::optional<terminal::CardSaleRef> sale) {
        return driver.driveCardReversal(host, {}, amount, std::move(key), QStringLiteral("certificate_refund"), ticketId,
                                        terminal::ReversalType::refund, std::move(sale), voucherId, true);
    };
    // Clearing has to reach the driver as well, because it is the driver that holds the marker
    // between presses.
    ports.clearKeptMarker = [&driver](const std::string& mon) { driver.clearKeptMarker(mon); };
    // Each press gets a copy of the same ports, and so the same driver and record store. The
    // result is returned, so the caller's ASSERT can end the test.
    const auto press = [&] {
        auto done = std::make_shared<bool>(false);
        utils::detach(
            [](CertificateRefundPorts ports, std::shared_ptr<bool> done) -> QCoro::Task<> {
                co_await runCertificateRefund(std::move(ports), QString::fromLatin1("GC-5"), 900, 5);
                *done = true;
            }(ports, done),
            {});
        return test::waitUntil([&] {
            rig.timers.fireNext();
            return *done;
        }, 20000);
    };

    // The terminal approves; the record cannot be written and the commit goes unanswered.
    recordPrefs.failRecord = true;
    rig.primary->refundReplies = {{0, "", true}};
    ASSERT_TRUE(press());
    EXPECT_EQ(card->refunds, 1);
    EXPECT_FALSE(rig.records->peek(card_transactions::CardRefundKind::certificate, 5)) << "no record was written";
    // The unanswered commit may be retried, so the number is remembered instead of being fixed;
    // the second press has to go beyond it.
    const std::size_t firstCommits = rig.primary->refunds.size();
    ASSERT_GE(firstCommits, 1u);
    // Copied into a string, because the list of requests grows during the second press and a
    // reference into it could dangle.
    const std::string reversal = rig.primary->refunds.front().body->at("cardReversal").at("merchantOrderNo");

    // The next press: the terminal's kept approval is booked; the card is not refunded again.
    recordPrefs.failRecord = false;
    rig.primary->refundReplies = {{200, R"({"ok":true,"refunded":50})"}};
    ASSERT_TRUE(press());
    EXPECT_EQ(card->refunds, 1) << "one card refund in all";
    // Makes sure that the last request comes from the second press. Without it, the comparison
    // below could pass on a commit left over from the first.
    ASSERT_GT(rig.primary->refunds.size(), firstCommits);
    EXPECT_EQ(rig.primary->refunds.back().body->at("cardReversal").at("merchantOrderNo"), reversal)
        << "the earlier approval is what gets booked";
    EXPECT_FALSE(rig.records->peek(card_transactions::CardRefundKind::certificate, 5));
}

} // namespace
} // namespace glimmerpad::vouchers
