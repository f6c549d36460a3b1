// The notice of a lost primary lease: shown only on a primary whose sync status says the lease was
// lost, with the count of changes not backed up when there are any, gone by itself when the role or
// the status changes, and leading to the device role page.

#include "core/cloud_sync/cloud_sync_status.h"
#include "core/device/device_preferences.h"
#include "core/device/device_role.h"
#include "features/settings/presentation/primary_lease_lost_banner_view_model.h"
#include "qml_harness.h"
#include "screen_rig.h"
#include "shared/l10n/app_localizations.h"
#include "wait.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::settings;

namespace lease_banner_test {

struct BannerRig {
    test::ScreenRig rig;
    device::InMemoryDevicePreferences prefs;
    std::unique_ptr<device::DeviceRoleNotifier> roles;
    cloudsync::CloudSyncStatusNotifier status;
    QStringList went;
    std::vector<std::string> crumbs;
    std::unique_ptr<PrimaryLeaseLostBannerViewModel> vm;
    test::QmlHarness harness{QSize(1280, 200)};

    BannerRig() {
        prefs.set("device_role", "primary");
        prefs.set("primary_device_ip", "0.0.0.0");
        roles = std::make_unique<device::DeviceRoleNotifier>(prefs);
        PrimaryLeaseLostBannerViewModel::Deps d;
        d.roles = roles.get();
        d.status = &status;
        d.go = [this](QString location) { went << location; };
        d.userAction = [this](const std::string& action, const std::string& screen) { crumbs.push_back(action + "@" + screen); };
        vm = std::make_unique<PrimaryLeaseLostBannerViewModel>(rig.services(), std::move(d));
        EXPECT_TRUE(harness.load(QStringLiteral("features/settings/presentation/PrimaryLeaseLostBanner.qml"),
                                 {{"vm", QVariant::fromValue(vm.get())}, {"width", 1280}}));
    }
    ~BannerRig() { setActiveLanguage(AppLanguage::English); }

    void lose(std::int64_t pending) {
        cloudsync::CloudSyncStatusState s = status.state();
        s.leaseLost = true;
        s.unauthorized = true;
        s.pendingCount = pending;
        status.publish(s);
    }
    // What the notice says, or empty when it is not shown.
    QString shownText() {
        EXPECT_TRUE(harness.waitForFrame());
        QQuickItem* banner = test::findVisibleItem(harness.view().contentItem(), QStringLiteral("primaryLeaseLostBanner"));
        return banner && banner->height() > 0 ? test::visibleText(banner) : QString();
    }
};

} // namespace lease_banner_test

using namespace lease_banner_test;

TEST(PrimaryLeaseLostBanner, ShownOnAPrimaryThatLostItsLeaseWithTheChangesNotBackedUp) {
    BannerRig b;
    EXPECT_EQ(b.shownText(), QString()) << "nothing before the lease is lost";

    b.lose(0);
    EXPECT_EQ(b.shownText(), QStringLiteral("Cloud sync has stopped — this device may have lost its Primary status. "
                                            "Check Device Role settings.\nCheck Device Role"));
    b.harness.shotEveryScript(QStringLiteral("lease_lost_banner_none_pending"));

    struct Case {
        AppLanguage language;
        const char* text;
    };
    const Case cases[] = {
        {AppLanguage::English, "Cloud sync has stopped and 12 change(s) haven't backed up yet — this device may have lost "
                               "its Primary status. Check Device Role settings.\nCheck Device Role"},
        {AppLanguage::TraditionalChinese,
         "雲端同步已中斷，還有 12 筆資料尚未備份——這台裝置可能已經不是 Primary 了，請確認裝置角色設定。\n查看裝置角色"},
        {AppLanguage::SimplifiedChinese,
         "云端同步已中断，还有 12 笔资料尚未备份——这台设备可能已经不是 Primary 了，请确认设备角色设置。\n查看设备角色"},
    };
    b.lose(12);
    for (const Case& c : cases) {
        setActiveLanguage(c.language);
        EXPECT_EQ(b.shownText(), QString::fromUtf8(c.text));
    }
    setActiveLanguage(AppLanguage::TraditionalChinese);
    EXPECT_EQ(leaseLostMessage(0), QStringLiteral("雲端同步已中斷——這台裝置可能已經不是 Primary 了，請確認裝置角色設定。"));
    setActiveLanguage(AppLanguage::English);
    b.harness.shotEveryScript(QStringLiteral("lease_lost_banner_pending"));

    // The button leaves its breadcrumb and opens the device role page.
    b.harness.click(test::findVisibleItem(b.harness.view().contentItem(), QStringLiteral("headerNoticeAction")));
    EXPECT_EQ(b.went, QStringList{QStringLiteral("/settings/device-role")});
    EXPECT_EQ(b.crumbs, std::vector<std::string>{"tap_primary_lease_lost_banner@dashboard"});

    // It goes by itself when the device becomes a secondary, and when the status clears the loss.
    b.roles->switchToSecondary("192.168.1.20");
    EXPECT_EQ(b.shownText(), QString()) << "nothing on a secondary";
    b.roles->switchToPrimary();
    EXPECT_FALSE(b.shownText().isEmpty());
    cloudsync::CloudSyncStatusState cleared = b.status.state();
    cleared.leaseLost = false;
    b.status.publish(cleared);
    EXPECT_EQ(b.shownText(), QString());
    b.roles->enterEmergencyBuffer();
    b.lose(3);
    EXPECT_EQ(b.shownText(), QString()) << "nothing on an emergency buffer";
}
