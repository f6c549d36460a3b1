#pragma once

// A stand-in for the CodePay terminal hub: a WebSocket server on 127.0.0.1 that records each
// envelope and answers with whatever frames the test's handler gives: foreign request ids, frames
// that are not JSON, silence, or a closed connection.

#include <QHostAddress>
#include <QWebSocket>
#include <QWebSocketServer>

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

namespace glimmerpad::test {

class FakeCodePayHub {
public:
    using Json = nlohmann::ordered_json;
    struct Reply {
        std::vector<std::string> frames;  // sent in order
        bool close = false;               // then close the connection
    };
    using Handler = std::function<Reply(const Json& envelope)>;

    explicit FakeCodePayHub(Handler handler = {})
        : server_(QStringLiteral("fake hub"), QWebSocketServer::NonSecureMode), handler_(std::move(handler)) {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QWebSocketServer::newConnection, &server_, [this] {
            while (auto* socket = server_.nextPendingConnection()) {
                ++connections_;
                QObject::connect(socket, &QWebSocket::textMessageReceived, socket, [this, socket](const QString& text) {
                    Json envelope = Json::parse(text.toStdString(), nullptr, false);
                    envelopes_.push_back(envelope);
                    Reply reply = handler_ ? handler_(envelope) : Reply{};
                    for (const auto& f : reply.frames) {
                        socket->sendTextMessage(QString::fromStdString(f));
                    }
                    if (reply.close) {
                        socket->close();
                    }
                });
                QObject::connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    void setHandler(Handler handler) { handler_ = std::move(handler); }
    quint16 port() const { return server_.serverPort(); }
    const std::vector<Json>& envelopes() const { return envelopes_; }
    int connections() const { return connections_; }

    // An answer frame to an envelope.
    static std::string answer(const Json& envelope, const std::string& code, const std::string& msg, Json biz) {
        Json a = Json::object();
        a["request_id"] = envelope.value("request_id", "");
        a["response_code"] = code;
        a["response_msg"] = msg;
        a["biz_data"] = std::move(biz);
        return a.dump();
    }

private:
    QWebSocketServer server_;
    Handler handler_;
    std::vector<Json> envelopes_;
    int connections_ = 0;
};

} // namespace glimmerpad::test
