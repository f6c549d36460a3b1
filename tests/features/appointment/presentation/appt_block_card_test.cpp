// The block card as staff see it in a column: which marks show at which size, struck-through
// cancelled bookings, the conflict stripe, the focus ring, the overflow badge and the pending
// reschedule badge, in both themes and languages.

#include "qml_harness.h"
#include "shared/l10n/app_localizations.h"
#include "wait.h"

#include <QFile>
#include <QQuickItem>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace glimmerpad;

namespace {

// One card per case, each named; the day view's card (large) unless said.
const QByteArray kBlockCardPage = R"(import QtQuick
import Glimmerpad

Rectangle {
    id: page
    property int taps: 0
    color: Theme.pageBackground
    Flow {
        x: 16; y: 16
        width: 1168
        spacing: 12
        ApptBlockCard { objectName: "wide"; width: 300; height: 120; people: "Olivia Marchbank"; services: "Gel Manicure, Nail Art"
            timeText: "10:00 AM - 11:15 AM"; series: true; multiStaff: true; partySize: 3; pendingReschedule: true
            hasAlert: true; vip: true; depositStatus: "held"; processingFraction: 0.25; onTapped: page.taps += 1 }
        ApptBlockCard { objectName: "narrow"; width: 49; height: 120; people: "Ann"; services: "Cut"; series: true; multiStaff: true }
        ApptBlockCard { objectName: "middling"; width: 55; height: 120; people: "Ann"; services: "Cut"; series: true }
        ApptBlockCard { objectName: "seriesShown"; width: 56; height: 120; people: "Ann"; services: "Cut"; series: true }
        ApptBlockCard { objectName: "weekShort"; large: false; width: 200; height: 43; people: "Bo Park"; services: "Pedicure"
            hasAlert: true; vip: true }
        ApptBlockCard { objectName: "weekTall"; large: false; width: 200; height: 44; people: "Bo Park"; services: "Pedicure"
            hasAlert: true; vip: true }
        ApptBlockCard { objectName: "cancelled"; width: 220; height: 80; people: "Lucas Brennan"; services: "Nail Art"; status: "cancelled"
            series: true }
        ApptBlockCard { objectName: "conflict"; width: 220; height: 80; people: "Harper Quennell"; services: "Acrylic"; conflict: true }
        ApptBlockCard { objectName: "focused"; width: 220; height: 80; people: "Cy Lee"; services: "Cut"; status: "checked_in"; highlighted: true }
        ApptOverflowBadge { objectName: "overflow"; count: 1; onTapped: page.taps += 10 }
    }
}
)";

// Writes the QML page into a temporary directory, loads it from there and finds its cards by
// objectName. `loaded` is true only when the load succeeded and a frame followed, so a test
// asserts it before reading any card.
struct BlockCardPage {
    // Declared before the harness, so it is destroyed after it: the directory and the page file in
    // it outlive the engine that loaded them.
    QTemporaryDir dir;
    test::QmlHarness harness{QSize(1200, 420)};
    bool loaded = false;
    BlockCardPage() {
        setActiveLanguage(AppLanguage::English);
        // The file has to be closed before it is loaded, so that the buffered text is on disk when
        // the engine reads it.
        QFile file(dir.filePath(QStringLiteral("BlockCardPage.qml")));
        file.open(QIODevice::WriteOnly);
        file.write(kBlockCardPage);
        file.close();
        loaded = harness.loadUrl(QUrl::fromLocalFile(file.fileName())) && harness.waitForFrame();
    }
    // The active language is shared by the whole process, so it goes back to English here even
    // when an assertion ends the test while Chinese is set.
    ~BlockCardPage() { setActiveLanguage(AppLanguage::English); }
    QQuickItem* card(const char* name) { return harness.findItem(QString::fromLatin1(name)); }
    // A mark of a card, shown only when it is made and visible.
    bool shows(const char* cardName, const char* mark) {
        // The search for a mark starts at its own card. The cards reuse the same mark names, so a
        // search from the page could find another card's mark.
        QQuickItem* c = card(cardName);
        if (!c)
            return false;
        // A width of zero counts as not shown, which catches a mark that is made and visible but
        // takes up no room.
        QQuickItem* m = test::findVisibleItem(c, QString::fromLatin1(mark));
        return m && m->isVisible() && m->width() > 0;
    }
};

} // namespace

// Goes from the marks that fit each size to the name's text and font, the stripe colours, the
// badge's label in two languages and finally the taps. The language and tap steps change the page,
// so they come after the checks that only read it.
TEST(ApptBlockCard, ShowsTheMarksThatFitItsSize) {
    BlockCardPage page;
    ASSERT_TRUE(page.loaded);
    struct Case {
        const char* card;
        const char* mark;
        bool shown;
    };
    // The pairs sit on both sides of a limit. The series mark is absent at width 55 and present at
    // 56; the week card's services are absent at height 43 and present at 44. The week card shows
    // no time even at 44, while the large card does.
    for (const Case& c : {
             Case{"wide", "apptBlockSeries", true},      Case{"wide", "apptBlockMultiStaff", true},
             Case{"wide", "apptBlockParty", true},       Case{"wide", "apptPendingRescheduleBadge", true},
             Case{"wide", "apptBlockVip", true},         Case{"wide", "apptBlockAlert", true},
             Case{"wide", "apptBlockDeposit", true},     Case{"wide", "apptBlockHatch", true},
             Case{"wide", "apptBlockTime", true},        Case{"wide", "apptBlockServices", true},
             Case{"narrow", "apptBlockSeries", false},   Case{"narrow", "apptBlockMultiStaff", false},
             Case{"middling", "apptBlockSeries", false}, Case{"seriesShown", "apptBlockSeries", true},
             Case{"weekShort", "apptBlockServices", false}, Case{"weekShort", "apptBlockAlert", false},
             Case{"weekShort", "apptBlockVip", false},   Case{"weekShort", "apptBlockTime", false},
             Case{"weekTall", "apptBlockServices", true}, Case{"weekTall", "apptBlockTime", false},
             Case{"conflict", "apptBlockConflict", true}, Case{"cancelled", "apptBlockConflict", false},
             Case{"focused", "apptBlockFocusRing", true}, Case{"conflict", "apptBlockFocusRing", false},
         })
        EXPECT_EQ(page.shows(c.card, c.mark), c.shown) << c.card << " " << c.mark;

    // One line on a short week card: the people, a dot and the services.
    auto* shortName = test::findVisibleItem(page.card("weekShort"), QStringLiteral("apptBlockName"));
    // The text is read through the pointer on the next line, so a missing name has to stop the
    // test here.
    ASSERT_TRUE(shortName);
    EXPECT_EQ(shortName->property("text").toString(), QStringLiteral("Bo Park · Pedicure"));
    auto* struck = test::findVisibleItem(page.card("cancelled"), QStringLiteral("apptBlockName"));
    ASSERT_TRUE(struck);
    // The QML font arrives as a variant holding a QFont; the strike-out is read from that and not
    // from the drawn pixels.
    EXPECT_TRUE(struck->property("font").value<QFont>().strikeOut());
    EXPECT_TRUE(page.shows("cancelled", "apptBlockSeries")) << "a cancelled booking keeps its marks";

    // The stripe: red for a conflict, the status colour otherwise.
    auto* conflictStripe = test::findVisibleItem(page.card("conflict"), QStringLiteral("apptBlockStripe"));
    // This card is checked in and has no conflict, so its stripe shows the colour of that status.
    // The conflict card sets no status, which leaves the conflict flag as the only thing it asks
    // for.
    auto* focusedStripe = test::findVisibleItem(page.card("focused"), QStringLiteral("apptBlockStripe"));
    ASSERT_TRUE(conflictStripe && focusedStripe);
    EXPECT_EQ(conflictStripe->property("color").value<QColor>(), QColor(0xBF, 0x6B, 0x6B));
    EXPECT_EQ(focusedStripe->property("color").value<QColor>(), QColor(0xD5, 0xB5, 0x26));

    // The reschedule badge is named for assistive technology.
    auto* badge = test::findVisibleItem(page.card("wide"), QStringLiteral("apptPendingRescheduleBadge"));
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->property("label").toString(), QStringLiteral("Online reschedule request pending"));
    // The same badge object is read again after the switch, with no reload, so its label has to
    // follow the language while the page is live.
    setActiveLanguage(AppLanguage::TraditionalChinese);
    EXPECT_EQ(badge->property("label").toString(), QStringLiteral("線上改期申請待處理"));
    // Back to English before the remaining steps, so that they run in the language the page was
    // loaded in.
    setActiveLanguage(AppLanguage::English);

    QQuickItem* overflow = page.card("overflow");
    ASSERT_TRUE(overflow);
    EXPECT_TRUE(test::visibleText(overflow).contains(QStringLiteral("+1")));
    // The two handlers add different amounts to one counter: the overflow badge adds 10 and the
    // wide card adds 1. One tap on each gives 11, while a missed badge tap would leave 1 and a
    // missed card tap 10.
    page.harness.click(overflow);
    page.harness.click(page.card("wide"));
    EXPECT_EQ(page.harness.root()->property("taps").toInt(), 11);

    page.harness.shotEveryLook(QStringLiteral("appt-block-cards"));
}
