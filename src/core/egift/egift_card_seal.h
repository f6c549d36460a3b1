#pragma once

// Card numbers of e-gift deductions at rest: sealed with AES-256-GCM under a key made once on this
// device and kept in its secure credential store, so the store file (and its copies and log) never
// holds one in clear. Only the ledger opens a sealed number, to hand it to the cloud client.

#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

namespace glimmerpad::storage {
class SecureCredentialStore;
}

namespace glimmerpad::egift {

// A sealed value this device cannot open (another device's key, a damaged value).
class EgiftSealError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class EgiftCardSeal {
public:
    static constexpr const char* kKeyName = "egift_card_key";

    explicit EgiftCardSeal(storage::SecureCredentialStore& secrets) : secrets_(secrets) {}

    // "g1:" followed by the base64 of a random 12-byte nonce, the cipher text and the 16-byte tag.
    std::string seal(const std::string& plain);
    std::string open(const std::string& sealed);

private:
    std::string key();

    storage::SecureCredentialStore& secrets_;
    std::mutex mutex_;
    std::optional<std::string> key_;
};

} // namespace glimmerpad::egift
