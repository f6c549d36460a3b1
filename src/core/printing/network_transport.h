#pragma once

#include "core/printing/receipt_transport.h"

#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace glimmerpad::printing {

using std::chrono::milliseconds;

// How a transport waits between attempts; tests record the waits instead of sleeping them.
using RetryWait = std::function<QCoro::Task<>(milliseconds)>;
RetryWait realRetryWait();

// Raw TCP to a network printer (port 9100 by default). Each send opens its own connection: up to
// three connection attempts, waiting 1 s and then 2 s between them; a failed write is not retried.
class NetworkTransport : public ReceiptTransport {
public:
    struct Options {
        milliseconds timeout{5000};   // to connect, and for the bytes to leave
        std::vector<milliseconds> retryDelays{milliseconds(1000), milliseconds(2000)};
        RetryWait wait{};             // the real clock when empty
    };

    NetworkTransport(QString host, int port, Options options);
    NetworkTransport(QString host, int port) : NetworkTransport(std::move(host), port, Options{}) {}

    QCoro::Task<> send(QByteArray bytes) override;

    const QString& host() const { return host_; }
    int port() const { return port_; }

private:
    QString host_;
    int port_;
    Options options_;
};

// The device's Wi-Fi IPv4 address, none without a connected Wi-Fi interface.
std::optional<QString> deviceWifiIpv4Address();

// Finds printers on the device's /24 network: every host of the range is tried on the port at the
// same time, each for at most 400 ms. The address source and the range are the caller's, so that a
// test can sweep 127.0.0.x alone.
class LanPortScan {
public:
    using AddressSource = std::function<std::optional<QString>()>;

    explicit LanPortScan(AddressSource address = deviceWifiIpv4Address, int firstHost = 1, int lastHost = 254,
                         int defaultPort = 9100, milliseconds probeTimeout = milliseconds(400));

    // The accepting addresses in ascending order of their last part; none when the device has no
    // usable address. A failed probe only leaves its host out.
    QCoro::Task<QStringList> scan(std::optional<int> port = std::nullopt) const;

private:
    AddressSource address_;
    int firstHost_;
    int lastHost_;
    int defaultPort_;
    milliseconds probeTimeout_;
};

} // namespace glimmerpad::printing
