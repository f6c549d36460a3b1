/*
 * Takes a receipt from the primary to the printer: the service fetches the bytes, may put the
 * drawer pulse in front, and sends them through a transport built for that one send. Fetch and
 * transport errors become ReceiptPrintException codes, which printFailureText turns into words for
 * staff. A service keeps the settings it was built with, so the provider builds a new one on each
 * request and shares only the repository between them.
 */
#include "core/printing/receipt_service.h"

#include "core/network/client/api_client.h"
#include "core/printing/logging_receipt_transport.h"
#include "core/printing/receipt_repository.h"
#include "core/printing/usb_printer_plugin.h"

namespace glimmerpad::printing {

// Rethrowing is how the type behind an exception_ptr is found. A null pointer or a foreign
// exception leaves the code empty and gets the general text, as do "fetch_failed: " and
// "empty_payload".
QString printFailureText(AppLanguage language, const std::exception_ptr& failure) {
    QString code;
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const ReceiptPrintException& e) {
        code = e.code();
    } catch (...) {
    }
    if (code == u"not_configured")
        return tr3(language, QStringLiteral("No printer configured. Set one in Settings."),
                   QStringLiteral("尚未設定印表機，請至設定。"), QStringLiteral("尚未设置打印机，请至设置。"));
    if (code.startsWith(QStringLiteral("transport:")))
        return tr3(language, QStringLiteral("The printer can't be reached. Please check the printer connection and try again."),
                   QStringLiteral("無法連線印表機，請檢查印表機連線後再試一次。"),
                   QStringLiteral("无法连接打印机，请检查打印机连接后再试一次。"));
    return tr3(language, QStringLiteral("Couldn't print. Please check the printer connection and try again."),
               QStringLiteral("列印失敗，請檢查印表機連線後再試一次。"), QStringLiteral("打印失败，请检查打印机连接后再试一次。"));
}

QByteArray cashDrawerPulse() {
    // The length is given because the third byte is zero and would end a C string after two. The
    // array only points at the literal, which lives as long as the program.
    return QByteArray::fromRawData("\x1B\x70\x00\x19\xFA", 5);
}

ReceiptService::ReceiptService(std::shared_ptr<ReceiptRepository> repository, PrinterConfig config,
                               std::shared_ptr<obs::ObsLogger> logger, UsbPrinterPlugin* usb,
                               NetworkTransport::Options networkOptions, UsbTransport::Options usbOptions)
    : repository_(std::move(repository)), config_(std::move(config)), logger_(std::move(logger)), usb_(usb),
      networkOptions_(std::move(networkOptions)), usbOptions_(std::move(usbOptions)) {}

namespace {

// The primary's answer, or the print failure that names why there is none.
QString fetchFailure(const network::ApiError& e) {
    // With a reply the code carries its HTTP status, such as "fetch_failed: 404"; without one it
    // names the kind of failure.
    return QStringLiteral("fetch_failed: ") +
           (e.reply ? QString::number(e.reply->status) : QString::fromLatin1(network::apiErrorKindName(e.kind)));
}

} // namespace

QCoro::Task<> ReceiptService::print(std::int64_t ticketId, std::optional<std::int64_t> cardTransactionId, QString copy,
                                    bool openDrawer) {
    // Checked before the fetch, so a device without a printer fails without asking the primary.
    if (config_.transport == PrinterTransport::none)
        throw ReceiptPrintException(QStringLiteral("not_configured"));
    QByteArray bytes;
    std::optional<QString> failure;
    try {
        bytes = co_await repository_->fetchBytes(ticketId, cardTransactionId, copy);
    } catch (const network::ApiError& e) {
        // Only ApiError is translated; other exceptions leave print unchanged.
        failure = fetchFailure(e);
    }
    if (failure)
        throw ReceiptPrintException(*failure);
    // The caller and the settings must both want the drawer open. Pulse and receipt go out in one
    // send, hence over one connection.
    if (openDrawer && config_.openDrawer)
        bytes.prepend(cashDrawerPulse());
    co_await sendBytes(bytes);
}

QCoro::Task<> ReceiptService::printSession(std::int64_t sessionId) {
    if (config_.transport == PrinterTransport::none)
        throw ReceiptPrintException(QStringLiteral("not_configured"));
    QByteArray bytes;
    std::optional<QString> failure;
    try {
        bytes = co_await repository_->fetchSessionReceiptBytes(sessionId);
    } catch (const network::ApiError& e) {
        failure = fetchFailure(e);
    }
    if (failure)
        throw ReceiptPrintException(*failure);
    co_await sendBytes(bytes);
}

QCoro::Task<> ReceiptService::openDrawer() {
    // Unlike print, a missing printer is no error here.
    if (!config_.openDrawer || config_.transport == PrinterTransport::none)
        co_return;
    co_await sendBytes(cashDrawerPulse());
}

QCoro::Task<> ReceiptService::sendBytes(QByteArray bytes) {
    if (bytes.isEmpty())
        throw ReceiptPrintException(QStringLiteral("empty_payload"));
    std::unique_ptr<ReceiptTransport> transport;
    QString target;
    switch (config_.transport) {
    case PrinterTransport::usb:
        // A wiring mistake, not a printer failure: std::logic_error is not turned into a
        // ReceiptPrintException.
        if (!usb_)
            throw std::logic_error("a USB printer is configured but no USB facility was given");
        transport = std::make_unique<UsbTransport>(config_.usbDevice, *usb_, logger_, usbOptions_);
        target = QStringLiteral("USB printer");
        break;
    case PrinterTransport::network:
        transport = std::make_unique<NetworkTransport>(config_.networkIp, config_.networkPort, networkOptions_);
        target = config_.networkIp + QLatin1Char(':') + QString::number(config_.networkPort);
        break;
    case PrinterTransport::none:
        // The other methods turn this case away before they call sendBytes, so only a direct call
        // gets here.
        throw std::logic_error("sendBytes without a printer transport");
    }
    if (logger_)
        transport = std::make_unique<LoggingReceiptTransport>(std::move(transport), logger_, target);
    std::optional<QString> failure;
    try {
        co_await transport->send(bytes);
    } catch (const ReceiptTransportException& e) {
        // Uses message rather than what, whose text starts with the class name. The resulting code
        // reads like "transport: timeout: connecting to ...", and printFailureText relies on its
        // first word.
        failure = e.message();
    }
    if (failure)
        throw ReceiptPrintException(QStringLiteral("transport: ") + *failure);
}

// The base class gets a source without a client and a configuration without a printer; the
// overrides return before either is used.
NoOpReceiptService::NoOpReceiptService()
    : ReceiptService(std::make_shared<ReceiptRepository>([] { return std::shared_ptr<network::ApiClient>(); }),
                     PrinterConfig{}, nullptr, nullptr) {}

// The client source is read from w_, not from the moved-from parameter. This works because w_ is
// declared, and so initialised, before repository_.
ReceiptServiceProvider::ReceiptServiceProvider(Wiring wiring)
    : w_(std::move(wiring)), repository_(std::make_shared<ReceiptRepository>(w_.apiClient)) {}

PrinterConfig ReceiptServiceProvider::printerConfig() const {
    // Without a settings provider the defaults apply, which name no printer, so print fails with
    // "not_configured".
    return w_.printerConfig ? w_.printerConfig->config() : PrinterConfig{};
}

// The tour is asked about on each call, so a service obtained earlier does not change when a tour
// starts or ends. Callers should fetch a service when they need it rather than hold on to one.
std::shared_ptr<ReceiptService> ReceiptServiceProvider::service() const {
    if (w_.tourRunning && w_.tourRunning())
        return std::make_shared<NoOpReceiptService>();
    return std::make_shared<ReceiptService>(repository_, printerConfig(), w_.logger, w_.usb, w_.networkOptions,
                                            w_.usbOptions);
}

} // namespace glimmerpad::printing
