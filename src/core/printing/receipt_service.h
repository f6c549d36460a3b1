#pragma once

#include "core/printing/network_transport.h"
#include "core/printing/printer_config.h"
#include "core/printing/usb_transport.h"
#include "core/utils/app_language.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace glimmerpad::obs {
class ObsLogger;
}
namespace glimmerpad::network {
class ApiClient;
}

namespace glimmerpad::printing {

class ReceiptRepository;
class UsbPrinterPlugin;

// Why a receipt was not printed: "not_configured", "fetch_failed: " + status or failure kind,
// "empty_payload", or "transport: " + the transport's message. Screens say it with printFailureText.
class ReceiptPrintException : public std::runtime_error {
public:
    explicit ReceiptPrintException(const QString& code)
        : std::runtime_error("ReceiptPrintException: " + code.toStdString()), code_(code) {}
    const QString& code() const { return code_; }

private:
    QString code_;
};

// What staff read when a print did not go out, the same words on every print path: no printer set
// up, a printer that cannot be reached, or any other failure.
QString printFailureText(AppLanguage language, const std::exception_ptr& failure);

// ESC p 0 25 250: pulse drawer pin 2, 50 ms on, 500 ms off.
QByteArray cashDrawerPulse();

// Prints receipts fetched from the primary on this device's printer, and opens the cash drawer.
class ReceiptService {
public:
    ReceiptService(std::shared_ptr<ReceiptRepository> repository, PrinterConfig config,
                   std::shared_ptr<obs::ObsLogger> logger, UsbPrinterPlugin* usb,
                   NetworkTransport::Options networkOptions = {}, UsbTransport::Options usbOptions = {});
    virtual ~ReceiptService() = default;

    // One copy ("customer" or "merchant") of a ticket receipt; with openDrawer, and the drawer setting
    // on, the drawer pulse goes in front of it.
    virtual QCoro::Task<> print(std::int64_t ticketId, std::optional<std::int64_t> cardTransactionId = std::nullopt,
                                QString copy = QStringLiteral("customer"), bool openDrawer = false);
    virtual QCoro::Task<> printSession(std::int64_t sessionId);
    // Opens the drawer when the settings ask for it and a printer is set up; otherwise nothing.
    virtual QCoro::Task<> openDrawer();
    virtual QCoro::Task<> sendBytes(QByteArray bytes);

    const PrinterConfig& config() const { return config_; }
    const std::shared_ptr<obs::ObsLogger>& logger() const { return logger_; }

private:
    std::shared_ptr<ReceiptRepository> repository_;
    PrinterConfig config_;
    std::shared_ptr<obs::ObsLogger> logger_;
    UsbPrinterPlugin* usb_;
    NetworkTransport::Options networkOptions_;
    UsbTransport::Options usbOptions_;
};

// Stands in while a guided tour runs: nothing is fetched, printed or opened.
class NoOpReceiptService : public ReceiptService {
public:
    NoOpReceiptService();
    QCoro::Task<> print(std::int64_t, std::optional<std::int64_t>, QString, bool) override { co_return; }
    QCoro::Task<> printSession(std::int64_t) override { co_return; }
    QCoro::Task<> openDrawer() override { co_return; }
    QCoro::Task<> sendBytes(QByteArray) override { co_return; }
};

// The receipt service of the program, built by the application shell from what every device
// already has. Each read answers a service over the current printer settings and API client; a
// guided tour gets the stand-in.
class ReceiptServiceProvider {
public:
    struct Wiring {
        PrinterConfigProvider* printerConfig = nullptr;
        std::function<std::shared_ptr<network::ApiClient>()> apiClient;
        std::shared_ptr<obs::ObsLogger> logger;   // may be none
        UsbPrinterPlugin* usb = nullptr;
        std::function<bool()> tourRunning;         // never a tour when empty
        NetworkTransport::Options networkOptions;
        UsbTransport::Options usbOptions;
    };
    explicit ReceiptServiceProvider(Wiring wiring);

    std::shared_ptr<ReceiptService> service() const;
    PrinterConfig printerConfig() const;
    const std::shared_ptr<obs::ObsLogger>& logger() const { return w_.logger; }

private:
    Wiring w_;
    std::shared_ptr<ReceiptRepository> repository_;
};

} // namespace glimmerpad::printing
