#include "core/network/client/action_token_interceptor.h"

#include <QCoroFuture>
#include <QDebug>
#include <QPromise>

namespace glimmerpad::network {

namespace {
QCoro::Task<ApiReply> sendAgain(std::weak_ptr<ApiClient> weak, ApiRequest request) {
    std::shared_ptr<ApiClient> client = weak.lock();
    if (!client)
        throw ApiError(ApiErrorKind::cancel, request, std::nullopt, "the client was rebuilt");
    ApiReply reply = co_await client->send(std::move(request));
    co_return reply;
}
} // namespace

Resend resendThrough(std::weak_ptr<ApiClient> client) {
    return [client](ApiRequest request) { return sendAgain(client, std::move(request)); };
}

QCoro::Task<std::optional<std::string>> AuthorizationRecovery::recover(bool reauthenticate,
                                                                       std::optional<Permission> permission,
                                                                       std::function<bool()> isCurrent, bool read) {
    while (true) {
        if (!isCurrent())
            co_return std::nullopt;
        if (read && !reauthenticate && declined_.count(permission))
            co_return std::nullopt;
        if (inFlight_) {
            QFuture<std::optional<std::string>> running = *inFlight_;
            const bool runningReauth = inFlightReauth_;
            const std::optional<Permission> runningPermission = inFlightPermission_;
            co_await running;
            std::optional<std::string> shared = running.result();   // rethrows the prompt's failure
            if (runningReauth && reauthenticate && isCurrent())
                co_return shared;
            if (!runningReauth && !reauthenticate && runningPermission == permission && isCurrent())
                co_return shared;
            continue;
        }
        if (!prompt_)
            co_return std::nullopt;
        auto promise = std::make_shared<QPromise<std::optional<std::string>>>();
        promise->start();
        inFlight_ = promise->future();
        inFlightReauth_ = reauthenticate;
        inFlightPermission_ = permission;
        std::optional<std::string> answer;
        std::exception_ptr failure;
        try {
            answer = co_await prompt_(reauthenticate, permission);
        } catch (...) {
            failure = std::current_exception();
        }
        inFlight_.reset();
        if (failure) {
            promise->setException(failure);
            promise->finish();
            std::rethrow_exception(failure);
        }
        if (!reauthenticate) {
            if (answer)
                declined_.erase(permission);
            else
                declined_.insert(permission);
        }
        promise->addResult(answer);
        promise->finish();
        co_return answer;
    }
}

QCoro::Task<> ActionTokenInterceptor::onRequest(ApiRequest& request) {
    safety_.beginWrite(request);
    if (!request.headers.value("X-Action-Token").empty())
        co_return;
    const bool mutating = isMutatingMethod(request.method);
    const bool replay = request.flag("isReplay");
    if (!replay) {
        const std::optional<std::string> scope =
            request.actionScopeToken ? request.actionScopeToken : session_.actionScopeToken();
        if (scope && (mutating || request.flag("actionScopeRead")) && session_.isLiveActionScope(*scope)) {
            request.headers.set("X-Action-Token", *scope);
            request.setFlag("explicitActionToken");
            request.setFlag("actionApproval");
            co_return;
        }
    }
    std::optional<std::string> held;
    if (!replay) {
        held = session_.heldElevationToken();
        if (held && session_.isExpiredElevation(*held)) {
            session_.clearHeldElevationToken();
            held.reset();
        }
    }
    if (!held) {
        if (const auto current = session_.current())
            request.headers.set("X-Action-Token", current->actionToken);
        co_return;
    }
    request.headers.set("X-Action-Token", *held);
    request.setFlag("actionApproval");
    if (mutating && !request.flag("skipElevationToken"))
        session_.clearHeldElevationToken();
}

void ActionTokenInterceptor::handleTakeover(const ApiRequest& request, const Headers& replyHeaders) {
    if (replyHeaders.value("x-session-taken-over") != "true")
        return;
    const std::string sent = request.headers.value("X-Action-Token");
    const auto current = session_.current();
    if (!sent.empty() && current && sent != current->actionToken)
        session_.endElevation(sent);
    else
        session_.takenOver();
}

QCoro::Task<> ActionTokenInterceptor::onResponse(const ApiRequest& request, ApiReply& reply) {
    safety_.endWrite(request);
    handleTakeover(request, reply.headers);
    co_return;
}

QCoro::Task<std::optional<ApiReply>> ActionTokenInterceptor::onError(ApiError& error) {
    const ApiRequest& request = error.request;
    safety_.endWrite(request);
    if (!error.reply)
        co_return std::nullopt;
    handleTakeover(request, error.reply->headers);

    const int status = error.reply->status;
    const std::string code = error.errorCode();
    const bool tokenRefused = status == 401 && (code == "invalid_action_token" || code == "missing_action_token");
    const bool permissionRefused = status == 403 && code == "permission_denied";
    if (!(tokenRefused || permissionRefused) || request.flag("isReplay") || request.flag("authRecoveryDisabled") ||
        request.flag("authRecovered") || session_.takeoverNoticeShowing() || !session_.current())
        co_return std::nullopt;

    std::optional<Permission> permission;
    const nlohmann::json body = error.reply->json();
    if (body.is_object()) {
        std::string wire = error.reply->headers.value("x-required-permission");
        if (wire.empty() && body.contains("requiredPermission") && body["requiredPermission"].is_string())
            wire = body["requiredPermission"].get<std::string>();
        permission = session_.permissionNamed(wire);
    }

    const bool taxExempt = permission == Permission::taxExempt &&
                           !request.headers.value("X-Tax-Exempt-Token").empty();
    const std::string refill = taxExempt ? "X-Tax-Exempt-Token" : "X-Action-Token";
    const std::string before = request.headers.value(refill);

    const bool reauthenticate = tokenRefused && !request.flag("explicitActionToken") && !request.flag("actionApproval");
    if (reauthenticate)
        session_.markCredentialsExpired();
    if (!reauthenticate && !permission)
        co_return std::nullopt;

    const std::optional<StaffSessionView> signedIn = session_.current();
    const StaffSessionView captured = signedIn.value();
    StaffSessionPort* session = &session_;
    auto isCurrent = [session, captured] {
        const auto now = session->current();
        return now && now->staffId == captured.staffId && now->loginAt == captured.loginAt;
    };

    std::optional<std::string> token;
    try {
        const bool read = error.request.method == "GET";
        token = co_await recovery_.recover(reauthenticate, permission, isCurrent, read);
    } catch (const std::exception& e) {
        qDebug().noquote() << "[ActionTokenInterceptor] recovery failed:" << e.what();
        co_return std::nullopt;
    }
    if (!token || !isCurrent())
        co_return std::nullopt;

    ApiRequest retry = request;
    retry.setFlag("authRecovered");
    retry.headers.set(refill, *token);
    if (reauthenticate && retry.headers.value("X-Action-Token") == before)
        retry.headers.set("X-Action-Token", *token);

    co_return co_await resendInPlaceOf(resend_, std::move(retry), error);
}

QCoro::Task<std::optional<ApiReply>> resendInPlaceOf(const Resend& resend, ApiRequest retry, ApiError& error) {
    std::optional<ApiReply> reply;
    std::optional<ApiError> retryError;
    try {
        reply = co_await resend(std::move(retry));
    } catch (const ApiError& e) {
        retryError = e;
    }
    if (retryError) {
        error = *retryError;
        error.settled = true;
        co_return std::nullopt;
    }
    co_return reply;
}

} // namespace glimmerpad::network
