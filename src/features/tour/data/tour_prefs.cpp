/*
 * Keeps the tour flags as text in the device preferences and emits changed after each write or
 * removal, so a store that throws sends no signal.
 */
#include "features/tour/data/tour_prefs.h"

#include "core/device/device_preferences.h"

namespace glimmerpad::tour {

TourPrefs::TourPrefs(device::DevicePreferences& prefs, QObject* parent) : QObject(parent), prefs_(prefs) {}

bool TourPrefs::flag(const std::string& key) const {
    // Only the exact text "true" counts; a missing key or a value such as "1" reads as false.
    return prefs_.get(key) == std::optional<std::string>("true");
}

bool TourPrefs::welcomePrompted() const {
    return flag(kWelcomePromptedKey);
}

void TourPrefs::setWelcomePrompted() {
    prefs_.set(kWelcomePromptedKey, "true");
    emit changed();
}

void TourPrefs::resetWelcomePrompt() {
    prefs_.remove(kWelcomePromptedKey);
    emit changed();
}

bool TourPrefs::isComplete(const QString& tourId) const {
    return flag(completeKey(tourId));
}

void TourPrefs::setComplete(const QString& tourId) {
    prefs_.set(completeKey(tourId), "true");
    emit changed();
}

std::string TourPrefs::completeKey(const QString& tourId) {
    return kCompletePrefix + tourId.toStdString();
}

} // namespace glimmerpad::tour
