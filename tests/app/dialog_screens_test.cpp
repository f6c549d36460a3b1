/*
 * Opens the dialogs of a gallery page by name and checks how they look, react to taps and change
 * language. Each test loads the page into a harness of its own, asks the page's openDialog
 * function for a dialog, waits until it is open, and then finds the dialog's parts by object name
 * from the window's content item. The active language is shared by the whole process, so the
 * fixture sets it to English before and after each test. A language other than English has to be
 * set before the harness loads if the page is to be built in it.
 */
#include "app/theme/theme_controller.h"
#include "features/booking/presentation/deposit_refund.h"
#include "qml_harness.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/deposit_status_texts.h"
#include "shared/ui/money_commit.h"
#include "shared/ui/sale_marks.h"
#include "wait.h"

#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>

using namespace glimmerpad;
using glimmerpad::test::QmlHarness;

namespace {

// Popups live on the window's overlay, beside the root item: search the whole window.
QQuickItem* dialogScreenFind(QQuickItem* from, const QString& name) {
    // Depth-first search that starts with the item itself and gives the first match, or null. It
    // ignores visibility, so a match may be hidden.
    if (from->objectName() == name)
        return from;
    for (QQuickItem* child : from->childItems())
        if (QQuickItem* found = dialogScreenFind(child, name))
            return found;
    return nullptr;
}

// Every visible text item below `from` that shows outside text with markup in it.
void dialogScreenMarkupTexts(QQuickItem* from, QStringList& out) {
    // A hidden item ends the walk for its whole subtree, so closed dialogs that still exist add
    // nothing.
    if (!from->isVisible())
        return;
    // Any format but plain text is reported, since automatic detection can also turn tags into
    // styling. "<b>Ann</b>" in a plain text item shows its brackets and is fine; in an automatic
    // one it would show in bold, and is listed.
    if (from->inherits("QQuickText")) {
        const QString text = from->property("text").toString();
        if (text.contains(QLatin1Char('<')) && from->property("textFormat").toInt() != Qt::PlainText)
            out << text;
    }
    for (QQuickItem* child : from->childItems())
        dialogScreenMarkupTexts(child, out);
}

QString dialogScreenTexts(QQuickItem* from) {
    return test::visibleText(from);
}

// Names the gallery's openDialog understands. A dialog is covered by the theme and language test
// only if it is listed here.
const char* const kDialogScreenNames[] = {
    "openPriceGate", "retryRecording", "clearHold", "depositRefund", "onlineDepositRefund",
    "staffPicker",   "addCustomer",    "samePhone", "blacklist",     "allergy",
    "notes",         "lowStock",       "dateRange"};

class DialogScreens : public ::testing::Test {
protected:
    void SetUp() override { setActiveLanguage(AppLanguage::English); }
    void TearDown() override { setActiveLanguage(AppLanguage::English); }

    // Functions written in QML take and return QVariant, hence the argument types. If the call
    // gives no dialog, the expectation fails without ending the test and null comes back, so a
    // caller that uses the result should assert it first. The wait is on `opened`, which turns
    // true only after any opening transition has ended.
    QObject* open(QmlHarness& h, const char* name) {
        QVariant dialog;
        QMetaObject::invokeMethod(h.root(), "openDialog", Q_RETURN_ARG(QVariant, dialog),
                                  Q_ARG(QVariant, QString::fromLatin1(name)));
        QObject* shown = dialog.value<QObject*>();
        EXPECT_TRUE(shown && test::waitUntil([&] { return shown->property("opened").toBool(); })) << name << " opens";
        return shown;
    }
    QQuickItem* find(QmlHarness& h, const QString& name) { return dialogScreenFind(h.view().contentItem(), name); }
};

} // namespace

// Every dialog in both themes and in English and Chinese; outside text never renders as markup.
TEST_F(DialogScreens, EveryDialogInBothThemesAndLanguages) {
    struct Variant {
        bool dark;
        AppLanguage language;
        const char* tag;
    };
    // Not every combination: English runs in both themes, Traditional Chinese only in light and
    // Simplified Chinese only in dark.
    const Variant variants[] = {{false, AppLanguage::English, "light-en"},
                                {true, AppLanguage::English, "dark-en"},
                                {false, AppLanguage::TraditionalChinese, "light-zh-hant"},
                                {true, AppLanguage::SimplifiedChinese, "dark-zh-hans"}};
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.tag);
        // Set before the page is loaded, so its texts are created in this language rather than
        // changed to it.
        setActiveLanguage(v.language);
        QmlHarness h;
        h.theme().setDark(v.dark);
        ASSERT_TRUE(h.load(QStringLiteral("app/gallery/DialogGallery.qml")));
        h.shot(QStringLiteral("dialog-gallery-%1").arg(QLatin1String(v.tag)));
        for (const char* name : kDialogScreenNames) {
            SCOPED_TRACE(name);
            QObject* dialog = open(h, name);
            ASSERT_TRUE(dialog);
            EXPECT_TRUE(dialog->property("visible").toBool());
            QStringList markup;
            dialogScreenMarkupTexts(h.view().contentItem(), markup);
            EXPECT_TRUE(markup.isEmpty()) << markup.join(QLatin1Char('|')).toStdString();
            h.shot(QStringLiteral("dialog-%1-%2").arg(QLatin1String(name), QLatin1String(v.tag)));
            QMetaObject::invokeMethod(dialog, "close");
            // Waiting for the close keeps this dialog's texts out of the next one's markup scan,
            // which covers the whole window.
            EXPECT_TRUE(test::waitUntil([&] { return !dialog->property("visible").toBool(); })) << "it closes";
        }
    }
}

TEST_F(DialogScreens, NamesAndNotesShowTheirBrackets) {
    QmlHarness h;
    ASSERT_TRUE(h.load(QStringLiteral("app/gallery/DialogGallery.qml")));
    open(h, "blacklist");
    const QString text = dialogScreenTexts(find(h, QStringLiteral("customerAlertBody")));
    // The tags must come out as typed characters; had they been taken as markup, the name would
    // not begin with a bracket.
    EXPECT_TRUE(text.startsWith(QStringLiteral("<b>Ann</b> Lee is on the blacklist."))) << text.toStdString();
    EXPECT_EQ(find(h, QStringLiteral("customerAlertBody"))->property("textFormat").toInt(), int(Qt::PlainText));
}

TEST_F(DialogScreens, OpenPriceGateGroupButtonDecidesTheGroup) {
    QmlHarness h;
    ASSERT_TRUE(h.load(QStringLiteral("app/gallery/DialogGallery.qml")));
    open(h, "openPriceGate");
    QQuickItem* cont = find(h, QStringLiteral("openPriceGateContinue"));
    ASSERT_TRUE(cont);
    EXPECT_FALSE(cont->isEnabled());
    QQuickItem* group = find(h, QStringLiteral("openPriceApplyAll-0"));
    ASSERT_TRUE(group);
    EXPECT_EQ(dialogScreenTexts(group), QStringLiteral("Same amount for all 2"));
    h.click(group);
    EXPECT_TRUE(test::waitUntil([&] { return dialogScreenTexts(find(h, QStringLiteral("openPriceResolved-1"))) == QStringLiteral("$40.00"); }));
    EXPECT_EQ(dialogScreenTexts(find(h, QStringLiteral("openPriceResolved-1"))), QStringLiteral("$40.00"));
    h.click(find(h, QStringLiteral("openPriceKeepZero-3")));
    EXPECT_TRUE(test::waitUntil([&] { return cont->isEnabled(); }));
}

TEST_F(DialogScreens, ClearHoldNeedsTheTick) {
    QmlHarness h;
    ASSERT_TRUE(h.load(QStringLiteral("app/gallery/DialogGallery.qml")));
    open(h, "clearHold");
    QQuickItem* confirm = find(h, QStringLiteral("clearHoldConfirm"));
    QQuickItem* tick = find(h, QStringLiteral("clearHoldAttest"));
    ASSERT_TRUE(confirm && tick);
    EXPECT_FALSE(confirm->isEnabled());
    h.click(tick);
    EXPECT_TRUE(test::waitUntil([&] { return confirm->isEnabled(); }));
    // A second tap takes the tick away, and the button must go off again rather than stay enabled
    // from the first one.
    h.click(tick);
    EXPECT_TRUE(test::waitUntil([&] { return !confirm->isEnabled(); }));
    EXPECT_TRUE(dialogScreenTexts(find(h, QStringLiteral("clearHoldWarning")))
                    .endsWith(QStringLiteral("Contact support with sale #57.")));
}

TEST_F(DialogScreens, RetryQuestionIsNotClosedByATapOutside) {
    QmlHarness h;
    ASSERT_TRUE(h.load(QStringLiteral("app/gallery/DialogGallery.qml")));
    QObject* dialog = open(h, "retryRecording");
    ASSERT_TRUE(dialog);
    // The point is close to the window's corner, outside the dialog.
    QTest::mouseClick(&h.view(), Qt::LeftButton, {}, QPoint(5, 5));
    // There is no change to wait for when a dialog should stay open, so the queued events are run
    // first and the dialog is checked after them.
    EXPECT_TRUE(test::drainEvents());
    EXPECT_TRUE(dialog->property("visible").toBool());
    EXPECT_TRUE(dialogScreenTexts(find(h, QStringLiteral("mayBeRecorded")))
                    .contains(QStringLiteral("may already be recorded")));
    QObject* lowStock = open(h, "lowStock");
    // The first dialog is closed so that only the low-stock question is left to take the tap. The
    // same tap at the same point then closes it, which shows that the first check did not pass
    // because the tap missed.
    QMetaObject::invokeMethod(dialog, "close");
    QTest::mouseClick(&h.view(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(test::waitUntil([&] { return !lowStock->property("visible").toBool(); }))
        << "the low-stock question is closed by a tap outside";
}

// The marks on the page and an open dialog take the new language's words when it is switched.
TEST_F(DialogScreens, ShownMarksAndAnOpenDialogRewordOnALanguageSwitch) {
    QmlHarness h;
    ASSERT_TRUE(h.load(QStringLiteral("app/gallery/DialogGallery.qml")));
    QObject* dialog = open(h, "clearHold");
    ASSERT_TRUE(dialog);
    const QString reference = dialog->property("saleReference").toString();
    // Each call builds the words again in the language active at that moment, so the same function
    // gives the English list and later the Chinese one.
    const auto shown = [&] {
        return QStringList{SaleMarkTexts::riskText(2, 3), DepositStatusTexts::badgeText("held", 5000, -1, -1, false),
                           DepositStatusTexts::pillLabelOf("decision_pending"),
                           DepositStatusTexts::shortLabelOf("refunded_externally"), DepositStatusTexts::checking()};
    };
    const QStringList english = shown();
    const QString englishWarning = MoneyCommitTexts::clearHoldWarning(reference);
    const QString page = test::visibleText(h.view().contentItem());
    for (const QString& words : english)
        EXPECT_TRUE(page.contains(words)) << words.toStdString();
    EXPECT_EQ(find(h, QStringLiteral("clearHoldWarning"))->property("text").toString(), englishWarning);

    setActiveLanguage(AppLanguage::TraditionalChinese);
    const QString chineseWarning = MoneyCommitTexts::clearHoldWarning(reference);
    // If both wordings were equal, the wait below would succeed at once and prove nothing.
    ASSERT_NE(chineseWarning, englishWarning);
    ASSERT_TRUE(test::waitUntil(
        [&] { return find(h, QStringLiteral("clearHoldWarning"))->property("text").toString() == chineseWarning; }));
    const QString chinesePage = test::visibleText(h.view().contentItem());
    const QStringList chinese = shown();
    // Each mark must have a different wording, show it on the page, and no longer show the English
    // one anywhere in the window.
    for (qsizetype i = 0; i < chinese.size(); ++i) {
        EXPECT_NE(chinese[i], english[i]);
        EXPECT_TRUE(chinesePage.contains(chinese[i])) << chinese[i].toStdString();
        EXPECT_FALSE(chinesePage.contains(english[i])) << english[i].toStdString();
    }
    QMetaObject::invokeMethod(dialog, "close");

    QObject* lowStock = open(h, "lowStock");
    ASSERT_TRUE(lowStock);
    const QString chineseStock = find(h, QStringLiteral("lowStockMessage"))->property("text").toString();
    setActiveLanguage(AppLanguage::English);
    // Waits for the text to move away from the Chinese wording; the English start of the sentence
    // is checked after that.
    ASSERT_TRUE(test::waitUntil([&] {
        return find(h, QStringLiteral("lowStockMessage"))->property("text").toString() != chineseStock;
    }));
    EXPECT_TRUE(find(h, QStringLiteral("lowStockMessage"))->property("text").toString().startsWith("Only "));
}
