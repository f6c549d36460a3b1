#pragma once

#include <QString>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

namespace glimmerpad::storage {

struct SecureStoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Secrets of this device (LAN key pair, TLS key, tokens). Values never go to logs.
// Calls are synchronous and thread-safe; failures throw SecureStoreError.
class SecureCredentialStore {
public:
    virtual ~SecureCredentialStore() = default;
    virtual std::optional<std::string> read(const std::string& key) = 0;
    virtual void write(const std::string& key, const std::string& value) = 0;
    virtual void remove(const std::string& key) = 0;

    // The named keys of the device identity.
    std::optional<std::string> lanPrivateKey() { return read("lan_private_key"); }
    std::optional<std::string> lanPublicKey() { return read("lan_public_key"); }
    std::optional<std::string> tlsCertPem() { return read("tls_cert_pem"); }
    std::optional<std::string> tlsKeyPem() { return read("tls_key_pem"); }
    void setLanPrivateKey(const std::string& v) { write("lan_private_key", v); }
    void setLanPublicKey(const std::string& v) { write("lan_public_key", v); }
    void setTlsCertPem(const std::string& v) { write("tls_cert_pem", v); }
    void setTlsKeyPem(const std::string& v) { write("tls_key_pem", v); }

    // The cloud's credentials: the device's bearer token of its store, and the signed-in account's
    // access and refresh tokens. Read again at every call, so a token written by a sign-in holds at
    // the very next cloud call everywhere.
    std::optional<std::string> deviceToken() { return read("device_token"); }
    std::optional<std::string> accessToken() { return read("cloud_access_token"); }
    std::optional<std::string> refreshToken() { return read("cloud_refresh_token"); }
    void setDeviceToken(const std::string& v) { write("device_token", v); }
    void setAccessToken(const std::string& v) { write("cloud_access_token", v); }
    void setRefreshToken(const std::string& v) { write("cloud_refresh_token", v); }
};

// For tests and the guided tour's sandbox.
class InMemorySecureStore : public SecureCredentialStore {
public:
    std::optional<std::string> read(const std::string& key) override;
    void write(const std::string& key, const std::string& value) override;
    void remove(const std::string& key) override;
    int writeCount() const { return writes_; }

private:
    std::mutex mutex_;
    std::map<std::string, std::string> values_;
    int writes_ = 0;
};

// A JSON file readable and writable by the owner only, replaced atomically on each write.
class OwnerOnlyFileSecureStore : public SecureCredentialStore {
public:
    explicit OwnerOnlyFileSecureStore(QString path);
    std::optional<std::string> read(const std::string& key) override;
    void write(const std::string& key, const std::string& value) override;
    void remove(const std::string& key) override;

private:
    std::map<std::string, std::string> load();
    void save(const std::map<std::string, std::string>& values);
    std::mutex mutex_;
    QString path_;
};

// The platform keyring through QtKeychain; only usable where a keyring service runs.
class KeychainSecureStore : public SecureCredentialStore {
public:
    explicit KeychainSecureStore(QString service);
    std::optional<std::string> read(const std::string& key) override;
    void write(const std::string& key, const std::string& value) override;
    void remove(const std::string& key) override;
    // Tries a harmless read; false when no keyring answers.
    bool available();

private:
    QString service_;
};

// The keyring when one answers, else the owner-only file in the data directory.
std::unique_ptr<SecureCredentialStore> openDefaultSecureStore(const QString& dataDirectory);

} // namespace glimmerpad::storage
