#pragma once

#include "core/network/lan/device_identity.h"

#include <QHostAddress>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>

#include <memory>

namespace glimmerpad::test {

// Accepts connections on a 127.0.0.x address and never says anything: a host that is up but hung.
struct SilentHost {
    // With a certificate the host completes the TLS handshake and then stays silent.
    explicit SilentHost(const char* address, const network::DeviceCert* cert = nullptr) {
        if (cert) {
            auto tls = std::make_unique<QSslServer>();
            QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
            conf.setLocalCertificate(QSslCertificate(QByteArray::fromStdString(cert->certPem)));
            conf.setPrivateKey(QSslKey(QByteArray::fromStdString(cert->keyPem), QSsl::Rsa));
            conf.setPeerVerifyMode(QSslSocket::VerifyNone);
            tls->setSslConfiguration(conf);
            server = std::move(tls);
        } else {
            server = std::make_unique<QTcpServer>();
        }
        listening = server->listen(QHostAddress(QString::fromLatin1(address)), 0);
    }
    std::unique_ptr<QTcpServer> server;
    bool listening = false;
    std::uint16_t port() const { return server->serverPort(); }
};

} // namespace glimmerpad::test
