/*
 * Checks card refund holds, online deposit checks and the customer package controls, mostly
 * against scripted ports and finally through an ApiClient over a fake transport. The scripts hand
 * out ports that point back at them, count the calls and give prepared answers. A test runs a flow
 * to its end, or waits for a model to reach a state, then compares counters, events and the toast.
 * All tests use the fixture's toast and the shared active language, so both are reset between
 * uses.
 */
#include "core/network/client/api_client.h"
#include "features/booking/presentation/deposit_refund_check.h"
#include "features/card_transactions/presentation/card_reversal_hold_note.h"
#include "features/customers/presentation/customer_info_card.h"
#include "features/customers/presentation/customer_packages.h"
#include "qml_harness.h"
#include "ready_task.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "wait.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace glimmerpad;
using card_transactions::DepositBillRefundError;
using card_transactions::DepositBillRefundException;
using glimmerpad::test::QmlHarness;
using models::CustomerPackageDto;

namespace {

// The language is reset before and after each test because some tests switch it, and a failed
// ASSERT would leave the test body before any reset placed there.
class HoldDepositPackages : public ::testing::Test {
protected:
    // The toast layer stands in for the root overlay, so toasts are shown and can be read.
    void SetUp() override {
        setActiveLanguage(AppLanguage::English);
        shown.attachHost();
    }
    void TearDown() override { setActiveLanguage(AppLanguage::English); }
    // Gives an empty string when no toast is up, so a table row can expect silence with "".
    QString toast() const { return shown.showing() ? shown.message() : QString(); }
    AppToast shown{nullptr};
};

// Ticket 57, Mia, dev-2 and 10:15 come back in the expected messages, references and events below,
// so a change here has to be made there too. Without an order number the hold can only be named by
// its ticket.
CardReversalHoldDto holdSample(bool stale, QString orderNo = {}) {
    CardReversalHoldDto h;
    h.ticketId = 57;
    h.staffName = QStringLiteral("Mia");
    h.deviceId = QStringLiteral("dev-2");
    h.acquiredAt = QDateTime(QDate(2026, 3, 2), QTime(10, 15));
    h.origMerchantOrderNo = orderNo;
    h.stale = stale;
    return h;
}

// A refusal that did get a reply, so the flow can read a status and an error code from it. The "no
// reply" row builds its error without one instead.
network::ApiError holdApiRefusal(int status, const std::string& body) {
    return network::ApiError(network::ApiErrorKind::badResponse, {}, network::ApiReply{status, {}, body, {}},
                             "refused");
}

// The clear flow's peers, each recording what it was asked.
struct HoldClearScript {
    bool attest = true;
    bool canSettle = true;
    bool grant = true;
    std::optional<network::ApiError> refusal;
    QString confirmMessage, confirmReference;
    int elevations = 0, clears = 0, holdsChanged = 0;
    std::vector<obs::ObsEventDraft> events;

    // The lambdas capture this script, so it must stay alive and in place until the flow that uses
    // the ports has ended.
    ClearHoldPorts ports(AppToast* toast) {
        ClearHoldPorts p;
        p.toast = toast;
        p.confirm = [this](QString message, QString reference) -> QCoro::Task<bool> {
            confirmMessage = message;
            confirmReference = reference;
            return test::ready<bool>(attest);
        };
        p.mounted = [] { return true; };
        p.canSettleCardBatch = [this] { return canSettle; };
        // Counted apart from clears, so a test can tell a flow that stopped at the manager's
        // approval from one that went on to the clear.
        p.elevate = [this]() -> QCoro::Task<bool> {
            ++elevations;
            return test::ready<bool>(grant);
        };
        p.clear = [this](std::int64_t) -> QCoro::Task<> {
            ++clears;
            // The refusal travels inside the returned task and surfaces when the flow awaits it,
            // not when it calls the port.
            if (refusal)
                return test::failed(std::make_exception_ptr(*refusal));
            return test::ready();
        };
        p.holdsChanged = [this] { ++holdsChanged; };
        p.report = [this](obs::ObsEventDraft e) { events.push_back(std::move(e)); };
        // Only dev-2 has a name. The confirm message is expected to say "Front desk 2", which
        // proves that the flow used this lookup and not the bare id.
        p.deviceName = [](const QString& id) -> std::optional<QString> {
            if (id == QLatin1String("dev-2"))
                return QStringLiteral("Front desk 2");
            return std::nullopt;
        };
        return p;
    }
};

} // namespace

TEST_F(HoldDepositPackages, HoldMessageNamesDeviceStaffAndTime) {
    // Stands for the current time. A hold taken on the same date is shown with its time alone;
    // moved one day on, as in the last check, the message carries the full date as well.
    const QDateTime sameDay(QDate(2026, 3, 2), QTime(18, 0));
    auto hold = holdSample(false);
    const DeviceNameLookup roster = [](const QString&) -> std::optional<QString> {
        return QStringLiteral("Front desk 2");
    };
    EXPECT_EQ(cardReversalHoldMessage(hold, roster, true, sameDay),
              "A card refund for this sale was started on Front desk 2 by Mia at 10:15 AM and is not recorded yet.");
    // With no staff name, no time and no lookup, the text falls back to dashes and the bare device
    // id. Passing false as the third argument also adds the closing sentence that nothing was
    // refunded.
    hold.staffName.clear();
    hold.acquiredAt.reset();
    EXPECT_EQ(cardReversalHoldMessage(hold, {}, false, sameDay),
              "A card refund for this sale was started on dev-2 by — at — and is not recorded yet. Nothing was "
              "refunded now.");
    hold = holdSample(false);
    setActiveLanguage(AppLanguage::TraditionalChinese);
    EXPECT_EQ(cardReversalHoldMessage(hold, roster, true, sameDay.addDays(1)),
              QString::fromUtf8(
                  "這筆刷卡交易已有一筆刷卡退款於 Mar 2, 2026 10:15 AM 由 Mia 在 Front desk 2 開始，但還沒記帳。"));
}

TEST_F(HoldDepositPackages, NoteShowsFailureHoldAndStaleHold) {
    int reads = 0;
    // Starts empty and is replaced before each reload, so one note can be led through failure, no
    // hold, a fresh hold and a stale hold in turn.
    std::function<QCoro::Task<std::optional<CardReversalHoldDto>>()> answer;
    CardReversalHoldNoteModel note;
    int clears = 0;
    note.setPorts({[&]() -> QCoro::Task<std::optional<CardReversalHoldDto>> {
                       ++reads;
                       // An empty answer becomes a failed task, so the error reaches the note the
                       // way a failed read would, and not as an exception out of the port call.
                       if (!answer)
                           return test::failed<std::optional<CardReversalHoldDto>>(
                               std::make_exception_ptr(std::bad_function_call()));
                       return answer();
                   },
                   [&](CardReversalHoldDto) -> QCoro::Task<bool> {
                       ++clears;
                       return test::ready<bool>(true);
                   },
                   {},
                   {}});
    // setPorts ran before any answer was scripted: the first read fails.
    ASSERT_TRUE(test::waitUntil([&] { return note.status() == CardReversalHoldNoteModel::Status::Failed; }));
    EXPECT_EQ(note.failedText().toStdString(),
              "Can't check with the main register whether a card refund for this sale is in progress, so Refund and "
              "Void are hidden for now.");

    // The scripted answers are coroutines and capture nothing. A lambda coroutine reaches its
    // captures through the lambda object, which is destroyed when answer is assigned again.
    answer = []() -> QCoro::Task<std::optional<CardReversalHoldDto>> { co_return std::nullopt; };
    note.retry();
    ASSERT_TRUE(test::waitUntil([&] { return note.status() == CardReversalHoldNoteModel::Status::None; }));
    EXPECT_TRUE(note.message().isEmpty());

    answer = []() -> QCoro::Task<std::optional<CardReversalHoldDto>> { co_return holdSample(false); };
    note.reload();
    ASSERT_TRUE(test::waitUntil([&] { return note.status() == CardReversalHoldNoteModel::Status::Held; }));
    EXPECT_TRUE(note.message().startsWith("A card refund for this sale was started on dev-2 by Mia"));
    note.clearHold();
    EXPECT_EQ(clears, 0) << "a hold that is not stale offers no clear";

    answer = []() -> QCoro::Task<std::optional<CardReversalHoldDto>> { co_return holdSample(true); };
    note.reload();
    ASSERT_TRUE(test::waitUntil([&] { return note.status() == CardReversalHoldNoteModel::Status::Stale; }));
    // The answer stays stale after the clear, so the status cannot show that the note read again.
    // Only a growing read count can.
    const int readsBefore = reads;
    note.clearHold();
    ASSERT_TRUE(test::waitUntil([&] { return reads > readsBefore; }));
    EXPECT_EQ(clears, 1);
}

TEST_F(HoldDepositPackages, NoteScreenShowsItsActions) {
    QmlHarness h;
    ASSERT_TRUE(h.load(QStringLiteral("app/gallery/DialogGallery.qml")));
    QQuickItem* failed = h.findItem(QStringLiteral("galleryHoldNoteFailed"));
    QQuickItem* stale = h.findItem(QStringLiteral("galleryHoldNoteStale"));
    // Both items are used through their pointers below, so the test has to stop here if either was
    // not found.
    ASSERT_TRUE(failed && stale);
    const QString failedText = test::visibleText(failed);
    EXPECT_TRUE(failedText.contains("Refund and Void are hidden for now.")) << failedText.toStdString();
    EXPECT_TRUE(failedText.endsWith("Retry"));
    const QString staleText = test::visibleText(stale);
    // The tags must appear as typed: had the name been treated as markup, the visible text would
    // hold a bold Mia and no tags.
    EXPECT_TRUE(staleText.contains("by <b>Mia</b> at")) << "outside names stay plain text";
    EXPECT_TRUE(staleText.endsWith("Clear (manager)"));
    QQuickItem* clear = nullptr;
    // Looks only at direct children of the stale note, so a button with the same object name
    // elsewhere in the gallery cannot be taken for this one.
    for (QQuickItem* child : stale->childItems())
        if (child->objectName() == QLatin1String("cardReversalHoldNoteClear"))
            clear = child;
    ASSERT_TRUE(clear);
    // The least height of 48 is meant for a view 800 high and scales with it. At a height of 1000
    // it is 48 × 1000 / 800 = 60, and the half pixel of slack lowers the bound to 59.5.
    EXPECT_GE(clear->height(), 48.0 * h.view().height() / 800.0 - 0.5);
}

TEST_F(HoldDepositPackages, ClearFlowAsksAttestsAndReports) {
    // The first three flags are the answers given to the flow, and refusal is what the clear
    // itself fails with. An empty toast means that none may be showing, and a null reason means
    // that no event may be reported.
    struct Case {
        const char* name;
        bool attest, canSettle, grant;
        std::optional<network::ApiError> refusal;
        bool result;
        int clears, elevations;
        const char* toast;
        const char* reason;
    };
    // The rows follow the order of the flow. Declining the confirmation stops it before approval
    // is asked for; approval is asked for only when canSettle is false; and a refused approval
    // stops it before the clear. From the fourth row on the clear is reached and fails.
    const Case cases[] = {
        {"cancelled", false, true, true, std::nullopt, false, 0, 0, "", nullptr},
        {"elevation refused", true, false, false, std::nullopt, false, 0, 1, "", nullptr},
        {"elevated and cleared", true, false, true, std::nullopt, true, 1, 1,
         "Hold cleared. Refund and Void are available again.", nullptr},
        {"hold still active", true, true, true, holdApiRefusal(409, R"({"error":"card_reversal_hold_active"})"), false,
         1, 0, "This card refund started less than 10 minutes ago and may still be running. Try again later.",
         "card_reversal_hold_active"},
        {"another conflict", true, true, true, holdApiRefusal(409, R"({"error":"other"})"), false, 1, 0,
         "Couldn't clear the hold. Try again.", "card_reversal_hold_clear_failed"},
        {"no reply", true, true, true,
         network::ApiError(network::ApiErrorKind::receiveTimeout, {}, std::nullopt, "late"), false, 1, 0,
         "Couldn't clear the hold. Try again.", "card_reversal_hold_clear_failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The toast belongs to the fixture and outlives each row, so without this a row that
        // expects silence could read the message of the row before it.
        shown.dismissImmediate();
        HoldClearScript s;
        s.attest = c.attest;
        s.canSettle = c.canSettle;
        s.grant = c.grant;
        s.refusal = c.refusal;
        EXPECT_EQ(test::waitFor(clearCardReversalHold(s.ports(&shown), holdSample(true))), c.result);
        EXPECT_EQ(s.clears, c.clears);
        EXPECT_EQ(s.elevations, c.elevations);
        EXPECT_EQ(toast(), QString::fromUtf8(c.toast));
        EXPECT_EQ(s.confirmReference, "#57") << "a hold without a merchant order number names the ticket";
        // Checked in every row, the cancelled one included, since the question is put before
        // anything else can end the flow.
        EXPECT_TRUE(s.confirmMessage.startsWith("A card refund for this sale was started on Front desk 2 by Mia"));
        // Listeners are told only after a clear that worked; a cancelled, unapproved or failed one
        // leaves the hold as it was.
        EXPECT_EQ(s.holdsChanged, c.result ? 1 : 0);
        // The code for a hold that is still active is reported under its own name. Another
        // conflict and a missing reply share the general reason.
        if (c.reason) {
            ASSERT_EQ(s.events.size(), 1u);
            EXPECT_EQ(s.events[0].message, "card reversal hold: manager clear failed");
            EXPECT_EQ(s.events[0].context.value("reason", ""), c.reason);
            EXPECT_EQ(s.events[0].context.value("ticketId", 0), 57);
        } else {
            EXPECT_TRUE(s.events.empty());
        }
    }
    HoldClearScript s;
    // With an order number on the hold, the confirmation quotes that number in place of "#57".
    test::waitFor(clearCardReversalHold(s.ports(&shown), holdSample(true, QStringLiteral("M-8812"))));
    EXPECT_EQ(s.confirmReference, "M-8812");
}

namespace {

// Each table row fills in only the answer its route needs. The other stays an empty function, so a
// flow that took the wrong route would run into std::bad_function_call instead of a prepared
// answer.
struct DepositCheckScript {
    bool canRefund = true;
    bool grant = false;
    std::function<card_transactions::BookingDepositResolution()> byBooking;
    std::function<std::optional<card_transactions::DepositRefundProof>()> byTicket;
    int calls = 0, refreshes = 0;
    std::vector<obs::ObsEventDraft> events;

    DepositRefundCheckPorts ports(AppToast* toast) {
        DepositRefundCheckPorts p;
        p.toast = toast;
        p.canRefundOrder = [this] { return canRefund; };
        p.elevate = [this]() -> QCoro::Task<bool> { return test::ready<bool>(grant); };
        p.mounted = [] { return true; };
        p.resolveByBooking = [this](QString) -> QCoro::Task<card_transactions::BookingDepositResolution> {
            // Counted before the answer runs, because byBooking may throw. The exception then
            // leaves the port call itself, so the flow must also catch failures that come before
            // any task exists.
            ++calls;
            return test::ready<card_transactions::BookingDepositResolution>(byBooking());
        };
        p.resolveTicketRefund = [this](std::int64_t) -> QCoro::Task<std::optional<card_transactions::DepositRefundProof>> {
            ++calls;
            return test::ready<std::optional<card_transactions::DepositRefundProof>>(byTicket());
        };
        p.refreshDepositViews = [this] { ++refreshes; };
        p.report = [this](obs::ObsEventDraft e) { events.push_back(std::move(e)); };
        return p;
    }
};

// Sets the kind alone. Tests add the status, the retry delay or the hold afterwards, since only
// some kinds use them in their text.
DepositBillRefundException depositFailureOf(DepositBillRefundError kind) {
    return DepositBillRefundException(kind);
}

} // namespace

TEST_F(HoldDepositPackages, DepositCheckTellsTheOutcome) {
    using card_transactions::BookingDepositResolution;
    struct Case {
        const char* name;
        // Picks the route: with a ticket number the flow asks by ticket, without one it asks by
        // booking.
        std::optional<std::int64_t> ticket;
        std::function<BookingDepositResolution()> byBooking;
        std::function<std::optional<card_transactions::DepositRefundProof>()> byTicket;
        bool result;
        AppToast::Kind kind;
        const char* toast;
        bool reported;
    };
    // An exception does not always mean a failed check. A missing refund intent counts as a good
    // result with a success toast, since nothing is pending, yet it is still reported. The other
    // two failures give false and an error toast.
    const Case cases[] = {
        {"done",
         std::nullopt,
         [] {
             return BookingDepositResolution{false, true, QStringLiteral("refunded")};
         },
         {},
         true,
         AppToast::Kind::Success,
         "The deposit refund went through.",
         false},
        {"cloud may still refund",
         std::nullopt,
         [] {
             return BookingDepositResolution{true, false, std::nullopt};
         },
         {},
         true,
         AppToast::Kind::Success,
         "Nothing was refunded. You can try again. Check the deposit status again in a few minutes before refunding "
         "again.",
         false},
        {"ticket without proof",
         12,
         {},
         [] { return std::optional<card_transactions::DepositRefundProof>(); },
         true,
         AppToast::Kind::Success,
         "Nothing was refunded. You can try again.",
         false},
        {"ticket with proof",
         12,
         {},
         [] { return std::optional<card_transactions::DepositRefundProof>(card_transactions::DepositRefundProof{}); },
         true,
         AppToast::Kind::Success,
         "The deposit part was refunded. Finish the refund or void on ticket #12 to record it.",
         false},
        {"no refund intent",
         std::nullopt,
         []() -> BookingDepositResolution { throw depositFailureOf(DepositBillRefundError::intentNotFound); },
         {},
         true,
         AppToast::Kind::Success,
         "Nothing is pending.",
         true},
        {"already running",
         12,
         {},
         []() -> std::optional<card_transactions::DepositRefundProof> {
             throw depositFailureOf(DepositBillRefundError::inProgress);
         },
         false,
         AppToast::Kind::Error,
         "A deposit refund for this bill is already running. Wait a moment, then try again.",
         true},
        {"unresolved names the status",
         std::nullopt,
         []() -> BookingDepositResolution {
             // The status is set as a bare word and has to reach the toast as a readable label:
             // "refunding" is shown as "Deposit refunding".
             auto f = depositFailureOf(DepositBillRefundError::proofUnresolved);
             f.depositStatus = QStringLiteral("refunding");
             throw f;
         },
         {},
         false,
         AppToast::Kind::Error,
         "The online service can't confirm whether the deposit part was refunded (the deposit shows: Deposit "
         "refunding). Check Online Transactions or contact support before trying again.",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shown.dismissImmediate();
        DepositCheckScript s;
        s.byBooking = c.byBooking;
        s.byTicket = c.byTicket;
        EXPECT_EQ(test::waitFor(checkDepositRefund(s.ports(&shown), QStringLiteral("bk-9"), c.ticket)), c.result);
        EXPECT_EQ(toast(), QString::fromUtf8(c.toast));
        EXPECT_EQ(shown.kind(), c.kind);
        // The views are refreshed after each good result, even when nothing was refunded, and left
        // alone after a failure.
        EXPECT_EQ(s.refreshes, c.result ? 1 : 0);
        // Has to be an ASSERT, as the lines below read the first event and would go out of bounds
        // on an empty list.
        ASSERT_EQ(s.events.size(), c.reported ? 1u : 0u);
        if (c.reported) {
            EXPECT_EQ(s.events[0].context.value("reason", ""), "online_deposit_check_failed");
            EXPECT_EQ(s.events[0].context.value("bookingId", ""), "bk-9");
            // The key is left out altogether when there is no ticket. Among the reported rows only
            // "already running" has one, so both sides of this check are exercised.
            EXPECT_EQ(s.events[0].context.contains("proofTicketId"), c.ticket.has_value());
            EXPECT_EQ(s.events[0].message.rfind("online deposit check failed: ", 0), 0u);
        }
    }

    // Neither the right to refund nor the approval is given, so the flow must end before it asks
    // anything. Both answers are left empty, and the call count proves that neither route was
    // tried.
    DepositCheckScript refused;
    refused.canRefund = false;
    refused.grant = false;
    EXPECT_FALSE(test::waitFor(checkDepositRefund(refused.ports(&shown), QStringLiteral("bk-9"))));
    EXPECT_EQ(refused.calls, 0) << "without the right to refund nothing is asked";
}

TEST_F(HoldDepositPackages, DepositFailureTexts) {
    auto tooRecent = depositFailureOf(DepositBillRefundError::proofTooRecent);
    // Seconds are rounded up to whole minutes: 61 becomes 2 min, because "1 min" would send the
    // user back too early. With no delay given the text falls back to 1 min.
    tooRecent.retryAfterSeconds = 61;
    EXPECT_EQ(billDepositErrorText(tooRecent),
              "The deposit refund started moments ago and may still go through. Try again in 2 min.");
    tooRecent.retryAfterSeconds.reset();
    EXPECT_TRUE(billDepositErrorText(tooRecent).endsWith("Try again in 1 min."));
    auto reversal = depositFailureOf(DepositBillRefundError::cardReversalInProgress);
    // The failure carries the hold itself, so its text is the hold message with the added sentence
    // that nothing was refunded.
    reversal.hold = holdSample(false);
    EXPECT_TRUE(billDepositErrorText(reversal).endsWith("is not recorded yet. Nothing was refunded now."));
    setActiveLanguage(AppLanguage::SimplifiedChinese);
    EXPECT_EQ(billDepositErrorText(depositFailureOf(DepositBillRefundError::offline)),
              QString::fromUtf8("无法连上线上服务确认，请稍后再试。"));
}

namespace {

// No remaining count makes an unlimited period package, and a count makes a session package. Zero
// or fewer days leaves the expiry unset. Other expiries are counted from the current time, so the
// packages do not run out as the calendar moves on.
CustomerPackageDto panelPackage(std::int64_t id, const char* name, std::optional<int> remaining, int expiresInDays) {
    CustomerPackageDto p;
    p.id = id;
    p.name = QString::fromUtf8(name);
    p.type = remaining ? QStringLiteral("session") : QStringLiteral("period");
    p.remainingSessions = remaining;
    p.status = QStringLiteral("active");
    if (expiresInDays > 0)
        p.expiresAt = QDateTime::currentDateTime().addDays(expiresInDays);
    return p;
}

// Copies the packages into the returned function, which the models keep and call after the
// arguments here are gone. It ignores the customer id and gives everyone the same list.
CustomerPackagesLoader panelLoader(std::vector<CustomerPackageDto> packages, bool fail = false) {
    return [packages, fail](std::int64_t) -> QCoro::Task<std::vector<CustomerPackageDto>> {
        if (fail)
            return test::failed<std::vector<CustomerPackageDto>>(
                std::make_exception_ptr(std::runtime_error("offline")));
        return test::ready<std::vector<CustomerPackageDto>>(packages);
    };
}

} // namespace

TEST_F(HoldDepositPackages, PackagePanelChipsAndStates) {
    CustomerRedeemablePackagesPanelModel panel;
    // Gel x10 comes first in the list but has no expiry, while Lash x5 ends in 5 days, so the
    // chips must appear in the opposite order.
    panel.setLoader(panelLoader({panelPackage(1, "Gel x10", 1, 0), panelPackage(2, "Lash x5", 3, 5)}));
    EXPECT_TRUE(panel.chips().isEmpty()) << "no customer, no chips";
    panel.setCustomerId(4);
    ASSERT_TRUE(test::waitUntil([&] { return panel.loaded(); }));
    // One session of package 1 is already set aside. Its single remaining session is thereby used
    // up, 1 - 1 = 0, which blocks its chip, while package 2 still offers 3.
    panel.setStaged({{1, 1}});
    auto chips = panel.chips();
    ASSERT_EQ(chips.size(), 2);
    EXPECT_EQ(chips[0].toMap().value("label").toString(), QString::fromUtf8("Lash x5 · 3×")) << "soonest expiry first";
    EXPECT_TRUE(chips[0].toMap().value("enabled").toBool());
    EXPECT_EQ(chips[1].toMap().value("label").toString(), QString::fromUtf8("Gel x10 · No sessions left"));
    EXPECT_FALSE(chips[1].toMap().value("enabled").toBool());

    QSignalSpy picked(&panel, &CustomerRedeemablePackagesPanelModel::packageSelected);
    panel.tap(1);
    EXPECT_EQ(picked.count(), 0) << "a blocked chip cannot be tapped";
    // Being chosen outweighs having no sessions left; otherwise the user could not tap the chip
    // again to change the choice.
    panel.setSelectedPackageId(1);
    EXPECT_TRUE(panel.chips()[1].toMap().value("enabled").toBool()) << "the chosen package stays tappable";
    panel.tap(1);
    ASSERT_EQ(picked.count(), 1);
    EXPECT_EQ(picked[0][0].toLongLong(), 1);

    CustomerRedeemablePackagesPanelModel failed;
    failed.setLoader(panelLoader({}, true));
    failed.setCustomerId(4);
    // A failed load has no finished state to wait for here, so the queued events are run first; an
    // empty list checked earlier would prove nothing.
    EXPECT_TRUE(test::drainEvents());
    EXPECT_TRUE(failed.chips().isEmpty());
}

TEST_F(HoldDepositPackages, RedeemChipLabelsAndTaps) {
    PackageRedeemChipModel chip;
    // The chip depends on service, category and customer together; the end of this test takes away
    // the category and then the customer, and each time the chip is hidden.
    chip.setServiceId(40);
    chip.setCategoryId(5);
    chip.setLoader(panelLoader({panelPackage(1, "Gel x10", 2, 3), panelPackage(2, "Lash x5", 3, 0)}));
    chip.setCustomerId(4);
    ASSERT_TRUE(test::waitUntil([&] { return chip.loaded(); }));
    // The label sums what is left over all eligible packages after staged sessions: (2 - 1) + 3 =
    // 4.
    chip.setStaged({{1, 1}});
    EXPECT_TRUE(chip.shown());
    EXPECT_FALSE(chip.active());
    EXPECT_EQ(chip.label(), QString::fromUtf8("Use package · 4"));
    QSignalSpy changed(&chip, &PackageRedeemChipModel::selectionChanged);
    chip.tap();
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toLongLong(), 1) << "the soonest-expiring eligible package";

    // Id 99 is not in the loaded list, so there is no name to show and the label falls back to the
    // plain text. The choice still counts as made, and the next tap reports -1 to withdraw it
    // instead of picking another package.
    chip.setSelectedPackageId(99);
    EXPECT_EQ(chip.label(), "Use package") << "a chosen package the customer no longer has";
    chip.tap();
    EXPECT_EQ(changed[1][0].toLongLong(), -1);
    chip.setSelectedPackageId(2);
    EXPECT_EQ(chip.label(), "Lash x5");

    PackageRedeemChipModel unlimited;
    unlimited.setServiceId(40);
    unlimited.setCategoryId(5);
    // One session package with 2 left beside an unlimited one: no total would be true for both, so
    // the label drops its number.
    unlimited.setLoader(
        panelLoader({panelPackage(1, "Gel x10", 2, 0), panelPackage(3, "Brow month", std::nullopt, 0)}));
    unlimited.setCustomerId(4);
    ASSERT_TRUE(test::waitUntil([&] { return unlimited.loaded(); }));
    EXPECT_EQ(unlimited.label(), "Use package");
    unlimited.setCategoryId(-1);
    EXPECT_FALSE(unlimited.shown()) << "a service without a category";
    unlimited.setCategoryId(5);
    unlimited.setCustomerId(-1);
    EXPECT_FALSE(unlimited.shown());
}

TEST_F(HoldDepositPackages, CustomerCardShowsTwoRecentVisits) {
    models::CustomerSpendSummaryDto summary;
    // Five visits from Mar 9 back to Mar 5, newest first. The second has no services, so the dash
    // is tested inside the two lines that the card shows.
    for (int i = 0; i < 5; ++i)
        summary.recentVisits.push_back({QDateTime(QDate(2026, 3, 9 - i), QTime(10, 0)),
                                        i == 1 ? QStringList() : QStringList{QStringLiteral("Gel %1").arg(i)}});
    int reads = 0;
    bool fail = false;
    CustomerInfoCardModel card;
    // Captures by reference, so summary, reads and fail are declared before the card and outlive
    // it. That also lets the test change fail between two loads.
    card.setSpendLoader([&](std::int64_t) -> QCoro::Task<models::CustomerSpendSummaryDto> {
        ++reads;
        if (fail)
            return test::failed<models::CustomerSpendSummaryDto>(
                std::make_exception_ptr(std::runtime_error("offline")));
        return test::ready<models::CustomerSpendSummaryDto>(summary);
    });
    models::CustomerDto c;
    c.id = 3;
    c.name = QStringLiteral("Grace");
    card.setCustomer(c);
    ASSERT_TRUE(test::waitUntil([&] { return !card.recentVisits().isEmpty(); }));
    const auto lines = card.recentVisits();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].toMap().value("service").toString(), "Gel 0");
    EXPECT_EQ(lines[0].toMap().value("date").toString(), "Mar 9");
    EXPECT_EQ(lines[1].toMap().value("service").toString(), QString::fromUtf8("—"));
    EXPECT_EQ(card.initials(), "G");
    EXPECT_EQ(card.avatarBackground(), QColor::fromRgb(0x8680F0)) << "guest colours for initials G without a tier";

    fail = true;
    // A new id makes the card load again. The visits of the first customer must not stay up when
    // that second load fails, and the count of 2 shows that the load was really tried.
    c.id = 4;
    card.setCustomer(c);
    EXPECT_TRUE(test::drainEvents());
    EXPECT_EQ(reads, 2);
    EXPECT_TRUE(card.recentVisits().isEmpty()) << "a failed summary leaves the section out";
}

TEST_F(HoldDepositPackages, GalleryCardAndPackagesRender) {
    QmlHarness h;
    ASSERT_TRUE(h.load(QStringLiteral("app/gallery/DialogGallery.qml")));
    const QString card = test::visibleText(h.findItem(QStringLiteral("galleryCustomerCard")));
    EXPECT_TRUE(card.contains("Previous Services")) << card.toStdString();
    EXPECT_TRUE(card.contains(QString::fromUtf8("Gel manicure • Mar 2")));
    EXPECT_FALSE(card.contains("Lash lift")) << "only two visits";
    EXPECT_TRUE(card.contains("Birthday: May 14"));
    EXPECT_TRUE(card.contains("Ann Lee <b>Park</b>"));
    const QString panel = test::visibleText(h.findItem(QStringLiteral("galleryPackagesPanel")));
    // One comparison covers the order of the chips and all three wordings: sessions left, a daily
    // allowance and a used-up package.
    EXPECT_EQ(panel, QString::fromUtf8("Lash lift x5 · 3×\nBrow month · 1 left today\nGel x10 · No sessions left"));
    EXPECT_EQ(test::visibleText(h.findItem(QStringLiteral("galleryRedeemChip"))), QStringLiteral("Use package"))
        << "one eligible package is unlimited";
    EXPECT_EQ(test::visibleText(h.findItem(QStringLiteral("galleryRedeemChipActive"))), "Lash lift x5");
}

namespace {

// The primary's side of the routes these controls read: answers by method and path, records paths.
class HoldDepositPrimary : public network::HttpTransport {
public:
    // Looks the reply up on each request, so a test can change an answer between two calls. A
    // route without an entry gets a 404 with an empty body, and its path is still recorded.
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        sent.push_back(request.method + " " + request.path);
        const auto it = replies.find(request.method + " " + request.path);
        if (it == replies.end())
            co_return network::ApiReply{404, {}, "", {}};
        co_return it->second;
    }
    std::map<std::string, network::ApiReply> replies;
    std::vector<std::string> sent;
};

} // namespace

TEST_F(HoldDepositPackages, ControlsReadThroughTheApiClient) {
    auto primary = std::make_shared<HoldDepositPrimary>();
    auto client = std::make_shared<network::ApiClient>(primary);
    // The hold of another ticket comes first and is not stale, so the note reaches Stale only if
    // it picks the entry for ticket 57 and not simply the first one.
    primary->replies["GET /api/card-reversal-holds"] = {
        200, {}, R"([{"ticketId":58,"stale":false},{"ticketId":57,"staffName":"Mia","stale":true}])", {}};
    primary->replies["POST /api/tickets/57/card-reversal-hold/clear"] = {200, {}, R"({"cleared":true})", {}};

    HoldClearScript script;
    CardReversalHoldNoteModel note;
    note.setPorts(cardReversalHoldNotePorts(std::make_shared<card_transactions::CardReversalHoldRepository>(client), 57,
                                            script.ports(&shown)));
    ASSERT_TRUE(test::waitUntil([&] { return note.status() == CardReversalHoldNoteModel::Status::Stale; }));
    // Swapped before the clear, because the note reads again right after it; the empty list is
    // what brings the status to None.
    primary->replies["GET /api/card-reversal-holds"] = {200, {}, "[]", {}};
    note.clearHold();
    ASSERT_TRUE(test::waitUntil([&] { return note.status() == CardReversalHoldNoteModel::Status::None; }));
    // The full list in order shows one read, one clear and one further read, with no extra
    // requests in between.
    EXPECT_EQ(primary->sent,
              (std::vector<std::string>{"GET /api/card-reversal-holds", "POST /api/tickets/57/card-reversal-hold/clear",
                                        "GET /api/card-reversal-holds"}));
    EXPECT_EQ(script.clears, 0) << "the repository's clear replaces the script's";
    EXPECT_EQ(toast(), "Hold cleared. Refund and Void are available again.");

    // The error code in the body is what marks this as a missing intent; the status is the same
    // 404 that an unknown route gets. It must lead to the same good result as the thrown
    // intentNotFound in the table above.
    primary->replies["POST /api/online-deposits/by-booking/bk-9/resolve"] = {
        404, {}, R"({"error":"intent_not_found"})", {}};
    DepositCheckScript deposit;
    // Starts from the script's ports and puts the repository behind the two lookups, so the right
    // to refund still comes from the script while the answers come over the transport.
    const auto ports =
        withOnlineDeposits(deposit.ports(&shown), std::make_shared<card_transactions::OnlineDepositsRepository>(client));
    EXPECT_TRUE(test::waitFor(checkDepositRefund(ports, QStringLiteral("bk-9"))));
    EXPECT_EQ(toast(), "Nothing is pending.");
    EXPECT_EQ(deposit.calls, 0) << "the repository answered, not the script";

    // The visit arrives as JSON with an ISO date and time, and the card must show it as "Mar 2",
    // which covers parsing and formatting in one go.
    primary->replies["GET /api/customers/3/spend-summary"] = {
        200, {}, R"({"recentVisits":[{"visitDate":"2026-03-02T10:00:00","serviceNames":["Gel"]}]})", {}};
    CustomerInfoCardModel card;
    card.setSpendLoader(customerSpendLoader(std::make_shared<customers::CustomerSpendRepository>(client)));
    models::CustomerDto c;
    c.id = 3;
    c.name = QStringLiteral("Grace Ho");
    card.setCustomer(c);
    ASSERT_TRUE(test::waitUntil([&] { return !card.recentVisits().isEmpty(); }));
    EXPECT_EQ(card.recentVisits()[0].toMap().value("date").toString(), "Mar 2");
}
