/*
 * Turns cloud sync status and device role into a notice with one action. Nothing is cached:
 * visible, message and actionLabel work out their answers from the two notifiers and the current
 * language on each read. The constructor forwards changes of status, role and language to the one
 * changed signal, which makes bound QML read them again.
 */
#include "features/settings/presentation/primary_lease_lost_banner_view_model.h"

#include "core/cloud_sync/cloud_sync_status.h"
#include "core/device/device_role.h"
#include "shared/l10n/app_localizations.h"

namespace glimmerpad::settings {

QString leaseLostMessage(std::int64_t pendingCount) {
    // Zero and negative counts take the text without a number. A count of 3 gives "Cloud sync has
    // stopped and 3 change(s) haven't backed up yet…".
    if (pendingCount < 1)
        return tr3("Cloud sync has stopped — this device may have lost its Primary status. Check Device Role settings.",
                   "雲端同步已中斷——這台裝置可能已經不是 Primary 了，請確認裝置角色設定。",
                   "云端同步已中断——这台设备可能已经不是 Primary 了，请确认设备角色设置。");
    const QString n = QString::number(pendingCount);
    return tr3(QStringLiteral("Cloud sync has stopped and ") + n
                   + QStringLiteral(" change(s) haven't backed up yet — this device may have lost its Primary status. "
                                    "Check Device Role settings."),
               QStringLiteral("雲端同步已中斷，還有 ") + n
                   + QStringLiteral(" 筆資料尚未備份——這台裝置可能已經不是 Primary 了，請確認裝置角色設定。"),
               QStringLiteral("云端同步已中断，还有 ") + n
                   + QStringLiteral(" 笔资料尚未备份——这台设备可能已经不是 Primary 了，请确认设备角色设置。"));
}

PrimaryLeaseLostBannerViewModel::PrimaryLeaseLostBannerViewModel(const ScreenServices& services, Deps deps, QObject* parent)
    : QObject(parent), deps_(std::move(deps)) {
    if (deps_.status)
        connect(deps_.status, &cloudsync::CloudSyncStatusNotifier::changed, this, &PrimaryLeaseLostBannerViewModel::changed);
    // The callback captures this, so its subscription is kept in a member and goes when the banner
    // goes.
    if (deps_.roles)
        roleWatch_ = deps_.roles->onChanged([this](device::DeviceRole) { emit changed(); });
    services.onLanguageChange(this, [this] { emit changed(); });
}

PrimaryLeaseLostBannerViewModel::~PrimaryLeaseLostBannerViewModel() = default;

bool PrimaryLeaseLostBannerViewModel::visible() const {
    // Both pointers are tested before they are read, so a missing notifier means hidden.
    return deps_.roles && deps_.roles->role() == device::DeviceRole::primary && deps_.status
           && deps_.status->state().leaseLost;
}

QString PrimaryLeaseLostBannerViewModel::message() const {
    // Without a status object the count falls back to 0, which picks the text without a number.
    return leaseLostMessage(deps_.status ? deps_.status->state().pendingCount : 0);
}

QString PrimaryLeaseLostBannerViewModel::actionLabel() const {
    return tr3("Check Device Role", "查看裝置角色", "查看设备角色");
}

void PrimaryLeaseLostBannerViewModel::checkDeviceRole() {
    // The breadcrumb comes before the navigation, and either callback may be unset without
    // stopping the other.
    if (deps_.userAction)
        deps_.userAction("tap_primary_lease_lost_banner", "dashboard");
    if (deps_.go)
        deps_.go(QStringLiteral("/settings/device-role"));
}

} // namespace glimmerpad::settings
