#pragma once

#include "core/device/change_listeners.h"

#include <QString>

#include <functional>
#include <optional>

namespace glimmerpad::device {
class DevicePreferences;
}

namespace glimmerpad::printing {

enum class PrinterTransport { none, network, usb };
QString printerTransportName(PrinterTransport transport);

inline constexpr const char* kPrinterTransportKey = "printer_transport";
inline constexpr const char* kPrinterNetworkIpKey = "printer_network_ip";
inline constexpr const char* kPrinterNetworkPortKey = "printer_network_port";
inline constexpr const char* kPrinterUsbDeviceKey = "printer_usb_device";
inline constexpr const char* kPrinterAutoPrintKey = "printer_auto_print";
inline constexpr const char* kPrinterOpenDrawerKey = "printer_open_drawer";
inline constexpr const char* kPrinterAutoPrintCustomerCopyForCardKey = "printer_auto_print_customer_copy_for_card";

// The receipt printer of this device. Kept in the device preferences; nothing of it reaches the
// primary.
struct PrinterConfig {
    PrinterTransport transport = PrinterTransport::none;
    QString networkIp{};
    int networkPort = 9100;
    QString usbDevice{}; // the USB printer's name
    bool autoPrint = false;
    bool openDrawer = true;
    bool autoPrintCustomerCopyForCard = false;

    // Absent or unreadable keys take the defaults above.
    static PrinterConfig read(const device::DevicePreferences& preferences);
    // Stores all seven keys. Throws std::runtime_error when the preferences cannot store a value.
    static void write(device::DevicePreferences& preferences, const PrinterConfig& config);

    bool operator==(const PrinterConfig&) const = default;
};

// The current printer settings: read once, read again after the settings screen writes them.
class PrinterConfigProvider {
public:
    explicit PrinterConfigProvider(device::DevicePreferences& preferences) : prefs_(preferences) {}

    PrinterConfig config();
    // Writes the settings and makes every reader see them.
    void write(const PrinterConfig& config);
    void invalidate();
    [[nodiscard]] device::Subscription onChanged(std::function<void()> listener) {
        return changed_.add(std::move(listener));
    }

private:
    device::DevicePreferences& prefs_;
    std::optional<PrinterConfig> cached_;
    device::ChangeListeners<> changed_;
};

} // namespace glimmerpad::printing
