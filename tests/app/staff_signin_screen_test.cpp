// The sign-in screens as staff use them: the real PIN pad clicked, what the screen then says, and
// the session dialogs (privilege PIN, idle warning, takeover notice, trouble and reconnect).

#include "app/router/app_router.h"
#include "core/network/client/action_token_interceptor.h"
#include "core/network/client/api_client.h"
#include "core/network/client/client_state.h"
#include "features/staff/data/staff_session_service.h"
#include "features/staff/presentation/pin_screen_view_model.h"
#include "features/staff/presentation/privilege_dialog_view_model.h"
#include "features/staff/presentation/reconnect_primary_view_model.h"
#include "features/staff/presentation/staff_session_model.h"
#include "manual_timers.h"
#include "qml_harness.h"
#include "ready_task.h"
#include "shared/l10n/app_localizations.h"
#include "wait.h"

#include <QColor>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace std::chrono_literals;

namespace {

// A primary that knows three PINs: the stylist's, the manager's and, for the attempt limiter, one
// that is always answered 429.
class SigninFakePrimary : public network::HttpTransport {
public:
    int signIns = 0;
    bool markTakenOver = false;

    // Routing goes by path alone; the HTTP method is not looked at. The status starts at 200, so a
    // branch sets it only to refuse, and a path not named here succeeds with an empty JSON object.
    // Nothing is awaited, so the reply is complete as soon as the coroutine runs.
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        network::ApiReply reply;
        reply.status = 200;
        if (markTakenOver)
            reply.headers.set("X-Session-Taken-Over", "true");
        // The one-minute idle timeout is what the idle test counts on when it moves the timers 60
        // seconds to reach the warning.
        if (request.path == "/api/store-settings") {
            reply.body = R"({"authIdleTimeoutMinutes":1,"authShiftMode":false})";
            co_return reply;
        }
        if (request.path == "/api/staff/auth") {
            ++signIns;
            // A sign-in request must carry a body. A body without "pin" reads as an empty string
            // and falls through to the 401 at the end.
            const auto body = *request.body;
            const std::string pin = body.value("pin", "");
            // The key's presence alone tells an elevation from a plain sign-in; the permission it
            // names is not compared with what the member holds.
            const bool elevation = body.contains("requiredPermission");
            // The limiter's PIN comes first and is refused for sign-in and elevation alike. The 42
            // in Retry-After is the number the limiter test looks for in the screen's message.
            if (pin == "4242") {
                reply.status = 429;
                reply.headers.set("Retry-After", "42");
                reply.body = R"({"error":"too_many_attempts"})";
            } else if (pin == "1122" && !elevation) {
                // Leo holds neither voidTicket nor refundOrder, so the privilege test has a reason
                // to ask for a manager. In an elevation his PIN misses this branch and ends in the
                // 401.
                reply.body = staffJson(7, "Leo", R"(["accessAppointments"])", "tok-leo");
            } else if (pin == "1357") {
                reply.body = staffJson(3, "Grace", R"(["voidTicket","refundOrder"])", "tok-elev");
            } else {
                // PINs such as 0000, 9990 and 2222 land here, which is how the tests produce a
                // wrong PIN.
                reply.status = 401;
                reply.body = R"({"error":"invalid_pin"})";
            }
            co_return reply;
        }
        reply.body = "{}";
        co_return reply;
    }

    // Builds the JSON by plain joining, with no escaping, so name and token must hold no quotes or
    // backslashes, and permissions must already be a JSON array. That array goes in twice, for the
    // member and for the action token. The token expires on 3 March at 09:00, a full day after the
    // fixture's clock starts, so the minutes the tests advance never reach it.
    static std::string staffJson(int id, const char* name, const char* permissions, const char* token) {
        return "{\"id\":" + std::to_string(id) + ",\"name\":\"" + name +
               "\",\"roleName\":\"R\",\"isOwnerRole\":false,\"defaultCommissionRate\":0.4,\"isActive\":true,"
               "\"createdAt\":\"2026-01-05T09:00:00\"," + "\"permissions\":" + permissions +
               ",\"actionToken\":\"" + token +
               "\",\"actionTokenExpiresAt\":\"2026-03-03T09:00:00.000\",\"actionTokenPermissions\":" + permissions +
               "}";
    }
};

// Members are destroyed in reverse order of declaration, and the order here relies on it: the
// window goes before the view-models it shows, the model before the dialog and session it refers
// to, and the session before the timers and safety it was given. Keep a new member below whatever
// it points to.
struct SigninScreens : ::testing::Test {
    test::ManualTimers timers;
    network::SessionSafety safety;
    network::AuthorizationRecovery recovery;
    std::shared_ptr<SigninFakePrimary> primary = std::make_shared<SigninFakePrimary>();
    std::shared_ptr<network::ApiClient> client = std::make_shared<network::ApiClient>(primary);
    std::unique_ptr<staff::StaffSessionService> session;
    std::unique_ptr<staff::PrivilegeDialogViewModel> dialog;
    std::unique_ptr<staff::StaffSessionModel> model;
    // The PIN screen's view-model outlives the window that shows it.
    std::unique_ptr<staff::PinScreenViewModel> pinViewModel;
    test::QmlHarness ui;

    void SetUp() override {
        staff::StaffSessionService::Deps d;
        d.repository = std::make_shared<staff::StaffAuthRepository>([this] { return client; });
        d.safety = &safety;
        d.timers = timers.factory();
        // The clock is worked out from the manual timers, so timers and time of day move together:
        // after advance(60s) it reads 09:01. A real clock would stand apart from the timeouts
        // being tested.
        d.clock = [this] { return QDateTime(QDate(2026, 3, 2), QTime(9, 0)).addMSecs(timers.now().count()); };
        session = std::make_unique<staff::StaffSessionService>(std::move(d));
        // The interceptor takes a reference to the session, so it can be added only once the
        // session exists. Both are given the same safety object and so see one state.
        client->addInterceptor(std::make_shared<network::ActionTokenInterceptor>(*session, safety, recovery,
                                                                                 network::resendThrough(client)));
        dialog = std::make_unique<staff::PrivilegeDialogViewModel>(*session);
        model = std::make_unique<staff::StaffSessionModel>(*session, *dialog);
        setActiveLanguage(AppLanguage::English);
    }
    // The active language is set outside the fixture and would carry over into the next test. The
    // limiter test ends in Chinese, and a failed ASSERT leaves a test early, so the reset belongs
    // here and not at the end of a test body.
    void TearDown() override { setActiveLanguage(AppLanguage::English); }

    // Holds the generated QML files and deletes them with the fixture. There is one file per popup
    // type, so loading a type again overwrites its wrapper.
    QTemporaryDir wrappers;
    // Loads a popup of the module inside a plain full-window item; `staff` and `vm` are handed on.
    bool loadPopup(const QString& type, const QVariantMap& props) { return loadPopup(ui, type, props); }
    bool loadPopup(test::QmlHarness& harness, const QString& type, const QVariantMap& props) {
        const QString path = wrappers.filePath(type + "Wrapper.qml");
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        // The props are set on the root item, so the popup binds its vm through root.vm. The fixed
        // objectName lets a test find any popup type as "popup".
        f.write(QStringLiteral(
                    "import QtQuick\nimport Glimmerpad\nItem {\n  id: root\n  property var staff\n  property var vm\n"
                    "  property alias popup: popup\n  %1 { id: popup; objectName: \"popup\"; %2 }\n}\n")
                    .arg(type, QStringLiteral("vm: root.vm"))
                    .toUtf8());
        // Closing flushes the buffered text to disk; without it the engine could read an empty or
        // cut-off file.
        f.close();
        return harness.loadUrl(QUrl::fromLocalFile(path), props);
    }
    // Anywhere in the window, popups on the overlay included.
    QQuickItem* anywhere(const QString& name) {
        // Depth-first over visual children, first match wins, hidden items included. It searches
        // the fixture's own window only, so a test with a second harness must use that harness's
        // find. A name that isn't there fails the test and gives null, so text() is for names
        // known to exist.
        std::function<QQuickItem*(QQuickItem*)> walk = [&](QQuickItem* item) -> QQuickItem* {
            if (item->objectName() == name)
                return item;
            for (QQuickItem* child : item->childItems())
                if (QQuickItem* found = walk(child))
                    return found;
            return nullptr;
        };
        QQuickItem* found = walk(ui.view().contentItem());
        EXPECT_TRUE(found) << name.toStdString();
        return found;
    }
    QString text(const char* name) { return anywhere(name)->property("text").toString(); }
    // Clicks one key per character, finding each by prefix and digit: "5" is "pin-key-5" on the
    // PIN screen and "pinNumpadKey_5" in the privilege dialog. There is no submit click, because
    // the fourth digit sends the PIN.
    void typePin(const QString& pin, const QString& prefix = "pin-key-") {
        for (QChar c : pin)
            ui.click(anywhere(prefix + c));
    }
    // The PIN screen as the page host makes it: its view-model over the session model; no router to
    // leave through.
    bool loadPinScreen(test::QmlHarness& harness) {
        // Assigning here destroys the previous view-model, so a window still showing it must be
        // gone before a second call. The localizations are taken from the engine of the harness
        // passed in, not from the fixture's window.
        pinViewModel =
            std::make_unique<staff::PinScreenViewModel>(model.get(), AppLocalizations::of(*harness.view().engine()));
        return harness.load("features/staff/presentation/PinScreen.qml",
                            {{"vm", QVariant::fromValue(pinViewModel.get())},
                             {"router", QVariant::fromValue(static_cast<router::AppRouter*>(nullptr))}});
    }
    bool loadPinScreen() { return loadPinScreen(ui); }
    staff::PinScreenViewModel* pinVm() { return pinViewModel.get(); }
    // Every language and look of a screen, for review.
    void shots(const QString& name) { ui.shotEveryLook(name); }
    // A refusal's shake has run its course (the shots show where the panel comes to rest).
    static bool shakeEnds(QObject* below, const char* name = "pinShakeAnimation") {
        // The search runs through the QObject children of the object given, which is why the
        // privilege test passes the popup itself. A null object or an unknown name fails the test
        // and returns false instead of waiting.
        auto* shake = below ? below->findChild<QObject*>(QString::fromLatin1(name)) : nullptr;
        EXPECT_TRUE(shake) << name;
        return shake && test::waitUntil([&] { return !shake->property("running").toBool(); });
    }
};

TEST_F(SigninScreens, AWrongPinShakesClearsAndSaysSo) {
    ASSERT_TRUE(loadPinScreen());
    shots("pin_screen");
    EXPECT_EQ(text("pinTitle"), "Enter PIN");
    EXPECT_EQ(text("pinMessage"), "Enter your 4-digit PIN to log in");
    typePin("99");
    EXPECT_EQ(pinVm()->filledCount(), 2);
    ui.click(ui.findItem("pin-key-backspace"));
    EXPECT_EQ(pinVm()->filledCount(), 1);
    // One 9 is left after the backspace, so these three digits make 9990, a PIN the primary
    // refuses.
    typePin("990");
    QQuickItem* panel = ui.findItem("pinRightPanel");
    // The shake is caught while it moves, before the wait for busy to end; checked later, the
    // panel could already be at rest. Any offset other than 0 counts, to either side.
    ASSERT_TRUE(test::waitUntil([&] { return panel->property("shakeOffset").toDouble() != 0.0; }))
        << "the panel shakes";
    ASSERT_TRUE(test::waitUntil([&] { return !pinVm()->busy(); }));
    EXPECT_EQ(pinVm()->filledCount(), 0);
    EXPECT_EQ(text("pinMessage"), "Incorrect PIN. Please try again.");
    ASSERT_TRUE(shakeEnds(ui.root()));
    ui.shot("pin_screen_wrong_pin");
    EXPECT_FALSE(session->signedIn());

    // Four digits are enough here only because the refusal emptied the pad; a leftover digit would
    // shift the PIN and it would be refused.
    typePin("1122");
    ASSERT_TRUE(test::waitUntil([&] { return session->signedIn(); }));
    EXPECT_EQ(model->staffName(), "Leo");
}

TEST_F(SigninScreens, ThreeWrongPinsOfferTroubleLoggingIn) {
    ASSERT_TRUE(loadPinScreen());
    auto* trouble = ui.find("pinTroubleDialog");
    ASSERT_TRUE(trouble);
    for (int i = 0; i < 2; ++i) {
        typePin("0000");
        // The next PIN is typed only when the last answer is in, so each round counts as one
        // complete attempt.
        ASSERT_TRUE(test::waitUntil([&] { return !pinVm()->busy(); }));
        EXPECT_FALSE(trouble->property("visible").toBool()) << "after " << i + 1;
    }
    typePin("0000");
    ASSERT_TRUE(test::waitUntil([&] { return trouble->property("visible").toBool(); }));
    EXPECT_EQ(pinVm()->wrongPinStreak(), 0) << "three more are needed to see it again";
    EXPECT_TRUE(ui.find("pinTroubleBody")
                    ->property("text")
                    .toString()
                    .contains("Staff Members: Please contact your store owner"));
    ASSERT_TRUE(shakeEnds(ui.root()));
    shots("pin_trouble_dialog");
    ui.click(anywhere("pinTroubleTryAgain"));
    ASSERT_TRUE(test::waitUntil([&] { return !trouble->property("visible").toBool(); }));
}

TEST_F(SigninScreens, TheAttemptLimiterShowsItsWait) {
    ASSERT_TRUE(loadPinScreen());
    typePin("4242");
    // Only the wait from Retry-After can put 42 into this text; the usual prompt and the wrong-PIN
    // message don't contain it.
    ASSERT_TRUE(test::waitUntil([&] { return text("pinMessage").contains("42"); }));
    EXPECT_EQ(text("pinMessage"), "Too many attempts. Please wait 42 seconds and try again.");
    // A 429 says nothing about whether the PIN was right, so it doesn't count towards the three
    // that open the trouble dialog.
    EXPECT_EQ(pinVm()->wrongPinStreak(), 0);
    // No new sign-in happens here: the message already on screen must be worded again in the new
    // language with its number kept.
    setActiveLanguage(AppLanguage::SimplifiedChinese);
    EXPECT_EQ(text("pinMessage"), QString::fromUtf8("尝试次数过多，请等待 42 秒后再试。"));
}

TEST_F(SigninScreens, TheTakeoverMessageShowsOnceOnTheNextPinScreen) {
    ASSERT_TRUE(test::waitFor(session->login("1122")));
    session->takenOver();
    ASSERT_TRUE(ui.load("features/staff/presentation/TakeoverNoticeOverlay.qml",
                        {{"staff", QVariant::fromValue(model.get())}, {"width", 1280}, {"height", 800}}));
    ASSERT_TRUE(ui.findItem("takeoverNotice")->isVisible());
    shots("takeover_notice");
    session->takenOver(); // a second mark changes nothing
    ui.click(ui.findItem("takeoverNoticeOk"));
    ASSERT_TRUE(test::waitUntil([&] { return !session->signedIn(); }));
    EXPECT_FALSE(model->takeoverNotice());

    test::QmlHarness pin;
    ASSERT_TRUE(loadPinScreen(pin));
    EXPECT_EQ(pin.find("pinMessage")->property("text").toString(),
              "You were signed out because this account signed in on another device.");
    // Showing the message uses up the session's mark, so a later PIN screen won't repeat it. This
    // screen keeps its own text until a digit is pressed.
    ASSERT_TRUE(test::waitUntil([&] { return !session->takeover().sessionTakenOver(); }));
    pin.click(pin.findItem("pin-key-5"));
    EXPECT_EQ(pin.find("pinMessage")->property("text").toString(), "Enter your 4-digit PIN to log in")
        << "the first digit clears it";
}

TEST_F(SigninScreens, TheIdleWarningCountsDownAndContinues) {
    ASSERT_TRUE(test::waitFor(session->login("1122")));
    ASSERT_TRUE(ui.load("features/staff/presentation/IdleWarningOverlay.qml",
                        {{"staff", QVariant::fromValue(model.get())}, {"width", 1280}, {"height", 800}}));
    EXPECT_FALSE(ui.root()->isVisible());
    // Advancing runs the due timers at once, so the checks need no waiting. The warning opens at
    // 60 s with 5 left, shows 3 at 62 s, and changes colour at 63 s with 2 left.
    timers.advance(60s);
    ASSERT_TRUE(ui.root()->isVisible());
    EXPECT_EQ(text("idleWarningSeconds"), "5");
    EXPECT_EQ(text("idleWarningMessage"), "No activity detected. You will be signed out in 5 seconds.");
    const QColor calm = ui.find("idleWarningSeconds")->property("color").value<QColor>();
    timers.advance(2s);
    EXPECT_EQ(text("idleWarningSeconds"), "3");
    EXPECT_EQ(ui.find("idleWarningSeconds")->property("color").value<QColor>(), calm);
    timers.advance(1s);
    EXPECT_NE(ui.find("idleWarningSeconds")->property("color").value<QColor>(), calm) << "red below 3 seconds";
    shots("idle_warning");
    ui.click(ui.findItem("idleWarningCard"), QPointF(10, 10));
    EXPECT_TRUE(ui.root()->isVisible()) << "a tap on the card does nothing";
    ui.click(ui.findItem("idleWarningContinue"));
    EXPECT_FALSE(ui.root()->isVisible());
    EXPECT_TRUE(session->signedIn());

    // Continue started the idle time afresh, so it takes the full 60 s to the warning plus its 5 s
    // countdown to sign out.
    timers.advance(65s);
    EXPECT_FALSE(session->signedIn()) << "left alone, the countdown signs out";
}

TEST_F(SigninScreens, ThePrivilegeDialogRefusesThenGrants) {
    ASSERT_TRUE(test::waitFor(session->login("1122")));
    ASSERT_TRUE(loadPopup("PrivilegeDialog", {{"vm", QVariant::fromValue(dialog.get())}}));
    QObject* popup = ui.find("popup");
    std::optional<bool> answer;
    // The dialog and the result go in as parameters, not captures: the lambda is a temporary that
    // is gone after this statement, while the coroutine is still waiting for an answer. The
    // references stay good because both objects outlive the wait.
    auto asking = [](staff::PrivilegeDialogViewModel& vm, std::optional<bool>& out) -> QCoro::Task<> {
        out = co_await vm.ask(Permission::voidTicket);
    }(*dialog, answer);
    // A popup's opened turns true only when its enter transition has finished, so the clicks that
    // follow meet a dialog at rest.
    ASSERT_TRUE(test::waitUntil([&] { return popup->property("opened").toBool(); }));
    EXPECT_EQ(anywhere("privilegeDialogTitle")->property("text").toString(), "Manager Required");
    EXPECT_EQ(anywhere("privilegeDialogCard")->property("color").value<QColor>().alpha(), 255)
        << "nothing behind the card shows through the PIN dots";
    typePin("2222", "pinNumpadKey_");
    // A refusal ends the attempt but not the question: the dialog stays open and ask() is still
    // waiting, so the manager can try again.
    ASSERT_TRUE(test::waitUntil([&] { return dialog->error() && !dialog->busy(); }));
    EXPECT_EQ(dialog->filledCount(), 0);
    EXPECT_TRUE(
        test::waitUntil([&] { return anywhere("privilegeDialogError")->property("opacity").toDouble() > 0.9; }));
    ASSERT_TRUE(shakeEnds(popup, "privilegeShakeAnimation"));
    shots("privilege_dialog_refused");
    ui.click(anywhere("pinNumpadKey_1"));
    EXPECT_FALSE(dialog->error()) << "the next digit hides the error";
    // With the 1 clicked just before, this completes 1357, Grace's PIN. Leo stays the signed-in
    // member; the session only gains her elevation.
    typePin("357", "pinNumpadKey_");
    ASSERT_TRUE(test::waitUntil([&] { return answer.has_value(); }));
    EXPECT_TRUE(*answer);
    EXPECT_TRUE(session->canWithElevation(Permission::voidTicket));
    EXPECT_TRUE(test::waitUntil([&] { return !popup->property("visible").toBool(); }));

    // Escape cancels as Cancel does.
    std::optional<bool> escaped;
    auto again = [](staff::PrivilegeDialogViewModel& vm, std::optional<bool>& out) -> QCoro::Task<> {
        out = co_await vm.ask(Permission::refundOrder);
    }(*dialog, escaped);
    // The dialog opens again although the token just granted also lists refundOrder, so ask() puts
    // the question each time it is called here.
    ASSERT_TRUE(test::waitUntil([&] { return popup->property("opened").toBool(); }));
    QTest::keyClick(&ui.view(), Qt::Key_Escape);
    // The optional tells a cancelled question from one still open: Escape must deliver false, not
    // leave the caller waiting.
    ASSERT_TRUE(test::waitUntil([&] { return escaped.has_value(); }));
    EXPECT_FALSE(*escaped);
    EXPECT_TRUE(test::waitUntil([&] { return !popup->property("visible").toBool(); }));
}

TEST_F(SigninScreens, ReconnectRefusesABadAddressAndTrimsAGoodOne) {
    staff::ReconnectPrimaryViewModel vm;
    vm.setModel(model.get());
    ASSERT_TRUE(loadPinScreen()) << "the PIN screen owns its dialog's view-model";
    EXPECT_EQ(pinVm()->reconnect()->model(), model.get());
    QSignalSpy accepted(&vm, &staff::ReconnectPrimaryViewModel::accepted);
    QSignalSpy toasts(&vm, &staff::ReconnectPrimaryViewModel::toastError);
    // The first address has only three parts; the second has four, but 256 is above the 255 an
    // IPv4 part can hold.
    for (const char* bad : {"192.168.1", "192.168.1.256"}) {
        SCOPED_TRACE(bad);
        vm.setAddress(bad);
        EXPECT_TRUE(vm.errorText().isEmpty()) << "a change clears the error";
        vm.confirm();
        EXPECT_EQ(vm.errorText(), "Enter a valid IP address, e.g. 192.168.1.10.");
    }
    vm.setAddress("  192.168.1.20 ");
    vm.confirm();
    // The spy has listened since before the bad addresses, so a count of one also shows that
    // neither of them was accepted.
    ASSERT_EQ(accepted.size(), 1);
    EXPECT_EQ(accepted.front().front().toString(), "192.168.1.20");

    int scans = 0;
    // An empty result means the scan found no primary, which the view-model reports as a toast and
    // not as a change of address.
    model->hooks().scanForPrimary = [&]() -> QCoro::Task<std::optional<QString>> {
        ++scans;
        return test::ready<std::optional<QString>>(std::nullopt);
    };
    vm.scan();
    ASSERT_TRUE(test::waitUntil([&] { return !vm.scanning(); }));
    EXPECT_EQ(toasts.size(), 1) << "nothing found";
    model->hooks().scanForPrimary = []() -> QCoro::Task<std::optional<QString>> {
        co_return QStringLiteral("10.0.0.9");
    };
    vm.scan();
    ASSERT_TRUE(test::waitUntil([&] { return !vm.scanning(); }));
    EXPECT_EQ(vm.address(), "10.0.0.9");

    // A window of its own, which goes before the dialog's view-model.
    test::QmlHarness popup;
    ASSERT_TRUE(loadPopup(popup, "ReconnectPrimaryDialog", {{"vm", QVariant::fromValue(&vm)}}));
    // openWith is called by name through the meta-object, and a QML function's untyped parameter
    // is a QVariant, so the string must be wrapped in one for the call to match.
    QMetaObject::invokeMethod(popup.find("popup"), "openWith", Q_ARG(QVariant, QVariant(QStringLiteral("192.168.1.100"))));
    ASSERT_TRUE(test::waitUntil([&] { return popup.find("popup")->property("opened").toBool(); }));
    popup.shotEveryLook("reconnect_dialog");
}

} // namespace
