#pragma once

// A stand-in for the card vendor's cloud payments API on 127.0.0.1: it checks each request's RSA2
// signature with the public half of a key the test makes, and answers what the test queued.

#include "fakes/fake_http_peer.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace glimmerpad::test {

// An RSA-2048 key pair made for one test.
class TestRsaKey {
public:
    TestRsaKey() { key_ = EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(2048)); }
    ~TestRsaKey() { EVP_PKEY_free(key_); }
    TestRsaKey(const TestRsaKey&) = delete;
    TestRsaKey& operator=(const TestRsaKey&) = delete;

    // PKCS#8 DER, base64 on one line: the form the store's configuration supplies.
    std::string pkcs8Base64() const {
        unsigned char* der = nullptr;
        PKCS8_PRIV_KEY_INFO* info = EVP_PKEY2PKCS8(key_);
        const int n = i2d_PKCS8_PRIV_KEY_INFO(info, &der);
        std::string out = QByteArray(reinterpret_cast<const char*>(der), n).toBase64().toStdString();
        OPENSSL_free(der);
        PKCS8_PRIV_KEY_INFO_free(info);
        return out;
    }
    // PKCS#1 PEM ("RSA PRIVATE KEY").
    std::string pkcs1Pem() const {
        std::string b64;
        unsigned char* der = nullptr;
        const int n = i2d_PrivateKey(key_, &der);  // RSA keys encode as PKCS#1
        b64 = QByteArray(reinterpret_cast<const char*>(der), n).toBase64().toStdString();
        OPENSSL_free(der);
        std::string pem = "-----BEGIN RSA PRIVATE KEY-----\n";
        for (std::size_t i = 0; i < b64.size(); i += 64) {
            pem += b64.substr(i, 64) + "\n";
        }
        return pem + "-----END RSA PRIVATE KEY-----\n";
    }

    bool verify(const std::string& content, const std::string& signatureBase64) const {
        const QByteArray sig = QByteArray::fromBase64(QByteArray::fromStdString(signatureBase64));
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        EVP_PKEY_CTX* pctx = nullptr;
        bool ok = EVP_DigestVerifyInit(ctx, &pctx, EVP_sha256(), nullptr, key_) == 1 &&
                  EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PADDING) == 1 &&
                  EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(sig.constData()), sig.size(),
                                   reinterpret_cast<const unsigned char*>(content.data()), content.size()) == 1;
        EVP_MD_CTX_free(ctx);
        ERR_clear_error();
        return ok;
    }

private:
    EVP_PKEY* key_ = nullptr;
};

class FakeCodePayCloud {
public:
    using Json = nlohmann::ordered_json;

    explicit FakeCodePayCloud(const TestRsaKey& key) : key_(key) {
        peer_.setHandler([this](const FakeHttpRequest& r) { return handle(r); });
    }

    // The next answer for a path ("/api/payments/recall"); answers are used in order, the last repeats.
    void queue(const std::string& path, FakeHttpReply reply) { replies_[path].push_back(std::move(reply)); }

    QString baseUrl() const { return peer_.baseUrl(); }
    quint16 port() const { return peer_.port(); }
    const std::vector<FakeHttpRequest>& requests() const { return peer_.requests(); }
    Json body(std::size_t i) const { return Json::parse(peer_.requests().at(i).body.toStdString()); }
    const std::vector<bool>& signaturesValid() const { return valid_; }

    // The signed text, made here independently of the client: present values, sorted keys.
    static std::string signContent(const Json& params) {
        std::vector<std::pair<std::string, std::string>> kv;
        for (auto it = params.begin(); it != params.end(); ++it) {
            if (it.key() == "sign" || it.value().is_null() || (it.value().is_string() && it.value().get<std::string>().empty())) {
                continue;
            }
            kv.emplace_back(it.key(), it.value().is_string() ? it.value().get<std::string>() : it.value().dump());
        }
        std::sort(kv.begin(), kv.end());
        std::string out;
        for (auto& [k, v] : kv) {
            out += (out.empty() ? "" : "&") + k + "=" + v;
        }
        return out;
    }

private:
    FakeHttpReply handle(const FakeHttpRequest& r) {
        Json params = Json::parse(r.body.toStdString(), nullptr, false);
        const bool ok = params.is_object() && params.contains("sign") &&
                        key_.verify(signContent(params), params["sign"].get<std::string>());
        valid_.push_back(ok);
        if (!ok) {
            return FakeHttpReply::json(200, R"({"code":"40002","msg":"invalid sign"})");
        }
        auto& list = replies_[r.url().path().toStdString()];
        if (list.empty()) {
            return FakeHttpReply::json(404, "{}");
        }
        FakeHttpReply reply = list.front();
        if (list.size() > 1) {
            list.erase(list.begin());
        }
        return reply;
    }

    const TestRsaKey& key_;
    FakeHttpPeer peer_;
    std::map<std::string, std::vector<FakeHttpReply>> replies_;
    std::vector<bool> valid_;
};

} // namespace glimmerpad::test
