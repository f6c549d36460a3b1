// The discard of a damaged deposit refund record: what the confirmation says for each cloud answer,
// what staff are told after it, a record that went meanwhile counting as done, and a readable record
// refused with nothing removed.

#include "features/booking/presentation/deposit_refund_check.h"
#include "features/card_transactions/presentation/online_deposit_discard.h"
#include "shared/l10n/app_localizations.h"
#include "wait.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::card_transactions;

namespace {

// Answers each request by its method and path, and keeps what was asked.
class DiscardPrimary : public network::HttpTransport {
public:
    // Looks the key up in `replies` and answers 404 with an empty JSON object when a test
    // registered nothing, so a wrong method or path shows up as a failure and not as a hang.
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        const std::string key = request.method + " " + request.path;
        // Recorded before the lookup, so requests without a registered reply count too. Tests rely
        // on this to prove that a POST was not sent.
        asked.push_back(key);
        const auto it = replies.find(key);
        co_return it == replies.end() ? network::ApiReply{404, {}, "{}", {}} : it->second;
    }
    std::map<std::string, network::ApiReply> replies;
    std::vector<std::string> asked;
};

// One scenario: canned replies go in, everything the flow shows or reports comes out. The ports
// capture `this`, so a rig must outlive its run, and each scenario needs its own rig because the
// recorded lists are not cleared.
struct DiscardRig {
    std::shared_ptr<DiscardPrimary> primary = std::make_shared<DiscardPrimary>();
    bool granted = true;
    bool confirmAnswer = true;
    // Stays empty until the flow opens the confirmation, which lets a test tell "never asked" from
    // "asked and declined".
    std::optional<DepositDiscardConfirm> asked;
    std::vector<QString> nextSteps, successes, errors;
    std::vector<obs::ObsEventDraft> events;
    // A count and not a flag, so a second refresh in one run fails the tests that expect 1.
    int refreshed = 0;
    std::vector<bool> sendings;

    // Must be called before `run`. The key is the method, a space and the path as sent, for
    // example "GET /api/online-deposits/by-booking/bk-2/discard"; a second call with the same key
    // replaces the first reply.
    void answer(const std::string& key, int status, std::string body) {
        primary->replies[key] = network::ApiReply{status, {}, std::move(body), {}};
    }
    // Takes `flow` by value so that the function and its captures live in this coroutine's frame
    // until the awaited task ends. Without the right it returns false and `flow` is never started.
    static QCoro::Task<bool> privileged(bool granted, std::function<QCoro::Task<bool>()> flow) {
        if (!granted)
            co_return false;
        const bool result = co_await flow();
        co_return result;
    }
    DepositDiscardPorts ports() {
        DepositDiscardPorts p;
        // The real repository and API client run over the fake transport, so paths, escaping and
        // the parsing of replies are exercised as well.
        p.repository = std::make_shared<OnlineDepositsRepository>(std::make_shared<network::ApiClient>(primary));
        p.withRefundPrivilege = [this](std::function<QCoro::Task<bool>()> flow) { return privileged(granted, std::move(flow)); };
        p.shown = [] { return true; };
        // Keeps the confirmation before answering, so its words can be checked whether
        // `confirmAnswer` is true or false.
        p.confirm = [this](DepositDiscardConfirm c) {
            asked = c;
            return test::ready(confirmAnswer);
        };
        p.showNextStep = [this](QString text) {
            nextSteps.push_back(text);
            return test::ready();
        };
        p.toastSuccess = [this](QString t) { successes.push_back(t); };
        p.toastError = [this](QString t) { errors.push_back(t); };
        p.refreshDepositViews = [this] { ++refreshed; };
        p.errorText = [](const DepositBillRefundException& e) { return billDepositErrorText(e); };
        // The prefix marks text that came through this port: a cloud status "refunded" must appear
        // as "label of refunded", not as the raw word.
        p.statusLabel = [](const QString& s) { return QStringLiteral("label of ") + s; };
        p.report = [this](obs::ObsEventDraft d) { events.push_back(std::move(d)); };
        return p;
    }
    // Waits for the whole flow and returns its result. A flow that counts as done gives true; a
    // missing right, a declined confirmation or a refused record gives false.
    bool run(std::optional<QString> booking, std::optional<std::int64_t> ticket) {
        return test::waitFor(discardDamagedDepositRecord(ports(), std::move(booking), ticket,
                                                         [this](bool s) { sendings.push_back(s); }));
    }
};

} // namespace

TEST(OnlineDepositDiscard, TheConfirmationSaysWhatTheCloudKnowsAndWhatToDoWithTheBill) {
    struct Case {
        const char* name;
        std::optional<QString> booking;
        const char* preview;
        const char* discarded;
        QString amountLine;
        QString detailStart;
        QString noteHas;
        QString after; // the closing dialog's start, empty: the success toast
    };
    // The bill number in the expected texts is 12 throughout. The last case leaves `ticketId` out
    // of the POST reply and still expects "bill #12", so the closing words can't depend on that
    // reply alone. In the refunded case 500 cents must read as $5.00.
    const std::vector<Case> cases{
        {"no cloud answer, a bill of a booking", QStringLiteral("bk-1"), R"({"corrupt":true,"cloudChecked":false,"ticketId":12})",
         R"({"discarded":true,"cloudChecked":false,"ticketId":12})", QStringLiteral("Could not check"),
         QStringLiteral("The cloud could not be reached"), QStringLiteral("Do not redo the refund or void of bill #12 yet."),
         QStringLiteral("Do not redo the refund or void of bill #12")},
        {"no booking", std::nullopt, R"({"corrupt":true,"cloudChecked":false})", R"({"discarded":true,"cloudChecked":false})",
         QStringLiteral("Could not check"), QStringLiteral("The cloud could not be reached"),
         QStringLiteral("This bill has no online booking"), QStringLiteral("This bill has no online booking")},
        {"the cloud refunded $5.00", QStringLiteral("bk-1"),
         R"({"corrupt":true,"cloudChecked":true,"cloudStatus":"refunded","cloudRefundCents":500,"ticketId":12})",
         R"({"discarded":true,"cloudChecked":true,"cloudStatus":"refunded","ticketId":12})", QStringLiteral("label of refunded"),
         QStringLiteral("Refunded so far: $5.00"), QStringLiteral("for the card or cash part only"),
         QStringLiteral("The deposit was already returned by the cloud.")},
        {"captured, the bill still to redo", QStringLiteral("bk-1"),
         R"({"corrupt":true,"cloudChecked":true,"cloudStatus":"captured","ticketId":12})",
         R"({"discarded":true,"cloudChecked":true,"cloudStatus":"captured"})", QStringLiteral("label of captured"),
         QStringLiteral("The cloud shows no refund"), QStringLiteral("After discarding, refund or void bill #12 again."),
         QStringLiteral("Now refund or void bill #12 again. Until then the bill still shows the deposit as paid.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh rig for each case keeps the counts below at one run's worth.
        DiscardRig rig;
        rig.answer("GET /api/online-deposits/ticket-refund/12/discard", 200, c.preview);
        rig.answer("POST /api/online-deposits/ticket-refund/12/discard", 200, c.discarded);
        EXPECT_TRUE(rig.run(c.booking, 12));
        // An assertion, not an expectation, because the next lines dereference the optional. A
        // failure here ends the test, so the remaining cases don't run.
        ASSERT_TRUE(rig.asked);
        EXPECT_EQ(rig.asked->title, "Discard the damaged refund record?");
        EXPECT_EQ(rig.asked->amountLine, c.amountLine);
        EXPECT_TRUE(rig.asked->detailLine.startsWith(c.detailStart)) << rig.asked->detailLine.toStdString();
        EXPECT_TRUE(rig.asked->note.contains(c.noteHas)) << rig.asked->note.toStdString();
        EXPECT_EQ(rig.asked->confirmLabel, "Discard damaged record");
        ASSERT_EQ(rig.nextSteps.size(), 1u);
        EXPECT_TRUE(rig.nextSteps[0].startsWith(c.after)) << rig.nextSteps[0].toStdString();
        EXPECT_EQ(rig.refreshed, 1);
        // The first true and false belong to the GET, the second pair to the POST.
        EXPECT_EQ(rig.sendings, (std::vector<bool>{true, false, true, false})) << "each call shows on the button";
    }
}

TEST(OnlineDepositDiscard, ABookingsIntentIsDiscardedWithAToastOrAWarningWhenTheCloudWasSilent) {
    DiscardRig rig;
    // The slash in "bk/1" must be sent as %2F. Unescaped, the path would miss this key and get the
    // fake's 404. Without a ticket the by-booking route is used; the cases with ticket 12 use the
    // ticket route even when a booking is given.
    rig.answer("GET /api/online-deposits/by-booking/bk%2F1/discard", 200, R"({"corrupt":true,"cloudChecked":true,"cloudStatus":"captured"})");
    rig.answer("POST /api/online-deposits/by-booking/bk%2F1/discard", 200, R"({"discarded":true,"cloudChecked":true})");
    EXPECT_TRUE(rig.run(QStringLiteral("bk/1"), std::nullopt));
    EXPECT_EQ(rig.successes, (std::vector<QString>{QStringLiteral("Damaged record discarded.")}));
    EXPECT_TRUE(rig.nextSteps.empty());

    DiscardRig silent;
    // Differs from the first half in `cloudChecked`: false here turns the short toast into a
    // dialog that warns against refunding.
    silent.answer("GET /api/online-deposits/by-booking/bk-2/discard", 200, R"({"corrupt":true,"cloudChecked":false})");
    silent.answer("POST /api/online-deposits/by-booking/bk-2/discard", 200, R"({"discarded":true,"cloudChecked":false})");
    EXPECT_TRUE(silent.run(QStringLiteral("bk-2"), std::nullopt));
    ASSERT_EQ(silent.nextSteps.size(), 1u);
    EXPECT_TRUE(silent.nextSteps[0].startsWith(QStringLiteral("Record discarded. Do not refund")));
}

TEST(OnlineDepositDiscard, NothingIsRemovedWithoutTheRightAConfirmationOrADamagedRecord) {
    DiscardRig refused;
    refused.granted = false;
    EXPECT_FALSE(refused.run(QStringLiteral("bk-1"), 12));
    // Empty even of the GET, which shows that the preview too is requested only inside the
    // privileged flow.
    EXPECT_TRUE(refused.primary->asked.empty()) << "no request without the right to refund";

    DiscardRig cancelled;
    cancelled.confirmAnswer = false;
    cancelled.answer("GET /api/online-deposits/ticket-refund/12/discard", 200, R"({"corrupt":true,"cloudChecked":true})");
    EXPECT_FALSE(cancelled.run(QStringLiteral("bk-1"), 12));
    // Comparing the whole list proves that the preview was the only request and no POST followed
    // the declined confirmation.
    EXPECT_EQ(cancelled.primary->asked, std::vector<std::string>{"GET /api/online-deposits/ticket-refund/12/discard"});
    EXPECT_TRUE(cancelled.successes.empty());

    // A record that can be read again is refused with its words, and nothing is removed.
    DiscardRig readable;
    // The refusal comes from the preview itself, so the flow ends before the confirmation and the
    // POST.
    readable.answer("GET /api/online-deposits/ticket-refund/12/discard", 409, R"({"error":"not_corrupt"})");
    EXPECT_FALSE(readable.run(QStringLiteral("bk-1"), 12));
    EXPECT_EQ(readable.errors, (std::vector<QString>{QStringLiteral(
                                   "This refund record can be read, so it is not discarded. Use Check deposit refund instead.")}));
    EXPECT_EQ(readable.primary->asked.size(), 1u);
    EXPECT_FALSE(readable.asked) << "no confirmation";
    ASSERT_EQ(readable.events.size(), 1u);
    EXPECT_EQ(readable.events[0].message, "online deposit discard failed: notCorrupt");
    EXPECT_EQ(readable.events[0].context["reason"], "online_deposit_discard_failed");
    // The error body carries no ticket, so this number comes from the one passed to `run`.
    EXPECT_EQ(readable.events[0].context["proofTicketId"], 12);

    // A record that went meanwhile: nothing is pending, the views read again, the list reloads.
    DiscardRig gone;
    gone.answer("GET /api/online-deposits/ticket-refund/12/discard", 200, R"({"corrupt":true,"cloudChecked":true})");
    // The preview still found the record and only the POST misses it. The body names
    // `proof_not_found`, unlike the fake's default 404, which has no error code.
    gone.answer("POST /api/online-deposits/ticket-refund/12/discard", 404, R"({"error":"proof_not_found"})");
    EXPECT_TRUE(gone.run(QStringLiteral("bk-1"), 12));
    EXPECT_EQ(gone.successes, (std::vector<QString>{QStringLiteral("Nothing is pending.")}));
    EXPECT_EQ(gone.refreshed, 1);
    EXPECT_EQ(gone.sendings, (std::vector<bool>{true, false, true, false})) << "the button's ring ends on a failure too";
}

TEST(OnlineDepositDiscard, TheWordsFollowTheLanguage) {
    // Default values alone must give the wording for a cloud that did not answer: the expected
    // steps below tell staff not to redo the refund or void of bill #7 yet.
    const DepositDiscardView silent;
    struct Case {
        AppLanguage language;
        QString title;
        QString step;
    };
    const Case cases[] = {
        {AppLanguage::TraditionalChinese, QStringLiteral("要刪除損壞的退款紀錄嗎？"), QStringLiteral("先不要重做帳單 #7 的退款或作廢。")},
        {AppLanguage::SimplifiedChinese, QStringLiteral("要删除损坏的退款记录吗？"), QStringLiteral("先不要重做账单 #7 的退款或作废。")},
    };
    for (const Case& c : cases) {
        // The active language outlives this call, so it is set before the texts are built.
        setActiveLanguage(c.language);
        const auto confirm = depositDiscardConfirm(silent, 7, QStringLiteral("bk-1"), {});
        EXPECT_EQ(confirm.title, c.title);
        EXPECT_TRUE(confirm.note.contains(c.step)) << confirm.note.toStdString();
    }
    // Later tests in the same process compare English texts. The loop uses only EXPECT checks, so
    // a mismatch there doesn't skip this reset.
    setActiveLanguage(AppLanguage::English);
}
