#pragma once

// The stand-in's accounts: sign-in by a one-time code (printed on the console as "[stand-in cloud]
// code for <e-mail>: <code>" and listed at /standin/accounts/codes, since no mail leaves this
// machine), token refresh, the account with its stores and organizations, anonymous onboarding and
// an account's store creation (each answered again for a nonce seen before, with the same store),
// binding and enrolling devices, store transfer and the registration of a new store's owner, which
// makes the store active.

#include "standin_cloud/frame/standin_module.h"

#include <chrono>

namespace glimmerpad::standin {

inline constexpr std::chrono::seconds kAccountsCodeLifetime{600};
inline constexpr std::chrono::seconds kAccountsAccessLifetime{3600};
inline constexpr std::chrono::seconds kAccountsRefreshLifetime{30 * 24 * 3600};
// The kind of a refresh token beside the frame's device and account tokens.
inline constexpr const char* kRefreshToken = "refresh";

class AccountsModule final : public StandinModule {
public:
    std::string name() const override { return "accounts"; }
    void createTables(StateDb& db) override;
    void mount(network::Router& router, StandinContext& context) override;
    void mountInspection(network::Router& router, StandinContext& context) override;
    // The demonstration store's owner, with the store's address to sign in with.
    void startDemonstration(const StoreRow& demo, StandinContext& context) override;

    // A fresh code for the address, printed on the console.
    static std::string issueCode(StandinContext& context, const std::string& email);
};

} // namespace glimmerpad::standin
