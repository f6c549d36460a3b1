#pragma once

// The program's receipt service set up to print over the network to a FakePrinter on loopback, as
// a device whose printer settings name a network printer.

#include "core/device/device_preferences.h"
#include "core/network/client/api_client.h"
#include "core/printing/printer_config.h"
#include "core/printing/receipt_service.h"
#include "fakes/fake_printer.h"
#include "fakes/fake_usb_printer_plugin.h"

#include <functional>
#include <memory>

namespace glimmerpad::test {

struct LoopbackReceipts {
    FakePrinter printer;
    device::InMemoryDevicePreferences prefs;
    printing::PrinterConfigProvider config{prefs};
    FakeUsbPrinterPlugin usb;
    std::unique_ptr<printing::ReceiptServiceProvider> provider;

    // `client` reaches the primary the receipts are read from; `autoPrint` is the settings' switch
    // for printing after a completed sale.
    explicit LoopbackReceipts(std::function<std::shared_ptr<network::ApiClient>()> client, bool autoPrint = false) {
        printing::PrinterConfig settings;
        settings.transport = printing::PrinterTransport::network;
        settings.networkIp = printer.host();
        settings.networkPort = printer.port();
        settings.autoPrint = autoPrint;
        config.write(settings);
        printing::ReceiptServiceProvider::Wiring wiring;
        wiring.printerConfig = &config;
        wiring.apiClient = std::move(client);
        wiring.usb = &usb;
        provider = std::make_unique<printing::ReceiptServiceProvider>(std::move(wiring));
    }
};

} // namespace glimmerpad::test
