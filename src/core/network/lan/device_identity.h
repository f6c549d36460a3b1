#pragma once

#include "core/storage/secure_credential_store.h"

#include <mutex>
#include <optional>
#include <string>

namespace glimmerpad::network {

struct LoadedKeypair {
    std::string seed;              // never logged
    std::string publicKeyBase64;
};

// This device's Ed25519 identity for the LAN handshake. Created once, on first use, even when
// several threads ask at the same moment; cached for the life of the process.
class DeviceKeypair {
public:
    explicit DeviceKeypair(storage::SecureCredentialStore& store) : store_(store) {}

    LoadedKeypair loadOrCreate();
    std::string signBase64(const std::string& message);
    // Throws CryptoError when either text is not valid Base64.
    static bool verifyBase64(const std::string& message, const std::string& signatureBase64,
                             const std::string& publicKeyBase64);

private:
    storage::SecureCredentialStore& store_;
    std::mutex mutex_;
    std::optional<LoadedKeypair> cached_;
};

struct DeviceCert {
    std::string certPem;
    std::string keyPem;
    std::string fingerprint;
};

// The self-signed certificate the primary serves. Created once, even with concurrent callers.
class DeviceCertService {
public:
    explicit DeviceCertService(storage::SecureCredentialStore& store) : store_(store) {}
    DeviceCert ensureCert();

private:
    storage::SecureCredentialStore& store_;
    std::mutex mutex_;
};

} // namespace glimmerpad::network
