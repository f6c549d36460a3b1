/*
 * Drives the help center sheet and the tour dialogs through their real QML in a harness window,
 * and checks the account notice rule on the view model alone. A HelpRig supplies in-memory
 * preferences and a fake account, and records each navigation and tour start that the view model
 * asks for through its ports. The window tests share one rhythm: open, wait until a named item is
 * visible, read its properties or click it, then wait for the result. English is made active
 * before each harness is built, because the expected texts are English.
 */
#include "core/device/device_preferences.h"
#include "features/front_desk/data/cloud_upload_notice.h"
#include "features/tour/data/tour_prefs.h"
#include "features/tour/presentation/help_center_view_model.h"
#include "qml_harness.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/kit_dialogs.h"
#include "wait.h"

#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>

using namespace glimmerpad;
using namespace glimmerpad::tour;

namespace {

// The cloud account status as this device would read it; unreadable when told.
class FakeAccount final : public checkin::CloudAccountPort {
public:
    // The co_return below makes this a coroutine, so the throw is kept in the returned task and
    // reaches the caller at co_await, not at the call itself.
    QCoro::Task<std::optional<QString>> cloudUserStatus() override {
        if (unreadable)
            throw checkin::CloudAccountUnavailable();
        const std::optional<QString> value = status;
        co_return value;
    }
    // The tests here depend only on the status read, so both operations finish at once without
    // touching `status`.
    QCoro::Task<bool> registerAccount() override { co_return false; }
    QCoro::Task<> completeEnableCloudUpload() override { co_return; }

    // Empty means that no status was ever stored. That is a valid answer and differs from
    // `unreadable`, where the read itself fails.
    std::optional<QString> status;
    bool unreadable = false;
};

// Gives null when no visible item has the name, so the same call finds an item and proves that one
// is absent.
QQuickItem* shown(QQuickItem* from, const QString& name) {
    return test::findVisibleItem(from, name);
}

// A missing item reads as an empty string, so a comparison fails with a readable message instead
// of dereferencing null.
QString textOf(QQuickItem* from, const QString& name) {
    QQuickItem* item = shown(from, name);
    return item ? item->property("text").toString() : QString();
}

QUrl tourDialog(const char* file) {
    return QUrl(QStringLiteral("qrc:/Glimmerpad/features/tour/presentation/") + QString::fromLatin1(file));
}

// Puts a dialog's answer where a test can poll it: the outer optional stays empty until the dialog
// has answered. Both parameters are taken by value, so the coroutine frame owns the task and
// shares the box for as long as it waits.
QCoro::Task<> keepAnswer(QCoro::Task<QVariant> task, std::shared_ptr<std::optional<QVariant>> into) {
    const QVariant value = co_await std::move(task);
    *into = value;
}

// `prefs` refers to `store`, so `store` has to be declared first. The port callbacks capture this
// rig's address, so the rig must stay in place and outlive the view model; each test declares it
// before `vm`.
struct HelpRig {
    device::InMemoryDevicePreferences store;
    TourPrefs prefs{store};
    // Shared with the ports, so a test can still change the status after handing them over.
    std::shared_ptr<FakeAccount> account = std::make_shared<FakeAccount>();
    bool primary = true;
    QStringList went;
    std::vector<int> startedAt;

    HelpCenterViewModel::Ports ports(KitDialogs* dialogs) {
        HelpCenterViewModel::Ports p;
        p.isPrimary = [this] { return primary; };
        p.account = account;
        p.go = [this](const QString& location) { went << location; };
        // Without dialogs `show` stays unset, which is enough for a test that calls load() and
        // never open().
        if (dialogs)
            p.show = [dialogs](QUrl url, QVariantMap properties) { return dialogs->showAt(std::move(url), std::move(properties)); };
        p.startTour = [this](int index) { startedAt.push_back(index); };
        return p;
    }
};

} // namespace

// The notice needs both a primary device and a status that was read and is not "registered". A
// missing status counts as not registered, so a primary with nothing stored shows it, while a
// primary whose read fails hides it.
TEST(HelpCenter, TheAccountNoticeShowsOnThePrimaryUntilTheAccountIsRegisteredAndNeverOnASecondary) {
    struct Case {
        const char* name;
        bool primary;
        std::optional<QString> status;
        bool unreadable;
        bool visible;
    };
    const Case cases[] = {
        {"primary, anonymous", true, QStringLiteral("anonymous"), false, true},
        {"primary, never stored", true, std::nullopt, false, true},
        {"primary, registered", true, QStringLiteral("registered"), false, false},
        {"secondary, anonymous", false, QStringLiteral("anonymous"), false, false},
        {"secondary, never stored", false, std::nullopt, false, false},
        {"primary, status unreadable", true, std::nullopt, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh rig for each row keeps one row's role and status out of the next.
        HelpRig rig;
        rig.primary = c.primary;
        rig.account->status = c.status;
        rig.account->unreadable = c.unreadable;
        HelpCenterViewModel vm(&rig.prefs, rig.ports(nullptr));
        // The status arrives through a coroutine, so accountVisible() is read only after load()
        // has finished.
        test::waitFor(vm.load());
        EXPECT_EQ(vm.accountVisible(), c.visible);
    }
}

TEST(HelpCenter, TheSheetListsTheToursWithTheirMarksAndTheQuestionsAndAnswersWhatWasTapped) {
    setActiveLanguage(AppLanguage::English);
    test::QmlHarness harness(QSize(1280, 800));
    ASSERT_TRUE(harness.loadBlank());
    // The root is asked for through a callback that refers to the harness, so the harness must
    // outlive the dialogs.
    KitDialogs dialogs{[&] { return harness.root(); }};
    // Qt Quick places an open popup in the window's overlay, not inside the loaded root item, so
    // searches start from the window's content item.
    QQuickItem* window = harness.view().contentItem();
    HelpRig rig;
    rig.account->status = QStringLiteral("anonymous");
    // Set before the sheet opens, so that the first showing has one finished tour beside two
    // unfinished ones.
    rig.prefs.setComplete(QStringLiteral("core"));
    HelpCenterViewModel vm(&rig.prefs, rig.ports(&dialogs));
    // The rows re-word with the language, as the tour feature has them do in the program.
    QObject::connect(AppLocalizations::of(*harness.view().engine()), &AppLocalizations::languageChanged, &vm,
                     &HelpCenterViewModel::changed);

    vm.open();
    // The account block depends on the status read, so its appearance shows that the sheet is up
    // and the status has been applied.
    ASSERT_TRUE(test::waitUntil([&] { return shown(window, QStringLiteral("helpCenterAccount")); }));
    EXPECT_EQ(textOf(window, QStringLiteral("helpCenterTitle")), QStringLiteral("Help Center"));
    QQuickItem* fill = shown(window, QStringLiteral("helpCenterSheetFill"));
    ASSERT_TRUE(fill);
    EXPECT_EQ(fill->property("color").value<QColor>().alpha(), 255) << "the screen under the sheet does not show through";
    EXPECT_EQ(textOf(window, QStringLiteral("helpCenterAccountText")),
              QStringLiteral("Your account isn't active yet. Verify your email to unlock cloud backup, online booking, "
                             "and other cloud features."));
    struct Row {
        const char* id;
        const char* title;
        const char* icon;
    };
    // Only "core" was marked complete above, so it alone has the check mark. Its button still
    // reads "Start" like the others: a finished tour can be taken again.
    const Row rows[] = {{"core", "Serve a customer (core flow)", "check-circle"},
                        {"closeout", "Close-out & reports", "play-circle"},
                        {"setup", "Set up your store", "play-circle"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        const QString id = QString::fromLatin1(r.id);
        EXPECT_EQ(textOf(window, "helpCenterTourTitle_" + id), QString::fromUtf8(r.title));
        QQuickItem* icon = shown(window, "helpCenterTourIcon_" + id);
        ASSERT_TRUE(icon);
        EXPECT_EQ(icon->property("name").toString(), QString::fromLatin1(r.icon));
        EXPECT_EQ(textOf(window, "helpCenterTourStart_" + id), QStringLiteral("Start"));
    }
    // The items are named by position, so this list fixes the order of the questions as well as
    // their wording.
    const QStringList questions = {"How do I change a service's price?", "How do I refund a transaction?",
                                   "Where do I see the Z-report / daily totals?", "How do I add a second device?",
                                   "I forgot my PIN — what now?", "How do I apply a discount at checkout?",
                                   "How do I set up tips?", "How do I turn on cloud backup?"};
    for (int i = 0; i < questions.size(); ++i) {
        EXPECT_EQ(textOf(window, "helpCenterFaqQuestion_" + QString::number(i)), questions[i]);
        EXPECT_FALSE(shown(window, "helpCenterFaqAnswer_" + QString::number(i))) << "folded until tapped";
    }
    // The checks that follow still compare English text, so English has to be active again once
    // these shots are taken.
    harness.shotEveryScript(QStringLiteral("help_center"));

    // Question 2 is opened first and left open, so that opening question 0 has something to fold.
    harness.click(shown(window, QStringLiteral("helpCenterFaqToggle_2")));
    ASSERT_TRUE(test::waitUntil([&] { return shown(window, QStringLiteral("helpCenterFaqAnswer_2")); }));
    EXPECT_EQ(textOf(window, QStringLiteral("helpCenterFaqAnswer_2")),
              QStringLiteral("Reports → Session History shows the Z-report; the session close-out screen reconciles the till."));
    harness.click(shown(window, QStringLiteral("helpCenterFaqToggle_0")));
    ASSERT_TRUE(test::waitUntil([&] { return shown(window, QStringLiteral("helpCenterFaqAnswer_0")); }));
    EXPECT_FALSE(shown(window, QStringLiteral("helpCenterFaqAnswer_2"))) << "one answer open at a time";
    harness.look(QStringLiteral("help_center_answer_en_light"), AppLanguage::English, false);

    // Start closes the sheet, then starts the chain at that row.
    harness.click(shown(window, QStringLiteral("helpCenterTourStart_setup")));
    ASSERT_TRUE(test::waitUntil([&] { return !rig.startedAt.empty(); }));
    // Rows count from zero: core is 0, closeout 1 and setup 2, so tapping the setup row must
    // report 2.
    EXPECT_EQ(rig.startedAt, std::vector<int>{2});
    // Read without a wait: by the time the start is recorded, the sheet must already be gone.
    EXPECT_FALSE(shown(window, QStringLiteral("helpCenterSheet")));

    // The same view model opens a second time, so closing the sheet through Start must leave it
    // reusable.
    vm.open();
    ASSERT_TRUE(test::waitUntil([&] { return shown(window, QStringLiteral("helpCenterVerify")); }));
    harness.click(shown(window, QStringLiteral("helpCenterVerify")));
    ASSERT_TRUE(test::waitUntil([&] { return !rig.went.isEmpty(); }));
    EXPECT_EQ(rig.went, QStringList{"/settings/cloud-sync"});
    // Still the single start from before: Verify navigates and starts no tour.
    EXPECT_EQ(rig.startedAt, std::vector<int>{2});
}

TEST(HelpCenter, ACompletedTourChangesItsMarkInTheOpenSheet) {
    setActiveLanguage(AppLanguage::English);
    test::QmlHarness harness(QSize(1280, 800));
    ASSERT_TRUE(harness.loadBlank());
    KitDialogs dialogs{[&] { return harness.root(); }};
    QQuickItem* window = harness.view().contentItem();
    HelpRig rig;
    // The fake's status is left empty, which would show the notice on a primary, so its absence
    // below comes from the role alone.
    rig.primary = false;
    HelpCenterViewModel vm(&rig.prefs, rig.ports(&dialogs));
    vm.open();
    // Waits on a tour row, since the account block that the previous test waits for does not
    // appear on a secondary.
    ASSERT_TRUE(test::waitUntil([&] { return shown(window, QStringLiteral("helpCenterTourIcon_closeout")); }));
    EXPECT_FALSE(shown(window, QStringLiteral("helpCenterAccount"))) << "a secondary has no account block";
    EXPECT_EQ(shown(window, QStringLiteral("helpCenterTourIcon_closeout"))->property("name").toString(), QStringLiteral("play-circle"));
    // Written straight to the preferences while the sheet is open, with no call to the view model,
    // so the mark can change only if the view model follows the preferences.
    rig.prefs.setComplete(QStringLiteral("closeout"));
    ASSERT_TRUE(test::waitUntil([&] {
        // Looked up again on each poll, because a change to the rows may recreate the item and
        // leave an earlier pointer dangling.
        QQuickItem* icon = shown(window, QStringLiteral("helpCenterTourIcon_closeout"));
        return icon && icon->property("name").toString() == u"check-circle";
    }));
    harness.look(QStringLiteral("help_center_secondary_en_light"), AppLanguage::English, false);
}

TEST(TourDialogs, TheWelcomeAndChapterDialogsAnswerOnlyByTheirButtons) {
    struct Case {
        const char* name;
        const char* file;
        QVariantMap properties;
        QStringList buttons;
        const char* press;
        bool answer;
    };
    // `buttons` is compared in order, so each row lists its names in the order in which the loop
    // below probes them.
    const Case cases[] = {
        {"welcome, Maybe later", "WelcomeTourDialog.qml", {}, {"welcomeTourLater", "welcomeTourStart"}, "welcomeTourLater", false},
        {"welcome, Start tour", "WelcomeTourDialog.qml", {}, {"welcomeTourLater", "welcomeTourStart"}, "welcomeTourStart", true},
        {"chapter with a next tour, Continue", "ChapterCompleteDialog.qml", {{"hasNext", true}},
         {"chapterCompleteDone", "chapterCompleteNext"}, "chapterCompleteNext", true},
        {"chapter with a next tour, Done", "ChapterCompleteDialog.qml", {{"hasNext", true}},
         {"chapterCompleteDone", "chapterCompleteNext"}, "chapterCompleteDone", false},
        {"last chapter offers only Done", "ChapterCompleteDialog.qml", {{"hasNext", false}}, {"chapterCompleteDone"},
         "chapterCompleteDone", false},
    };
    setActiveLanguage(AppLanguage::English);
    test::QmlHarness harness(QSize(1280, 800));
    ASSERT_TRUE(harness.loadBlank());
    KitDialogs dialogs{[&] { return harness.root(); }};
    QQuickItem* window = harness.view().contentItem();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto answer = std::make_shared<std::optional<QVariant>>();
        auto flow = keepAnswer(dialogs.showAt(tourDialog(c.file), c.properties), answer);
        ASSERT_TRUE(test::waitUntil([&] { return shown(window, QString::fromLatin1(c.press)); }));
        QStringList buttons;
        // All four names are probed for both dialogs, so a button that does not belong to the one
        // on screen also fails the comparison.
        for (const char* name : {"welcomeTourLater", "welcomeTourStart", "chapterCompleteDone", "chapterCompleteNext"})
            if (shown(window, QString::fromLatin1(name)))
                buttons << QString::fromLatin1(name);
        EXPECT_EQ(buttons, c.buttons);

        // A point 8 pixels in from the corner of a 1280 by 800 window lies well outside a dialog
        // in the middle.
        harness.click(harness.root(), QPointF(8, 8));
        // There is no event to wait for when nothing should happen, so the event loop gets a short
        // time in which a wrong close would show itself.
        QTest::qWait(50);
        EXPECT_FALSE(answer->has_value()) << "a tap outside does not close it";
        harness.click(shown(window, QString::fromLatin1(c.press)));
        ASSERT_TRUE(test::waitUntil([&] { return answer->has_value(); }));
        // The first star opens the shared pointer and the second the optional, which the wait
        // above has shown to be filled.
        EXPECT_EQ(**answer, QVariant(c.answer));
        // The answer can arrive while the dialog is still leaving. The next row may open the same
        // file with the same item names, so the old one must be out of sight first.
        ASSERT_TRUE(test::waitUntil([&] { return !shown(window, QString::fromLatin1(c.press)); }));
    }
}

TEST(TourDialogs, TheirTextsInEveryScript) {
    setActiveLanguage(AppLanguage::English);
    test::QmlHarness harness(QSize(1280, 800));
    ASSERT_TRUE(harness.loadBlank());
    KitDialogs dialogs{[&] { return harness.root(); }};
    QQuickItem* window = harness.view().contentItem();
    struct Case {
        const char* shot;
        const char* file;
        QVariantMap properties;
        const char* textName;
        const char* text;
    };
    // The two chapter rows check different items: the message when another tour follows, the title
    // when none does.
    const Case cases[] = {
        {"tour_welcome_dialog", "WelcomeTourDialog.qml", {}, "welcomeTourMessage",
         "Spend 2 minutes seeing how to serve a customer, from check-in to checkout. You can replay it anytime from "
         "the Help button."},
        {"tour_chapter_dialog", "ChapterCompleteDialog.qml", {{"hasNext", true}}, "chapterCompleteMessage",
         "You finished this walkthrough."},
        {"tour_chapter_dialog_last", "ChapterCompleteDialog.qml", {{"hasNext", false}}, "chapterCompleteTitle", "Nice work!"},
        {"tour_starting_dialog", "TourStartingDialog.qml", {}, "tourStartingText", "Starting tour…"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shot);
        auto answer = std::make_shared<std::optional<QVariant>>();
        auto flow = keepAnswer(dialogs.showAt(tourDialog(c.file), c.properties), answer);
        ASSERT_TRUE(test::waitUntil([&] { return shown(window, QString::fromLatin1(c.textName)); }));
        EXPECT_EQ(textOf(window, QString::fromLatin1(c.textName)), QString::fromUtf8(c.text));
        harness.shotEveryScript(QString::fromLatin1(c.shot));
        // Closed from outside, as the launcher closes the starting card: no answer is false.
        QObject* popup = nullptr;
        // The popup object hangs below the root in the QObject tree even though it is drawn in the
        // overlay. Its class is private to Qt, so it is recognised by class name and closed
        // through the meta-object.
        for (QObject* o : harness.root()->findChildren<QObject*>())
            if (o->inherits("QQuickPopup") && o->property("opened").toBool())
                popup = o;
        ASSERT_TRUE(popup);
        QMetaObject::invokeMethod(popup, "close");
        ASSERT_TRUE(test::waitUntil([&] { return answer->has_value(); }));
        // An invalid QVariant converts to false, so a dialog closed without a button reads the
        // same as one that was declined.
        EXPECT_FALSE(answer->value().toBool());
        ASSERT_TRUE(test::waitUntil([&] { return !shown(window, QString::fromLatin1(c.textName)); }));
    }
}
