// The calendar header as staff see it: the date pill and its arrows, the view switch, the staff and
// status filters with their menus, the inbox while requests wait and the new-appointment button,
// each reporting its taps to the screen.

#include "app/theme/theme_controller.h"
#include "qml_harness.h"
#include "shared/l10n/app_localizations.h"
#include "wait.h"

#include <QFile>
#include <QQuickItem>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace glimmerpad;

namespace {

// The header as the screen builds it, its state held by the page and every report written down.
const QByteArray kHeaderPage = R"(import QtQuick
import Glimmerpad

Rectangle {
    id: page
    property var events: []
    property var selected: []
    property var filter: undefined
    property int pending: 0
    property int view: 1
    width: 1280
    height: 420
    property real stripWidth: width
    function note(what) { events = events.concat([what]) }
    color: Theme.pageBackground
    ApptHeader {
        objectName: "header"
        width: page.stripWidth
        dateLabel: ApptCalendar.dateLabel(page.view, new Date(2025, 2, 30))
        view: page.view
        selectedStaffIds: page.selected
        staffEntries: [{id: 1, name: "Ava Lin", initials: "AL"}, {id: 2, name: "Ben Wu", initials: "BW"},
                       {id: 7, name: "Chloe Tsai", initials: "CT"}, {id: 10, name: "Dan Ho", initials: "DH"},
                       {id: 12, name: "Eve Kao", initials: "EK"}]
        statusFilter: page.filter
        pendingRequestCount: page.pending
        onPrevious: page.note("previous")
        onNext: page.note("next")
        onToday: page.note("today")
        onDateTapped: page.note("date")
        onViewChosen: (v) => page.note("view " + v)
        onNewAppointment: page.note("new")
        onInbox: page.note("inbox")
        onStaffToggled: (id) => page.note("staff " + id)
        onOnShiftChosen: page.note("onShift")
        onClearChosen: page.note("clear")
        onResourcesToggled: page.note("resources")
        onStatusChosen: (key) => page.note("status " + (key === undefined ? "none" : key))
    }
}
)";

// Writes the QML above to a temporary folder and loads it from there. The folder is declared
// before the harness, so it is destroyed after it and the file outlives the view that was loaded
// from it.
struct HeaderPage {
    QTemporaryDir dir;
    test::QmlHarness harness{QSize(1280, 420)};
    bool loaded = false;
    HeaderPage() {
        // Set before the load, so the first texts the page shows are English whatever ran earlier.
        setActiveLanguage(AppLanguage::English);
        QFile file(dir.filePath(QStringLiteral("HeaderPage.qml")));
        file.open(QIODevice::WriteOnly);
        file.write(kHeaderPage);
        // Closing flushes the text to disk, which has to happen before the harness reads the file.
        file.close();
        // Kept as a flag because gtest's ASSERT macros cannot return from a constructor; each test
        // asserts it before touching the page.
        loaded = harness.loadUrl(QUrl::fromLocalFile(file.fileName()));
    }
    // Tests switch the language, which is shared by the whole process, so it is put back even when
    // an ASSERT leaves a test early.
    ~HeaderPage() { setActiveLanguage(AppLanguage::English); }
    QQuickItem* root() { return harness.root(); }
    // Null when no visible item has the name, which is how the tests state that something is
    // hidden. The search starts at the window's content item, above the page root, so it is not
    // limited to the page's own children.
    QQuickItem* shown(const QString& name) { return test::findVisibleItem(harness.view().contentItem(), name); }
    QString text(const QString& name) { return test::visibleText(shown(name)); }
    // Events are drained after the click so the page has noted its report before the caller reads
    // events(). A failed ASSERT here leaves only this helper; the test itself runs on.
    void tap(const QString& name) {
        QQuickItem* item = shown(name);
        ASSERT_TRUE(item) << name.toStdString();
        harness.click(item);
        ASSERT_TRUE(test::drainEvents());
    }
    QStringList events() { return root()->property("events").toStringList(); }
    // Plays the screen changing its state: the header's bindings read these page properties, and
    // the frame wait lets them settle. The name must be a property declared on the page, because
    // setProperty would otherwise just add a dynamic property that no binding reads.
    void set(const char* name, const QVariant& value) {
        root()->setProperty(name, value);
        ASSERT_TRUE(harness.waitForFrame());
    }
};

// The page only notes what it is told and never changes its view, so view 1 is still selected when
// its own segment is tapped and must report all the same.
TEST(ApptHeader, EveryControlReportsItsTapAndTheSelectedViewStillReports) {
    HeaderPage page;
    ASSERT_TRUE(page.loaded);
    ASSERT_TRUE(page.harness.waitForFrame());
    // JavaScript months count from 0, so new Date(2025, 2, 30) is March 30. View 1 labels the
    // seven days from there, which cross into April and so name both months.
    EXPECT_EQ(page.text(QStringLiteral("apptHeaderDate")), QStringLiteral("Mar 30 \u2013 Apr 5"));
    EXPECT_EQ(page.text(QStringLiteral("apptHeaderToday")), QStringLiteral("Today"));
    for (const char* name : {"apptHeaderPrevious", "apptHeaderDate", "apptHeaderNext", "apptHeaderToday",
                             "apptViewSegment-1", "apptViewSegment-2", "apptNewButton"})
        page.tap(QString::fromLatin1(name));
    EXPECT_EQ(page.events(), (QStringList{"previous", "date", "next", "today", "view 1", "view 2", "new"}));
}

TEST(ApptHeader, TheInboxShowsOnlyWhileRequestsWaitWithTheirCount) {
    HeaderPage page;
    ASSERT_TRUE(page.loaded);
    ASSERT_TRUE(page.harness.waitForFrame());
    EXPECT_FALSE(page.shown(QStringLiteral("apptInboxButton"))) << "nothing waits: no way to the inbox";
    // 250 must appear in full, so a large count is neither capped nor shortened.
    for (const int count : {1, 250}) {
        page.set("pending", count);
        EXPECT_EQ(page.text(QStringLiteral("apptInboxCount")), QString::number(count));
    }
    page.tap(QStringLiteral("apptInboxButton"));
    EXPECT_EQ(page.events(), QStringList{"inbox"});
}

// The page notes a chosen status without applying it, so the filter changes only where the test
// sets it. That keeps what the header reports apart from what it is given to show.
TEST(ApptHeader, TheStatusMenuChecksTheFilterAndReportsOnlyAChoice) {
    HeaderPage page;
    ASSERT_TRUE(page.loaded);
    ASSERT_TRUE(page.harness.waitForFrame());
    EXPECT_EQ(page.text(QStringLiteral("apptStatusFilterLabel")), QStringLiteral("Status"));
    EXPECT_FALSE(page.shown(QStringLiteral("apptStatusFilterDot")));
    page.tap(QStringLiteral("apptStatusFilterButton"));
    QQuickItem* all = page.shown(QStringLiteral("apptStatusEntry-all"));
    ASSERT_TRUE(all);
    EXPECT_TRUE(all->property("checked").toBool()) << "no filter checks All";
    EXPECT_EQ(page.text(QStringLiteral("apptStatusEntry-no_show")), QStringLiteral("No Show"));
    // All reports an undefined key, which the page writes down as "none".
    page.tap(QStringLiteral("apptStatusEntry-all"));
    EXPECT_EQ(page.events(), QStringList{"status none"}) << "All reports no key";

    page.tap(QStringLiteral("apptStatusFilterButton"));
    ASSERT_TRUE(page.shown(QStringLiteral("apptStatusMenu")));
    // A point halfway across and near the bottom of the 420 high page, away from the header's
    // controls, so the click can only dismiss the menu.
    page.harness.click(page.root(), QPointF(640, 400));
    ASSERT_TRUE(test::drainEvents());
    EXPECT_FALSE(page.shown(QStringLiteral("apptStatusMenu")));
    // The one event is still the "status none" from the earlier tap on All.
    EXPECT_EQ(page.events().size(), 1) << "closing the menu outside reports nothing";

    // With a filter set, the button takes the status name as its label in place of "Status" and
    // shows the dot.
    page.set("filter", QStringLiteral("no_show"));
    EXPECT_EQ(page.text(QStringLiteral("apptStatusFilterLabel")), QStringLiteral("No Show"));
    EXPECT_TRUE(page.shown(QStringLiteral("apptStatusFilterDot")));
    // Switched while the filter is set: the label has to follow the language without the page
    // being loaded again.
    setActiveLanguage(AppLanguage::TraditionalChinese);
    ASSERT_TRUE(page.harness.waitForFrame());
    EXPECT_EQ(page.text(QStringLiteral("apptStatusFilterLabel")), QStringLiteral("未出現"));
    page.tap(QStringLiteral("apptStatusFilterButton"));
    EXPECT_TRUE(page.shown(QStringLiteral("apptStatusEntry-no_show"))->property("checked").toBool());
    page.harness.look(QStringLiteral("appt_header_status-menu_zh_Hant_light"), AppLanguage::TraditionalChinese, false);
    page.harness.look(QStringLiteral("appt_header_status-menu_en_dark"), AppLanguage::English, true);
    // The filter is still no_show, so this taps the entry that is already checked.
    page.tap(QStringLiteral("apptStatusEntry-no_show"));
    EXPECT_EQ(page.events().last(), QStringLiteral("status no_show")) << "the checked entry reports again";
}

// The page never applies a toggle or a clear, so every check mark that changes while the popover
// is open must come from the popover's own copy. The page's selection counts again at the next
// opening.
TEST(ApptHeader, TheStaffPopoverWorksOnItsOwnCopyUntilItCloses) {
    HeaderPage page;
    ASSERT_TRUE(page.loaded);
    // Two of the page's five staff entries, hence "Staff (2/5)". The numbers are staff ids, not
    // positions in the list.
    page.set("selected", QVariantList{2, 7});
    EXPECT_EQ(page.text(QStringLiteral("apptStaffFilterLabel")), QStringLiteral("Staff (2/5)"));
    page.tap(QStringLiteral("apptStaffFilterButton"));
    ASSERT_TRUE(page.shown(QStringLiteral("apptStaffPopover")));
    // False both for an unchecked mark and for one that is not visible, so a negative check alone
    // does not prove that the row is there.
    const auto checked = [&](int id) {
        QQuickItem* mark = page.shown(QStringLiteral("apptStaffCheck-%1").arg(id));
        return mark && mark->property("checked").toBool();
    };
    EXPECT_TRUE(checked(2) && checked(7) && !checked(1));
    page.harness.look(QStringLiteral("appt_header_staff-popover_en_light"), AppLanguage::English, false);
    page.harness.look(QStringLiteral("appt_header_staff-popover_zh_Hans_dark"), AppLanguage::SimplifiedChinese, true);
    // The popover is still open here; the rest of the test goes on in English after the Chinese
    // look.
    setActiveLanguage(AppLanguage::English);

    // The page's selection stays at 2 and 7, so the mark on 1 cannot have come from there.
    page.tap(QStringLiteral("apptStaffRow-1"));
    EXPECT_TRUE(checked(1)) << "checked at once, though the screen has not answered";
    EXPECT_TRUE(page.shown(QStringLiteral("apptStaffPopover")));
    page.tap(QStringLiteral("apptStaffClear"));
    EXPECT_FALSE(checked(1) || checked(2) || checked(7));
    EXPECT_TRUE(page.shown(QStringLiteral("apptStaffPopover"))) << "Clear leaves it open";
    page.tap(QStringLiteral("apptStaffDone"));
    EXPECT_FALSE(page.shown(QStringLiteral("apptStaffPopover")));
    // Done closes the popover without a report of its own; the toggle and the clear were each
    // reported when tapped.
    EXPECT_EQ(page.events(), (QStringList{"staff 1", "clear"}));

    // The screen's selection when it opens again; On shift and the resources row close it.
    page.set("selected", QVariantList{10});
    page.tap(QStringLiteral("apptStaffFilterButton"));
    // Id 1 was ticked in the first opening. Finding only the new selection shows that the old copy
    // was dropped.
    EXPECT_TRUE(checked(10) && !checked(1));
    page.tap(QStringLiteral("apptStaffOnShift"));
    EXPECT_FALSE(page.shown(QStringLiteral("apptStaffPopover")));
    // On shift closed the popover, so it has to be opened again to reach the resources row.
    page.tap(QStringLiteral("apptStaffFilterButton"));
    page.tap(QStringLiteral("apptStaffResources"));
    EXPECT_FALSE(page.shown(QStringLiteral("apptStaffPopover")));
    // Skips the two events of the first opening, "staff 1" and "clear".
    EXPECT_EQ(page.events().mid(2), (QStringList{"onShift", "resources"}));
}

// Only the header's strip is narrowed; the window keeps its 1280. Both languages are tried because
// the label's length, and so the room it needs, differs between them.
TEST(ApptHeader, ANarrowHeaderShowsTheNewButtonAsItsIconWithTheLabelAsTooltip) {
    HeaderPage page;
    ASSERT_TRUE(page.loaded);
    struct Case {
        int width;
        bool label;
    };
    // Wide comes first, so the second language starts from the narrow strip and also covers the
    // label coming back.
    const Case cases[] = {{1280, true}, {960, false}};
    for (const AppLanguage language : {AppLanguage::English, AppLanguage::TraditionalChinese}) {
        setActiveLanguage(language);
        for (const Case& c : cases) {
            page.set("stripWidth", c.width);
            // Waiting requests bring up the inbox button, which takes room in the same row as the
            // new-appointment button.
            page.set("pending", 3);
            QQuickItem* button = page.shown(QStringLiteral("apptNewButton"));
            ASSERT_TRUE(button);
            // The row lays itself out again once the button has measured the room it is left.
            EXPECT_TRUE(test::waitUntil([&] { return button->property("showsLabel").toBool() == c.label; })) << c.width;
            // The property can change before the items are laid out, so a frame passes before the
            // label item itself is looked up.
            ASSERT_TRUE(page.harness.waitForFrame());
            EXPECT_EQ(page.shown(QStringLiteral("apptNewButtonLabel")) != nullptr, c.label);
            // With the label hidden, the button must still carry its translated text, as that is
            // what the tooltip has to show.
            if (!c.label) {
                EXPECT_EQ(button->property("label").toString(),
                          language == AppLanguage::English ? QStringLiteral("New Appointment") : QStringLiteral("新增預約"));
            }
        }
    }
    setActiveLanguage(AppLanguage::English);
    // Back to full width for the looks that follow; three requests are still pending, so the inbox
    // belongs to them too.
    page.set("stripWidth", 1280);
    page.harness.look(QStringLiteral("appt_header_en_light"), AppLanguage::English, false);
    page.harness.look(QStringLiteral("appt_header_en_dark"), AppLanguage::English, true);
    page.harness.look(QStringLiteral("appt_header_zh_Hant_dark"), AppLanguage::TraditionalChinese, true);
    page.harness.look(QStringLiteral("appt_header_zh_Hans_light"), AppLanguage::SimplifiedChinese, false);
    page.set("stripWidth", 960);
    page.harness.look(QStringLiteral("appt_header_narrow_en_light"), AppLanguage::English, false);
}

} // namespace
