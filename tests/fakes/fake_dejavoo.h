#pragma once

// A stand-in for a Dejavoo terminal's HTTP endpoint on 127.0.0.1: it decodes the XML transaction
// from the query, records it, and answers what the test's handler gives (an XML body, 404, 503, a
// slow body or silence).

#include "fakes/fake_http_peer.h"

#include <functional>
#include <string>
#include <vector>

namespace glimmerpad::test {

class FakeDejavoo {
public:
    using Handler = std::function<FakeHttpReply(const std::string& transaction)>;

    explicit FakeDejavoo(Handler handler = {}) : handler_(std::move(handler)) {
        peer_.setHandler([this](const FakeHttpRequest& r) {
            const QUrl url = r.url();
            paths_.push_back(url.path().toStdString());
            // Form decoding: "+" is a space, %XX a byte.
            QByteArray raw = url.query(QUrl::FullyEncoded).toLatin1();
            const QByteArray prefix = "TerminalTransaction=";
            std::string transaction;
            if (raw.startsWith(prefix)) {
                QByteArray value = raw.mid(prefix.size()).replace('+', ' ');
                transaction = QByteArray::fromPercentEncoding(value).toStdString();
            }
            methods_.push_back(r.method.toStdString());
            transactions_.push_back(transaction);
            return handler_ ? handler_(transaction) : answer("0", "Sale");
        });
    }

    void setHandler(Handler handler) { handler_ = std::move(handler); }
    quint16 port() const { return peer_.port(); }
    const std::vector<std::string>& transactions() const { return transactions_; }
    const std::vector<std::string>& paths() const { return paths_; }
    const std::vector<std::string>& methods() const { return methods_; }

    static FakeHttpReply answer(const std::string& resultCode, const std::string& transType, const std::string& extra = "") {
        FakeHttpReply r = FakeHttpReply::json(200, QByteArray::fromStdString(
                                                       "<xmp><response><ResultCode>" + resultCode + "</ResultCode>" +
                                                       "<TransType>" + transType + "</TransType>" + extra +
                                                       "</response></xmp>"));
        r.contentType = "text/html";
        return r;
    }

private:
    FakeHttpPeer peer_;
    Handler handler_;
    std::vector<std::string> transactions_;
    std::vector<std::string> paths_;
    std::vector<std::string> methods_;
};

} // namespace glimmerpad::test
