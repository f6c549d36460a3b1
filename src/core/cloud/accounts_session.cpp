/*
 * Trades the stored refresh token for a new access token, which withFreshAccess hands to the
 * second run of its action.
 */
#include "core/cloud/accounts_session.h"

namespace glimmerpad::network {

QCoro::Task<std::string> AccountsSession::refreshedAccess() {
    const std::optional<std::string> refresh = secrets_->refreshToken();
    if (!refresh)
        throw NeedReloginException();
    std::shared_ptr<AccountsClient> accounts = accounts_;
    const std::optional<RefreshResult> granted = co_await accounts->refresh(*refresh, endpoint_);
    if (!granted)
        throw NeedReloginException();
    secrets_->setAccessToken(granted->access);
    // Without a new refresh token in the answer, the stored one stays in place for the next
    // refresh.
    if (granted->refresh)
        secrets_->setRefreshToken(*granted->refresh);
    const std::string access = granted->access;
    co_return access;
}

} // namespace glimmerpad::network
