#pragma once

#include "core/printing/network_transport.h"
#include "core/printing/receipt_transport.h"

#include <QList>
#include <QPair>

#include <memory>

namespace glimmerpad::obs {
class ObsLogger;
}

namespace glimmerpad::printing {

class UsbPrinterPlugin;

struct UsbTransportOptions {
    milliseconds readyTimeout{5000};     // for the connection to report ready
    milliseconds retryDelay{1000};
    milliseconds discoveryQuiet{4000};   // discovery ends when nothing new arrived for this long
    RetryWait wait{};                    // the real clock when empty
};

// A USB receipt printer through the platform's plug-in: connects anew for every send, up to three
// attempts with a forced close and a wait of 1 s before each retry.
class UsbTransport : public ReceiptTransport {
public:
    using Options = UsbTransportOptions;

    UsbTransport(QString deviceName, UsbPrinterPlugin& plugin, std::shared_ptr<obs::ObsLogger> logger, Options options);
    UsbTransport(QString deviceName, UsbPrinterPlugin& plugin, std::shared_ptr<obs::ObsLogger> logger = nullptr)
        : UsbTransport(std::move(deviceName), plugin, std::move(logger), Options{}) {}

    QCoro::Task<> send(QByteArray bytes) override;

    // The attached printers as (display label, device name); the label is "USB" for a printer without a name.
    static QCoro::Task<QList<QPair<QString, QString>>> discover(UsbPrinterPlugin& plugin, Options options);
    static QCoro::Task<QList<QPair<QString, QString>>> discover(UsbPrinterPlugin& plugin) {
        return discover(plugin, Options{});
    }

private:
    QCoro::Task<> forceClose();

    QString deviceName_;
    UsbPrinterPlugin& plugin_;
    std::shared_ptr<obs::ObsLogger> logger_;
    Options options_;
};

} // namespace glimmerpad::printing
