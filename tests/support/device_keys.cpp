#include "device_keys.h"

#include "core/network/crypto/crypto.h"

#include <map>
#include <mutex>
#include <optional>

namespace glimmerpad::test {

namespace {

struct DeviceKeys {
    std::optional<network::Ed25519Keys> lan;
    std::optional<network::CertificatePems> certificate;
};

// Keys are made under the lock: two threads naming one device get one key, never two.
std::mutex cacheMutex;
std::map<std::string, DeviceKeys>& cache() {
    static std::map<std::string, DeviceKeys> keys;
    return keys;
}

} // namespace

void useCachedLanKey(storage::SecureCredentialStore& store, const std::string& deviceName) {
    network::Ed25519Keys keys;
    {
        std::lock_guard lock(cacheMutex);
        DeviceKeys& entry = cache()[deviceName];
        if (!entry.lan)
            entry.lan = network::ed25519Generate();
        keys = *entry.lan;
    }
    store.setLanPrivateKey(network::base64Encode(keys.seed));
    store.setLanPublicKey(network::base64Encode(keys.publicKey));
}

void useCachedCertificate(storage::SecureCredentialStore& store, const std::string& deviceName) {
    network::CertificatePems pems;
    {
        std::lock_guard lock(cacheMutex);
        DeviceKeys& entry = cache()[deviceName];
        if (!entry.certificate)
            entry.certificate = network::makeSelfSignedCertificate("glimmerpad-primary", 3650);
        pems = *entry.certificate;
    }
    store.setTlsCertPem(pems.certPem);
    store.setTlsKeyPem(pems.keyPem);
}

} // namespace glimmerpad::test
