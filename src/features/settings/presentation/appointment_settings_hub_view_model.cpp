/*
 * Answers whether appointments are on by asking the settings providers at each read, and passes on
 * their change signal so that bound QML reads again.
 */
#include "features/settings/presentation/appointment_settings_hub_view_model.h"

#include "features/settings/data/settings_providers.h"

namespace glimmerpad::settings {

AppointmentSettingsHubViewModel::AppointmentSettingsHubViewModel(SettingsProviders* providers, QObject* parent)
    : QObject(parent), providers_(providers) {
    // Without providers nothing is connected and the answer stays true.
    if (providers_)
        connect(&providers_->appointmentModuleEnabled, &StoreSettingWatch::changed, this,
                &AppointmentSettingsHubViewModel::changed);
}

bool AppointmentSettingsHubViewModel::appointmentsEnabled() const {
    return !providers_ || providers_->appointmentsEnabled();
}

} // namespace glimmerpad::settings
