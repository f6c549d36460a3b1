// The question before a settings page with changes is left, in the running program over the
// demonstration store: the receipt printer page left by its back arrow and by the rail, and what
// Stay, Discard and Save each leave on the page and in the device's and the store's settings.

#include "boot_fixture.h"
#include "demo_program_fixture.h"
#include "features/settings/data/settings_repository.h"
#include "features/settings/presentation/printer_settings_view_model.h"
#include "features/settings/presentation/settings_module.h"
#include "qml_harness.h"
#include "features/staff/data/staff_session_service.h"
#include "shared/l10n/app_localizations.h"
#include "wait.h"

#include <QQuickItem>
#include <gtest/gtest.h>

using namespace glimmerpad;
using settings::PrinterSettingsViewModel;

namespace {

struct LeavingProgram : test::DemoProgram {
    using DemoProgram::DemoProgram;

    // The first visible item of that name, dialogs on the overlay included.
    QQuickItem* shown(const QString& name) {
        QQuickItem* found = nullptr;
        test::waitUntil([&] { return (found = test::findVisibleItem(harness.view().contentItem(), name)) != nullptr; });
        return found;
    }
    bool gone(const QString& name) {
        return test::waitUntil([&] { return test::findVisibleItem(harness.view().contentItem(), name) == nullptr; });
    }
    // The printer page, read and ready for edits.
    PrinterSettingsViewModel* openPrinter() {
        shell.router()->go(QStringLiteral("/settings/printer"));
        if (!at("/settings/printer"))
            return nullptr;
        QQuickItem* screen = shown(QStringLiteral("printerSettingsScreen"));
        auto* vm = screen ? screen->property("vm").value<PrinterSettingsViewModel*>() : nullptr;
        if (!vm || !test::waitUntil([&] { return vm->loaded(); }))
            return nullptr;
        return vm;
    }
    void tapBack() { harness.click(test::findVisibleItem(shown(QStringLiteral("printerSettingsScreen")), QStringLiteral("settingsBack"))); }
    QString storedReceiptLanguage() {
        auto repository = shell.root()->context().read(boot::providers::settingsRepository)();
        return QString::fromStdString(test::waitFor(repository->getReceiptLanguage()));
    }
};

} // namespace

TEST(SettingsUnsavedChanges, APrinterPageWithChangesAsksBeforeItIsLeftAndKeepsSavesOrDropsTheDraft) {
    setActiveLanguage(AppLanguage::English);
    test::BootEnvironment env;
    LeavingProgram program(env);
    ASSERT_TRUE(program.start());
    // Signed in for real: the store's write carries the owner's action token.
    ASSERT_TRUE(program.at("/pin"));
    ASSERT_TRUE(test::waitFor(program.shell.root()->staffSessionService()->login("2468"), 20000));
    ASSERT_TRUE(program.at("/dashboard"));
    const QString languageBefore = program.storedReceiptLanguage();

    PrinterSettingsViewModel* vm = program.openPrinter();
    ASSERT_TRUE(vm);
    EXPECT_FALSE(vm->unsaved()) << "as read";
    vm->setTransport(QStringLiteral("network"));
    vm->editAddress(QStringLiteral("10.0.0.9"));
    ASSERT_TRUE(vm->unsaved());

    // The back arrow asks; the question in each script.
    program.tapBack();
    QQuickItem* message = program.shown(QStringLiteral("unsavedChangesMessage"));
    ASSERT_TRUE(message);
    QQuickItem* dialog = message->parentItem()->parentItem();
    const struct {
        AppLanguage language;
        const char* shot;
        const char* title;
        const char* buttons[3];
    } scripts[] = {
        {AppLanguage::English, "unsaved_changes_en", "Unsaved changes", {"Stay", "Discard", "Save"}},
        {AppLanguage::TraditionalChinese, "unsaved_changes_zh_Hant", "有尚未儲存的變更", {"留在此頁", "捨棄", "儲存"}},
        {AppLanguage::SimplifiedChinese, "unsaved_changes_zh_Hans", "有尚未保存的更改", {"留在此页", "放弃", "保存"}},
    };
    for (const auto& s : scripts) {
        setActiveLanguage(s.language);
        EXPECT_TRUE(test::waitUntil([&] { return test::visibleText(dialog).contains(QString::fromUtf8(s.title)); })) << s.shot;
        const QString text = test::visibleText(dialog);
        for (const char* button : s.buttons)
            EXPECT_TRUE(text.contains(QString::fromUtf8(button))) << s.shot << ": " << button;
        program.harness.look(QString::fromLatin1(s.shot), s.language, false);
    }
    setActiveLanguage(AppLanguage::English);

    // Stay keeps the page and its draft; nothing is stored.
    program.harness.click(program.shown(QStringLiteral("unsavedChangesStay")));
    ASSERT_TRUE(program.gone(QStringLiteral("unsavedChangesMessage")));
    EXPECT_EQ(program.shell.router()->location(), QStringLiteral("/settings/printer"));
    EXPECT_EQ(vm->transport(), QStringLiteral("network"));
    EXPECT_EQ(vm->address(), QStringLiteral("10.0.0.9"));
    EXPECT_FALSE(env.prefs->get("printer_network_ip").has_value());

    // The rail asks too; Discard leaves with nothing stored.
    program.harness.click(program.item(QStringLiteral("navItem:/dashboard")));
    program.harness.click(program.shown(QStringLiteral("unsavedChangesDiscard")));
    ASSERT_TRUE(program.at("/dashboard"));
    EXPECT_FALSE(env.prefs->get("printer_network_ip").has_value());
    EXPECT_NE(env.prefs->get("printer_transport").value_or("none"), "network");

    // Save stores the device's printer and the store's receipt language, then leaves.
    vm = program.openPrinter();
    ASSERT_TRUE(vm);
    EXPECT_EQ(vm->transport(), QStringLiteral("none")) << "the discarded draft is gone";
    vm->setTransport(QStringLiteral("network"));
    vm->editAddress(QStringLiteral("10.0.0.9"));
    const QString language = languageBefore == u"zh" ? QStringLiteral("both") : QStringLiteral("zh");
    vm->setReceiptLanguage(language);
    program.tapBack();
    program.harness.click(program.shown(QStringLiteral("unsavedChangesSave")));
    ASSERT_TRUE(program.at("/settings"));
    EXPECT_EQ(env.prefs->get("printer_transport").value_or(""), "network");
    EXPECT_EQ(env.prefs->get("printer_network_ip").value_or(""), "10.0.0.9");
    EXPECT_EQ(program.storedReceiptLanguage(), language);

    // Without changes the back arrow leaves at once.
    ASSERT_TRUE(program.openPrinter());
    program.tapBack();
    ASSERT_TRUE(program.at("/settings"));
    EXPECT_EQ(test::findVisibleItem(program.harness.view().contentItem(), QStringLiteral("unsavedChangesMessage")), nullptr);
}
