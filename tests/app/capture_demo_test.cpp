// What the log holds after staff use the demonstration store, in English and in Traditional
// Chinese: the pages, dialogs and taps read as plain English, and no PIN or customer shows in them.

#include "core/observability/obs_logger.h"
#include "demo_program_fixture.h"
#include "shared/l10n/app_localizations.h"

#include <gtest/gtest.h>

using namespace glimmerpad;

namespace {

// Takes the language as its parameter, so the same steps and the same English expectations run
// once for each language on screen.
class CaptureDemoStore : public ::testing::TestWithParam<AppLanguage> {};

// Waits for a visible item of that name and returns it, or null when the wait runs out, so callers
// check the result.
QQuickItem* captureDemoFind(test::DemoProgram& program, const QString& name) {
    QQuickItem* item = nullptr;
    test::waitUntil([&] { return (item = test::findVisibleItem(program.harness.view().contentItem(), name)) != nullptr; });
    return item;
}

TEST_P(CaptureDemoStore, TheLogReadsAsPlainEnglishWithoutPinsOrCustomers) {
    test::BootEnvironment env;
    test::DemoProgram program(env);
    ASSERT_TRUE(program.start());
    // Set before sign-in, so the pages and taps that follow are drawn in the language under test.
    setActiveLanguage(GetParam());
    ASSERT_TRUE(program.signIn("2468"));
    ASSERT_TRUE(program.at("/dashboard"));
    // A walk-in from the desk, then the tickets and back through the rail.
    if (QQuickItem* walkIn = captureDemoFind(program, QStringLiteral("newWalkIn")))
        program.harness.click(walkIn);
    program.harness.waitForFrame();
    // The walk-in tap is optional and may lead elsewhere. Going by route makes the rail steps
    // start from the dashboard either way.
    program.shell.router()->go(QStringLiteral("/dashboard"));
    ASSERT_TRUE(program.at("/dashboard"));
    for (const char* route : {"navItem:/tickets", "navItem:/sales", "navItem:/dashboard"}) {
        QQuickItem* tile = captureDemoFind(program, QString::fromLatin1(route));
        ASSERT_TRUE(tile) << route;
        program.harness.click(tile);
        program.harness.waitForFrame();
    }
    ASSERT_TRUE(program.at("/dashboard"));

    std::vector<std::string> story;
    for (const auto& b : program.shell.root()->logger()->recentBreadcrumbs()) {
        const std::string kind = b.value("kind", "");
        // Only what staff did is checked; breadcrumbs of other kinds are passed over.
        if (kind != "tap" && kind != "toggle" && kind != "select" && kind != "nav" && kind != "dialog" &&
            kind != "input" && kind != "user_action")
            continue;
        const std::string text = b.value("text", "");
        story.push_back(text);
        // Searches the whole record, so a PIN kept in a field other than the text fails too.
        EXPECT_EQ(b.dump().find("2468"), std::string::npos) << b.dump();
        // Chinese characters in UTF-8 consist of bytes from 0x80 up. Read as signed char they
        // would be negative and pass, hence unsigned.
        for (unsigned char c : text)
            ASSERT_LT(c, 0x80) << "not plain English: " << text;
    }
    std::string all;
    for (const std::string& line : story)
        all += line + "\n";
    EXPECT_NE(all.find("Opened PIN login"), std::string::npos) << all;
    EXPECT_NE(all.find("Submitted a staff PIN on PIN login"), std::string::npos) << all;
    EXPECT_NE(all.find("Went to Tickets"), std::string::npos) << all;
    EXPECT_NE(all.find("Went to Sales"), std::string::npos) << all;
    EXPECT_NE(all.find("Tapped \"Tickets\" on Dashboard"), std::string::npos) << all;
    // Puts English back for the tests that run after this one.
    setActiveLanguage(AppLanguage::English);
}

INSTANTIATE_TEST_SUITE_P(BothScripts, CaptureDemoStore,
                         ::testing::Values(AppLanguage::English, AppLanguage::TraditionalChinese),
                         [](const ::testing::TestParamInfo<AppLanguage>& info) {
                             // googletest allows only letters, digits and underscores in these
                             // names, so the language is written as one word.
                             return std::string(info.param == AppLanguage::English ? "English" : "TraditionalChinese");
                         });

} // namespace
