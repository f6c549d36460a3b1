#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <stdexcept>

namespace glimmerpad::printing {

// A failed hand-over of receipt bytes to a printer. The message begins with the transport's word:
// "network: ", "timeout: ", "usb: " or "usb discover: ".
class ReceiptTransportException : public std::runtime_error {
public:
    explicit ReceiptTransportException(const QString& message)
        : std::runtime_error("ReceiptTransportException: " + message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// Carries receipt bytes, unchanged, to one printer. Holds no connection between sends.
class ReceiptTransport {
public:
    virtual ~ReceiptTransport() = default;
    // Completes once every byte was handed to the printer; fails with ReceiptTransportException.
    virtual QCoro::Task<> send(QByteArray bytes) = 0;
};

} // namespace glimmerpad::printing
