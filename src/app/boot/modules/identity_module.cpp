/*
 * Creates the device's secret store, certificate, keys and LAN authentication, then publishes
 * them. The order in build() matters: certificate and key pair both rest on the secret store, and
 * authentication needs the key pair, the roster and the certificate's fingerprint.
 */
#include "app/boot/modules/identity_module.h"

#include "core/network/lan/device_identity.h"
#include "core/network/lan/lan_auth.h"
#include "core/network/lan/roster_store.h"
#include "core/network/server/action_tokens.h"
#include "core/storage/secure_credential_store.h"
#include "app/boot/providers.h"

namespace glimmerpad::boot {

void IdentityModule::build(const AppContext& c, const SecureStoreFactory& secureStore) {
    const QString dataDirectory = c.read(providers::dataDirectory);
    // An empty factory selects the platform's default store.
    secrets_ = objects_.keep(secureStore ? secureStore(dataDirectory) : storage::openDefaultSecureStore(dataDirectory));
    roster_ = objects_.keep(std::make_unique<network::RosterStore>(*c.read(providers::sharedPreferences)));
    certs_ = objects_.keep(std::make_unique<network::DeviceCertService>(*secrets_));
    // The certificate must exist before lanAuth_ is made, which takes its fingerprint.
    const network::DeviceCert cert = certs_->ensureCert();
    keypair_ = objects_.keep(std::make_unique<network::DeviceKeypair>(*secrets_));
    // Loads or creates the keys now, before authentication is given the pair.
    keypair_->loadOrCreate();
    lanAuth_ = objects_.keep(std::make_unique<network::LanAuthService>(*keypair_, *roster_, cert.fingerprint));
    actionTokens_ = objects_.keep(std::make_unique<network::ActionTokenService>());
    certFingerprint_ = cert.fingerprint;
}

void IdentityModule::publish(AppContext& c) {
    c.override(providers::primaryOwnCertFingerprint, certFingerprint_);
    c.override(providers::lanAuthService, lanAuth_);
    c.override(providers::rosterStore, roster_);
    c.override(providers::secureStore, secrets_);
    c.override(providers::deviceKeypair, keypair_);
    network::DeviceKeypair* keypair = keypair_;
    // The key is looked up on each call instead of being copied at publish time.
    c.override(providers::devicePublicKey,
               std::function<std::string()>([keypair] { return keypair->loadOrCreate().publicKeyBase64; }));
    c.override(providers::deviceCerts, certs_);
    c.override(providers::actionTokens, actionTokens_);
}

} // namespace glimmerpad::boot
