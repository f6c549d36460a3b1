#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace glimmerpad::network {

struct CryptoError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string randomBytes(size_t count);

// Frees the calling thread's libcrypto state (its random generators, its error queue). A Qt thread
// calls it as it finishes: Qt's threads are detached, so the state would otherwise be freed by the
// thread's own exit, which can still be running while the process exits and tears libcrypto down.
void releaseThreadCryptoState();
// 32 secure random bytes, standard Base64 with padding (44 characters): nonces, LAN sessions, action tokens.
std::string generateSecureToken();

std::string base64Encode(std::string_view bytes);
// Strict standard Base64 (padding required); none when the text is not valid.
std::optional<std::string> base64Decode(std::string_view text);
std::string base64UrlEncode(std::string_view bytes);

std::string sha256Hex(std::string_view bytes);
// "sha256:" + lower-case hex SHA-256 of the certificate's DER bytes.
std::string fingerprintOfDer(std::string_view der);
// The same, from the PEM text (the Base64 lines between the marker lines).
std::string fingerprintOfPem(std::string_view pem);

// The bytes a nonce text stands for: its Base64 decoding, or its UTF-8 bytes when not Base64.
std::string nonceBytes(std::string_view nonceText);

// What the primary signs in the challenge: the prefix, the nonce bytes and the fingerprint of the
// certificate it serves on that connection, so a host that relays the challenge cannot pass it off
// behind its own certificate.
std::string challengeRespBytes(std::string_view nonce, std::string_view certFingerprint);
// What a device signs in the auth step.
std::string clientAuthBytes(std::string_view nonce);

// Ed25519 over raw 32-byte keys.
struct Ed25519Keys {
    std::string seed;        // 32 bytes
    std::string publicKey;   // 32 bytes
};
Ed25519Keys ed25519Generate();
Ed25519Keys ed25519FromSeed(std::string_view seed);
std::string ed25519Sign(std::string_view seed, std::string_view message);
bool ed25519Verify(std::string_view publicKey, std::string_view message, std::string_view signature);

// A self-signed RSA-2048 certificate made through a CSR; PEM texts.
struct CertificatePems {
    std::string certPem;
    std::string keyPem;   // PKCS#1
};
CertificatePems makeSelfSignedCertificate(const std::string& commonName, int validDays);

} // namespace glimmerpad::network
