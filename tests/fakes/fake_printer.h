#pragma once

// A receipt printer on a loopback address: it accepts raw TCP connections and keeps every byte it
// receives, one job per connection. It can refuse connections for a while.

#include "support/wait.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace glimmerpad::test {

class FakePrinter {
public:
    explicit FakePrinter(const QString& address = QStringLiteral("127.0.0.1"), quint16 port = 0)
        : address_(address), server_(std::make_unique<QTcpServer>()) {
        QObject::connect(server_.get(), &QTcpServer::newConnection, server_.get(), [this] { accept(); });
        listen(port);
        port_ = server_->serverPort();
    }

    QString host() const { return address_.toString(); }
    quint16 port() const { return port_; }

    // Closes the port: the system refuses connection attempts until it opens again. The printer does
    // not see a refused attempt, so whoever makes one reports it with attemptRefused(); after the
    // n-th the port opens again.
    void refuse(int n) {
        if (n <= 0)
            return;
        server_->close();
        refusalsLeft_ = n;
    }
    void attemptRefused() {
        ++refused_;
        if (refusalsLeft_ > 0 && --refusalsLeft_ == 0)
            listen(port_);
    }
    int refusedAttempts() const { return refused_; }

    // Every byte received, jobs in the order their connections came.
    QByteArray received() const {
        QByteArray all;
        for (const auto& job : *jobs_)
            all += job;
        return all;
    }
    std::vector<QByteArray> jobs() const { return *jobs_; }
    int connections() const { return int(jobs_->size()); }

    // Waits until this many bytes arrived in all.
    bool waitForBytes(qsizetype count, int timeoutMs = 5000) const {
        return waitUntil([&] { return received().size() >= count; }, timeoutMs);
    }

private:
    void listen(quint16 port) {
        ASSERT_TRUE(server_->listen(address_, port)) << server_->errorString().toStdString();
    }

    void accept() {
        while (QTcpSocket* socket = server_->nextPendingConnection()) {
            const size_t job = jobs_->size();
            jobs_->emplace_back();
            auto jobs = jobs_;
            QObject::connect(socket, &QTcpSocket::readyRead, socket,
                             [socket, jobs, job] { (*jobs)[job] += socket->readAll(); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    QHostAddress address_;
    quint16 port_ = 0;
    std::unique_ptr<QTcpServer> server_;
    std::shared_ptr<std::vector<QByteArray>> jobs_ = std::make_shared<std::vector<QByteArray>>();
    int refusalsLeft_ = 0;
    int refused_ = 0;
};

} // namespace glimmerpad::test
