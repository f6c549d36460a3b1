/*
 * Translates the printer settings between PrinterConfig and text preferences, and caches the last
 * reading. Reading is forgiving: a value that cannot be understood falls back to a default instead
 * of failing. The provider reads storage on the first config call after an invalidation, and a
 * write drops the cache whether or not it succeeded.
 */
#include "core/printing/printer_config.h"

#include "core/device/device_preferences.h"

namespace glimmerpad::printing {

namespace {

// Only an absent key gives the fallback; a stored empty string is returned as it is.
QString text(const device::DevicePreferences& prefs, const char* key, const QString& fallback) {
    const auto v = prefs.get(key);
    return v ? QString::fromStdString(*v) : fallback;
}

int integer(const device::DevicePreferences& prefs, const char* key, int fallback) {
    const auto v = prefs.get(key);
    if (!v)
        return fallback;
    bool ok = false;
    // The whole text must be a number that fits an int: "9100" is taken, "9100x" gives the
    // fallback.
    const int n = QString::fromStdString(*v).toInt(&ok);
    return ok ? n : fallback;
}

// Only the exact lower-case words count, so "True" or "1" gives the fallback.
bool flag(const device::DevicePreferences& prefs, const char* key, bool fallback) {
    const auto v = prefs.get(key);
    if (v == "true")
        return true;
    if (v == "false")
        return false;
    return fallback;
}

const char* boolText(bool value) {
    return value ? "true" : "false";
}

} // namespace

// These names are what write stores and read compares against, so a changed name must change in
// both places.
QString printerTransportName(PrinterTransport transport) {
    switch (transport) {
    case PrinterTransport::network: return QStringLiteral("network");
    case PrinterTransport::usb: return QStringLiteral("usb");
    case PrinterTransport::none: break;
    }
    return QStringLiteral("none");
}

PrinterConfig PrinterConfig::read(const device::DevicePreferences& prefs) {
    PrinterConfig c;
    const QString transport = text(prefs, kPrinterTransportKey, QString());
    c.transport = transport == QLatin1String("network") ? PrinterTransport::network
                  : transport == QLatin1String("usb")   ? PrinterTransport::usb
                                                        : PrinterTransport::none;
    c.networkIp = text(prefs, kPrinterNetworkIpKey, QString());
    c.networkPort = integer(prefs, kPrinterNetworkPortKey, 9100);
    c.usbDevice = text(prefs, kPrinterUsbDeviceKey, QString());
    c.autoPrint = flag(prefs, kPrinterAutoPrintKey, false);
    c.openDrawer = flag(prefs, kPrinterOpenDrawerKey, true);
    c.autoPrintCustomerCopyForCard = flag(prefs, kPrinterAutoPrintCustomerCopyForCardKey, false);
    return c;
}

void PrinterConfig::write(device::DevicePreferences& prefs, const PrinterConfig& c) {
    prefs.set(kPrinterTransportKey, printerTransportName(c.transport).toStdString());
    prefs.set(kPrinterNetworkIpKey, c.networkIp.toStdString());
    prefs.set(kPrinterNetworkPortKey, std::to_string(c.networkPort));
    prefs.set(kPrinterUsbDeviceKey, c.usbDevice.toStdString());
    prefs.set(kPrinterAutoPrintKey, boolText(c.autoPrint));
    prefs.set(kPrinterOpenDrawerKey, boolText(c.openDrawer));
    prefs.set(kPrinterAutoPrintCustomerCopyForCardKey, boolText(c.autoPrintCustomerCopyForCard));
}

// Returns a copy, so a caller's settings stay as they were when the cache is dropped later.
PrinterConfig PrinterConfigProvider::config() {
    if (!cached_)
        cached_ = PrinterConfig::read(prefs_);
    return *cached_;
}

void PrinterConfigProvider::write(const PrinterConfig& config) {
    try {
        PrinterConfig::write(prefs_, config);
    } catch (...) {
        invalidate();   // part of it may be stored: read it back as it is
        throw;
    }
    invalidate();
}

void PrinterConfigProvider::invalidate() {
    // The cache must be empty before the listeners run; one that calls config from its callback
    // would otherwise get the old settings.
    cached_.reset();
    changed_.notify();
}

} // namespace glimmerpad::printing
