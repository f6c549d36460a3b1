#pragma once

#include "shared/boot/root_module.h"
#include "shared/boot/root_objects.h"

namespace glimmerpad::printing {
class PrinterConfigProvider;
class ReceiptServiceProvider;
class UsbPrinterPlugin;
}

namespace glimmerpad::boot {

// Every device prints on its own printer; the receipt bytes come from the primary through the API
// client.
class PrintingModule final : public RootModule {
public:
    explicit PrintingModule(RootObjects& objects) : objects_(objects) {}

    // Over the preferences, the network clients and the event logger, as their modules published them.
    void build(const AppContext& context);
    void publish(AppContext& context) override;

private:
    RootObjects& objects_;
    printing::PrinterConfigProvider* config_ = nullptr;
    printing::UsbPrinterPlugin* usb_ = nullptr;
    printing::ReceiptServiceProvider* receipts_ = nullptr;
};

} // namespace glimmerpad::boot
