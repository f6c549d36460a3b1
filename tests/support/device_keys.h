#pragma once

#include "core/storage/secure_credential_store.h"

#include <string>

namespace glimmerpad::test {

// Device key material made once per test process for each device name, and then handed to every
// fixture that names the same device. Making an RSA certificate costs about a tenth of a second; a
// test that builds a primary per case would otherwise spend most of its time on it. Tests of key
// generation itself do not go through here.

// Puts the named device's Ed25519 LAN key into the store, so that a DeviceKeypair over it loads
// the key instead of generating one.
void useCachedLanKey(storage::SecureCredentialStore& store, const std::string& deviceName);

// Puts the named device's self-signed TLS certificate and its key into the store, so that a
// DeviceCertService over it loads them instead of making new ones.
void useCachedCertificate(storage::SecureCredentialStore& store, const std::string& deviceName);

} // namespace glimmerpad::test
