#pragma once

#include "core/network/client/api_client.h"
#include "core/network/client/client_state.h"
#include "core/network/client/staff_session_port.h"

#include <QFuture>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace glimmerpad::network {

// Asks the staff member for their PIN once for any number of refused requests. Re-authentications
// share one prompt, and so do elevations for one permission: every request that needed it while its
// prompt was open gets that prompt's answer. Elevations for other permissions wait for the running
// prompt and get their own. Once an elevation was declined, a read refused for the same permission
// is answered at once with none (the screen shows what the member may see) until forgetDeclined(),
// which the shell calls when the page changes; a write still asks.
class AuthorizationRecovery {
public:
    // (re-authenticate, required permission or none) -> the new token, or none when cancelled.
    using Prompt = std::function<QCoro::Task<std::optional<std::string>>(bool, std::optional<Permission>)>;

    void installPrompt(Prompt prompt) { prompt_ = std::move(prompt); }
    QCoro::Task<std::optional<std::string>> recover(bool reauthenticate, std::optional<Permission> permission,
                                                    std::function<bool()> isCurrent, bool read = false);
    void forgetDeclined() { declined_.clear(); }

private:
    Prompt prompt_;
    std::optional<QFuture<std::optional<std::string>>> inFlight_;
    bool inFlightReauth_ = false;
    std::optional<Permission> inFlightPermission_;
    std::set<std::optional<Permission>> declined_;
};

using Resend = std::function<QCoro::Task<ApiReply>(ApiRequest)>;
// Sends a retry through the whole client. Its reply resolves the waiting request; its HTTP-client
// error replaces the first one, marked settled so that later interceptors leave it alone.
QCoro::Task<std::optional<ApiReply>> resendInPlaceOf(const Resend& resend, ApiRequest retry, ApiError& error);
// Sends again through the whole client while it lives; a client gone is a cancelled request.
Resend resendThrough(std::weak_ptr<ApiClient> client);

// The first interceptor: attaches the action token, tracks writes in flight, reacts to the
// session-takeover mark, and after a refused token or permission asks for the PIN once and retries.
class ActionTokenInterceptor : public Interceptor {
public:
    ActionTokenInterceptor(StaffSessionPort& session, SessionSafety& safety, AuthorizationRecovery& recovery,
                           Resend resend)
        : session_(session), safety_(safety), recovery_(recovery), resend_(std::move(resend)) {}

    QCoro::Task<> onRequest(ApiRequest& request) override;
    QCoro::Task<> onResponse(const ApiRequest& request, ApiReply& reply) override;
    QCoro::Task<std::optional<ApiReply>> onError(ApiError& error) override;

private:
    void handleTakeover(const ApiRequest& request, const Headers& replyHeaders);

    StaffSessionPort& session_;
    SessionSafety& safety_;
    AuthorizationRecovery& recovery_;
    Resend resend_;
};

} // namespace glimmerpad::network
