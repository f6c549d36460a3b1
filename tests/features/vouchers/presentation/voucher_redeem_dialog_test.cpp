/*
 * Drives the redeem dialog with key presses and clicks against a scripted primary. RedeemRig
 * supplies the ports: a confirm takes the next scripted answer, and the serial and token sent are
 * recorded. keepRedeemAnswer awaits the dialog's task and stores its result, so a test can tell an
 * open dialog from one closed with false. A failure must show under the field and leave the dialog
 * open, while a success or a cancel ends the task.
 */
#include "core/network/http/api_error.h"
#include "features/vouchers/presentation/voucher_redeem_dialog.h"
#include "qml_harness.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/kit_dialogs.h"
#include "wait.h"

#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace glimmerpad::vouchers {
namespace {

// Searches depth first, testing an item before its children, and returns the first match or null.
// Callers poll it and take null as "not shown yet". An item inside a hidden parent does not match,
// because isVisible in Qt Quick also reflects the parents.
QQuickItem* shownItem(QQuickItem* from, const QString& name) {
    if (from->objectName() == name && from->isVisible())
        return from;
    for (QQuickItem* child : from->childItems())
        if (QQuickItem* found = shownItem(child, name))
            return found;
    return nullptr;
}

struct RedeemAnswer {
    std::optional<bool> value;
    bool done = false;
};

// Task and target are taken by value, so both live in the coroutine frame. done is set after
// value, so a test that sees done can read value. If the task throws, done stays false and the
// waiting test times out.
QCoro::Task<> keepRedeemAnswer(QCoro::Task<bool> task, std::shared_ptr<RedeemAnswer> into) {
    into->value = co_await std::move(task);
    into->done = true;
}

// The body matters as much as the 409: the dialog's message needs the order number in it.
network::ApiError conflict(const std::string& body) {
    return network::ApiError(network::ApiErrorKind::badResponse, network::ApiRequest{},
                             network::ApiReply{409, {}, body, {}}, "409");
}

// The scripted primary: each write answers the next failure, or stages the serial.
struct RedeemRig {
    // Used up from the front. A nullopt entry means success, and so does an empty list.
    std::vector<std::optional<network::ApiError>> answers;
    std::vector<QString> serials;
    std::vector<std::optional<std::string>> tokens;
    std::vector<std::string> reported;

    // The lambdas capture this, so the rig has to outlive the dialog that holds the ports.
    VoucherRedeemPorts ports() {
        VoucherRedeemPorts p;
        p.setLineRedemption = [this](std::int64_t, std::int64_t, QString serial, std::optional<std::string> token) {
            serials.push_back(serial);
            tokens.push_back(token);
            std::optional<network::ApiError> answer;
            if (!answers.empty()) {
                answer = answers.front();
                answers.erase(answers.begin());
            }
            // The error is thrown inside the coroutine, so the dialog meets it at its co_await and
            // not while calling the port. The answer is passed as a parameter because this
            // temporary lambda is gone before a later resume could use a capture.
            return [](std::optional<network::ApiError> answer) -> QCoro::Task<> {
                if (answer)
                    throw *answer;
                co_return;
            }(answer);
        };
        p.reportFailure = [this](const QString&, const std::string& kind, std::int64_t, std::int64_t) {
            reported.push_back(kind);
        };
        return p;
    }
};

// Sends one key at a time so that the field's own filtering runs as it does for a user. Focus
// comes first, since key events go to the focused item. Characters outside Latin-1 can't be typed
// this way.
void typeInto(QQuickItem* field, const QString& text) {
    QMetaObject::invokeMethod(field, "forceActiveFocus");
    for (const QChar c : text)
        QTest::keyClick(field->window(), c.toLatin1());
}

TEST(VoucherRedeemDialog, ARefusalStaysInTheDialogAndASuccessClosesIt) {
    setActiveLanguage(AppLanguage::English);
    test::QmlHarness harness(QSize(900, 700));
    ASSERT_TRUE(harness.loadBlank());
    KitDialogs dialogs{[&] { return harness.root(); }};
    QQuickItem* window = harness.view().contentItem();
    RedeemRig rig;
    // The first confirm is refused and the second succeeds, both from the same open dialog.
    rig.answers.push_back(conflict(R"({"error":"voucher_in_use","ticketId":4,"orderNumber":17})"));
    rig.answers.push_back(std::nullopt);

    auto answer = std::make_shared<RedeemAnswer>();
    auto flow = keepRedeemAnswer(showVoucherRedeemDialog(&dialogs, rig.ports(), std::string("tok-1"),
                                                         QStringLiteral("Classic Cut"), 9, 3),
                                 answer);
    ASSERT_TRUE(test::waitUntil([&] { return shownItem(window, QStringLiteral("voucherRedeemSerialField")); }));
    QQuickItem* field = shownItem(window, QStringLiteral("voucherRedeemSerialField"));
    QQuickItem* confirm = shownItem(window, QStringLiteral("voucherRedeemConfirm"));
    EXPECT_FALSE(confirm->property("enabled").toBool()) << "nothing typed";
    typeInto(field, QStringLiteral("   "));
    EXPECT_FALSE(confirm->property("enabled").toBool()) << "blanks are dropped";
    typeInto(field, QStringLiteral("gc-#17"));
    // The three blanks and the # are dropped and the letters raised, so "   gc-#17" ends as
    // "GC-17".
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("GC-17"));
    harness.shotEveryScript(QStringLiteral("voucher_redeem_dialog"));
    harness.click(confirm);
    ASSERT_TRUE(test::waitUntil([&] { return shownItem(window, QStringLiteral("voucherRedeemSerialFieldError")); }));
    // The 17 is the orderNumber from the reply, not its ticketId 4.
    EXPECT_EQ(shownItem(window, QStringLiteral("voucherRedeemSerialFieldError"))->property("text").toString(),
              QStringLiteral("This Gift Certificate is already on open ticket #17. Remove it there first."));
    EXPECT_TRUE(field->property("enabled").toBool()) << "busy is cleared for another try";
    EXPECT_TRUE(rig.reported.empty()) << "a refusal below 500 is no event";
    harness.shotEveryLook(QStringLiteral("voucher_redeem_dialog_refused"));
    EXPECT_FALSE(answer->done);

    // Nothing is typed again: the field kept its text, so both recorded serials are GC-17.
    harness.click(confirm);
    ASSERT_TRUE(test::waitUntil([&] { return answer->done; }));
    EXPECT_EQ(answer->value, true);
    EXPECT_EQ(rig.serials, (std::vector<QString>{QStringLiteral("GC-17"), QStringLiteral("GC-17")}));
    EXPECT_EQ(rig.tokens.back(), std::optional<std::string>("tok-1")) << "each try carries the approval";
}

TEST(VoucherRedeemDialog, NoReplyNeedsTheMainDeviceAndIsReported) {
    setActiveLanguage(AppLanguage::English);
    test::QmlHarness harness(QSize(900, 700));
    ASSERT_TRUE(harness.loadBlank());
    KitDialogs dialogs{[&] { return harness.root(); }};
    QQuickItem* window = harness.view().contentItem();
    RedeemRig rig;
    // An error without any reply, unlike the 409 above. It gets its own message and is passed to
    // reportFailure.
    rig.answers.push_back(network::ApiError(network::ApiErrorKind::connectionError, network::ApiRequest{}, std::nullopt, "down"));
    auto answer = std::make_shared<RedeemAnswer>();
    auto flow = keepRedeemAnswer(
        showVoucherRedeemDialog(&dialogs, rig.ports(), std::nullopt, QStringLiteral("Classic Cut"), 9, 3), answer);
    ASSERT_TRUE(test::waitUntil([&] { return shownItem(window, QStringLiteral("voucherRedeemSerialField")); }));
    typeInto(shownItem(window, QStringLiteral("voucherRedeemSerialField")), QStringLiteral("AB1"));
    harness.click(shownItem(window, QStringLiteral("voucherRedeemConfirm")));
    ASSERT_TRUE(test::waitUntil([&] { return shownItem(window, QStringLiteral("voucherRedeemSerialFieldError")); }));
    EXPECT_EQ(shownItem(window, QStringLiteral("voucherRedeemSerialFieldError"))->property("text").toString(),
              QStringLiteral("Redeeming a Gift Certificate needs the main device. Reconnect to redeem."));
    EXPECT_EQ(rig.reported, std::vector<std::string>{"ApiError"});
    harness.click(shownItem(window, QStringLiteral("voucherRedeemCancel")));
    ASSERT_TRUE(test::waitUntil([&] { return answer->done; }));
    // Cancelling after a failed try answers false, and the earlier error does not come out of the
    // task.
    EXPECT_EQ(answer->value, false);
}

} // namespace
} // namespace glimmerpad::vouchers
