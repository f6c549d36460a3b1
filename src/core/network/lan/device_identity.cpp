/*
 * Gives a device its Ed25519 keypair and TLS certificate, creating each on first use and reading
 * it back from the store afterwards. Signing goes through loadOrCreate(), so the first signature
 * may create the keypair.
 */
#include "core/network/lan/device_identity.h"

#include "core/network/crypto/crypto.h"

namespace glimmerpad::network {

LoadedKeypair DeviceKeypair::loadOrCreate() {
    // Held through creation, so two first callers on this object cannot generate different keys.
    std::lock_guard lock(mutex_);
    if (cached_)
        return *cached_;
    Ed25519Keys keys;
    if (auto stored = store_.lanPrivateKey()) {
        auto seed = base64Decode(*stored);
        // Throws instead of generating a new key, which would silently change the device's
        // identity.
        if (!seed)
            throw CryptoError("stored LAN private key is not valid Base64");
        keys = ed25519FromSeed(*seed);
        const std::string pub = base64Encode(keys.publicKey);
        // The private seed decides: a missing or differing public key is rewritten from it.
        if (store_.lanPublicKey() != pub)
            store_.setLanPublicKey(pub);
    } else {
        keys = ed25519Generate();
        store_.setLanPrivateKey(base64Encode(keys.seed));
        store_.setLanPublicKey(base64Encode(keys.publicKey));
    }
    // Cached only after the store calls, so a call that throws leaves nothing cached.
    cached_ = LoadedKeypair{keys.seed, base64Encode(keys.publicKey)};
    return *cached_;
}

std::string DeviceKeypair::signBase64(const std::string& message) {
    return base64Encode(ed25519Sign(loadOrCreate().seed, message));
}

bool DeviceKeypair::verifyBase64(const std::string& message, const std::string& signatureBase64,
                                 const std::string& publicKeyBase64) {
    auto sig = base64Decode(signatureBase64);
    auto key = base64Decode(publicKeyBase64);
    if (!sig || !key)
        throw CryptoError("signature or public key is not valid Base64");
    return ed25519Verify(*key, message, *sig);
}

DeviceCert DeviceCertService::ensureCert() {
    std::lock_guard lock(mutex_);
    auto cert = store_.tlsCertPem();
    auto key = store_.tlsKeyPem();
    // If either half is missing, both are made anew, since a certificate only works with its own
    // key.
    if (cert && key)
        return {*cert, *key, fingerprintOfPem(*cert)};
    CertificatePems made = makeSelfSignedCertificate("glimmerpad-primary", 3650);
    store_.setTlsCertPem(made.certPem);
    store_.setTlsKeyPem(made.keyPem);
    return {made.certPem, made.keyPem, fingerprintOfPem(made.certPem)};
}

} // namespace glimmerpad::network
