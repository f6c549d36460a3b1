/*
 * Collects what the staff administration screens depend on and turns a screen name into its view
 * models and QML properties. The build step wraps the session, the store settings, the store hours
 * and the shift cache in closures that look at their source on each call, so a screen sees the
 * current state and not the one at startup. Registration hands out copies of those three members
 * through one shared lambda, which reads them through the module. The build step therefore has to
 * run before a screen's needs are requested, and the module has to outlive the registry's use of
 * them.
 */
#include "features/settings/presentation/staff_admin_module.h"

#include "features/booking/data/booking_deposit_settings.h"
#include "features/settings/data/settings_providers.h"
#include "features/settings/data/store_info.h"
#include "features/settings/presentation/attendance_signin_screen_view_model.h"
#include "features/settings/presentation/permissions_screen_view_model.h"
#include "features/settings/presentation/schedule_matrix_view_model.h"
#include "features/settings/presentation/settings_module.h"
#include "features/settings/presentation/staff_admin_services.h"
#include "features/settings/presentation/staff_hub_view_model.h"
#include "features/settings/presentation/staff_screen_view_model.h"
#include "features/settings/presentation/staff_time_off_pane_view_model.h"
#include "features/settings/presentation/time_off_types_screen_view_model.h"
#include "features/staff/data/staff_schedule_cache.h"
#include "features/staff/data/staff_session_service.h"
#include "features/staff/presentation/staff_module.h"
#include "shared/boot/screen_needs.h"
#include "shared/ui/screen_services.h"

#include <QPointer>

namespace glimmerpad::settings {

namespace {

// Copies of the module's members for one screen: the hub uses the shift counter, the attendance
// screen the settings repository, and all of them the shared services.
struct StaffAdminNeeds {
    std::shared_ptr<const StaffAdminServices> services;
    std::function<QCoro::Task<int>()> onShift;
    std::function<std::shared_ptr<SettingsRepository>()> settings;
};

// Takes the guarded pointer by value, so the coroutine frame owns it while it waits. A cache that
// is absent or already destroyed counts as 0 on shift, and the cache is not touched again after
// the wait.
QCoro::Task<int> countOnShift(QPointer<staff::StaffScheduleCache> cache) {
    if (!cache)
        co_return 0;
    const staff::OnDutyStaffIds ids = co_await cache->onDutyStaffIds();
    co_return static_cast<int>(ids.inShiftNow.size());
}

QVariantMap screenProperties(QObject* vm, const boot::ScreenScope& s) {
    return {{QStringLiteral("vm"), QVariant::fromValue(vm)}, {QStringLiteral("router"), QVariant::fromValue(s.router)}};
}

} // namespace

void StaffAdminModule::build(const boot::AppContext& c) {
    namespace providers = boot::providers;
    auto s = std::make_shared<StaffAdminServices>();
    s->screen = *c.read(providers::screenServices);
    QPointer<staff::StaffSessionService> who = c.read(providers::staffSessionService);
    // The guarded pointer turns a destroyed session service into a plain "no", the same answer as
    // when nobody is signed in.
    s->holds = [who](Permission permission) { return who && who->signedIn() && who->can(permission); };
    s->elevate = c.readOr(providers::privilegeElevation, staff::PrivilegeElevation());
    SettingsProviders* settings = c.readOr(providers::settingsProviders, static_cast<SettingsProviders*>(nullptr));
    // Only a ready setting with a value gives a mode. "service_rate" passes through and whatever
    // else is stored becomes "staff_rate", so callers have just two modes to handle besides none.
    s->commissionMode = [settings]() -> std::optional<QString> {
        if (!settings || settings->commissionMode.status() != StoreSettingWatch::Status::ready || !settings->commissionMode.value())
            return std::nullopt;
        const std::string mode = *settings->commissionMode.value();
        return QString::fromStdString(mode == "service_rate" ? mode : std::string("staff_rate"));
    };
    s->appointmentsEnabled = [settings] { return !settings || settings->appointmentsEnabled(); };
    s->depositRule = [settings]() -> std::optional<StaffDepositRule> {
        if (!settings || settings->bookingDepositSettings.status() != StoreSettingWatch::Status::ready ||
            !settings->bookingDepositSettings.value())
            return std::nullopt;
        const booking::BookingDepositSettings& d = *settings->bookingDepositSettings.value();
        return StaffDepositRule{d.bookingDepositEnabled, QString::fromStdString(d.bookingDepositStaffScope)};
    };
    StoreInfoProvider* storeInfo = c.readOr(providers::storeInfo, static_cast<StoreInfoProvider*>(nullptr));
    // Hours that do not end after they start count as closed: 600 to 1200 gives the pair {600,
    // 1200}, while 600 to 600 gives none.
    s->storeHoursOn = [storeInfo](QDate day) -> std::optional<std::pair<int, int>> {
        if (!storeInfo || !storeInfo->cached())
            return std::nullopt;
        const std::optional<booking::DayHours> hours = storeInfo->cached()->storeHours().forDate(day);
        if (!hours || hours->close <= hours->open)
            return std::nullopt;
        return std::pair<int, int>{hours->open, hours->close};
    };
    // The bundle is filled before this point, because the member points to const and the screens
    // share it read-only.
    services_ = s;
    QPointer<staff::StaffScheduleCache> cache = c.readOr(providers::staffSchedule, static_cast<staff::StaffScheduleCache*>(nullptr));
    // This lambda is not a coroutine itself. It passes the pointer on as an argument, so the
    // running task does not depend on the lambda's captures staying alive.
    onShift_ = [cache] { return countOnShift(cache); };
    settingsRepository_ = c.read(providers::settingsRepository);
}

void StaffAdminModule::registerScreens(boot::ScreenNeedsRegistry& screens) {
    // Reads the members when it is called, not when the screens are registered, and copies the
    // shared pointer so the services live as long as the needs do.
    const auto needs = [this](const boot::ScreenScope&) { return StaffAdminNeeds{services_, onShift_, settingsRepository_}; };
    screens.add(QStringLiteral("staffHub"), needs, [](StaffAdminNeeds n, const boot::ScreenScope& s) {
        return screenProperties(new StaffHubScreenViewModel(*n.services, n.onShift, s.owner), s);
    });
    screens.add(QStringLiteral("staffList"), needs, [](StaffAdminNeeds n, const boot::ScreenScope& s) {
        return screenProperties(new StaffScreenViewModel(*n.services, s.owner), s);
    });
    screens.add(QStringLiteral("permissions"), needs, [](StaffAdminNeeds n, const boot::ScreenScope& s) {
        return screenProperties(new PermissionsScreenViewModel(*n.services, s.owner), s);
    });
    screens.add(QStringLiteral("timeOffTypes"), needs, [](StaffAdminNeeds n, const boot::ScreenScope& s) {
        return screenProperties(new TimeOffTypesScreenViewModel(*n.services, s.owner), s);
    });
    // The one screen with two view models: the matrix is "vm", and the time off pane is added
    // beside it as "timeOff" with the same owner.
    screens.add(QStringLiteral("staffSchedule"), needs, [](StaffAdminNeeds n, const boot::ScreenScope& s) {
        QVariantMap properties = screenProperties(new ScheduleMatrixViewModel(*n.services, s.owner), s);
        properties.insert(QStringLiteral("timeOff"), QVariant::fromValue(new StaffTimeOffPaneViewModel(*n.services, s.owner)));
        return properties;
    });
    screens.add(QStringLiteral("attendanceSignin"), needs, [](StaffAdminNeeds n, const boot::ScreenScope& s) {
        return screenProperties(new AttendanceSigninScreenViewModel(*n.services, n.settings, s.owner), s);
    });
}

} // namespace glimmerpad::settings
