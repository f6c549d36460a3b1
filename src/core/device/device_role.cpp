#include "core/device/device_role.h"

#include <QDebug>
#include <QSysInfo>
#include <QUuid>

namespace glimmerpad::device {

const char* deviceRoleName(DeviceRole role) {
    switch (role) {
    case DeviceRole::primary: return "primary";
    case DeviceRole::secondary: return "secondary";
    case DeviceRole::emergencyBuffer: return "emergencyBuffer";
    }
    return "primary";
}

bool isUsablePrimaryAddress(const std::optional<std::string>& a) { return a && !a->empty() && *a != "null"; }

std::optional<std::string> resolveBootRoleString(const std::optional<std::string>& role,
                                                 const std::optional<std::string>& address) {
    if (role == "emergencyBuffer" && !isUsablePrimaryAddress(address))
        return std::string("primary");
    return role;
}

DeviceRole bootRole(const DevicePreferences& prefs) {
    const auto role = resolveBootRoleString(prefs.get("device_role"), prefs.get("primary_device_ip"));
    if (role == "secondary")
        return DeviceRole::secondary;
    if (role == "emergencyBuffer")
        return DeviceRole::emergencyBuffer;
    return DeviceRole::primary;
}

void DeviceRoleNotifier::switchToPrimary() {
    prefs_.set("device_role", "primary");
    prefs_.set("primary_device_ip", "0.0.0.0");
    role_ = DeviceRole::primary;
}

void DeviceRoleNotifier::switchToSecondary(const std::string& primaryAddress) {
    prefs_.set("device_role", "secondary");
    prefs_.set("primary_device_ip", primaryAddress);
    role_ = DeviceRole::secondary;
}

void DeviceRoleNotifier::enterEmergencyBuffer() {
    prefs_.set("device_role", "emergencyBuffer");
    role_ = DeviceRole::emergencyBuffer;
}

std::string loadOrCreateDeviceId(DevicePreferences& prefs) {
    if (auto id = prefs.get("device_id"); id && !id->empty())
        return *id;
    const std::string id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    prefs.set("device_id", id);
    return id;
}

std::string detectDeviceModel() {
    const QString name = QSysInfo::prettyProductName();
    if (name.isEmpty()) {
        qDebug() << "[detectDeviceModel] failed: no product name";
        return "Android device";
    }
    return name.toStdString();
}

} // namespace glimmerpad::device
