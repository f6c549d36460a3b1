#pragma once

#include "shared/boot/root_module.h"
#include "shared/boot/root_objects.h"

namespace glimmerpad::printing {
class PrinterConfigProvider;
class ReceiptServiceProvider;
class UsbPrinterPlugin;
}

namespace glimmerpad::boot {

class DeviceModule;
class NetworkModule;
class ObservabilityModule;

// Every device prints on its own printer; the receipt bytes come from the primary through the API
// client.
class PrintingModule final : public RootModule {
public:
    explicit PrintingModule(RootObjects& objects) : objects_(objects) {}

    void build(DeviceModule& device, NetworkModule& network, ObservabilityModule& obs);
    void publish(AppContext& context) override;

    printing::ReceiptServiceProvider* receipts() const { return receipts_; }

private:
    RootObjects& objects_;
    printing::PrinterConfigProvider* config_ = nullptr;
    printing::UsbPrinterPlugin* usb_ = nullptr;
    printing::ReceiptServiceProvider* receipts_ = nullptr;
};

} // namespace glimmerpad::boot
