/*
 * Sends receipt bytes over a fresh TCP connection and sweeps the local network for hosts that
 * accept one. Both paths go through connectWithin, which reduces the socket's states to connected,
 * failed or timed out. A send then hands the bytes to writeAll; connecting may be repeated, but
 * writing may not, because part of a failed write can already have reached the printer and would
 * be printed twice. Sockets live in the coroutine that opened them, so the helpers can take them
 * by reference while that coroutine waits.
 */
#include "core/printing/network_transport.h"

#include "core/printing/signal_wait.h"

#include <QCoroTimer>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QTcpSocket>

#include <memory>

namespace glimmerpad::printing {

namespace {

enum class ConnectOutcome { connected, failed, timedOut };

// Connects the socket, answering once it is connected, has failed, or the time is up (the attempt
// is then aborted).
QCoro::Task<ConnectOutcome> connectWithin(QTcpSocket& socket, const QString& host, int port, milliseconds timeout) {
    // Started before connectToHost, so a host name lookup counts against the same limit as the
    // connection itself.
    QDeadlineTimer deadline(timeout);
    socket.connectToHost(host, quint16(port));
    // A state change alone settles nothing: a socket also passes through lookup and connecting
    // states. Each wake-up therefore checks the state again and waits only for the time still
    // left, so the steps in between cannot stretch the limit.
    while (socket.state() != QAbstractSocket::ConnectedState && socket.state() != QAbstractSocket::UnconnectedState) {
        const auto left = milliseconds(deadline.remainingTime());
        if (left.count() <= 0)
            break;
        co_await signalWithin(&socket, &QAbstractSocket::stateChanged, left);
    }
    if (socket.state() == QAbstractSocket::ConnectedState)
        co_return ConnectOutcome::connected;
    if (socket.state() == QAbstractSocket::UnconnectedState)
        co_return ConnectOutcome::failed;
    socket.abort();
    co_return ConnectOutcome::timedOut;
}

QString timeoutText(const QString& host, int port, milliseconds timeout) {
    return QStringLiteral("connecting to %1:%2 took longer than %3 ms").arg(host).arg(port).arg(timeout.count());
}

// Writes every byte and waits for them to leave; the socket's error text on failure.
QCoro::Task<std::optional<QString>> writeAll(QTcpSocket& socket, const QByteArray& bytes, milliseconds timeout) {
    // The socket buffers what it is given, so any count other than the full size means the write
    // was refused, not that the rest will follow.
    if (socket.write(bytes) != bytes.size())
        co_return socket.errorString();
    socket.flush();
    QDeadlineTimer deadline(timeout);
    while (socket.bytesToWrite() > 0) {
        if (socket.state() != QAbstractSocket::ConnectedState)
            co_return socket.errorString();
        // The limit covers the whole write. Progress wakes the loop but does not restart the
        // clock.
        const auto left = milliseconds(deadline.remainingTime());
        if (left.count() <= 0)
            co_return QStringLiteral("the printer took no data for %1 ms").arg(timeout.count());
        co_await signalWithin(&socket, &QAbstractSocket::bytesWritten, left);
    }
    // The buffer can be empty although the connection broke, so an error together with a lost
    // connection still counts as a failure.
    if (socket.error() != QAbstractSocket::UnknownSocketError && socket.state() != QAbstractSocket::ConnectedState)
        co_return socket.errorString();
    co_return std::nullopt;
}

} // namespace

// The lambda captures nothing and takes the delay by value, so a running wait does not depend on
// the function object that started it.
RetryWait realRetryWait() {
    return [](milliseconds delay) -> QCoro::Task<> { co_await QCoro::sleepFor(delay); };
}

NetworkTransport::NetworkTransport(QString host, int port, Options options)
    : host_(std::move(host)), port_(port), options_(std::move(options)) {
    // Filled in here so that send can call wait unchecked; calling an empty std::function would
    // throw.
    if (!options_.wait)
        options_.wait = realRetryWait();
}

QCoro::Task<> NetworkTransport::send(QByteArray bytes) {
    // One attempt more than there are delays: two delays give three attempts, an empty list gives
    // one.
    const int attempts = int(options_.retryDelays.size()) + 1;
    for (int attempt = 1;; ++attempt) {
        auto socket = std::make_unique<QTcpSocket>();
        const ConnectOutcome outcome = co_await connectWithin(*socket, host_, port_, options_.timeout);
        if (outcome == ConnectOutcome::connected) {
            const std::optional<QString> failure = co_await writeAll(*socket, bytes, options_.timeout);
            socket->close();
            socket.reset();
            if (failure)
                throw ReceiptTransportException(QStringLiteral("network: ") + *failure);
            co_return;
        }
        // Built before the socket is closed and destroyed, because the error text comes from it.
        const ReceiptTransportException error(outcome == ConnectOutcome::timedOut
                                                  ? QStringLiteral("timeout: ") + timeoutText(host_, port_, options_.timeout)
                                                  : QStringLiteral("network: ") + socket->errorString());
        socket->close();
        socket.reset();
        if (attempt >= attempts)
            throw error;
        // Attempt 1 is followed by delay 0 and attempt 2 by delay 1; attempt 3 has already thrown.
        // With the default options and every attempt timing out, a send fails after about 5 + 1 +
        // 5 + 2 + 5 = 18 s.
        co_await options_.wait(options_.retryDelays[size_t(attempt - 1)]);
    }
}

std::optional<QString> deviceWifiIpv4Address() {
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        if (iface.type() != QNetworkInterface::Wifi || !(iface.flags() & QNetworkInterface::IsUp) ||
            !(iface.flags() & QNetworkInterface::IsRunning))
            continue;
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol && !entry.ip().isLoopback())
                return entry.ip().toString();
        }
    }
    return std::nullopt;
}

LanPortScan::LanPortScan(AddressSource address, int firstHost, int lastHost, int defaultPort, milliseconds probeTimeout)
    : address_(std::move(address)), firstHost_(firstHost), lastHost_(lastHost), defaultPort_(defaultPort),
      probeTimeout_(probeTimeout) {}

namespace {

// The host is taken by value because the task outlives the loop variable in scan that it is
// started with.
QCoro::Task<bool> probe(QString host, int port, milliseconds timeout) {
    QTcpSocket socket;
    const ConnectOutcome outcome = co_await connectWithin(socket, host, port, timeout);
    socket.abort();
    co_return outcome == ConnectOutcome::connected;
}

} // namespace

QCoro::Task<QStringList> LanPortScan::scan(std::optional<int> port) const {
    const std::optional<QString> own = address_ ? address_() : std::nullopt;
    if (!own)
        co_return QStringList{};
    const QStringList parts = own->split(QLatin1Char('.'));
    if (parts.size() != 4)
        co_return QStringList{};
    const QString prefix = parts.mid(0, 3).join(QLatin1Char('.')) + QLatin1Char('.');
    const int probePort = port.value_or(defaultPort_);

    // Every probe starts now; awaiting them in host order collects the answers in that order.
    std::vector<std::pair<QString, QCoro::Task<bool>>> probes;
    for (int host = firstHost_; host <= lastHost_; ++host) {
        const QString address = prefix + QString::number(host);
        probes.emplace_back(address, probe(address, probePort, probeTimeout_));
    }
    QStringList found;
    // The waits overlap, so a full sweep of silent hosts takes about one probe timeout, not 254 of
    // them in a row.
    for (auto& [address, task] : probes) {
        if (co_await std::move(task))
            found << address;
    }
    co_return found;
}

} // namespace glimmerpad::printing
