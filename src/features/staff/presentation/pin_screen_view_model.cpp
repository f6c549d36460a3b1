/*
 * Runs a four-digit keypad that either signs a staff member in or, once a reset grant is held,
 * sets a new PIN in two matching entries. The fourth digit starts the work by itself: `grant_`
 * decides whether it goes to the sign-in or to the reset step. Sign-in, reset and reconnect are
 * coroutines that call the session model's service or hooks, hold `busy_` while they wait so that
 * key presses are ignored, and then write the outcome into the shared state. The title and message
 * are worked out from that state on each read, so a change to it has to be followed by `changed`.
 */
#include "features/staff/presentation/pin_screen_view_model.h"

#include "core/observability/error_summary.h"
#include "core/observability/obs_event.h"
#include "shared/l10n/app_localizations.h"

#include <QDebug>

namespace glimmerpad::staff {

QString pinLoginFailureMessage(std::optional<PinLoginFailureKind> kind, std::optional<int> retryAfterSeconds) {
    switch (kind.value_or(PinLoginFailureKind::wrongPin)) {
    case PinLoginFailureKind::wrongPin:
        return tr3("Incorrect PIN. Please try again.", "PIN 碼錯誤，請重試。", "PIN 码错误，请重试。");
    case PinLoginFailureKind::notTrusted:
        return tr3("The main device didn't accept this tablet. Reconnect it to the main device.",
                      "主機不接受這台平板，請重新連接主機。", "主机不接受这台平板，请重新连接主机。");
    case PinLoginFailureKind::unreachable:
        return tr3("Can't reach the main device. Make sure it is on and on the same Wi-Fi.",
                      "連不到主機。請確認主機已開機且與本機連在同一個 Wi-Fi。",
                      "连不到主机。请确认主机已开机且与本机连在同一个 Wi-Fi。");
    case PinLoginFailureKind::systemError:
        return tr3("Couldn't verify PIN — check the connection and try again.", "無法驗證 PIN，請檢查連線後重試。",
                      "无法验证 PIN，请检查连接后重试。");
    case PinLoginFailureKind::tooManyAttempts: {
        // A refusal without a wait time is shown as 1 second.
        const QString n = QString::number(retryAfterSeconds.value_or(1));
        return tr3(QStringLiteral("Too many attempts. Please wait %1 seconds and try again.").arg(n),
                   QStringLiteral("嘗試次數過多，請等待 %1 秒後再試。").arg(n),
                   QStringLiteral("尝试次数过多，请等待 %1 秒后再试。").arg(n));
    }
    }
    return {};
}

// `reconnect_` has to exist before `setModel` runs, because `setModel` passes the model on to it.
// The texts are built on each read, so a language switch only needs `changed` to make the bindings
// read them again.
PinScreenViewModel::PinScreenViewModel(StaffSessionModel* model, AppLocalizations* localizations, QObject* parent)
    : QObject(parent), reconnect_(new ReconnectPrimaryViewModel(this)) {
    setModel(model);
    if (localizations)
        connect(localizations, &AppLocalizations::languageChanged, this, &PinScreenViewModel::changed);
}

// Balances the `pinScreenOpened` of `setModel`, then flips the shared flag. A coroutine still
// waiting holds its own copy of that flag and stops before it touches a member of the destroyed
// object.
PinScreenViewModel::~PinScreenViewModel() {
    if (model_)
        model_->pinScreenClosed();
    *alive_ = false;
}

// Leaves the old model before entering the new one, so each opened call is paired with one closed
// call. Setting the same model again returns early, otherwise this screen would be counted twice.
void PinScreenViewModel::setModel(StaffSessionModel* model) {
    if (model_ == model)
        return;
    if (model_)
        model_->pinScreenClosed();
    model_ = model;
    if (model_)
        model_->pinScreenOpened();
    reconnect_->setModel(model_);
    // The takeover notice shows once, on the first PIN screen that opens after it.
    if (model_ && model_->service().takeover().sessionTakenOver()) {
        takenOverNotice_ = true;
        QPointer<StaffSessionModel> m = model_;
        // The flag is cleared from the event loop, not inside this call. The queued call is
        // dropped if this object dies first, and the guarded pointer covers a model that goes away
        // in between.
        QMetaObject::invokeMethod(
            this,
            [m] {
                if (m)
                    m->service().takeover().clearSessionTakenOver();
            },
            Qt::QueuedConnection);
    }
    emit modelChanged();
    emit changed();
}

// Three states: no grant is the sign-in, a grant without a first entry is choosing the PIN, and a
// grant with one is confirming it.
QString PinScreenViewModel::title() const {
    if (!grant_)
        return tr3("Enter PIN", "輸入 PIN", "输入 PIN");
    if (!firstNewPin_)
        return tr3("Enter New PIN", "輸入新 PIN", "输入新 PIN");
    return tr3("Confirm New PIN", "確認新 PIN", "确认新 PIN");
}

QString PinScreenViewModel::overrideText() const {
    switch (override_) {
    case Override::none:
        return {};
    case Override::mismatch:
        return tr3("The PINs don't match. Enter the new PIN again.", "兩次輸入的 PIN 不一致，請重新輸入新 PIN。",
                      "两次输入的 PIN 不一致，请重新输入新 PIN。");
    case Override::pinInUse:
        return tr3("That PIN is already used by someone else. Choose a different one.",
                      "這個 PIN 已被其他人使用，請換一個。", "这个 PIN 已被其他人使用，请换一个。");
    case Override::notAllowed:
        return tr3("This account can't reset the Owner's PIN, or the verification has expired. Please start over.",
                      "此帳號無法重設店主 PIN，或驗證已失效。請重新開始。",
                      "此账号无法重设店主 PIN，或验证已失效。请重新开始。");
    case Override::offline:
        return tr3("Couldn't reach the main POS or the internet. Check the connection and try again.",
                      "連不上主機或網路。請檢查連線後再試一次。", "连不上主机或网络。请检查连接后再试一次。");
    case Override::failed:
        return tr3("Something went wrong. Please try again.", "發生錯誤，請再試一次。", "发生错误，请再试一次。");
    }
    return {};
}

// The order sets the priority: an override hides everything else, the reset prompts hide sign-in
// errors, and an error hides the takeover notice. `messageIsError` and `messageIsNotice` test the
// same order and must change together with it.
QString PinScreenViewModel::message() const {
    if (override_ != Override::none)
        return overrideText();
    if (grant_)
        return firstNewPin_ ? tr3("Enter the new PIN again", "請再輸入一次新 PIN", "请再输入一次新 PIN")
                            : tr3("Choose a new 4-digit PIN", "請設定新的 4 位數 PIN", "请设置新的 4 位数 PIN");
    if (errorShown_)
        return pinLoginFailureMessage(failure_, retryAfter_);
    if (takenOverNotice_)
        return tr3("You were signed out because this account signed in on another device.",
                      "此帳號已在其他裝置登入，本機已自動登出。", "此账号已在其他设备登录，本机已自动退出登录。");
    return tr3("Enter your 4-digit PIN to log in", "請輸入 4 位數 PIN 登入", "请输入 4 位数 PIN 登录");
}

bool PinScreenViewModel::messageIsError() const {
    return override_ != Override::none || (!grant_ && errorShown_);
}

bool PinScreenViewModel::messageIsNotice() const {
    return override_ == Override::none && !grant_ && !errorShown_ && takenOverNotice_;
}

// `connectionProblem_` outlasts the error text: typing clears the message but not this flag, which
// only a successful reconnect resets. A missing `isPrimary` hook counts as not being the primary,
// so the button still shows.
bool PinScreenViewModel::showFixConnection() const {
    if (grant_ || !connectionProblem_ || !model_)
        return false;
    const auto& isPrimary = model_->hooks().isPrimary;
    return !(isPrimary && isPrimary());
}

QString PinScreenViewModel::primaryAddress() const {
    if (!model_ || !model_->hooks().primaryAddress)
        return {};
    return model_->hooks().primaryAddress();
}

// Anything but a single digit is ignored, and so is a fifth one. `changed` goes out before the
// submit, so the fourth dot is filled before the entry is processed.
void PinScreenViewModel::digit(const QString& digit) {
    if (busy_ || digits_.size() >= kPinLength || digit.size() != 1 || !digit.front().isDigit())
        return;
    emit selectionClick();
    digits_ += digit;
    errorShown_ = false;
    takenOverNotice_ = false;
    override_ = Override::none;
    emit changed();
    if (digits_.size() == kPinLength) {
        if (grant_)
            submitResetStep();
        else
            submit();
    }
}

// Unlike `digit`, this and `clear` leave the takeover notice alone, so pressing them before typing
// does not dismiss it.
void PinScreenViewModel::backspace() {
    if (busy_ || digits_.isEmpty())
        return;
    emit selectionClick();
    digits_.chop(1);
    errorShown_ = false;
    override_ = Override::none;
    emit changed();
}

void PinScreenViewModel::clear() {
    if (busy_)
        return;
    digits_.clear();
    errorShown_ = false;
    override_ = Override::none;
    emit changed();
}

// Signs in with the typed PIN. A refusal comes back as false with its reason read from the
// service, while an unexpected failure arrives as an exception and is also reported through the
// `report` hook.
QCoro::Task<> PinScreenViewModel::submit() {
    if (!model_)
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    QPointer<StaffSessionModel> model = model_;
    busy_ = true;
    emit changed();
    const QString pin = digits_;
    bool ok = false;
    std::exception_ptr thrown;
    try {
        ok = co_await model->service().login(pin);
    } catch (...) {
        // The exception is kept and handled after the catch block, since `co_await` and the
        // liveness check follow the same path for both outcomes.
        thrown = std::current_exception();
    }
    if (!*alive)
        co_return;
    if (thrown) {
        qDebug().noquote() << "[PinScreen] login failed:" << QString::fromStdString(obs::failureText(thrown));
        obs::ObsEventDraft draft;
        draft.type = "error";
        draft.severity = obs::ObsSeverity::error;
        draft.message = "pin login failed unexpectedly (" + obs::errorTypeName(thrown) + ")";
        draft.context = nlohmann::ordered_json::object();
        draft.context["reason"] = "pin_login_unexpected";
        draft.context["screen"] = "pin_login";
        draft.error = thrown;
        if (model && model->hooks().report)
            model->hooks().report(std::move(draft));
        // This path leaves `streak_` untouched; only refusals returned by the service change it.
        failure_ = classifyPinLoginFailure(thrown);
        retryAfter_ = pinRetryAfterSeconds(thrown);
        digits_.clear();
        busy_ = false;
        errorShown_ = true;
        if (failure_ == PinLoginFailureKind::unreachable || failure_ == PinLoginFailureKind::notTrusted)
            connectionProblem_ = true;
        emit changed();
        emit refused();
        co_return;
    }
    if (ok) {
        digits_.clear();
        busy_ = false;
        emit changed();
        // A listener may close the screen here, so the code below uses only the local `model` and
        // no member.
        emit signedIn();
        if (model && model->hooks().afterSignIn)
            co_await model->hooks().afterSignIn();
        co_return;
    }
    if (!model)
        co_return;
    failure_ = model->service().lastPinLoginFailure();
    retryAfter_ = model->service().lastPinRetryAfterSeconds();
    digits_.clear();
    busy_ = false;
    errorShown_ = true;
    // Only wrong PINs in a row count, and an unknown reason is taken as one. Wrong, wrong,
    // unreachable, wrong gives a streak of 1, not 3.
    if (!failure_ || failure_ == PinLoginFailureKind::wrongPin)
        ++streak_;
    else
        streak_ = 0;
    if (failure_ == PinLoginFailureKind::unreachable || failure_ == PinLoginFailureKind::notTrusted)
        connectionProblem_ = true;
    emit changed();
    emit refused();
    // The third wrong PIN in a row raises the offer and restarts the count, so the next offer
    // needs three more.
    if (streak_ >= kTroubleStreak) {
        streak_ = 0;
        emit troubleLoggingIn();
    }
}

void PinScreenViewModel::troubleAnswered(bool resetChosen) {
    if (resetChosen)
        forgotPin();
}

void PinScreenViewModel::forgotPin() {
    if (busy_)
        return;
    runForgotPin();
}

// Waits for the owner check and switches the keypad to reset mode when it yields a grant. Without
// a grant nothing changes, so the sign-in screen stays as it was.
QCoro::Task<> PinScreenViewModel::runForgotPin() {
    if (!model_ || !model_->hooks().ownerPinReset)
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    const std::optional<PinResetGrant> grant = co_await model_->hooks().ownerPinReset();
    if (!*alive || !grant)
        co_return;
    grant_ = grant;
    firstNewPin_.reset();
    digits_.clear();
    errorShown_ = false;
    failure_.reset();
    retryAfter_.reset();
    override_ = Override::none;
    emit changed();
}

// Called once per full entry. The first is stored and the keypad emptied; the second must equal it
// before the reset is sent. With 1234 then 1243 both are dropped and choosing starts over.
QCoro::Task<> PinScreenViewModel::submitResetStep() {
    const QString entry = digits_;
    if (!firstNewPin_) {
        firstNewPin_ = entry;
        digits_.clear();
        emit changed();
        co_return;
    }
    if (*firstNewPin_ != entry) {
        shakeBack(Override::mismatch);
        co_return;
    }
    if (!model_ || !model_->hooks().resetPin) {
        shakeBack(Override::failed, true);
        co_return;
    }
    const std::shared_ptr<bool> alive = alive_;
    QPointer<StaffSessionModel> model = model_;
    busy_ = true;
    emit changed();
    PinResetResult result = PinResetResult::failed;
    try {
        result = co_await model->hooks().resetPin(*grant_, entry);
    } catch (...) {
        result = PinResetResult::failed;
    }
    if (!*alive)
        co_return;
    switch (result) {
    case PinResetResult::done:
        busy_ = false;
        emit changed();
        if (model && model->hooks().showResetSuccess)
            co_await model->hooks().showResetSuccess();
        // Checked again because the success display was another wait, during which the screen may
        // have closed.
        if (*alive)
            exitReset();
        break;
    case PinResetResult::pinInUse:
        shakeBack(Override::pinInUse);
        break;
    case PinResetResult::notAllowed:
        // The grant was refused, so retrying with it is pointless: reset mode ends and the message
        // appears on the sign-in keypad.
        exitReset(Override::notAllowed);
        break;
    case PinResetResult::offline:
        shakeBack(Override::offline, true);
        break;
    case PinResetResult::failed:
        shakeBack(Override::failed, true);
        break;
    }
}

// Ends a failed reset step and empties the keypad. With `keepNewPin` the first entry stays, so
// after an offline failure typing the same PIN once more sends it again; without it a new PIN has
// to be chosen.
void PinScreenViewModel::shakeBack(Override message, bool keepNewPin) {
    digits_.clear();
    busy_ = false;
    override_ = message;
    if (!keepNewPin)
        firstNewPin_.reset();
    emit changed();
    emit refused();
}

// Drops the grant and all entry and error state, including the wrong PIN streak. The message is
// set after the wipe, otherwise the reset of `override_` would erase it.
void PinScreenViewModel::exitReset(Override message) {
    grant_.reset();
    firstNewPin_.reset();
    digits_.clear();
    busy_ = false;
    errorShown_ = false;
    failure_.reset();
    retryAfter_.reset();
    override_ = Override::none;
    streak_ = 0;
    if (message != Override::none) {
        errorShown_ = true;
        override_ = message;
    }
    emit changed();
}

void PinScreenViewModel::reconnectTo(const QString& address) {
    if (busy_ || address.trimmed().isEmpty())
        return;
    runReconnect(address.trimmed());
}

// The address is taken by value so that the coroutine owns it across the wait; the caller passes a
// temporary. A thrown failure is treated like a false result.
QCoro::Task<> PinScreenViewModel::runReconnect(QString address) {
    if (!model_ || !model_->hooks().becomeSecondary)
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    busy_ = true;
    emit changed();
    bool ok = false;
    try {
        ok = co_await model_->hooks().becomeSecondary(address);
    } catch (...) {
        ok = false;
    }
    if (!*alive)
        co_return;
    busy_ = false;
    digits_.clear();
    // A failure keeps `connectionProblem_` and any earlier error, so the way to fix the connection
    // stays available.
    if (ok) {
        errorShown_ = false;
        failure_.reset();
        connectionProblem_ = false;
    } else {
        emit toastError(tr3("Couldn't connect to that address. Check it and try again.",
                               "無法連到該位址，請檢查後重試。", "无法连到该位址，请检查后重试。"));
    }
    emit changed();
}

} // namespace glimmerpad::staff
