// The process's one catalogue: its first install, when nothing chose a language yet, and listeners
// that read texts while it is being installed.

#include "shared/l10n/app_localizations.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTranslator>

#include <gtest/gtest.h>

using namespace glimmerpad;

namespace {

// Reads a text on every language change, as a screen re-wording itself does.
struct WordingListener : QObject {
    int changes = 0;
    QString last;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::LanguageChange) {
            ++changes;
            last = tr3("Cash", "現金", "现金");
        }
        return false;
    }
};

} // namespace

TEST(AppLocalizations, AListenerThatReadsATextWhileTheFirstCatalogueIsInstalledFindsIt) {
    WordingListener listener;
    QCoreApplication::instance()->installEventFilter(&listener);
    // The first read installs the catalogue; its change reaches the listener, which reads again.
    const QString first = tr3("Cash", "現金", "现金");
    QCoreApplication::instance()->removeEventFilter(&listener);
    EXPECT_FALSE(first.isEmpty());
    EXPECT_EQ(listener.changes, 1) << "one catalogue installed, one change";
    EXPECT_EQ(listener.last, first);

    setActiveLanguage(AppLanguage::TraditionalChinese);
    EXPECT_EQ(tr3("Cash", "現金", "现金"), QString::fromUtf8("現金"));
    setActiveLanguage(AppLanguage::English);
    EXPECT_EQ(tr3("Cash", "現金", "现金"), "Cash");
}
