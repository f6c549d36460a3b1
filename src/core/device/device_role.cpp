/*
 * Decides which role this device boots in, keeps role and primary address in the preferences, and
 * finds the device's id and model name. Roles are stored as the texts deviceRoleName() returns,
 * and bootRole() maps them back at start-up. DeviceRoleNotifier writes the address key directly
 * and does not touch PrimaryAddressProvider, which holds its own cached copy. Code that switches
 * roles therefore has to call invalidate() on the provider afterwards.
 */
#include "core/device/device_role.h"

#include <QDebug>
#include <QFile>
#include <QLoggingCategory>
#include <QSettings>
#include <QStringList>
#include <QUuid>

#include <stdexcept>

namespace glimmerpad::device {

namespace {
// Many desk PCs and virtual machines tell no model: that is no fault, so it is told only when asked
// for (QT_LOGGING_RULES="glimmerpad.device.debug=true").
Q_LOGGING_CATEGORY(lcDeviceModel, "glimmerpad.device", QtInfoMsg)
} // namespace

const char* deviceRoleName(DeviceRole role) {
    switch (role) {
    case DeviceRole::primary: return "primary";
    case DeviceRole::secondary: return "secondary";
    case DeviceRole::emergencyBuffer: return "emergencyBuffer";
    }
    // Reached only by a value outside the enum; leaving out a default case lets compilers warn
    // when a new role is not handled above.
    return "primary";
}

// The text "null" counts as no address, just like a missing or empty value.
bool isUsablePrimaryAddress(const std::optional<std::string>& a) { return a && !a->empty() && *a != "null"; }

std::optional<std::string> resolveBootRoleString(const std::optional<std::string>& role,
                                                 const std::optional<std::string>& address) {
    // For example, "emergencyBuffer" with the address "null" becomes "primary", while "secondary"
    // passes through whatever the address is. The stored role itself is not rewritten.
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
    // A missing or unrecognised role also ends here.
    return DeviceRole::primary;
}

void DeviceRoleNotifier::setRole(DeviceRole role) {
    if (role_ == role)
        return;
    // Set before the listeners run, so one that calls role() already sees the new role.
    role_ = role;
    listeners_.notify(role);
}

void DeviceRoleNotifier::switchToPrimary() {
    // If either write throws, setRole() is not reached: role() keeps its old value and no listener
    // is told.
    prefs_.set("device_role", "primary");
    prefs_.set("primary_device_ip", "0.0.0.0");
    setRole(DeviceRole::primary);
}

void DeviceRoleNotifier::switchToSecondary(const std::string& primaryAddress) {
    prefs_.set("device_role", "secondary");
    prefs_.set("primary_device_ip", primaryAddress);
    setRole(DeviceRole::secondary);
}

void DeviceRoleNotifier::enterEmergencyBuffer() {
    // The address is left as it is, because bootRole() needs a usable one to return to this role
    // after a restart.
    prefs_.set("device_role", "emergencyBuffer");
    setRole(DeviceRole::emergencyBuffer);
}

const std::optional<std::string>& PrimaryAddressProvider::address() {
    // A separate flag is needed because a missing address is a valid cached result; testing
    // address_ alone would read the store again on each call.
    if (!read_) {
        address_ = prefs_.get("primary_device_ip");
        read_ = true;
    }
    return address_;
}

// Reads at once instead of waiting for the next address() call. The member changes in place, so
// references handed out earlier by address() show the new value too.
void PrimaryAddressProvider::invalidate() {
    const bool wasRead = read_;
    const std::optional<std::string> before = address_;
    address_ = prefs_.get("primary_device_ip");
    read_ = true;
    // If nothing had been read before, no earlier value was handed out, so there is no change to
    // report.
    if (wasRead && before != address_)
        listeners_.notify();
}

std::string loadOrCreateDeviceId(DevicePreferences& prefs) {
    if (auto id = prefs.get("device_id"); id && !id->empty())
        return *id;
    const std::string id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    // Stored before it is returned: if the write throws, no caller gets an id that the next start
    // would not know.
    prefs.set("device_id", id);
    return id;
}

namespace {

// Firmware that was never filled in answers one of these instead of a name.
bool isPlaceholder(const QString& text) {
    static const QStringList placeholders = {
        QStringLiteral("to be filled by o.e.m."), QStringLiteral("default string"), QStringLiteral("system product name"),
        QStringLiteral("system manufacturer"),    QStringLiteral("not specified"),  QStringLiteral("not applicable"),
        QStringLiteral("none"),                   QStringLiteral("unknown"),        QStringLiteral("o.e.m."),
    };
    // The list is in lower case, so the text is lowered before the lookup; "Default String"
    // matches.
    return text.isEmpty() || placeholders.contains(text.toLower());
}

// The first line of a small text file, trimmed; throws with the reason when it cannot be read.
QString readLine(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw std::runtime_error("cannot read " + path.toStdString() + ": " + file.errorString().toStdString());
    // Reads at most 256 bytes, so an unexpectedly long line stays bounded.
    return QString::fromUtf8(file.readLine(256)).trimmed();
}

std::string modelFromPlatform([[maybe_unused]] const DeviceModelSource& source) {
#ifdef Q_OS_WIN
    const QSettings registry(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion"),
                             QSettings::NativeFormat);
    const QString product = registry.value(QStringLiteral("ProductName")).toString().trimmed();
    if (product.isEmpty())
        throw std::runtime_error("no Windows product name");
    return product.toStdString();
#else
    const QString product = readLine(source.productNamePath);
    // Throwing sends detectDeviceModel() to its fallback text; a placeholder is never returned as
    // a model.
    if (isPlaceholder(product))
        throw std::runtime_error("no product name in " + source.productNamePath.toStdString());
    QString vendor;
    try {
        vendor = readLine(source.vendorPath);
    } catch (const std::exception&) {
        // The maker only adds to the name; the product name alone will do.
    }
    // "Dell Inc." adds nothing to "Dell OptiPlex 3000": compare the maker's first word.
    const QString makerWord = vendor.section(u' ', 0, 0).remove(u',');
    // A vendor that could not be read is still empty, which counts as a placeholder, so the
    // product stands alone. Otherwise "Maker, Inc." gives the word "Maker": the product "Maker
    // 300" stays as it is, while "Board 7" becomes "Maker, Inc. Board 7".
    if (isPlaceholder(vendor) || product.startsWith(makerWord, Qt::CaseInsensitive))
        return product.toStdString();
    return (vendor + u' ' + product).toStdString();
#endif
}

} // namespace

std::string detectDeviceModel(const DeviceModelSource& source) {
    try {
        return modelFromPlatform(source);
    } catch (const std::exception& e) {
        qCDebug(lcDeviceModel).noquote() << QStringLiteral("[detectDeviceModel] failed: ") + QString::fromUtf8(e.what());
    }
    return kUnknownDeviceModel;
}

} // namespace glimmerpad::device
