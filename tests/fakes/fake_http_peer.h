#pragma once

// A small HTTP/1.1 peer on 127.0.0.1 for the terminal clients' tests: it records each request and
// answers what the test's handler says, including silence, a dropped connection and a body that
// trickles in slowly.

#include <QByteArray>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <functional>
#include <memory>
#include <vector>

namespace glimmerpad::test {

struct FakeHttpRequest {
    QByteArray method;
    QByteArray target;  // path and query as sent
    QByteArray body;
    QUrl url() const { return QUrl(QString::fromLatin1(target)); }
};

struct FakeHttpReply {
    enum class Kind { answer, silence, drop };
    Kind kind = Kind::answer;
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    int delayMs = 0;          // before the head is written
    int bodyDelayMs = 0;      // between the head and the body (a slow body)

    static FakeHttpReply json(int status, QByteArray body) {
        FakeHttpReply r;
        r.status = status;
        r.body = std::move(body);
        return r;
    }
    static FakeHttpReply silent() {
        FakeHttpReply r;
        r.kind = Kind::silence;
        return r;
    }
    static FakeHttpReply dropped() {
        FakeHttpReply r;
        r.kind = Kind::drop;
        return r;
    }
};

class FakeHttpPeer {
public:
    using Handler = std::function<FakeHttpReply(const FakeHttpRequest&)>;

    explicit FakeHttpPeer(Handler handler = {}) : handler_(std::move(handler)) {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (auto* socket = server_.nextPendingConnection()) {
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    buffer->append(socket->readAll());
                    serve(socket, *buffer);
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    void setHandler(Handler handler) { handler_ = std::move(handler); }
    quint16 port() const { return server_.serverPort(); }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }
    const std::vector<FakeHttpRequest>& requests() const { return requests_; }

private:
    void serve(QTcpSocket* socket, QByteArray& buffer) {
        const int headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0) {
            return;
        }
        const QByteArray head = buffer.left(headEnd);
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        int length = 0;
        for (const auto& line : lines) {
            if (line.toLower().startsWith("content-length:")) {
                length = line.mid(15).trimmed().toInt();
            }
        }
        if (buffer.size() < headEnd + 4 + length) {
            return;
        }
        FakeHttpRequest request{first.value(0), first.value(1), buffer.mid(headEnd + 4, length)};
        buffer.remove(0, headEnd + 4 + length);
        requests_.push_back(request);
        FakeHttpReply reply = handler_ ? handler_(request) : FakeHttpReply::json(200, "{}");
        QPointer<QTcpSocket> guard(socket);
        if (reply.kind == FakeHttpReply::Kind::silence) {
            return;
        }
        if (reply.kind == FakeHttpReply::Kind::drop) {
            socket->abort();
            return;
        }
        QTimer::singleShot(reply.delayMs, socket, [guard, reply] {
            if (!guard) {
                return;
            }
            QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " X\r\nContent-Type: " +
                             reply.contentType + "\r\nContent-Length: " + QByteArray::number(reply.body.size()) +
                             "\r\nConnection: close\r\n\r\n";
            guard->write(out);
            QTimer::singleShot(reply.bodyDelayMs, guard.data(), [guard, body = reply.body] {
                if (guard) {
                    guard->write(body);
                    guard->disconnectFromHost();
                }
            });
        });
    }

    QTcpServer server_;
    Handler handler_;
    std::vector<FakeHttpRequest> requests_;
};

} // namespace glimmerpad::test
