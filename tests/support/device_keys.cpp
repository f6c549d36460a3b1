#include "device_keys.h"

#include "core/network/crypto/crypto.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace glimmerpad::test {

namespace {

struct DeviceKeys {
    std::optional<network::Ed25519Keys> lan;
    std::optional<network::CertificatePems> certificate;
};

// Certificates the build made ahead, in the file that ctest names in GLIMMERPAD_TEST_KEYS; none
// when there is no such file or it does not read, and then the process makes its own.
std::vector<network::CertificatePems> loadPrebuiltCertificates() {
    const char* path = std::getenv("GLIMMERPAD_TEST_KEYS");
    if (!path || !*path)
        return {};
    std::ifstream file(path);
    const nlohmann::json stored = nlohmann::json::parse(file, nullptr, false);
    if (!stored.is_array())
        return {};
    std::vector<network::CertificatePems> pool;
    for (const auto& entry : stored) {
        if (!entry.is_object() || !entry.contains("certPem") || !entry["certPem"].is_string() ||
            !entry.contains("keyPem") || !entry["keyPem"].is_string())
            return {};
        pool.push_back({entry["certPem"].get<std::string>(), entry["keyPem"].get<std::string>()});
    }
    return pool;
}

// Keys are made under the lock: two threads naming one device get one key, never two.
struct Cache {
    std::mutex mutex;
    std::map<std::string, DeviceKeys> byDevice;
    std::vector<network::CertificatePems> prebuilt = loadPrebuiltCertificates();
    std::size_t prebuiltTaken = 0;
};
Cache& cache() {
    static Cache c;
    return c;
}

} // namespace

void useCachedLanKey(storage::SecureCredentialStore& store, const std::string& deviceName) {
    network::Ed25519Keys keys;
    {
        Cache& c = cache();
        std::lock_guard lock(c.mutex);
        DeviceKeys& entry = c.byDevice[deviceName];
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
        Cache& c = cache();
        std::lock_guard lock(c.mutex);
        DeviceKeys& entry = c.byDevice[deviceName];
        // Each device of the process takes a certificate of its own: the next prebuilt one while
        // they last, a new one after that.
        if (!entry.certificate)
            entry.certificate = c.prebuiltTaken < c.prebuilt.size()
                                    ? c.prebuilt[c.prebuiltTaken++]
                                    : network::makeSelfSignedCertificate("glimmerpad-primary", 3650);
        pems = *entry.certificate;
    }
    store.setTlsCertPem(pems.certPem);
    store.setTlsKeyPem(pems.keyPem);
}

} // namespace glimmerpad::test
