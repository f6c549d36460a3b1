// A package voided or refunded with its card money back, over a scripted primary: the booking under
// one key with its retries, the device's pending record through refusals, a restart and a discard,
// and a card refunded by hand.

#include "core/device/device_preferences.h"
#include "core/network/client/api_client.h"
#include "core/network/http/api_error.h"
#include "core/observability/obs_event.h"
#include "core/utils/detach.h"
#include "features/customers/presentation/package_reversal_flow.h"
#include "manual_timers.h"
#include "ready_task.h"
#include "shared/l10n/app_localizations.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>

namespace glimmerpad::customers {
namespace {

using OJson = nlohmann::ordered_json;
using namespace std::chrono_literals;

// One scripted answer. noAnswer is checked before status, so {0, "", true} is a lost connection
// and its status and body are not used.
struct Reply {
    int status = 200;
    std::string body = "{}";
    bool noAnswer = false;
};

// The primary's package routes, scripted: previews answer `preview`, each booking the next reply
// (the last one again once they run out).
class PackagePrimary : public network::HttpTransport {
public:
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        Reply reply;
        // The path decides which list a request joins. It is stored before any failure is thrown,
        // so previews and bookings count refused and unanswered attempts too.
        if (request.path.ends_with("/reversal-preview") || request.path.find("/refund-preview") != std::string::npos) {
            previews.push_back(request);
            reply = preview;
        } else {
            bookings.push_back(request);
            if (!bookingReplies.empty()) {
                reply = bookingReplies.front();
                // The last reply stays in the queue, so a single {503} answers the first booking
                // and its retries alike. An empty queue would fall back to the default Reply, a
                // 200 with an empty object.
                if (bookingReplies.size() > 1)
                    bookingReplies.pop_front();
            }
        }
        if (reply.noAnswer)
            throw network::ApiError(network::ApiErrorKind::connectionError, request, std::nullopt, "no answer");
        // A refusal is thrown with its reply attached, because the flow tells refusals apart by
        // the error code in the body.
        if (reply.status >= 300)
            throw network::ApiError(network::ApiErrorKind::badResponse, request,
                                    network::ApiReply{reply.status, {}, reply.body, {}}, "refused");
        co_return network::ApiReply{reply.status, {}, reply.body, {}};
    }
    // By default the package was paid 30 by card and the terminal can reverse it, so a void goes
    // through the card step unless a test changes this preview.
    Reply preview{200, R"({"realAmount":30,"creditCardAmount":30,"terminalReversible":true,"customTotals":[]})"};
    std::deque<Reply> bookingReplies{{200, R"({"ok":true})"}};
    std::vector<network::ApiRequest> previews;
    std::vector<network::ApiRequest> bookings;
};

// Local time, because the record question shows the saved time as a local date, Mar 12, 2025.
const QDateTime kNow(QDate(2025, 3, 12), QTime(14, 20), Qt::LocalTime);

// The device around one package of a card-paid ticket: its pending records, a fake card step, the
// dialogs' answers and what staff were told.
struct PackageRig {
    PackageRig() {
        setActiveLanguage(AppLanguage::English);
        client = std::make_shared<network::ApiClient>(primary);
    }
    std::shared_ptr<PackagePrimary> primary = std::make_shared<PackagePrimary>();
    std::shared_ptr<network::ApiClient> client;
    // Declared before records, which is built over it, and kept when a test replaces the store.
    // That is how a restart is played: a new store finds what the old one saved.
    device::InMemoryDevicePreferences prefs;
    std::shared_ptr<card_transactions::PendingCardRefundStore> records =
        std::make_shared<card_transactions::PendingCardRefundStore>(prefs, nullptr, [] {});
    test::ManualTimers timers;
    QDateTime now = kNow;

    // What the mounted port reports. Setting it to false stands for the bar going away while the
    // flow still runs.
    bool shown = true;
    bool terminalHere = true;
    int terminalRefunds = 0;
    std::vector<std::string> clearedMarkers;
    std::vector<std::pair<QString, std::int64_t>> releasedHolds;
    // Answers of the confirmations by title; true when not named.
    std::map<QString, bool> confirmAnswers;
    QString closeAtConfirm;   // the bar goes away while this confirmation is open
    std::vector<QString> confirmTitles;
    bool discardAfterFailure = false;
    std::vector<QString> failures;
    std::vector<bool> failureDiscardOffered;
    PackageRecordChoice recordChoice = PackageRecordChoice::record;
    std::vector<QString> recordTexts;
    std::vector<bool> recordDiscardOffered;
    std::vector<QString> successes;
    std::vector<QString> errors;
    std::vector<QString> warnings;
    std::vector<std::string> steps;
    std::vector<std::string> reasons;

    // Id 7 and ticket 900 come back in the tests: 7 in the booking path and the record lookups,
    // 900 when a hold is released.
    CustomerPackageDto package() const {
        CustomerPackageDto p;
        p.id = 7;
        p.name = QStringLiteral("Ten Blowouts");
        p.status = QStringLiteral("active");
        p.totalSessions = 10;
        p.remainingSessions = 10;
        p.ticketId = 900;
        return p;
    }

    // The callbacks capture the rig, so it has to outlive any flow using them, and they see later
    // changes to its flags and clock. The records pointer is copied instead, so a store replaced
    // afterwards is used only by a new call of ports().
    PackageReversalPorts ports() {
        PackageReversalPorts p;
        p.source = std::make_shared<CustomerPackageRepository>(client);
        p.records = records;
        p.hasTerminal = [this] { return terminalHere; };
        p.saleForTicket = [](std::int64_t) {
            PackageCardSale sale;
            sale.merchantOrderNo = "M-1";
            sale.amount = Money::fromCents(3000);
            return test::ready(std::optional<PackageCardSale>(sale));
        };
        // The terminal approves at once for whatever amount it is given. The count shows whether a
        // test would have returned money to the card twice, which is the main thing these tests
        // guard.
        p.driveCard = [this](Money amount, QString, QString, std::int64_t, std::optional<PackageCardSale>) {
            ++terminalRefunds;
            PackageCardDrive drive;
            drive.proceed = true;
            OJson reversal = OJson::object();
            reversal["merchantOrderNo"] = "R-1";
            reversal["origMerchantOrderNo"] = "M-1";
            reversal["amount"] = amount.dollars();
            drive.cardReversal = reversal;
            // Carries the same reference as the reversal, so the test can match the marker cleared
            // later with this approval.
            drive.keptMarker = "R-1";
            return test::ready(drive);
        };
        p.clearKeptMarker = [this](const std::string& mon) { clearedMarkers.push_back(mon); };
        p.releaseHold = [this](QString key, std::int64_t ticketId) {
            releasedHolds.emplace_back(key, ticketId);
            return test::ready();
        };
        p.canAdjust = [] { return true; };
        p.staffId = [] { return std::optional<std::int64_t>(3); };
        // Returns no choice, so no test gets a booking through the refund dialog; the bookings
        // here come from voids or from a record already saved.
        p.refundDialog = [](PackageRefundPreviewDto, PackageRefundDialogViewModel::Preview) {
            return test::ready(std::optional<PackageRefundChoice>());
        };
        // The outer optional is set and the text is empty: the void is confirmed without a reason.
        p.voidDialog = [](std::optional<Money>, QStringList) { return test::ready(std::optional<QString>(QString())); };
        p.confirm = [this](QString title, QString, QString, QString) {
            confirmTitles.push_back(title);
            // The bar goes away before the answer is returned, so the flow resumes with a yes but
            // finds mounted false.
            if (title == closeAtConfirm)
                shown = false;
            const auto answer = confirmAnswers.find(title);
            return test::ready(answer == confirmAnswers.end() || answer->second);
        };
        p.commitFailed = [this](QString text, bool canDiscard) {
            failures.push_back(text);
            failureDiscardOffered.push_back(canDiscard);
            // A discard is chosen only when it was offered, so discardAfterFailure cannot push the
            // flow down a path that staff would not see.
            return test::ready(discardAfterFailure && canDiscard);
        };
        p.askRecord = [this](QString text, bool canDiscard, std::optional<QString>) {
            recordTexts.push_back(text);
            recordDiscardOffered.push_back(canDiscard);
            return test::ready(recordChoice);
        };
        p.toastSuccess = [this](QString t) { successes.push_back(t); };
        p.toastError = [this](QString t) { errors.push_back(t); };
        p.toastWarning = [this](QString t) { warnings.push_back(t); };
        p.mounted = [this] { return shown; };
        p.userAction = [this](OJson data, std::string) { steps.push_back(data.value("action", "")); };
        p.report = [this](obs::ObsEventDraft d) { reasons.push_back(d.context.value("reason", "")); };
        p.clock = [this] { return now; };
        p.timers = timers.factory();
        // A fixed key lets the tests follow one operation through the hold, the booking, its
        // retries and the saved record.
        p.newKey = [] { return QStringLiteral("key-1"); };
        return p;
    }

    // One press of a chip ("void", "refund", or "" for Record refund), run to its end with the
    // retry waits moved on by hand.
    void press(const QString& kind, std::optional<PackageReversalPorts> given = std::nullopt) {
        PackageReversalTarget target;
        target.package = package();
        target.customerId = 42;
        target.customerName = QStringLiteral("Keira Lindgren");
        auto done = std::make_shared<bool>(false);
        // The coroutine takes everything as parameters and captures nothing. Parameters are copied
        // into its frame, while captures would belong to the temporary lambda, which is gone once
        // this statement ends.
        utils::detach(
            [](PackageReversalPorts ports, PackageReversalTarget target, QString kind, std::shared_ptr<bool> done) -> QCoro::Task<> {
                auto running = runPackageReversal(std::move(ports), std::move(target), std::move(kind));
                co_await std::move(running);
                *done = true;
            }(given ? *given : ports(), target, kind, done),
            {});
        // Each check fires the next pending timer, so retry waits of one and two seconds pass
        // without real delay. A failed assertion here leaves only press, and the test itself goes
        // on.
        ASSERT_TRUE(test::waitUntil([&] {
            timers.fireNext();
            return *done;
        }));
    }
};

// Expected when the booking got no decision, as after three 503s: the record stays on the device
// and pressing the button again can still book it.
const char* kMessageB =
    "The card terminal already returned the money to the customer's card (reference R-1), but this device has not "
    "recorded it yet. Press Refund or Void on this package again on this device to record it; this device will not use "
    "the terminal again.";
// Expected when the primary answered with a refusal. Unlike the text above, it sends staff to a
// manager and does not tell them to press again.
const char* kMessageC =
    "The card terminal already returned the money to the customer's card (reference R-1), but it could not be recorded. "
    "Do not refund it on the terminal again. Ask a manager to check the books.";

TEST(PackageReversalFlow, ACardVoidIsBookedUnderItsHoldKeyAfterItsRecordIsSaved) {
    PackageRig rig;
    std::optional<bool> recordedWhenBooked;
    auto ports = rig.ports();
    PackageRig* r = &rig;
    auto inner = rig.primary;
    // The record must stand before the booking leaves the device.
    struct RecordCheck : network::HttpTransport {
        // Forwards to the scripted primary, but calls seen first. The peek therefore shows the
        // device's state just before the booking goes out; a check after the press would find the
        // record already gone.
        std::shared_ptr<PackagePrimary> inner;
        std::function<void(const network::ApiRequest&)> seen;
        QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
            seen(request);
            auto forwarding = inner->send(request);
            co_return co_await std::move(forwarding);
        }
    };
    auto check = std::make_shared<RecordCheck>();
    check->inner = inner;
    check->seen = [r, &recordedWhenBooked](const network::ApiRequest& request) {
        if (request.path.ends_with("/void"))
            recordedWhenBooked = r->records->peek(card_transactions::CardRefundKind::package, 7).has_value();
    };
    // Only the repository is replaced. The other ports still belong to the rig, and the inner
    // primary still collects the requests checked below.
    ports.source = std::make_shared<CustomerPackageRepository>(std::make_shared<network::ApiClient>(check));
    rig.press(QStringLiteral("void"), ports);

    EXPECT_EQ(rig.terminalRefunds, 1);
    // If the program stopped between the terminal's approval and the booking, this record would be
    // the only trace on the device that the card was refunded.
    EXPECT_EQ(recordedWhenBooked, std::optional<bool>(true));
    ASSERT_EQ(rig.primary->bookings.size(), 1u);
    const network::ApiRequest& sent = rig.primary->bookings.front();
    EXPECT_EQ(sent.path, "/api/customer-packages/7/void");
    EXPECT_EQ(sent.headers.get("Idempotency-Key"), std::optional<std::string>("key-1"));
    // The hold and the booking share one key, and the previews carry it too, so the primary can
    // match the whole flow to the hold this device took.
    EXPECT_EQ(sent.headers.get("X-Card-Reversal-Hold"), std::optional<std::string>("key-1"));
    for (const network::ApiRequest& preview : rig.primary->previews)
        EXPECT_EQ(preview.headers.get("X-Card-Reversal-Hold"), std::optional<std::string>("key-1"));
    EXPECT_EQ(sent.body->at("cardReversal").at("merchantOrderNo"), "R-1");
    // The terminal made this refund, so the body carries its reversal details and not the bookOnly
    // flag, which is used for a card refunded by hand.
    EXPECT_FALSE(sent.body->contains("bookOnly"));
    EXPECT_FALSE(rig.records->peek(card_transactions::CardRefundKind::package, 7)) << "booked: the record is gone";
    EXPECT_EQ(rig.clearedMarkers, std::vector<std::string>{"R-1"}) << "the saved record stands for the approval";
    EXPECT_EQ(rig.steps, std::vector<std::string>{"package_voided"});
    EXPECT_EQ(rig.successes, std::vector<QString>{QStringLiteral("Done.")});
}

TEST(PackageReversalFlow, BookingOutcomesAfterTheTerminalRefundedTheCard) {
    struct Case {
        const char* name;
        std::deque<Reply> replies;
        std::size_t attempts;
        bool booked;
        const char* message;   // the failure message, or "" for none
        std::optional<std::string> lastRefusal;
        bool discardOffered;
    };
    // A 503 is tried again, up to three attempts in all, while a 409 ends the flow on its first
    // answer. Of the refusals, only card_not_active offers a discard; card_conflict and a missing
    // code keep the record without that offer.
    const Case cases[] = {
        {"503, 503, 200 books after 1 s and 2 s", {{503, "{}"}, {503, "{}"}, {200, R"({"ok":true})"}}, 3, true, "", {}, false},
        {"three 503s leave the record", {{503, "{}"}}, 3, false, kMessageB, std::nullopt, false},
        {"already applied counts as booked", {{409, R"({"error":"operation_already_applied"})"}}, 1, true, "", {}, false},
        {"card_not_active is permanent", {{409, R"({"error":"card_not_active"})"}}, 1, false, kMessageC,
         std::string("card_not_active"), true},
        {"card_conflict may pass", {{409, R"({"error":"card_conflict"})"}}, 1, false, kMessageC, std::string("card_conflict"),
         false},
        {"a 409 without a code", {{409, "{}"}}, 1, false, kMessageC, std::string(""), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PackageRig rig;
        rig.primary->bookingReplies = c.replies;
        rig.press(QStringLiteral("void"));
        EXPECT_EQ(rig.primary->bookings.size(), c.attempts);
        EXPECT_EQ(rig.terminalRefunds, 1);
        for (const network::ApiRequest& b : rig.primary->bookings)
            EXPECT_EQ(b.headers.get("Idempotency-Key"), std::optional<std::string>("key-1")) << "every retry, one key";
        // Three attempts have two waits between them, 1 s and then 2 s; no wait is started after
        // the last attempt.
        if (c.attempts == 3) {
            EXPECT_EQ(rig.timers.starts(), (std::vector<std::chrono::milliseconds>{1000ms, 2000ms}));
        }
        // The record is gone exactly when the booking counts as made, including the 409 that says
        // it was already applied. In the other cases it has to stay, or a later press could use
        // the terminal again.
        EXPECT_EQ(!rig.records->peek(card_transactions::CardRefundKind::package, 7), c.booked);
        EXPECT_EQ(rig.successes.size(), c.booked ? 1u : 0u);
        EXPECT_EQ(rig.steps.size(), c.booked ? 1u : 0u);
        if (std::string(c.message).empty()) {
            EXPECT_TRUE(rig.failures.empty());
        } else {
            ASSERT_EQ(rig.failures.size(), 1u);
            EXPECT_EQ(rig.failures.front(), QString::fromUtf8(c.message));
            EXPECT_EQ(rig.failureDiscardOffered.front(), c.discardOffered);
            ASSERT_TRUE(rig.records->peek(card_transactions::CardRefundKind::package, 7));
            // No value means the primary never refused, as after the 503s. An empty string means
            // it refused without giving a code, so the two must not be merged.
            EXPECT_EQ(rig.records->peek(card_transactions::CardRefundKind::package, 7)->lastRefusal, c.lastRefusal);
        }
    }
}

TEST(PackageReversalFlow, ADiscardAfterAPermanentRefusalDropsTheRecordAndGivesTheHoldBack) {
    PackageRig rig;
    // The one refusal in these tests that allows a discard. The confirmation after it is answered
    // yes by default, since confirmAnswers does not name its title.
    rig.primary->bookingReplies = {{409, R"({"error":"card_not_active"})"}};
    rig.discardAfterFailure = true;
    rig.press(QStringLiteral("void"));
    EXPECT_EQ(rig.confirmTitles, std::vector<QString>{QStringLiteral("Discard this record")});
    EXPECT_FALSE(rig.records->peek(card_transactions::CardRefundKind::package, 7));
    // The hold is released with the key it was taken under and the ticket of the sale. Both are
    // still known here, unlike with a record that cannot be read.
    EXPECT_EQ(rig.releasedHolds, (std::vector<std::pair<QString, std::int64_t>>{{QStringLiteral("key-1"), 900}}));
    EXPECT_EQ(rig.steps, std::vector<std::string>{"package_reversal_record_discarded"});
    ASSERT_EQ(rig.warnings.size(), 1u);
    EXPECT_TRUE(rig.warnings.front().startsWith(QStringLiteral("Record discarded.")));
}

TEST(PackageReversalFlow, ANewFlowOverTheSamePreferencesBooksTheRecordWithoutTheTerminal) {
    struct Case {
        const char* name;
        qint64 ageSeconds;
        bool old;
    };
    // 7 x 24 x 3600 is 604800 s, and the limit itself is still in time: the warning and the
    // discard offer start one second later, at 604801.
    const Case cases[] = {{"saved exactly 7 days ago", 604800, false}, {"7 days and 1 s ago", 604801, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PackageRig rig;
        // Failing all three attempts leaves the record behind with the terminal's refund already
        // made, which is the state the restart has to pick up.
        rig.primary->bookingReplies = {{503, "{}"}};
        rig.press(QStringLiteral("void"));
        ASSERT_TRUE(rig.records->peek(card_transactions::CardRefundKind::package, 7));
        // The program starts again: a new store over the same preferences, a week on.
        rig.records = std::make_shared<card_transactions::PendingCardRefundStore>(rig.prefs, nullptr, [] {});
        rig.now = kNow.addSecs(c.ageSeconds);
        rig.primary->bookingReplies = {{200, R"({"ok":true})"}};
        // The three failed bookings are dropped so that the next one stands alone, and the preview
        // count is kept to show that recording asks for no new price.
        rig.primary->bookings.clear();
        const std::size_t previews = rig.primary->previews.size();
        rig.press(QString());   // Record refund
        ASSERT_EQ(rig.recordTexts.size(), 1u);
        EXPECT_TRUE(rig.recordTexts.front().startsWith(QStringLiteral("The card terminal returned $30.00 to the customer's card at Mar 12, 2025")))
            << rig.recordTexts.front().toStdString();
        EXPECT_EQ(rig.recordTexts.front().endsWith(QStringLiteral("This was more than 7 days ago. Contact a manager.")), c.old);
        EXPECT_EQ(rig.recordDiscardOffered.front(), c.old);
        EXPECT_EQ(rig.terminalRefunds, 1) << "the terminal is not used again";
        EXPECT_EQ(rig.primary->previews.size(), previews) << "nothing is priced again";
        ASSERT_EQ(rig.primary->bookings.size(), 1u);
        // The key comes from the saved record. Sent again with it, a booking that had in fact
        // reached the primary earlier can be recognised as the same operation.
        EXPECT_EQ(rig.primary->bookings.front().headers.get("Idempotency-Key"), std::optional<std::string>("key-1"));
        // The second press names no kind, so void can only have come from the record.
        EXPECT_EQ(rig.primary->bookings.front().path, "/api/customer-packages/7/void") << "the record's own kind";
        EXPECT_FALSE(rig.records->peek(card_transactions::CardRefundKind::package, 7));
    }
}

TEST(PackageReversalFlow, AnUnreadableRecordOffersOnlyItsDiscard) {
    PackageRig rig;
    // Written straight into the preferences under the key where the store looks for package 7,
    // since the store itself would not save text that does not parse.
    rig.prefs.set("package_pending_reversal_7", "{not json");
    rig.recordChoice = PackageRecordChoice::discard;
    rig.press(QStringLiteral("refund"));
    ASSERT_EQ(rig.recordTexts.size(), 1u);
    EXPECT_TRUE(rig.recordTexts.front().startsWith(QStringLiteral("A card refund record for this package on this device could not be read.")));
    EXPECT_TRUE(rig.recordDiscardOffered.front());
    // The record question comes before any pricing, so an unreadable record stops a new refund
    // from starting beside it.
    EXPECT_TRUE(rig.primary->previews.empty());
    EXPECT_FALSE(rig.records->hasUnreadable(card_transactions::CardRefundKind::package, 7));
    EXPECT_TRUE(rig.releasedHolds.empty()) << "no key is known";
}

TEST(PackageReversalFlow, ACardRefundedByHandIsBookedEvenWhenTheBarWentAtTheConfirmation) {
    struct Case {
        const char* name;
        Reply reply;
        bool closeAtConfirm;
        std::vector<QString> errors;
    };
    // Once staff confirm that they refunded the card by hand, the money has moved, so the booking
    // has to go out even if the bar is gone by then. The other two cases check what staff are told
    // when it does not succeed.
    const Case cases[] = {
        {"booked with the bar gone", {200, R"({"ok":true})"}, true, {}},
        {"unanswered", {0, "", true}, false,
         {QStringLiteral("The card refund you made by hand is NOT recorded yet. Do not refund the customer's card again. "
                         "Press the same button again to record it; when asked about the card, press \"I refunded it, "
                         "record it\" without refunding the card a second time.")}},
        {"refused", {409, R"({"error":"card_conflict"})"}, false,
         {QStringLiteral("This package was just changed on another device. Nothing was changed here; refresh and try again.")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PackageRig rig;
        // The preview still says the terminal could reverse the sale. It is the missing terminal
        // on this device that leads to the question about refunding by hand.
        rig.terminalHere = false;
        rig.primary->bookingReplies = {c.reply};
        if (c.closeAtConfirm)
            rig.closeAtConfirm = QStringLiteral("Refund the card by hand");
        rig.press(QStringLiteral("void"));
        EXPECT_EQ(rig.confirmTitles, std::vector<QString>{QStringLiteral("Refund the card by hand")});
        EXPECT_EQ(rig.terminalRefunds, 0);
        // Only the first booking is examined, because the unanswered case may send more than one.
        ASSERT_FALSE(rig.primary->bookings.empty());
        EXPECT_EQ(rig.primary->bookings.front().body->value("bookOnly", false), true);
        EXPECT_FALSE(rig.primary->bookings.front().body->contains("cardReversal"));
        EXPECT_FALSE(rig.records->peek(card_transactions::CardRefundKind::package, 7)) << "nothing of the terminal to keep";
        EXPECT_EQ(rig.errors, c.errors);
    }
}

TEST(PackageReversalFlow, AFailureWithoutACardPartReadsAsAPlainFailure) {
    PackageRig rig;
    // 30 to give back with nothing on the card, so the flow skips the card step and its question
    // about refunding by hand.
    rig.primary->preview = {200, R"({"realAmount":30,"creditCardAmount":0,"customTotals":[]})"};
    rig.primary->bookingReplies = {{0, "", true}};
    rig.press(QStringLiteral("void"));
    // An unanswered booking is retried like a 503, three attempts in all. No card money moved, so
    // the plain message is enough and no warning against a second card refund is shown.
    EXPECT_EQ(rig.primary->bookings.size(), 3u);
    EXPECT_TRUE(rig.confirmTitles.empty());
    EXPECT_EQ(rig.errors, std::vector<QString>{QStringLiteral("Action failed. Please try again.")});
}

TEST(PackageReversalFlow, AFinalPriceThatMovedStopsBeforeAnyMoneyMoves) {
    struct Case {
        const char* name;
        const char* finalPreview;
        bool stops;
    };
    // The final preview is compared with the amount staff agreed to, 30.00. A difference of a
    // single cent is enough to stop, before the terminal or a booking is reached.
    const Case cases[] = {
        {"the same amount", R"({"realAmount":30,"creditCardAmount":30,"terminalReversible":true})", false},
        {"a cent more", R"({"realAmount":30.01,"creditCardAmount":30.01,"terminalReversible":true})", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PackageRig rig;
        auto ports = rig.ports();
        // The void question is asked over the first price; the final one follows it.
        ports.voidDialog = [&rig, &c](std::optional<Money> giveBack, QStringList) {
            EXPECT_EQ(giveBack, std::optional<Money>(Money::fromCents(3000)));
            // Changed while the question is open, so the first preview has already answered 30 and
            // only the next one sees the new amount.
            rig.primary->preview = {200, c.finalPreview};
            return test::ready(std::optional<QString>(QStringLiteral("Moved away")));
        };
        rig.press(QStringLiteral("void"), ports);
        EXPECT_EQ(rig.terminalRefunds, c.stops ? 0 : 1);
        EXPECT_EQ(rig.primary->bookings.size(), c.stops ? 0u : 1u);
        if (c.stops) {
            EXPECT_EQ(rig.errors, std::vector<QString>{QStringLiteral("The refund amount changed. Check it and try again.")});
        } else {
            ASSERT_EQ(rig.primary->bookings.size(), 1u);
            // The text given in the void question reaches the booking body unchanged.
            EXPECT_EQ(rig.primary->bookings.front().body->value("reason", ""), "Moved away");
        }
    }
}

} // namespace
} // namespace glimmerpad::customers

namespace glimmerpad::customers {
namespace {

TEST(PackageReversalFlow, APreviewThatFailsIsToldInTheRefusalsOwnWords) {
    struct Case {
        const char* name;
        Reply reply;
        QString toast;            // the error toast, or empty for none
        bool sharedNotice;        // the money-failure notice instead
    };
    const Case cases[] = {
        {"the sale is held elsewhere",
         {409, R"({"error":"card_reversal_in_progress","hold":{"deviceId":"d-2","startedAt":"2025-03-12T14:00:00Z"}})"},
         QStringLiteral("held by the front desk"), false},
        {"more than was paid", {409, R"({"error":"refund_exceeds_paid"})"},
         QStringLiteral("This refund is more than the customer paid for the package. Lower the amount."), false},
        {"no answer", {0, "", true}, QString(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PackageRig rig;
        rig.primary->preview = c.reply;
        auto ports = rig.ports();
        // Stands in for the words about a sale held by another device. Returning nothing for other
        // failures leaves the flow to find its own text, as the second case expects.
        ports.holdMessage = [](const std::exception_ptr& failure) -> std::optional<QString> {
            if (network::replyCode(failure) == "card_reversal_in_progress")
                return QStringLiteral("held by the front desk");
            return std::nullopt;
        };
        std::vector<std::string> notices;
        // Collects the operation names, so the test can tell the shared notice from a toast. Each
        // case expects exactly one of the two, so staff are not told twice.
        ports.moneyFailure = [&notices](std::exception_ptr, std::string operation) { notices.push_back(operation); };
        rig.press(QStringLiteral("void"), ports);
        EXPECT_EQ(rig.terminalRefunds, 0);
        EXPECT_TRUE(rig.primary->bookings.empty());
        EXPECT_EQ(rig.errors, c.toast.isEmpty() ? std::vector<QString>{} : std::vector<QString>{c.toast});
        EXPECT_EQ(notices, c.sharedNotice ? std::vector<std::string>{"package.reversalPreview"} : std::vector<std::string>{});
    }
}

TEST(PackageReversalFlow, AManagersPinLastsUntilItIs180SecondsOld) {
    struct Case {
        const char* name;
        qint64 secondsInDialog;
        int pins;
    };
    // The limit is exclusive: at 179 s the first PIN still counts, and at exactly 180 s a second
    // one is asked for.
    const Case cases[] = {{"179 s later", 179, 1}, {"180 s later", 180, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PackageRig rig;
        auto ports = rig.ports();
        // Staff without the right to adjust need a manager's approval, which is what makes the
        // flow call elevate.
        ports.canAdjust = [] { return false; };
        int pins = 0;
        ports.elevate = [&pins] {
            ++pins;
            // Each approval gets a numbered token, tok-1 and then tok-2, so the booking's header
            // shows which one was used.
            return test::ready(PackageElevation{true, std::string("tok-") + std::to_string(pins)});
        };
        // Staff keep the void question open before the card step.
        ports.voidDialog = [&rig, &c](std::optional<Money>, QStringList) {
            // Moves the rig's clock while the question is open, so the approval ages between the
            // first PIN and the card step.
            rig.now = rig.now.addSecs(c.secondsInDialog);
            return test::ready(std::optional<QString>(QString()));
        };
        rig.press(QStringLiteral("void"), ports);
        EXPECT_EQ(pins, c.pins);
        EXPECT_EQ(rig.terminalRefunds, 1);
        ASSERT_EQ(rig.primary->bookings.size(), 1u);
        // After a second PIN the booking has to carry tok-2; the first token is the one that has
        // grown too old.
        EXPECT_EQ(rig.primary->bookings.front().headers.get("X-Action-Token"),
                  std::optional<std::string>("tok-" + std::to_string(c.pins)))
            << "the booking carries the flow's own token";
    }
}

} // namespace
} // namespace glimmerpad::customers
