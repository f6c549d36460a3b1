#pragma once

#include "core/storage/secure_credential_store.h"

#include <string>

namespace glimmerpad::test {

// Device key material for the test fixtures, the same for every fixture of a test process that
// names the same device. Making an RSA certificate costs a tenth of a second or more, and every
// test runs in a process of its own: the build makes a few certificates ahead (see
// make_test_keys.cpp) and each device of a process takes one of them. Tests of key generation
// itself do not go through here.

// Puts the named device's Ed25519 LAN key into the store, so that a DeviceKeypair over it loads
// the key instead of generating one.
void useCachedLanKey(storage::SecureCredentialStore& store, const std::string& deviceName);

// Puts the named device's self-signed TLS certificate and its key into the store, so that a
// DeviceCertService over it loads them instead of making new ones.
void useCachedCertificate(storage::SecureCredentialStore& store, const std::string& deviceName);

} // namespace glimmerpad::test
