/*
 * Connects the cloud upload page to the RegisterController: taps go down as controller calls, and
 * the controller's state comes back as properties, toasts and signals. Most commands run detached,
 * so their outcome arrives through stateChanged rather than a return value. onState then compares
 * the new step, error and resend nonce with the ones it saw last and reacts only to differences.
 * The typed digits, the submit delay and the cooldown live here and are wiped whenever the code
 * step is entered or left.
 */
#include "features/settings/presentation/register_flow_view_model.h"

#include "core/observability/obs_event.h"
#include "core/utils/detach.h"
#include "core/utils/timer.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"

#include <QStringList>

namespace glimmerpad::settings {

namespace {

// Captures the services by value, so a detached call that fails after the view model is gone can
// still file its event. With "send code" the message reads "enable cloud upload: send code
// failed".
utils::DetachedFailure fileFailure(const ScreenServices& services, const char* operation) {
    return [services, operation](std::exception_ptr e) {
        services.file(obs::failureEvent(std::string("enable cloud upload: ") + operation + " failed", e));
    };
}

} // namespace

// With no stores the text names neither a count nor a list. Two stores called A and B give "Your
// account already has 2 store(s) (A, B)" and the rest of the sentence.
QString registerConfirmSubtitle(const std::vector<network::StoreSummary>& stores) {
    if (stores.empty())
        return tr3("This store will be added to your account — your existing stores aren't affected.",
                   "確認後，目前這家店會加入此帳號，原有店面不受影響。",
                   "确认后，目前这家店会加入此账号，原有店面不受影响。");
    QStringList names;
    for (const network::StoreSummary& s : stores)
        names << QString::fromStdString(s.name);
    const QString count = QString::number(stores.size());
    const QString joined = names.join(QStringLiteral(", "));
    return tr3(QStringLiteral("Your account already has ") + count + QStringLiteral(" store(s) (") + joined +
                   QStringLiteral("). This store will be added to it — your existing stores aren't affected."),
               QStringLiteral("你的帳號目前已有 ") + count + QStringLiteral(" 家店（") + joined +
                   QStringLiteral("）。確認後，目前這家店也會加入此帳號，原有店面不受影響。"),
               QStringLiteral("你的账号目前已有 ") + count + QStringLiteral(" 家店（") + joined +
                   QStringLiteral("）。确认后，目前这家店也会加入此账号，原有店面不受影响。"));
}

// The last-seen values start from the controller's current state, so an error or nonce that was
// already there when the page opened raises no toast on the first stateChanged.
RegisterFlowViewModel::RegisterFlowViewModel(RegisterController& controller, ScreenServices services, QObject* parent)
    : QObject(parent), controller_(&controller), services_(std::move(services)), lastStep_(controller.state().step),
      lastError_(controller.state().error), lastNonce_(controller.state().resendNonce) {
    connect(controller_, &RegisterController::stateChanged, this, &RegisterFlowViewModel::onState);
    services_.onLanguageChange(this, [this] { emit changed(); });
    if (lastStep_ == RegisterStep::done && !finished_) {
        // Set before the queued call runs, so a stateChanged that arrives in between cannot make
        // onState emit finished a second time.
        finished_ = true;
        // After the page is up: the flow ended before it was opened again.
        QMetaObject::invokeMethod(this, &RegisterFlowViewModel::finished, Qt::QueuedConnection);
    }
}

// Defined here because the header only forward-declares utils::Timer, and destroying the
// unique_ptr members needs the complete type.
RegisterFlowViewModel::~RegisterFlowViewModel() = default;

QString RegisterFlowViewModel::step() const {
    switch (state().step) {
    case RegisterStep::email:
        return QStringLiteral("email");
    case RegisterStep::otp:
        return QStringLiteral("otp");
    case RegisterStep::confirm:
        return QStringLiteral("confirm");
    case RegisterStep::done:
        return QStringLiteral("done");
    }
    return QStringLiteral("email");
}

// Covers only the two transfer errors. Any other error, or none, gives an empty string.
QString RegisterFlowViewModel::confirmError() const {
    if (state().error == kRegisterTransferFailed)
        return tr3("Couldn't add the store. Please try again.", "無法加入這家店，請再試一次。", "无法加入这家店，请再试一次。");
    if (state().error == kRegisterTransferAmbiguousOrganization)
        return tr3("This account owns more than one business, so we can't tell which one this store should go into. "
                   "Please contact support to move it.",
                   "這個帳號擁有多個事業，無法自動決定要把店放在哪一個，請聯絡客服協助轉移。",
                   "这个账号拥有多个事业，无法自动决定要把店放在哪一个，请联系客服协助转移。");
    return {};
}

QString RegisterFlowViewModel::resendLabel() const {
    if (cooldown_ == 0)
        return tr3("Resend code", "重新寄送", "重新寄送");
    const QString n = QString::number(cooldown_);
    return tr3(QStringLiteral("Resend in ") + n + QStringLiteral("s"), n + QStringLiteral(" 秒後可重新寄送"),
               n + QStringLiteral(" 秒后可重新寄送"));
}

void RegisterFlowViewModel::toastError(const QString& text) const {
    if (services_.toast)
        services_.toast->error(text);
}

void RegisterFlowViewModel::onState() {
    const RegisterState& now = state();
    const RegisterStep before = lastStep_;
    const std::optional<std::string> errorBefore = lastError_;
    const int nonceBefore = lastNonce_;
    // The new values are stored before any signal goes out, so a nested onState call compares
    // against this state and does not report the same change twice.
    lastStep_ = now.step;
    lastError_ = now.error;
    lastNonce_ = now.resendNonce;

    // Leaving is handled before entering. Both run before the error checks, so these see a pad
    // that already matches the new step.
    if (before == RegisterStep::otp && now.step != RegisterStep::otp)
        leaveCodeStep();
    if (before != RegisterStep::otp && now.step == RegisterStep::otp)
        enterCodeStep();

    // The same error in two successive states counts once. It is new again only after a state with
    // no error or a different one.
    const bool newError = now.error && now.error != errorBefore;
    if (newError && *now.error == kRegisterError)
        toastError(tr3("Couldn't enable cloud upload. Please try again.", "無法啟用雲端上傳，請再試一次。",
                       "无法启用云端上传，请再试一次。"));
    // Both the old and the new state must be on the code step, so a nonce that changes while the
    // pad is just being entered starts no cooldown.
    if (now.step == RegisterStep::otp && before == RegisterStep::otp) {
        if (newError && *now.error == kRegisterOtpInvalid) {
            // Emitted while the refused digits are still in place; they are cleared right after,
            // and codeRefused_ stays set until the next digit is typed.
            emit codeRefusedNow();
            codeRefused_ = true;
            digits_.clear();
            submitting_ = false;
            if (submitTimer_)
                submitTimer_->stop();
            toastError(tr3("That code is wrong or expired. Try again.", "驗證碼錯誤或已過期，請再試一次。",
                           "验证码错误或已过期，请再试一次。"));
        } else if (newError && *now.error == kRegisterResendFailed) {
            toastError(tr3("Couldn't resend the code. Try again.", "重新寄送失敗，請再試一次。", "重新寄送失败，请再试一次。"));
        }
        // The nonce tells one successful resend from the next, even when step and error stay the
        // same.
        if (now.resendNonce != nonceBefore) {
            if (services_.toast)
                services_.toast->success(tr3("Code resent", "已重新寄送驗證碼", "已重新寄送验证码"));
            startCooldown();
        }
    }
    emit changed();
    if (now.step == RegisterStep::done && !finished_) {
        finished_ = true;
        emit finished();
    }
}

// Emits nothing itself: onState, which reaches it directly or through leaveCodeStep, emits changed
// afterwards. A zero cooldown means resend is not held back on a fresh pad.
void RegisterFlowViewModel::enterCodeStep() {
    digits_.clear();
    codeRefused_ = false;
    submitting_ = false;
    cooldown_ = 0;
}

void RegisterFlowViewModel::leaveCodeStep() {
    // Dropping the timers first cancels a submission still waiting out its delay.
    submitTimer_.reset();
    cooldownTimer_.reset();
    enterCodeStep();
}

void RegisterFlowViewModel::sendCode(const QString& address) {
    // The null test must come first, because busy() reads the state through controller_. The other
    // commands keep the same order.
    if (!controller_ || busy())
        return;
    utils::detach(controller_->requestRegister(address.toStdString()), fileFailure(services_, "send code"));
}

void RegisterFlowViewModel::startTransfer() {
    if (!controller_ || busy())
        return;
    utils::detach(controller_->startTransfer(), fileFailure(services_, "start transfer"));
}

void RegisterFlowViewModel::digit(const QString& digit) {
    if (state().step != RegisterStep::otp || digits_.size() >= codeLength || submitting_ || busy())
        return;
    if (digit.size() != 1 || !digit.at(0).isDigit())
        return;
    digits_ += digit;
    codeRefused_ = false;
    // The sixth digit locks the pad and starts a 250 ms delay, during which digit, backspace and
    // clear are ignored, so the code sent is the one just completed.
    if (digits_.size() == codeLength) {
        submitting_ = true;
        submitTimer_ = services_.makeTimer();
        // The timer goes with the pad: a page closed or a step left meanwhile submits nothing.
        submitTimer_->start(std::chrono::milliseconds(submitDelayMs), [this] { submitNow(); });
    }
    emit changed();
}

void RegisterFlowViewModel::submitNow() {
    if (!controller_ || state().step != RegisterStep::otp)
        return;
    // Copied before changed is emitted, so a handler that alters the pad cannot alter the code
    // being sent. The six digits stay in place, and digit() therefore still refuses a seventh.
    const QString code = digits_;
    submitting_ = false;
    emit changed();
    utils::detach(controller_->submitCode(code.toStdString()), fileFailure(services_, "submit code"));
}

void RegisterFlowViewModel::backspace() {
    if (submitting_ || busy() || digits_.isEmpty())
        return;
    digits_.chop(1);
    emit changed();
}

void RegisterFlowViewModel::clear() {
    if (submitting_ || busy() || digits_.isEmpty())
        return;
    digits_.clear();
    emit changed();
}

// The cooldown does not start here but in onState once the nonce changes, so a failed resend can
// be retried without waiting.
void RegisterFlowViewModel::resend() {
    if (!controller_ || !resendEnabled())
        return;
    utils::detach(controller_->resendCode(), fileFailure(services_, "resend code"));
}

// A second call replaces the running timer and counts from 30 again.
void RegisterFlowViewModel::startCooldown() {
    cooldownTimer_ = services_.makeTimer();
    cooldown_ = resendCooldownSeconds;
    cooldownTimer_->start(std::chrono::seconds(1), [this] { tick(); }, true);
}

void RegisterFlowViewModel::tick() {
    if (state().step != RegisterStep::otp) {
        cooldownTimer_->stop();
        return;
    }
    // From 30, the first 29 ticks count down to 1 and the thirtieth stops the timer and sets 0,
    // which lets resendEnabled() turn true.
    if (cooldown_ <= 1) {
        cooldownTimer_->stop();
        cooldown_ = 0;
    } else {
        --cooldown_;
    }
    emit changed();
}

void RegisterFlowViewModel::confirmTransfer() {
    if (!controller_ || busy())
        return;
    utils::detach(controller_->confirmTransfer(), fileFailure(services_, "confirm transfer"));
}

// Unlike the other commands this is a plain call with no task to detach, so no failure handler is
// attached.
void RegisterFlowViewModel::cancelTransfer() {
    if (!controller_ || busy())
        return;
    controller_->cancelTransfer();
}

} // namespace glimmerpad::settings
