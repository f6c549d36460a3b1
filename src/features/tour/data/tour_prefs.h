#pragma once

#include <QObject>
#include <QString>

#include <string>

namespace glimmerpad::device {
class DevicePreferences;
}

namespace glimmerpad::tour {

// The tours' device-local preferences: "tour_complete_" + a tour's id, true once that tour was
// completed on this device, and "tour_welcome_prompted", true once the welcome tour was offered
// here (missing: false). UI thread; the preferences must outlive it.
class TourPrefs : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kWelcomePromptedKey = "tour_welcome_prompted";
    static constexpr const char* kCompletePrefix = "tour_complete_";

    explicit TourPrefs(device::DevicePreferences& prefs, QObject* parent = nullptr);

    bool welcomePrompted() const;
    // Stores true. Throws std::runtime_error when it cannot be stored.
    void setWelcomePrompted();
    // Removes the flag, so that the next sign-in offers the welcome tour again.
    void resetWelcomePrompt();

    bool isComplete(const QString& tourId) const;
    // Stores true for the tour. Throws std::runtime_error when it cannot be stored.
    void setComplete(const QString& tourId);

    static std::string completeKey(const QString& tourId);

signals:
    // Any of the flags changed through this object.
    void changed();

private:
    bool flag(const std::string& key) const;

    device::DevicePreferences& prefs_;
};

} // namespace glimmerpad::tour
