#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace glimmerpad::settings {

class SettingsProviders;

// The appointment settings hub: whether the appointment module is on (true while the store
// settings are not known), which decides whether the cancel reasons are offered.
class AppointmentSettingsHubViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The page host makes it for its screen")
    Q_PROPERTY(bool appointmentsEnabled READ appointmentsEnabled NOTIFY changed)

public:
    explicit AppointmentSettingsHubViewModel(SettingsProviders* providers, QObject* parent = nullptr);
    bool appointmentsEnabled() const;

signals:
    void changed();

private:
    SettingsProviders* providers_ = nullptr;
};

} // namespace glimmerpad::settings
