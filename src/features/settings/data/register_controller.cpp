#include "features/settings/data/register_controller.h"

#include "core/cloud/accounts_session.h"
#include "core/observability/error_summary.h"
#include "core/storage/secure_credential_store.h"

#include <QDebug>

#include <algorithm>
#include <cctype>

namespace glimmerpad::settings {

namespace {

constexpr const char* kRegistered = "registered";

std::string trimmedAddress(const std::string& text) {
    auto first = std::find_if_not(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); });
    auto last = std::find_if_not(text.rbegin(), text.rend(), [](unsigned char c) { return std::isspace(c); }).base();
    return first < last ? std::string(first, last) : std::string();
}

void debugLine(const char* what, const std::exception_ptr& failure) {
    qDebug().noquote() << what << QString::fromStdString(obs::failureText(failure));
}

void storeTokens(storage::SecureCredentialStore& secrets, const network::SessionTokens& tokens) {
    secrets.setAccessToken(tokens.access);
    secrets.setRefreshToken(tokens.refresh);
}

std::function<QCoro::Task<network::MeResult>(std::string)> meCall(std::shared_ptr<network::AccountsClient> accounts,
                                                                  std::string endpoint) {
    return [accounts, endpoint](std::string access) { return accounts->me(std::move(access), endpoint); };
}

std::function<QCoro::Task<bool>(std::string)> transferCall(std::shared_ptr<network::AccountsClient> accounts,
                                                           std::string endpoint, std::string storeId,
                                                           std::string deviceToken) {
    return [accounts, endpoint, storeId, deviceToken](std::string access) {
        return accounts->transferStore(storeId, deviceToken, std::move(access), endpoint);
    };
}

} // namespace

// --- the register road

QCoro::Task<network::RegisterOutcome> CloudRegister::requestRegister(std::string email) {
    const std::optional<std::string> token = cloud_.secrets->deviceToken();
    if (!token || token->empty())
        co_return network::RegisterOutcome::badDeviceToken;
    const network::RegisterOutcome outcome = co_await cloud_.accounts->registerCredentials(email, *token, cloud_.endpoint);
    co_return outcome;
}

QCoro::Task<bool> CloudRegister::verify(std::string email, std::string code) {
    const std::optional<network::SessionTokens> tokens = co_await cloud_.accounts->verifyOtp(email, code, cloud_.endpoint);
    if (!tokens)
        co_return false;
    storeTokens(*cloud_.secrets, *tokens);
    std::string status = kRegistered;
    co_await cloud_.setUserStatus(std::move(status));
    co_return true;
}

// --- the transfer road

QCoro::Task<> CloudTransfer::requestCode(std::string email) {
    co_await cloud_.accounts->login(email, cloud_.endpoint);
}

QCoro::Task<bool> CloudTransfer::verify(std::string email, std::string code) {
    const std::optional<network::SessionTokens> tokens = co_await cloud_.accounts->verifyOtp(email, code, cloud_.endpoint);
    if (!tokens)
        co_return false;
    storeTokens(*cloud_.secrets, *tokens);
    co_return true;
}

QCoro::Task<std::vector<network::StoreSummary>> CloudTransfer::loadStores() {
    std::exception_ptr failure;
    try {
        network::AccountsSession session(cloud_.accounts, *cloud_.secrets, cloud_.endpoint);
        const network::MeResult me =
            co_await session.withFreshAccess<network::MeResult>(meCall(cloud_.accounts, cloud_.endpoint));
        co_return me.bindableStores();
    } catch (...) {
        failure = std::current_exception();
    }
    debugLine("[CloudTransfer] loadStores failed:", failure);
    if (cloud_.report) {
        obs::ObsEventDraft draft;
        draft.type = "api_failure";
        draft.severity = obs::ObsSeverity::warning;
        draft.message = "CloudTransfer.loadStores failed: " + obs::failureText(failure);
        draft.context = {{"kind", obs::errorTypeName(failure)}};
        draft.error = failure;
        cloud_.report(std::move(draft));
    }
    co_return std::vector<network::StoreSummary>{};
}

QCoro::Task<bool> CloudTransfer::transfer() {
    const std::optional<std::string> storeId = co_await cloud_.storeId();
    const std::optional<std::string> token = cloud_.secrets->deviceToken();
    if (!storeId || storeId->empty() || !token || token->empty())
        co_return false;
    network::AccountsSession session(cloud_.accounts, *cloud_.secrets, cloud_.endpoint);
    const bool moved =
        co_await session.withFreshAccess<bool>(transferCall(cloud_.accounts, cloud_.endpoint, *storeId, *token));
    if (moved) {
        std::string status = kRegistered;
        co_await cloud_.setUserStatus(std::move(status));
    }
    co_return moved;
}

// --- the flow

RegisterController::RegisterController(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {}

RegisterController::~RegisterController() {
    *alive_ = false;
}

void RegisterController::publish(RegisterState next) {
    state_ = std::move(next);
    emit stateChanged();
}

RegisterState RegisterController::busyState() const {
    RegisterState s = state_;
    s.busy = true;
    s.error.reset();
    return s;
}

RegisterState RegisterController::idleState(std::optional<std::string> error) const {
    RegisterState s = state_;
    s.busy = false;
    s.error = std::move(error);
    return s;
}

void RegisterController::reportFailure(const std::string& reason, const std::string& screen,
                                       std::exception_ptr failure, const std::string& text) const {
    if (!deps_.report)
        return;
    obs::ObsEventDraft draft;
    draft.type = "error";
    draft.severity = obs::ObsSeverity::error;
    draft.message = "enable cloud upload: " + reason + " (" + (failure ? obs::errorTypeName(failure) : "String") + ")";
    draft.context = {{"reason", reason}, {"screen", screen}};
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const network::AccountsException& e) {
            draft.context["status"] = e.status();
        } catch (...) {
        }
        draft.error = failure;
    } else {
        draft.error = std::make_exception_ptr(std::runtime_error(text));
    }
    deps_.report(std::move(draft));
}

QCoro::Task<> RegisterController::requestRegister(std::string email) {
    if (deps_.userAction)
        deps_.userAction("tap_send_code", "register_email");
    const std::shared_ptr<bool> alive = alive_;
    RegisterState busy = busyState();
    busy.email = trimmedAddress(email);
    // Sending a code for the register road puts the flow on that road, also after a transfer
    // start that failed.
    busy.transferMode = false;
    publish(busy);
    std::optional<network::RegisterOutcome> outcome;
    std::exception_ptr failure;
    try {
        const RegisterCloud cloud = co_await deps_.cloud();
        CloudRegister reg(cloud);
        outcome = co_await reg.requestRegister(busy.email);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    if (failure) {
        debugLine("[RegisterController] requestRegister failed:", failure);
        reportFailure("enable_upload_send_code", "register_email", failure);
        publish(idleState(kRegisterError));
        co_return;
    }
    switch (*outcome) {
    case network::RegisterOutcome::sent: {
        RegisterState next = idleState(std::nullopt);
        next.step = RegisterStep::otp;
        publish(next);
        break;
    }
    case network::RegisterOutcome::emailConflict:
        publish(idleState(kRegisterEmailConflict));
        break;
    case network::RegisterOutcome::badDeviceToken:
        reportFailure("enable_upload_send_code", "register_email", nullptr, "bad device token");
        publish(idleState(kRegisterError));
        break;
    }
}

QCoro::Task<> RegisterController::startTransfer() {
    if (state_.busy)
        co_return;
    if (deps_.userAction)
        deps_.userAction("tap_add_store", "register_email");
    const std::shared_ptr<bool> alive = alive_;
    RegisterState busy = busyState();
    busy.transferMode = true;
    publish(busy);
    std::exception_ptr failure;
    try {
        const RegisterCloud cloud = co_await deps_.cloud();
        CloudTransfer transfer(cloud);
        co_await transfer.requestCode(busy.email);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    if (failure) {
        debugLine("[RegisterController] startTransfer failed:", failure);
        reportFailure("enable_upload_start_transfer", "register_email", failure);
        publish(idleState(kRegisterError));
        co_return;
    }
    RegisterState next = idleState(std::nullopt);
    next.step = RegisterStep::otp;
    publish(next);
}

QCoro::Task<> RegisterController::resendCode() {
    if (state_.busy)
        co_return;
    if (deps_.userAction)
        deps_.userAction("tap_resend_code", "register_otp");
    const std::shared_ptr<bool> alive = alive_;
    const RegisterState busy = busyState();
    publish(busy);
    // A resend on the register road that the cloud answers with a conflict or a refused device
    // token sent no code: it ends as a failed resend, reported as one.
    std::optional<std::string> notSent;
    std::exception_ptr failure;
    try {
        const RegisterCloud cloud = co_await deps_.cloud();
        if (busy.transferMode) {
            CloudTransfer transfer(cloud);
            co_await transfer.requestCode(busy.email);
        } else {
            CloudRegister reg(cloud);
            const network::RegisterOutcome outcome = co_await reg.requestRegister(busy.email);
            if (outcome == network::RegisterOutcome::emailConflict)
                notSent = "email conflict";
            else if (outcome == network::RegisterOutcome::badDeviceToken)
                notSent = "bad device token";
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    if (failure || notSent) {
        if (failure)
            debugLine("[RegisterController] resend failed:", failure);
        reportFailure("enable_upload_resend", "register_otp", failure, notSent.value_or(""));
        publish(idleState(kRegisterResendFailed));
        co_return;
    }
    RegisterState next = idleState(std::nullopt);
    next.resendNonce = state_.resendNonce + 1;
    publish(next);
}

QCoro::Task<> RegisterController::submitCode(std::string code) {
    if (deps_.userAction)
        deps_.userAction("submit_otp", "register_otp");
    const std::shared_ptr<bool> alive = alive_;
    const RegisterState busy = busyState();
    publish(busy);
    bool accepted = false;
    std::vector<network::StoreSummary> stores;
    std::exception_ptr failure;
    try {
        const RegisterCloud cloud = co_await deps_.cloud();
        if (busy.transferMode) {
            CloudTransfer transfer(cloud);
            accepted = co_await transfer.verify(busy.email, code);
            if (accepted)
                stores = co_await transfer.loadStores();
        } else {
            CloudRegister reg(cloud);
            accepted = co_await reg.verify(busy.email, code);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    if (failure) {
        debugLine("[RegisterController] submitCode failed:", failure);
        reportFailure("enable_upload_verify", "register_otp", failure);
        publish(idleState(kRegisterError));
        co_return;
    }
    if (!accepted) {
        publish(idleState(kRegisterOtpInvalid));
        co_return;
    }
    RegisterState next = idleState(std::nullopt);
    if (busy.transferMode) {
        next.step = RegisterStep::confirm;
        next.transferStores = std::move(stores);
    } else {
        next.step = RegisterStep::done;
    }
    publish(next);
}

QCoro::Task<> RegisterController::confirmTransfer() {
    if (state_.busy)
        co_return;
    if (deps_.userAction)
        deps_.userAction("tap_confirm_transfer", "register_confirm");
    const std::shared_ptr<bool> alive = alive_;
    publish(busyState());
    bool moved = false;
    std::exception_ptr failure;
    try {
        const RegisterCloud cloud = co_await deps_.cloud();
        CloudTransfer transfer(cloud);
        moved = co_await transfer.transfer();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    if (failure) {
        debugLine("[RegisterController] confirmTransfer failed:", failure);
        reportFailure("enable_upload_transfer", "register_confirm", failure);
        bool ambiguous = false;
        try {
            std::rethrow_exception(failure);
        } catch (const network::AmbiguousOrganizationException&) {
            ambiguous = true;
        } catch (...) {
        }
        publish(idleState(ambiguous ? kRegisterTransferAmbiguousOrganization : kRegisterError));
        co_return;
    }
    if (!moved) {
        reportFailure("enable_upload_transfer", "register_confirm", nullptr, "transfer rejected");
        publish(idleState(kRegisterTransferFailed));
        co_return;
    }
    RegisterState next = idleState(std::nullopt);
    next.step = RegisterStep::done;
    publish(next);
}

void RegisterController::cancelTransfer() {
    if (deps_.userAction)
        deps_.userAction("tap_cancel_transfer", "register_confirm");
    RegisterState next = state_;
    next.step = RegisterStep::email;
    next.transferMode = false;
    next.error.reset();
    next.transferStores.clear();
    publish(next);
}

} // namespace glimmerpad::settings
