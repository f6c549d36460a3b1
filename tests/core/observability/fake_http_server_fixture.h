#pragma once

// A tiny HTTP/1.1 server on 127.0.0.1 that records each request and answers from a handler.
// One request per connection; the answer closes it. Given a certificate it speaks HTTPS, so a
// client that refuses plain http can be tested against it (the client must be told to accept that
// one certificate: it is self-signed).

#include "core/network/crypto/crypto.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace glimmerpad::test {

struct RecordedRequest {
    std::string method;
    std::string path;
    std::map<std::string, std::string> headers;   // names in lower case
    std::string body;
    std::string header(const std::string& name) const {
        auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
};

// Status 0: no answer at all (for time-outs).
struct CannedReply {
    CannedReply(int status = 200, std::string body = "{}", std::vector<std::pair<std::string, std::string>> headers = {})
        : status(status), body(std::move(body)), headers(std::move(headers)) {}
    int status;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

class FakeHttpServer {
public:
    FakeHttpServer() : server_(std::make_unique<QTcpServer>()) { listen(); }
    // HTTPS with this certificate.
    explicit FakeHttpServer(const network::CertificatePems& tls) : tls_(true) {
        auto server = std::make_unique<QSslServer>();
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        const QSslCertificate cert(QByteArray::fromStdString(tls.certPem));
        conf.setLocalCertificate(cert);
        conf.setPrivateKey(QSslKey(QByteArray::fromStdString(tls.keyPem), QSsl::Rsa));
        conf.setPeerVerifyMode(QSslSocket::VerifyNone);
        server->setSslConfiguration(conf);
        fingerprint_ = "sha256:" + cert.digest(QCryptographicHash::Sha256).toHex().toStdString();
        server_ = std::move(server);
        listen();
    }

    std::string base() const {
        return (tls_ ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(server_->serverPort());
    }
    // "sha256:<hex>" of the HTTPS certificate; empty for plain http.
    const std::string& fingerprint() const { return fingerprint_; }
    std::function<CannedReply(const RecordedRequest&)> handler = [](const RecordedRequest&) { return CannedReply{}; };
    std::vector<RecordedRequest> requests;

private:
    void listen() {
        server_->listen(QHostAddress::LocalHost, 0);
        auto drain = [this] {
            while (QTcpSocket* socket = server_->nextPendingConnection()) {
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    buffer->append(socket->readAll());
                    tryAnswer(socket, *buffer);
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        };
        // A TLS connection becomes pending only once its handshake is done.
        QObject::connect(server_.get(), &QTcpServer::newConnection, drain);
        QObject::connect(server_.get(), &QTcpServer::pendingConnectionAvailable, drain);
    }

    void tryAnswer(QTcpSocket* socket, QByteArray& buffer) {
        const int headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        RecordedRequest r;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        r.method = first.value(0).toStdString();
        r.path = first.value(1).toStdString();
        std::size_t length = 0;
        for (int i = 1; i < lines.size(); ++i) {
            const int colon = lines[i].indexOf(':');
            if (colon < 0)
                continue;
            const std::string name = lines[i].left(colon).trimmed().toLower().toStdString();
            const std::string value = lines[i].mid(colon + 1).trimmed().toStdString();
            r.headers[name] = value;
            if (name == "content-length")
                length = std::stoul(value);
        }
        if (static_cast<std::size_t>(buffer.size() - headerEnd - 4) < length)
            return;
        r.body = buffer.mid(headerEnd + 4, static_cast<qsizetype>(length)).toStdString();
        buffer.clear();
        requests.push_back(r);
        const CannedReply reply = handler(r);
        if (reply.status == 0)
            return;   // a peer that never answers: the connection stays open
        std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " X\r\nContent-Length: "
                          + std::to_string(reply.body.size()) + "\r\nConnection: close\r\n";
        for (const auto& [k, v] : reply.headers)
            out += k + ": " + v + "\r\n";
        out += "\r\n" + reply.body;
        socket->write(out.data(), static_cast<qint64>(out.size()));
        socket->disconnectFromHost();
    }

    bool tls_ = false;
    std::string fingerprint_;
    std::unique_ptr<QTcpServer> server_;
};

} // namespace glimmerpad::test
