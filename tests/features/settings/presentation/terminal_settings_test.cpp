// The card terminal page over this device's preferences: what a save keeps, the address checks,
// the refusal of a brand change while a card operation is unresolved, the scan's port, and that the
// next card operation goes to the terminal just saved.

#include "core/device/device_preferences.h"
#include "core/terminal/terminal_config.h"
#include "core/utils/detach.h"
#include "features/settings/presentation/terminal_settings_view_model.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/kit_dialogs.h"
#include "support/qml_harness.h"
#include "support/wait.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using settings::TerminalSettingsViewModel;

QCoro::Task<QStringList> tsAnswer(QStringList found) {
    co_return found;
}

struct TsMarkedTerminal final : terminal::PaymentTerminal {
    std::string address;
    explicit TsMarkedTerminal(std::string a) : address(std::move(a)) {}
    QCoro::Task<terminal::PaymentResult> sale(terminal::PaymentSaleRequest) override { co_return {}; }
    QCoro::Task<terminal::PaymentResult> unreferencedRefund(terminal::UnreferencedRefundRequest) override { co_return {}; }
    QCoro::Task<terminal::PaymentResult> queryUnreferencedRefund(std::string) override { co_return {}; }
    QCoro::Task<terminal::PaymentResult> voidTxn(terminal::PaymentReversalRequest) override { co_return {}; }
    QCoro::Task<terminal::PaymentResult> refund(terminal::PaymentReversalRequest) override { co_return {}; }
    QCoro::Task<terminal::PaymentResult> tipAdjust(terminal::PaymentTipAdjustRequest) override { co_return {}; }
    QCoro::Task<terminal::PaymentResult> query(std::string) override { co_return {}; }
    QCoro::Task<terminal::PaymentResult> queryReversal(terminal::ReversalQuery) override { co_return {}; }
    QCoro::Task<terminal::PaymentResult> batchClose() override { co_return {}; }
};

struct TerminalPage {
    device::InMemoryDevicePreferences prefs;
    bool unresolved = false;
    std::vector<int> scannedPorts;
    QStringList found;
    std::unique_ptr<TerminalSettingsViewModel> vm;
    QmlHarness harness{QSize(1000, 800)};
    QPointer<QQuickItem> overlay;
    KitDialogs kit{[this] { return overlay.data(); }};

    TerminalPage() {
        setActiveLanguage(AppLanguage::English);
        harness.toast().attachHost();
    }
    void open(bool withScreen = false) {
        TerminalSettingsViewModel::Deps d;
        d.services.toast = &harness.toast();
        d.services.dialogs = &kit;
        d.preferences = &prefs;
        d.unresolvedCardOperation = [this] { return unresolved; };
        d.scan = [this](int port) {
            scannedPorts.push_back(port);
            return tsAnswer(found);
        };
        vm = std::make_unique<TerminalSettingsViewModel>(std::move(d));
        if (withScreen)
            ASSERT_TRUE(harness.load(QStringLiteral("features/settings/presentation/TerminalSettingsScreen.qml"),
                                     {{"vm", QVariant::fromValue(vm.get())}, {"pageRouter", QVariant::fromValue<QObject*>(nullptr)}}));
        else
            ASSERT_TRUE(harness.loadBlank());
        overlay = harness.root();
    }
    terminal::TerminalConfig saved() const { return terminal::TerminalConfig::read(prefs); }
};

TEST(TerminalSettings, OffStoresNoneAndABadAddressIsShownTwiceAndStoresNothing) {
    TerminalPage page;
    page.prefs.set("codepay_transport", "onTerminal"); // a platform without that path opens it off
    page.open();
    EXPECT_FALSE(page.vm->enabled());
    EXPECT_EQ(page.vm->transport(), "lan");
    EXPECT_FALSE(page.vm->unsaved()) << "opened off counts as what it holds";
    page.vm->editIp(QStringLiteral(" 300.1"));
    EXPECT_TRUE(page.vm->unsaved());
    waitFor(page.vm->saveNow());
    EXPECT_FALSE(page.vm->unsaved());
    EXPECT_EQ(page.saved().transport, terminal::TerminalTransport::none);
    EXPECT_EQ(page.saved().terminalIp, "300.1") << "stored unchecked while off";
    EXPECT_EQ(page.harness.toast().message(), "Terminal settings saved");

    struct Case {
        const char* ip;
        const char* error;
    };
    const Case cases[] = {
        {"", "Enter the terminal's IP address — LAN mode can't reach a terminal without it."},
        {"300.1.1.1", "That doesn't look like an IP address (example: 192.168.0.100)."},
    };
    page.vm->setEnabled(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ip);
        page.prefs.set("codepay_terminal_ip", "untouched");
        page.vm->editIp(QString());
        page.vm->editIp(QString::fromUtf8(c.ip));
        waitFor(page.vm->saveNow());
        EXPECT_EQ(page.vm->ipError(), QString::fromUtf8(c.error));
        EXPECT_EQ(page.harness.toast().message(), QString::fromUtf8(c.error));
        EXPECT_EQ(page.saved().terminalIp, "untouched");
        EXPECT_EQ(page.saved().transport, terminal::TerminalTransport::none);
        EXPECT_TRUE(page.vm->unsaved()) << "a refused save keeps the changes";
    }
    page.vm->editIp(QStringLiteral("10.0.0.25"));
    EXPECT_EQ(page.vm->ipError(), "") << "an edit clears the error";
}

TEST(TerminalSettings, ABrandChangeWaitsForUnresolvedCardOperationsAndTheNextOperationUsesTheSavedTerminal) {
    TerminalPage page;
    page.prefs.set("codepay_transport", "lan");
    page.prefs.set("codepay_terminal_ip", "10.0.0.5");
    page.open();
    EXPECT_TRUE(page.vm->enabled());
    page.unresolved = true;
    page.vm->setBrand("dejavoo");
    waitFor(page.vm->saveNow());
    EXPECT_EQ(page.harness.toast().message(),
              "An earlier card transaction on this device is still unresolved. Resolve it before switching the terminal brand.");
    EXPECT_EQ(page.saved().brand, terminal::TerminalBrand::codepay);
    page.vm->setBrand("codepay");
    page.vm->editIp(QStringLiteral("10.0.0.6"));
    waitFor(page.vm->saveNow());
    EXPECT_EQ(page.saved().terminalIp, "10.0.0.6") << "the same brand saves";

    waitFor(page.vm->scanNow());
    page.vm->setBrand("dejavoo");
    waitFor(page.vm->scanNow());
    EXPECT_EQ(page.scannedPorts, (std::vector<int>{35779, 8443}));
    EXPECT_EQ(page.harness.toast().message(), "No terminal found on network");

    page.unresolved = false;
    page.vm->editIp(QString());
    page.vm->editIp(QStringLiteral("10.0.0.9"));
    waitFor(page.vm->saveNow());
    std::vector<std::string> built;
    terminal::TerminalFactories factories;
    factories.dejavoo = [&built](const std::string& a) -> std::shared_ptr<terminal::PaymentTerminal> {
        built.push_back(a);
        return std::make_shared<TsMarkedTerminal>(a);
    };
    const terminal::TerminalSelector selector(page.prefs, factories);
    EXPECT_NE(selector.paymentTerminal(), nullptr);
    EXPECT_EQ(built, std::vector<std::string>{"10.0.0.9"}) << "the next card operation goes to the Dejavoo terminal";
}

TEST(TerminalSettingsScreen, AScanOffersEveryAnsweringAddress) {
    TerminalPage page;
    page.prefs.set("codepay_transport", "lan");
    page.prefs.set("terminal_brand", "dejavoo");
    page.found = {QStringLiteral("192.168.0.21"), QStringLiteral("192.168.0.140")};
    page.open(true);
    QQuickItem* root = page.harness.root();
    ASSERT_TRUE(waitUntil([&] { return visibleText(root).contains("Dejavoo terminals connect over the network only."); }));
    page.harness.shotEveryScript(QStringLiteral("terminal-settings-dejavoo"));
    bool done = false;
    auto run = [](TerminalSettingsViewModel* vm, bool* done) -> QCoro::Task<> {
        co_await vm->scanNow();
        *done = true;
    };
    utils::detach(run(page.vm.get(), &done), {});
    ASSERT_TRUE(waitUntil([&] { return findVisibleItem(page.harness.view().contentItem(), QStringLiteral("settingsPickerList")) != nullptr; }));
    QQuickItem* dialog = findVisibleItem(page.harness.view().contentItem(), QStringLiteral("settingsPickerList"));
    const QString listed = visibleText(dialog);
    EXPECT_LT(listed.indexOf("192.168.0.21"), listed.indexOf("192.168.0.140")) << listed.toStdString();
    page.harness.shotEveryLook(QStringLiteral("terminal-settings-scan"));
    page.vm->editIp(QStringLiteral("10.0.0.1"));
    page.harness.click(findVisibleItem(page.harness.view().contentItem(), QStringLiteral("settingsPickerCancel")));
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(page.vm->ip(), "10.0.0.1") << "Cancel leaves the field";
}

} // namespace
} // namespace glimmerpad::test
