/*
 * Sets up receipt printing by wiring a receipt provider to the printer configuration, a USB plugin
 * and the API client provider. The root objects own all three results and the module keeps plain
 * pointers, which are null until build has run, so publish must come after it.
 */
#include "app/boot/modules/printing_module.h"

#include "core/network/providers/api_client_provider.h"
#include "core/printing/printer_config.h"
#include "core/printing/receipt_service.h"
#include "core/printing/usb_printer_plugin.h"
#include "shared/boot/app_context.h"

namespace glimmerpad::boot {

void PrintingModule::build(const AppContext& c) {
    config_ = objects_.keep(std::make_unique<printing::PrinterConfigProvider>(*c.read(providers::sharedPreferences)));
    usb_ = objects_.keep(std::unique_ptr<printing::UsbPrinterPlugin>(std::make_unique<printing::UnavailableUsbPrinterPlugin>()));
    printing::ReceiptServiceProvider::Wiring w;
    w.printerConfig = config_;
    network::ApiClientProvider* api = &c.read(providers::networkProviders)->apiClientProvider();
    // The client is asked for at each call instead of being captured here, so a later call gets
    // whatever client the provider then holds.
    w.apiClient = [api]() -> std::shared_ptr<network::ApiClient> { return api->client(); };
    w.logger = c.read(providers::obsLogger);
    w.usb = usb_;
    w.tourRunning = c.readOr(providers::tourSandboxRunning, std::function<bool()>());
    receipts_ = objects_.keep(std::make_unique<printing::ReceiptServiceProvider>(std::move(w)));
}

void PrintingModule::publish(AppContext& c) {
    c.override(providers::printerConfig, config_);
    c.override(providers::receiptService, receipts_);
    c.override(providers::usbPrinterPlugin, usb_);
}

} // namespace glimmerpad::boot
