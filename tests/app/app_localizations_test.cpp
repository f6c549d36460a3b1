// The process's one catalogue: its first install, when nothing chose a language yet, and listeners
// that read texts while it is being installed.

#include "shared/l10n/app_localizations.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>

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

// The catalogue is installed once a process, at its first read: whatever ran before in this process
// may have read a text already, so the first install is tried in a process of its own.
TEST(AppLocalizations, AListenerThatReadsATextWhileTheFirstCatalogueIsInstalledFindsIt) {
    const auto firstInstall = [] {
        WordingListener listener;
        QCoreApplication::instance()->installEventFilter(&listener);
        // The first read installs the catalogue; its change reaches the listener, which reads again.
        const QString first = tr3("Cash", "現金", "现金");
        QCoreApplication::instance()->removeEventFilter(&listener);
        std::fprintf(stderr, "changes %d, read \"%s\", listener read \"%s\"\n", listener.changes,
                     first.toUtf8().constData(), listener.last.toUtf8().constData());
        std::fflush(stderr);
        std::_Exit(!first.isEmpty() && listener.changes == 1 && listener.last == first ? 0 : 1);
    };
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(firstInstall(), ::testing::ExitedWithCode(0), "changes 1,")
        << "one catalogue installed, one change, and the listener's read found it";
    GTEST_FLAG_SET(death_test_style, style);

    setActiveLanguage(AppLanguage::TraditionalChinese);
    EXPECT_EQ(tr3("Cash", "現金", "现金"), QString::fromUtf8("現金"));
    setActiveLanguage(AppLanguage::English);
    EXPECT_EQ(tr3("Cash", "現金", "现金"), "Cash");
}
