#include "core/printing/usb_transport.h"

#include "core/observability/error_summary.h"
#include "core/observability/obs_logger.h"
#include "core/printing/signal_wait.h"
#include "core/printing/usb_printer_plugin.h"

#include <QDeadlineTimer>
#include <QLoggingCategory>

#include <memory>

Q_LOGGING_CATEGORY(lcPrinting, "glimmerpad.printing")

namespace glimmerpad::printing {

QString usbStatusName(UsbPrinterPlugin::Status status) {
    switch (status) {
    case UsbPrinterPlugin::Status::connecting: return QStringLiteral("connecting");
    case UsbPrinterPlugin::Status::connected: return QStringLiteral("connected");
    case UsbPrinterPlugin::Status::disconnected: return QStringLiteral("disconnected");
    case UsbPrinterPlugin::Status::failed: return QStringLiteral("failed");
    }
    return QStringLiteral("unknown");
}

UsbTransport::UsbTransport(QString deviceName, UsbPrinterPlugin& plugin, std::shared_ptr<obs::ObsLogger> logger,
                           Options options)
    : deviceName_(std::move(deviceName)), plugin_(plugin), logger_(std::move(logger)), options_(std::move(options)) {
    if (!options_.wait)
        options_.wait = realRetryWait();
}

QCoro::Task<> UsbTransport::forceClose() {
    std::exception_ptr failure;
    try {
        co_await plugin_.closeConnection();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        const std::string text = obs::summarizeError(failure);
        qCDebug(lcPrinting).noquote() << "[UsbTransport] force-close before retry failed:" << QString::fromStdString(text);
        if (logger_) {
            obs::ObsEventDraft draft;
            draft.type = "error";
            draft.severity = obs::ObsSeverity::warning;
            draft.message = "UsbTransport force-close before retry failed: " + text;
            draft.context = {{"kind", obs::errorTypeName(failure)}};
            draft.error = failure;
            logger_->reportError(std::move(draft));
        }
    }
}

QCoro::Task<> UsbTransport::send(QByteArray bytes) {
    if (deviceName_.isEmpty())
        throw ReceiptTransportException(QStringLiteral("usb: no device configured"));
    constexpr int kAttempts = 3;
    for (int attempt = 1;; ++attempt) {
        if (attempt > 1) {
            co_await forceClose();
            co_await options_.wait(options_.retryDelay);
        }
        // The first status after "connecting" is what the attempt waits for; listening starts
        // before the connect, which may report it at once.
        auto status = std::make_shared<std::optional<UsbPrinterPlugin::Status>>();
        const QMetaObject::Connection listening =
            QObject::connect(&plugin_, &UsbPrinterPlugin::statusChanged, &plugin_, [status](UsbPrinterPlugin::Status s) {
                if (!*status && s != UsbPrinterPlugin::Status::connecting)
                    *status = s;
            });
        const bool found = co_await plugin_.connectPrinter(deviceName_);
        if (!found) {
            QObject::disconnect(listening);
            qCDebug(lcPrinting).noquote() << QStringLiteral("[UsbTransport] attempt %1/3: device not in USB list").arg(attempt);
            if (attempt == kAttempts)
                throw ReceiptTransportException(QStringLiteral("usb: connect failed (%1)").arg(deviceName_));
            continue;
        }
        QDeadlineTimer deadline(options_.readyTimeout);
        while (!*status) {
            const auto left = milliseconds(deadline.remainingTime());
            if (left.count() <= 0)
                break;
            const auto signalWithinResult = co_await signalWithin(&plugin_, &UsbPrinterPlugin::statusChanged, left);
            if (!signalWithinResult)
                break;
        }
        QObject::disconnect(listening);
        if (*status == UsbPrinterPlugin::Status::connected)
            break;
        if (*status) {
            qCDebug(lcPrinting).noquote()
                << QStringLiteral("[UsbTransport] attempt %1/3: status %2").arg(attempt).arg(usbStatusName(**status));
            if (attempt == kAttempts)
                throw ReceiptTransportException(QStringLiteral("usb: not connected (%1)").arg(deviceName_));
        } else {
            qCDebug(lcPrinting).noquote()
                << QStringLiteral("[UsbTransport] attempt %1/3: timeout waiting for USB ready").arg(attempt);
            if (attempt == kAttempts)
                throw ReceiptTransportException(QStringLiteral("usb: connection timeout (%1)").arg(deviceName_));
        }
    }
    bool accepted = false;
    std::optional<QString> failure;
    try {
        accepted = co_await plugin_.sendBytes(bytes);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    if (failure)
        throw ReceiptTransportException(QStringLiteral("usb: ") + *failure);
    if (!accepted)
        throw ReceiptTransportException(QStringLiteral("usb: send rejected (%1)").arg(deviceName_));
}

QCoro::Task<QList<QPair<QString, QString>>> UsbTransport::discover(UsbPrinterPlugin& plugin, Options options) {
    auto found = std::make_shared<QList<QPair<QString, QString>>>();
    const QMetaObject::Connection listening =
        QObject::connect(&plugin, &UsbPrinterPlugin::printerFound, &plugin, [found](const QString& name) {
            found->append({name.isEmpty() ? QStringLiteral("USB") : name, name});
        });
    std::optional<QString> failure;
    try {
        plugin.startDiscovery();
        // Ends once no printer has arrived for the quiet period.
        while (co_await signalWithin(&plugin, &UsbPrinterPlugin::printerFound, options.discoveryQuiet)) {
        }
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    QObject::disconnect(listening);
    try {
        plugin.stopDiscovery();
    } catch (const std::exception& e) {
        if (!failure)
            failure = QString::fromUtf8(e.what());
    }
    if (failure)
        throw ReceiptTransportException(QStringLiteral("usb discover: ") + *failure);
    co_return *found;
}

} // namespace glimmerpad::printing
