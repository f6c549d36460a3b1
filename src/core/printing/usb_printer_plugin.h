#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

namespace glimmerpad::printing {

// The USB receipt printer facility of the platform: discovery by name, one connection at a time,
// its status, sending bytes and closing.
class UsbPrinterPlugin : public QObject {
    Q_OBJECT
public:
    enum class Status { connecting, connected, disconnected, failed };
    Q_ENUM(Status)

    using QObject::QObject;

    // Printers it can see arrive through printerFound until stopDiscovery.
    virtual void startDiscovery() = 0;
    virtual void stopDiscovery() = 0;
    // True when the printer was found and a connection begun; its progress arrives through statusChanged.
    virtual QCoro::Task<bool> connectPrinter(QString name) = 0;
    // True when the connected printer accepted the bytes.
    virtual QCoro::Task<bool> sendBytes(QByteArray bytes) = 0;
    // Drops the current connection; may fail.
    virtual QCoro::Task<> closeConnection() = 0;

signals:
    void printerFound(const QString& name);
    void statusChanged(glimmerpad::printing::UsbPrinterPlugin::Status status);
};

QString usbStatusName(UsbPrinterPlugin::Status status);

// This platform has no USB printer facility: it sees no printers and connects to none.
class UnavailableUsbPrinterPlugin : public UsbPrinterPlugin {
    Q_OBJECT
public:
    using UsbPrinterPlugin::UsbPrinterPlugin;
    void startDiscovery() override {}
    void stopDiscovery() override {}
    QCoro::Task<bool> connectPrinter(QString) override { co_return false; }
    QCoro::Task<bool> sendBytes(QByteArray) override { co_return false; }
    QCoro::Task<> closeConnection() override { co_return; }
};

} // namespace glimmerpad::printing
