#pragma once

// The USB printer facility as a test drives it: which printers are attached, what connecting
// reports, whether closing or sending fails; it records every call.

#include "core/printing/usb_printer_plugin.h"

#include <QTimer>

#include <stdexcept>
#include <vector>

namespace glimmerpad::test {

class FakeUsbPrinterPlugin : public printing::UsbPrinterPlugin {
public:
    using Status = printing::UsbPrinterPlugin::Status;

    QStringList attached;                      // names connectPrinter finds
    std::vector<Status> statusesOnConnect{Status::connecting, Status::connected};
    bool closeFails = false;
    bool sendAccepted = true;
    bool sendThrows = false;
    QStringList discoverable;                  // announced one after the other by discovery
    int discoveryGapMs = 5;

    int connects = 0;
    int closes = 0;
    int discoveryStops = 0;
    std::vector<QByteArray> sent;

    void startDiscovery() override {
        int at = 0;
        for (const QString& name : discoverable)
            QTimer::singleShot(at += discoveryGapMs, this, [this, name] { emit printerFound(name); });
    }
    void stopDiscovery() override { ++discoveryStops; }

    QCoro::Task<bool> connectPrinter(QString name) override {
        ++connects;
        if (!attached.contains(name))
            co_return false;
        // The statuses come a moment later, as a real connection reports them.
        const auto statuses = statusesOnConnect;
        QTimer::singleShot(1, this, [this, statuses] {
            for (Status s : statuses)
                emit statusChanged(s);
        });
        co_return true;
    }
    QCoro::Task<bool> sendBytes(QByteArray bytes) override {
        if (sendThrows)
            throw std::runtime_error("pipe broken");
        sent.push_back(bytes);
        co_return sendAccepted;
    }
    QCoro::Task<> closeConnection() override {
        ++closes;
        if (closeFails)
            throw std::runtime_error("device busy");
        co_return;
    }
};

} // namespace glimmerpad::test
