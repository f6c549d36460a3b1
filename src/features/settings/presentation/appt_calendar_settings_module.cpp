/*
 * Packs the calendar's settings into callbacks and puts them into the app context. The slot and
 * clock callbacks read the setting at each call, so a change needs no new publishing; onChange
 * tells the receiver when to ask again.
 */
#include "features/settings/presentation/appt_calendar_settings_module.h"

#include "features/appointment/presentation/appointment_module.h"
#include "features/settings/data/settings_providers.h"
#include "features/settings/data/store_info.h"
#include "features/settings/presentation/settings_module.h"

#include <QPointer>

namespace glimmerpad::settings {

namespace {

// The pointer is taken by value, so the coroutine keeps its own copy while it waits. A provider
// already gone gives default-made hours.
QCoro::Task<booking::StoreHours> readCalendarStoreHours(QPointer<StoreInfoProvider> info) {
    if (!info)
        co_return booking::StoreHours{};
    const StoreInfo store = co_await info->read();
    co_return store.storeHours();
}

} // namespace

void ApptCalendarSettingsModule::publish(boot::AppContext& context) {
    namespace providers = boot::providers;
    // Both live as long as the program.
    SettingsProviders* settings = context.read(providers::settingsProviders);
    QPointer<StoreInfoProvider> info = context.read(providers::storeInfo);
    appointment::ApptCalendarSettings calendar;
    calendar.slotMinutes = [settings] {
        const std::int64_t minutes = settings ? settings->apptSlotInterval.valueOr(30) : 30;
        // Other stored lengths fall back to half an hour: 15 stays 15, 45 becomes 30.
        return minutes == 15 || minutes == 30 || minutes == 60 ? int(minutes) : 30;
    };
    calendar.use24h = [settings] { return settings ? settings->apptTimeFormat24h.valueOr(false) : false; };
    calendar.storeHours = [info] { return readCalendarStoreHours(info); };
    calendar.onChange = [settings](QObject* receiver, std::function<void()> changed) {
        if (!settings)
            return;
        // The receiver is the connection's context, so destroying it ends the connection.
        QObject::connect(&settings->apptSlotInterval, &StoreSettingWatch::changed, receiver, changed);
        QObject::connect(&settings->apptTimeFormat24h, &StoreSettingWatch::changed, receiver, changed);
    };
    context.override(providers::apptCalendarSettings, std::move(calendar));
}

} // namespace glimmerpad::settings
