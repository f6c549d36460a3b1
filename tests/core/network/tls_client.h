#pragma once

#include <QElapsedTimer>
#include <QSslCipher>
#include <QSslConfiguration>
#include <QSslSocket>

#include <string>

namespace glimmerpad::test {

// A raw TLS client for transport tests: writes bytes exactly as given, reads what comes back.
class RawTlsClient {
public:
    bool connect(std::uint16_t port) {
        return connect(port, QSslConfiguration::defaultConfiguration());
    }
    // Offers only what `offer` allows (its protocol and its suites).
    bool connect(std::uint16_t port, const QSslConfiguration& offer) {
        socket_.setSslConfiguration(offer);
        socket_.setPeerVerifyMode(QSslSocket::VerifyNone);
        socket_.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
        return socket_.waitForEncrypted(5000);
    }
    void send(const std::string& bytes) {
        socket_.write(bytes.data(), static_cast<qint64>(bytes.size()));
        socket_.waitForBytesWritten(5000);
    }
    // Reads until `count` replies are complete (by Content-Length) or the peer closes / time runs out.
    std::string readReplies(int count, int timeoutMs = 5000) {
        QElapsedTimer t;
        t.start();
        while (completeReplies() < count && t.elapsed() < timeoutMs) {
            if (socket_.state() != QAbstractSocket::ConnectedState && socket_.bytesAvailable() == 0)
                break;
            if (socket_.waitForReadyRead(50))
                received_ += socket_.readAll().toStdString();
        }
        received_ += socket_.readAll().toStdString();
        return received_;
    }
    // True when the server closes the connection within the time.
    bool closedWithin(int timeoutMs) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs) {
            if (socket_.state() == QAbstractSocket::UnconnectedState)
                return true;
            socket_.waitForReadyRead(50);
            received_ += socket_.readAll().toStdString();
        }
        return socket_.state() == QAbstractSocket::UnconnectedState;
    }
    const std::string& received() const { return received_; }
    QSslCipher cipher() const { return socket_.sessionCipher(); }

private:
    int completeReplies() const {
        int n = 0;
        size_t pos = 0;
        while (true) {
            size_t headEnd = received_.find("\r\n\r\n", pos);
            if (headEnd == std::string::npos)
                return n;
            size_t len = 0;
            std::string head = received_.substr(pos, headEnd - pos);
            for (auto& c : head)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            size_t cl = head.find("content-length: ");
            if (cl != std::string::npos)
                len = std::stoul(head.substr(cl + 16));
            if (received_.size() < headEnd + 4 + len)
                return n;
            ++n;
            pos = headEnd + 4 + len;
        }
    }
    QSslSocket socket_;
    std::string received_;
};

} // namespace glimmerpad::test
