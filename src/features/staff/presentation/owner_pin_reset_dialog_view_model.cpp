/*
 * Leads an owner through resetting a PIN by an emailed code: confirm, enter the address, enter the
 * code and, with several owners, pick one. It ends in finished() with the token and the owner's
 * id. Requests run as coroutines that check alive_ after each wait, and requestSeq_ marks which
 * code request still counts. The lock after too many attempts is separate from the steps and
 * survives going back. A second small class shows the success state for a fixed time and then
 * emits done().
 */
#include "features/staff/presentation/owner_pin_reset_dialog_view_model.h"

#include "core/cloud/accounts_client.h"
#include "core/network/client/api_client.h"
#include "core/observability/obs_event.h"
#include "features/staff/data/time_clock_records.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/onboarding_error_message.h"

namespace glimmerpad::staff {

std::shared_ptr<OwnerPinResetPort> OwnerPinResetDialogViewModel::service() const {
    // Gives null when no factory is set; requestCode() and verify() turn that into a connection
    // error instead of using the pointer.
    return services_.ownerPinReset ? services_.ownerPinReset() : nullptr;
}

OwnerPinResetDialogViewModel::OwnerPinResetDialogViewModel(StaffScreenServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {
    lockTimer_.setSingleShot(true);
    // The time-out only makes the view read the properties again. Whether the lock still holds is
    // decided by locked(), from the clock.
    connect(&lockTimer_, &QTimer::timeout, this, &OwnerPinResetDialogViewModel::changed);
    cooldownTimer_.setInterval(1000);
    connect(&cooldownTimer_, &QTimer::timeout, this, [this] {
        // The tick that ends the countdown still emits changed(), so the view also sees the final
        // -1.
        if (cooldownSeconds() < 0)
            stopCooldown();
        emit changed();
    });
    services_.screen.onLanguageChange(this, [this] { emit changed(); });
}

OwnerPinResetDialogViewModel::~OwnerPinResetDialogViewModel() {
    *alive_ = false;
}

bool OwnerPinResetDialogViewModel::locked() const {
    return lockedUntil_ && now() < *lockedUntil_;
}

void OwnerPinResetDialogViewModel::setEmail(const QString& email) {
    if (email == email_)
        return;
    email_ = email;
    emailError_.reset(); // the next edit clears a shown error
    emit changed();
}

void OwnerPinResetDialogViewModel::setCode(const QString& code) {
    if (!codeEnabled())
        return;
    // Takes pasted text as well: "12 34-567" becomes "123456". The test below 128 is needed
    // because isDigit() also accepts the digits of other scripts.
    QString digits;
    for (QChar c : code)
        if (c.isDigit() && c.unicode() < 128 && digits.size() < 6)
            digits.append(c);
    // Setting the same digits again stops here, so it neither clears a shown error nor sends a
    // full code a second time.
    if (digits == code_)
        return;
    code_ = digits;
    codeError_ = CodeProblem::none;
    emit changed();
    if (code_.size() == 6)
        verify();
}

QString OwnerPinResetDialogViewModel::emailError() const {
    return emailError_ ? onboardingErrorMessage(*emailError_) : QString();
}

QString OwnerPinResetDialogViewModel::codeError() const {
    switch (codeError_) {
    case CodeProblem::sendTooMany:
        return tr3("Too many attempts. Please wait a moment and try again.", "嘗試次數過多，請稍後再試。",
                              "尝试次数过多，请稍后再试。");
    case CodeProblem::sendOffline:
        return tr3("Couldn't send the code. Check the internet connection and try again.",
                              "無法寄出驗證碼。請檢查網路連線後再試一次。",
                              "无法寄出验证码。请检查网络连接后再试一次。");
    case CodeProblem::sendFailed:
        return tr3("We couldn't send the code right now. Please try again later or contact support.",
                              "目前無法寄出驗證碼，請稍後再試或聯絡客服。",
                              "目前无法寄出验证码，请稍后再试或联系客服。");
    case CodeProblem::expired:
        return tr3("Code has expired. Please request a new one", "驗證碼已過期，請重新取得",
                              "验证码已过期，请重新取得");
    case CodeProblem::invalid:
        return tr3("Invalid code. Please check and try again", "驗證碼錯誤，請檢查後再試一次",
                              "验证码错误，请检查后再试一次");
    case CodeProblem::locked:
        break;
    case CodeProblem::verifyFailed:
        return tr3("Couldn't verify the code. Check the internet connection and try again.",
                              "無法驗證驗證碼。請檢查網路連線後再試一次。",
                              "无法验证验证码。请检查网络连接后再试一次。");
    case CodeProblem::noOwner:
        return tr3("No Owner account was found on this device.", "此裝置上找不到店主帳號。",
                              "此设备上找不到店主账号。");
    // With no error of its own the code step still shows the lock message while the lock runs, for
    // instance after going back to the email step, which clears codeError_ but not the lock.
    case CodeProblem::none:
        if (!locked())
            return {};
        break;
    }
    return tr3("Too many attempts. Please wait 15 minutes", "嘗試次數過多，請等待 15 分鐘",
                          "尝试次数过多，请等待 15 分钟");
}

QVariantList OwnerPinResetDialogViewModel::owners() const {
    QVariantList out;
    for (const auto& s : owners_)
        out.append(QVariantMap{{QStringLiteral("staffId"), qint64(s.id)},
                               {QStringLiteral("name"), s.name},
                               {QStringLiteral("email"), s.email.value_or(QString())}});
    return out;
}

void OwnerPinResetDialogViewModel::cancel() {
    emit cancelled();
}

void OwnerPinResetDialogViewModel::continueAsOwner() {
    step_ = Step::Email;
    emit changed();
}

void OwnerPinResetDialogViewModel::backToConfirm() {
    if (busy_)
        return;
    step_ = Step::Confirm;
    emailError_.reset();
    emit changed();
}

void OwnerPinResetDialogViewModel::sendCode() {
    if (!busy_)
        send(false);
}

void OwnerPinResetDialogViewModel::resend() {
    if (resendEnabled())
        send(true);
}

void OwnerPinResetDialogViewModel::send(bool resending) {
    // A resend skips the check, as the address already passed it on the first send.
    if (!resending) {
        if (const auto problem = utils::validateEmail(email_)) {
            emailError_ = problem;
            emit changed();
            return;
        }
    }
    // Raising the number makes the answer to an earlier request count as outdated. The code step
    // opens before this request is answered, so a failed send is shown there as a code error.
    const int seq = ++requestSeq_;
    sendState_ = SendState::Sending;
    emailError_.reset();
    codeError_ = CodeProblem::none;
    step_ = Step::Code;
    code_.clear();
    // The code's lifetime is counted from the moment of asking, not from the answer. A new code
    // also starts with no wrong tries.
    codeSentAt_ = now();
    wrongCodes_ = 0;
    startCooldown();
    emit changed();
    requestCode(seq, email_);
}

QCoro::Task<> OwnerPinResetDialogViewModel::requestCode(int seq, QString email) {
    // The flag is copied into the coroutine, since reading it through a destroyed object would not
    // be possible after the wait.
    const auto alive = alive_;
    auto service = this->service();
    std::exception_ptr failure;
    try {
        if (!service)
            throw network::ApiError(network::ApiErrorKind::connectionError, {}, std::nullopt, "no cloud service");
        co_await service->requestCode(email);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive || seq != requestSeq_)
        co_return; // gone, or "Back" or a new request took over
    if (!failure) {
        sendState_ = SendState::Sent;
        emit changed();
        co_return;
    }
    sendFailed(failure);
}

void OwnerPinResetDialogViewModel::sendFailed(std::exception_ptr failure) {
    std::optional<int> status;
    bool offline = false;
    const char* kindName = nullptr;
    const char* typeName = "Exception";
    // Rethrowing is how the stored exception is sorted by type. One of an unlisted type keeps the
    // defaults: no status and not offline, which ends in sendFailed.
    try {
        std::rethrow_exception(failure);
    } catch (const network::AccountsException& e) {
        status = e.status();
        typeName = "AccountsException";
    } catch (const network::ApiError& e) {
        typeName = "ApiError";
        if (e.reply)
            status = e.reply->status;
        kindName = network::apiErrorKindName(e.kind);
        offline = e.kind == network::ApiErrorKind::connectionError ||
                  e.kind == network::ApiErrorKind::connectionTimeout || e.kind == network::ApiErrorKind::sendTimeout ||
                  e.kind == network::ApiErrorKind::receiveTimeout;
    } catch (...) {
    }
    {
        obs::ObsEventDraft draft;
        draft.type = "error";
        draft.severity = obs::ObsSeverity::warning;
        // The entry names the type of the exception, its status and its kind; unlike the one for a
        // failed verification, it does not attach the exception itself.
        draft.message = std::string("owner pin reset: send code failed (") + typeName + ")";
        draft.context = nlohmann::ordered_json{{"reason", "owner_pin_reset_send_failed"}, {"screen", "pin_login"}};
        if (status)
            draft.context["status"] = *status;
        if (kindName)
            draft.context["errorKind"] = kindName;
        services_.screen.file(std::move(draft));
    }
    // The countdown stops, as no code went out that would be worth waiting for.
    stopCooldown();
    sendState_ = SendState::Failed;
    // An empty status is unequal to 429, so it falls through to the second test. A 429 gives
    // sendTooMany, a time-out without a reply sendOffline, and a 500 sendFailed.
    codeError_ = status == 429 ? CodeProblem::sendTooMany
                               : (!status && offline ? CodeProblem::sendOffline : CodeProblem::sendFailed);
    emit changed();
}

void OwnerPinResetDialogViewModel::backToEmail() {
    if (busy_)
        return;
    // The answer to a request still under way is dropped by this step; without it, a late failure
    // would put an error on the screen.
    ++requestSeq_;
    stopCooldown();
    step_ = Step::Email;
    codeError_ = CodeProblem::none;
    code_.clear();
    emit changed(); // the lock stays
}

int OwnerPinResetDialogViewModel::cooldownSeconds() const {
    if (!cooldownFrom_)
        return -1;
    // Worked out from the start time instead of counting ticks, so late ticks do not stretch it.
    // If kCooldownSeconds were 60, 59 seconds gone would give 1 and 60 would give -1; 0 is not
    // returned.
    const qint64 left = kCooldownSeconds - cooldownFrom_->secsTo(now());
    return left < 1 ? -1 : int(left);
}

void OwnerPinResetDialogViewModel::startCooldown() {
    cooldownTimer_.stop();
    cooldownFrom_ = now();
    cooldownTimer_.start();
}

void OwnerPinResetDialogViewModel::stopCooldown() {
    cooldownTimer_.stop();
    cooldownFrom_.reset();
}

void OwnerPinResetDialogViewModel::lock() {
    // This time is what locked() compares with; the timer beside it merely prompts a redraw when
    // the lock should be over.
    lockedUntil_ = now().addSecs(kLockSeconds);
    lockTimer_.start(kLockSeconds * 1000);
}

void OwnerPinResetDialogViewModel::report(const char* what, const char* reason, const std::exception_ptr& error,
                                          bool attach) {
    obs::ObsEventDraft draft;
    draft.type = "error";
    draft.severity = obs::ObsSeverity::warning;
    const char* typeName = "Exception";
    try {
        std::rethrow_exception(error);
    } catch (const network::AccountsException&) {
        typeName = "AccountsException";
    } catch (const network::ApiError&) {
        typeName = "ApiError";
    } catch (...) {
    }
    draft.message = std::string("owner pin reset: ") + what + " (" + typeName + ")";
    draft.context = nlohmann::ordered_json{{"reason", reason}, {"screen", "pin_login"}};
    // A second pass picks out the status, which is recorded for an AccountsException alone; for
    // other types the entry has no "status" member.
    try {
        std::rethrow_exception(error);
    } catch (const network::AccountsException& e) {
        draft.context["status"] = e.status();
    } catch (...) {
    }
    if (attach)
        draft.error = error;
    services_.screen.file(std::move(draft));
}

QCoro::Task<> OwnerPinResetDialogViewModel::verify() {
    // setCode() calls this on the sixth digit, so a second run during a request or a lock has to
    // be turned away here.
    if (busy_ || locked())
        co_return;
    busy_ = true;
    codeError_ = CodeProblem::none;
    emit changed();
    const auto alive = alive_;
    auto service = this->service();
    // Email and code are copied because the members can change or disappear while the request
    // runs.
    const QString email = email_;
    const QString code = code_;
    std::exception_ptr failure;
    std::optional<QString> token;
    try {
        if (!service)
            throw network::ApiError(network::ApiErrorKind::connectionError, {}, std::nullopt, "no cloud service");
        token = co_await service->verifyCode(email, code);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    // No exception and no token means the service answered but did not accept the code.
    if (!failure && !token) {
        const QDateTime at = now();
        // Expiry is judged here from the time of sending, and a code exactly kCodeLifetimeSeconds
        // old already counts as expired. Such a try adds to the count but does not start the lock
        // itself.
        if (codeSentAt_ && codeSentAt_->secsTo(at) >= kCodeLifetimeSeconds) {
            codeError_ = CodeProblem::expired;
            ++wrongCodes_;
        } else if (wrongCodes_ + 1 < 3) {
            // The first two wrong codes (0 + 1 and 1 + 1 are below 3) land here. The third (2 + 1)
            // goes to the branch below and locks.
            codeError_ = CodeProblem::invalid;
            ++wrongCodes_;
        } else {
            codeError_ = CodeProblem::locked;
            // Starting from zero gives three new tries once the lock has run out.
            wrongCodes_ = 0;
            lock();
        }
        emit rejected();
        busy_ = false;
        // The member is cleared directly because going through setCode() would also wipe the error
        // just set.
        code_.clear();
        emit changed();
        co_return;
    }
    if (!failure) {
        // Kept as a member because pickOwner() needs it later, after this coroutine has ended.
        token_ = token;
        std::vector<StaffDto> found;
        try {
            found = co_await service->owners();
        } catch (...) {
            // A failure to load the owners is not handled here; it falls through to the same
            // handling as a failed verification.
            failure = std::current_exception();
        }
        // The second wait needs its own check, as the dialog may have closed since the first.
        if (!*alive)
            co_return;
        if (!failure) {
            if (found.empty()) {
                busy_ = false;
                codeError_ = CodeProblem::noOwner;
                code_.clear();
                emit changed();
            } else if (found.size() == 1) {
                // With a single owner there is nothing to pick. busy_ stays set, so verify() and
                // the steps back remain blocked while the dialog finishes.
                emit finished(*token_, found.front().id);
            } else {
                busy_ = false;
                owners_ = std::move(found);
                step_ = Step::Pick;
                emit changed();
            }
            co_return;
        }
    }
    bool tooMany = false;
    try {
        std::rethrow_exception(failure);
    } catch (const network::AccountsException& e) {
        // Only the accounts service's own 429 counts as too many attempts; it starts the same lock
        // as a third wrong code.
        tooMany = e.status() == 429;
    } catch (...) {
    }
    if (tooMany) {
        lock();
        busy_ = false;
        codeError_ = CodeProblem::locked;
        code_.clear();
        emit changed();
        co_return;
    }
    // Other failures leave wrongCodes_ as it was, so a lost connection does not use up a try.
    report("verify failed", "owner_pin_reset_verify_failed", failure, true);
    busy_ = false;
    codeError_ = CodeProblem::verifyFailed;
    code_.clear();
    emit changed();
}

void OwnerPinResetDialogViewModel::pickOwner(qint64 staffId) {
    // Without a verified code there is no token to hand over, so the call does nothing. An id that
    // is not among the listed owners is ignored as well.
    if (!token_)
        return;
    for (const auto& s : owners_)
        if (s.id == staffId) {
            // The return directly after the signal matters: a handler may destroy this object, and
            // the loop would then go on over freed owners.
            emit finished(*token_, staffId);
            return;
        }
}

OwnerPinResetSuccessViewModel::OwnerPinResetSuccessViewModel(utils::TimerFactory timers, QObject* parent)
    : QObject(parent), timer_(utils::orEventLoopTimers(std::move(timers))()) {}

OwnerPinResetSuccessViewModel::~OwnerPinResetSuccessViewModel() {
    // The timer's callback captures this, so it must not fire once destruction has begun.
    timer_->stop();
}

void OwnerPinResetSuccessViewModel::start() {
    timer_->start(std::chrono::milliseconds(kDisplayMs), [this] { emit done(); });
}

} // namespace glimmerpad::staff
