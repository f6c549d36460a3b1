/*
 * Turns the sign-in controller's state into the text and lists that QML reads, and QML's calls
 * into controller operations. Each controller change goes through stateChanged(), which compares
 * it with the state kept from the last one: a new step resets what the step screens keep, a new
 * error becomes a toast or a code rejection, and changed() closes the round. Asynchronous
 * operations go out through run() and answer by a later state change, not by a return value. The
 * code step's timers remember the entry number they began with, so one left from an earlier visit
 * does nothing.
 */
#include "features/onboarding/presentation/sign_in_panel_view_model.h"

#include "core/utils/detach.h"
#include "core/utils/input_validation.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/onboarding_error_message.h"

namespace glimmerpad::onboarding {

namespace {

QString fromStd(const std::string& s) {
    return QString::fromStdString(s);
}

// These codes must match the ones signInCodeErrorMessage() knows: a code accepted here but unknown
// there would clear the digits and signal a rejection with no words to explain it.
bool isCodeStepError(const std::optional<std::string>& code) {
    return code && (*code == "signInOtpInvalid" || *code == "signInOtpExpired" || *code == "signInOtpLocked");
}

// The code newly set: the next state holds it and the one before held another (or none).
bool newlySet(const std::optional<SignInState>& previous, const SignInState& next, const char* code) {
    // An error carried through several states counts once: none followed by "enrollFailed" is new,
    // but a further change that still holds "enrollFailed" is not, so it repeats no toast.
    return next.error && *next.error == code && (!previous || previous->error != next.error);
}

QString storeCountText(int count) {
    if (activeLanguage() != AppLanguage::English)
        return QString::number(count) + QStringLiteral(" 家店");
    // English needs a singular, the other languages use one form for every count: 1 gives "1
    // store", 0 gives "0 stores".
    return count == 1 ? QStringLiteral("1 store") : QString::number(count) + QStringLiteral(" stores");
}

} // namespace

std::optional<QString> signInFailureMessage(const std::optional<std::string>& code) {
    if (!code)
        return std::nullopt;
    const std::string& c = *code;
    if (c == "signInError")
        return tr3("Something went wrong. Please sign in again.", "發生錯誤，請重新登入。", "发生错误，请重新登录。");
    if (c == "signInEndpointInvalid")
        return tr3("The cloud address is not valid. Please contact support.", "雲端網址設定有誤，請聯絡技術支援。",
                   "云端网址设置有误，请联系技术支持。");
    if (c == "signInErrorOffline")
        return tr3("Can't reach the cloud. Check the internet connection and try again.", "無法連線到雲端，請檢查網路後再試。",
                   "无法连接到云端，请检查网络后再试。");
    if (c == "signInErrorTls")
        return tr3("Couldn't make a secure connection. Check this computer's date and time, and any antivirus or firewall that scans HTTPS.",
                   "無法建立安全連線。請檢查這台電腦的日期與時間，以及防毒軟體或防火牆是否攔截 HTTPS。",
                   "无法建立安全连接。请检查这台电脑的日期与时间，以及防毒软件或防火墙是否拦截 HTTPS。");
    if (c == "signInErrorRateLimited")
        return tr3("Too many attempts. Wait a few minutes and try again.", "嘗試次數過多，請稍候幾分鐘再試。",
                   "尝试次数过多，请稍候几分钟再试。");
    if (c == "signInErrorServer")
        return tr3("The cloud is having a problem. Please try again in a moment.", "雲端服務暫時有問題，請稍後再試。",
                   "云端服务暂时有问题，请稍后再试。");
    // None makes notifyPanel() skip the toast here. "enrollFailed" and the code step's errors end
    // up on this line because they are handled elsewhere.
    return std::nullopt;
}

QString restoreFailedSubtitleFor(bool networkError) {
    if (networkError)
        return tr3("No internet connection. Check your Wi-Fi and tap Retry — your progress is saved.",
                   "目前沒有網路連線。請檢查 Wi-Fi 後點「重試」——進度已保存。", "目前没有网络连接。请检查 Wi-Fi 后点「重试」——进度已保存。");
    return tr3("Something interrupted the data download. Your progress is saved — tap Retry to continue from where it stopped.",
               "資料下載過程被中斷。進度已保存 —— 點「重試」可從中斷處繼續。", "资料下载过程被中断。进度已保存 —— 点「重试」可从中断处继续。");
}

QString signInCodeErrorMessage(const std::optional<std::string>& code) {
    if (!code)
        return {};
    if (*code == "signInOtpInvalid")
        return tr3("Invalid code. Please check and try again", "驗證碼錯誤，請檢查後再試一次", "验证码错误，请检查后再试一次");
    if (*code == "signInOtpExpired")
        return tr3("Code has expired. Please request a new one", "驗證碼已過期，請重新取得", "验证码已过期，请重新取得");
    if (*code == "signInOtpLocked")
        return tr3("Too many attempts. Please wait 15 minutes", "嘗試次數過多，請等待 15 分鐘", "尝试次数过多，请等待 15 分钟");
    return {};
}

// The store list counts only while a new store is being made and its type has been chosen. No step
// appears both here and in adoptBackExits(), so at most one of the two holds, and neither does
// while busy.
bool adoptBackSteps(const SignInState& s) {
    if (s.busy)
        return false;
    return s.step == SignInStep::pickOrganization || (s.step == SignInStep::pickStore && s.creating && s.typeChosen);
}

bool adoptBackExits(const SignInState& s) {
    if (s.busy)
        return false;
    return s.step == SignInStep::email || s.step == SignInStep::blocked || s.step == SignInStep::restoreFailed;
}

// The first state is taken over silently: an error it already holds raises no toast. Starting on
// the code step still begins its countdown.
SignInPanelViewModel::SignInPanelViewModel(Deps deps, QObject* parent)
    : QObject(parent), deps_(std::move(deps)) {
    // Must come first, because the field validation below and the timers enterStep() starts use
    // this factory.
    deps_.timers = utils::orEventLoopTimers(deps_.timers);
    // Must exist before enterStep(), which calls dispose() on it when the step is the e-mail one.
    emailShown_ = std::make_unique<FieldValidation<int>>([this] { emit changed(); }, deps_.timers);
    if (deps_.controller) {
        connect(deps_.controller, &SignInController::stateChanged, this, &SignInPanelViewModel::stateChanged);
        last_ = deps_.controller->state();
        enterStep(last_->step);
    }
    if (deps_.localizations)
        connect(deps_.localizations.data(), &AppLocalizations::languageChanged, this, &SignInPanelViewModel::changed);
}

SignInPanelViewModel::~SignInPanelViewModel() {
    *alive_ = false;
    // The timer callbacks hold a bare this, so none may fire once the object is going. Timers are
    // made on first use and may still be null.
    for (auto* timer : {cooldownTimer_.get(), lockTimer_.get(), submitTimer_.get()})
        if (timer)
            timer->stop();
    emailShown_->dispose();
}

const SignInState& SignInPanelViewModel::state() const {
    // Without a controller the readers share one default state, which spares each of them a null
    // check.
    static const SignInState none;
    return deps_.controller ? deps_.controller->state() : none;
}

QString SignInPanelViewModel::step() const {
    return QString::fromLatin1(signInStepName(state().step));
}

QString SignInPanelViewModel::createKind() const {
    switch (state().createKind) {
    case CreateStoreKind::firstStore: return QStringLiteral("firstStore");
    case CreateStoreKind::newBusiness: return QStringLiteral("newBusiness");
    case CreateStoreKind::branch: return QStringLiteral("branch");
    }
    return {};
}

QString SignInPanelViewModel::restorePhase() const {
    switch (state().restorePhase) {
    case RestorePhase::verifying: return QStringLiteral("verifying");
    case RestorePhase::downloading: return QStringLiteral("downloading");
    case RestorePhase::syncing: return QStringLiteral("syncing");
    }
    return {};
}

// Rows keep the order of state().stores, one for each store, because pickStore() takes a row's
// index back into that list. Filtering or sorting here would pick the wrong store, so stores that
// can't be bound stay listed with an extra line.
QVariantList SignInPanelViewModel::stores() const {
    QVariantList out;
    for (const network::StoreSummary& s : state().stores) {
        QString subtitle = tr3("Code ", "代碼 ", "代码 ") + fromStd(s.storeCode) + QStringLiteral(" · ") +
                           (s.active ? tr3("Active", "已啟用", "已启用") : tr3("Inactive", "未啟用", "未启用"));
        if (!s.canBindDevice())
            subtitle += QLatin1Char('\n') +
                        tr3("Manage this store on the web dashboard", "請用網頁後台管理這間店", "请用网页后台管理这间店");
        out.push_back(QVariantMap{{QStringLiteral("name"), fromStd(s.name)},
                                  {QStringLiteral("subtitle"), subtitle},
                                  {QStringLiteral("bindable"), s.canBindDevice()}});
    }
    return out;
}

bool SignInPanelViewModel::anyStoreBindable() const {
    for (const network::StoreSummary& s : state().stores)
        if (s.canBindDevice())
            return true;
    return false;
}

QVariantList SignInPanelViewModel::organizations() const {
    QVariantList out;
    int position = 0;
    for (const OrganizationChoice& o : state().organizations) {
        // Labelled businesses are counted too, so the number is the row's place: an unlabelled one
        // after a labelled one shows as "Business 2".
        ++position;
        const QString title = o.label ? fromStd(*o.label) : tr3("Business ", "事業 ", "事业 ") + QString::number(position);
        QString subtitle = storeCountText(o.storeCount);
        if (!o.isOwner)
            subtitle += QStringLiteral(" · ") + tr3("You administer this business but don't own it",
                                                    "您是這個事業的總部管理員，但不是負責人", "您是这个事业的总部管理员，但不是负责人");
        out.push_back(QVariantMap{{QStringLiteral("title"), title}, {QStringLiteral("subtitle"), subtitle}});
    }
    return out;
}

// --- the e-mail step ------------------------------------------------------------------------------

QString SignInPanelViewModel::emailError() const {
    // The field decides whether an error may be seen, the draft decides which. The address is
    // checked again at each read, so a corrected one loses its error at once. The step has a
    // single field, under key 0.
    if (!emailShown_->shown(0))
        return {};
    const auto error = utils::validateEmail(emailDraft_);
    return error ? onboardingErrorMessage(*error) : QString();
}

void SignInPanelViewModel::emailEdited(const QString& text, bool edited) {
    emailDraft_ = text;
    // The first frame's copy only fills the draft; it is not typing and must not count towards
    // showing an error.
    if (edited)
        emailShown_->edited(0, !text.trimmed().isEmpty());
    emit changed();
}

void SignInPanelViewModel::emailBlurred() {
    if (state().step == SignInStep::email)
        emailShown_->blur(0);
}

void SignInPanelViewModel::submitEmail(const QString& text) {
    if (busy())
        return;
    emailDraft_ = text;
    // The result is an error, so having a value means the address is refused. The error is then
    // shown without waiting for a blur.
    if (utils::validateEmail(text)) {
        showEmailErrors();
        return;
    }
    requestCode(text);
}

void SignInPanelViewModel::showEmailErrors() {
    emailShown_->showAll({0});
}

// Checks neither busy() nor the address, unlike submitEmail(), so a direct caller must do both
// first.
void SignInPanelViewModel::requestCode(const QString& email) {
    if (deps_.controller)
        run(deps_.controller->requestCode(email.toStdString()));
}

// --- the code step --------------------------------------------------------------------------------

bool SignInPanelViewModel::codeLocked() const {
    // Uses the controller's clock, as armLockTimer() does, so the display and the timer agree on
    // when the lock ends.
    return deps_.controller && state().otpLockedAt(deps_.controller->now());
}

QString SignInPanelViewModel::codeError() const {
    // A running lock outranks the stored error; once it ends, codeError_ is read again.
    if (codeLocked())
        return signInCodeErrorMessage(std::string("signInOtpLocked"));
    return signInCodeErrorMessage(codeError_);
}

QString SignInPanelViewModel::resendLabel() const {
    if (!cooldown_)
        return tr3("Resend code", "重新寄送", "重新寄送");
    const QString n = QString::number(*cooldown_);
    return tr3(QStringLiteral("Resend code in ") + n + QStringLiteral("s"), n + QStringLiteral(" 秒後可重新寄送驗證碼"),
               n + QStringLiteral(" 秒后可重新寄送验证码"));
}

bool SignInPanelViewModel::codeDigit(const QString& digit) {
    // Refused input changes nothing. The length test also matters after a submission, since the
    // six digits stay until they are deleted, rejected or dropped with the step.
    if (busy() || codeLocked() || submitting_ || digits_.size() >= kCodeLength || digit.size() != 1 || !digit[0].isDigit())
        return false;
    digits_.push_back(digit);
    codeError_.reset();
    if (static_cast<int>(digits_.size()) == kCodeLength) {
        // The sixth digit starts a 250 ms pause before sending. This flag shuts the keypad
        // meanwhile, so the code cannot change under the timer.
        submitting_ = true;
        if (!submitTimer_)
            submitTimer_ = deps_.timers();
        const int entry = entry_;
        submitTimer_->start(kCodeSettle, [this, entry] {
            // Leaving the code step and coming back raises entry_, so a pause begun in the earlier
            // visit can't send digits typed in the new one.
            if (entry != entry_ || state().step != SignInStep::otp)
                return;
            std::string code;
            for (const QString& d : digits_)
                code += d.toStdString();
            submitting_ = false;
            emit changed();
            if (deps_.controller)
                run(deps_.controller->submitCode(code));
        });
    }
    emit changed();
    return true;
}

void SignInPanelViewModel::codeBackspace() {
    // Deleting during the pause would send a shorter code, since the timer reads digits_ only when
    // it fires.
    if (busy() || codeLocked() || submitting_ || digits_.empty())
        return;
    digits_.pop_back();
    emit changed();
}

void SignInPanelViewModel::codeClear() {
    if (busy() || codeLocked() || submitting_ || digits_.empty())
        return;
    digits_.clear();
    emit changed();
}

void SignInPanelViewModel::resend() {
    // The countdown is not started here but in notifyCodeStep(), once resendNonce has changed, so
    // a failed resend does not cost the user another wait.
    if (!resendEnabled() || !deps_.controller)
        return;
    run(deps_.controller->resendCode());
}

void SignInPanelViewModel::startResendCooldown() {
    if (!cooldownTimer_)
        cooldownTimer_ = deps_.timers();
    // Entry to the code step and each confirmed resend come through here; stopping first lets the
    // countdown begin again from 30.
    cooldownTimer_->stop();
    cooldown_ = kResendCooldownSeconds;
    const int entry = entry_;
    cooldownTimer_->start(
        std::chrono::seconds(1),
        [this, entry] {
            if (entry != entry_ || state().step != SignInStep::otp) {
                cooldownTimer_->stop();
                return;
            }
            // Each second takes one off: 30 becomes 29, and the tick that finds 1 empties
            // cooldown_ instead of storing 0, because resendEnabled() and resendLabel() test for a
            // value. That makes thirty ticks in all.
            const int n = cooldown_.value_or(1);
            if (n == 1 || n - 1 < 0) {
                cooldownTimer_->stop();
                cooldown_.reset();
            } else {
                cooldown_ = n - 1;
            }
            emit changed();
        },
        true);
}

// Wakes the screen when the lock runs out by the clock alone, so that codeLocked() and codeError()
// are read again. It is called after every state change, hence a wait already running is left as
// it is.
void SignInPanelViewModel::armLockTimer() {
    if (!deps_.controller || state().step != SignInStep::otp || !codeLocked())
        return;
    if (lockTimer_ && lockTimer_->isActive())
        return;
    if (!lockTimer_)
        lockTimer_ = deps_.timers();
    // The extra millisecond below puts the wake-up just past the end: 500 ms left waits 501. A
    // lock that ends between the check above and this line gives 0, not a negative wait.
    const qint64 left = std::max<qint64>(0, deps_.controller->now().msecsTo(*state().otpLockedUntil));
    const int entry = entry_;
    lockTimer_->start(std::chrono::milliseconds(left + 1), [this, entry] {
        if (entry != entry_)
            return;
        emit changed();
        // A lock made longer meanwhile is waited for again.
        armLockTimer();
    });
}

// --- the store choices ----------------------------------------------------------------------------

void SignInPanelViewModel::pickStore(int index) {
    // The index is a row of stores() and may come from a list since replaced, so it is checked
    // against the present one.
    const auto& stores = state().stores;
    if (busy() || !deps_.controller || index < 0 || index >= static_cast<int>(stores.size()))
        return;
    // Rows that can't be bound are also given to QML, so the refusal does not depend on the
    // screen.
    if (!stores[static_cast<size_t>(index)].canBindDevice())
        return;
    run(deps_.controller->pickStore(stores[static_cast<size_t>(index)]));
}

void SignInPanelViewModel::editStoreName(const QString& text) {
    storeName_ = text;
    emit changed();
}

void SignInPanelViewModel::createStore() {
    if (busy() || !deps_.controller)
        return;
    // Applies the same test as canCreateStore(): a name of spaces alone is dropped. The field
    // keeps its text as typed, only the sent name is trimmed.
    const QString name = storeName_.trimmed();
    if (name.isEmpty())
        return;
    run(deps_.controller->createStore(name.toStdString()));
}

// Takes two of the words createKind() gives out; "firstStore" or any other text does nothing.
void SignInPanelViewModel::chooseStoreType(const QString& kind) {
    if (busy() || !deps_.controller)
        return;
    if (kind == QLatin1String("branch"))
        deps_.controller->chooseStoreType(CreateStoreKind::branch);
    else if (kind == QLatin1String("newBusiness"))
        deps_.controller->chooseStoreType(CreateStoreKind::newBusiness);
}

void SignInPanelViewModel::pickOrganization(int index) {
    // The index is a row of organizations(), which lists this vector in the same order.
    const auto& organizations = state().organizations;
    if (busy() || !deps_.controller || index < 0 || index >= static_cast<int>(organizations.size()))
        return;
    run(deps_.controller->pickOrganization(organizations[static_cast<size_t>(index)]));
}

// --- the restore ----------------------------------------------------------------------------------

void SignInPanelViewModel::confirmRestore() {
    if (!busy() && deps_.controller)
        run(deps_.controller->confirmRestoreStore());
}

void SignInPanelViewModel::cancelRestore() {
    if (!busy() && deps_.controller)
        deps_.controller->cancelRestoreConfirm();
}

void SignInPanelViewModel::retryRestore() {
    if (!busy() && deps_.controller)
        run(deps_.controller->retryRestore());
}

// --- the state's changes --------------------------------------------------------------------------

void SignInPanelViewModel::stateChanged() {
    // A copy, because state() refers to the controller's live state and a handler of the signals
    // below may act on the controller.
    const SignInState next = state();
    const std::optional<SignInState> previous = last_;
    // Stored before any signal goes out, so a change set off by a handler is compared with this
    // state and not with the older one.
    last_ = next;
    if (!previous || previous->step != next.step)
        enterStep(next.step);
    notifyPanel(previous, next);
    // The code step hears the changes while it is shown, from the one after its entry.
    if (next.step == SignInStep::otp && previous && previous->step == SignInStep::otp)
        notifyCodeStep(previous, next);
    // Follows the notices because this change may have brought the lock. changed() comes last, so
    // QML reads the finished result.
    armLockTimer();
    emit changed();
}

// Runs on a change of step, not on each state change, so typed digits and the countdown survive
// changes within a step.
void SignInPanelViewModel::enterStep(SignInStep step) {
    ++entry_;
    for (auto* timer : {cooldownTimer_.get(), lockTimer_.get(), submitTimer_.get()})
        if (timer)
            timer->stop();
    digits_.clear();
    codeError_.reset();
    submitting_ = false;
    cooldown_.reset();
    if (step == SignInStep::otp)
        startResendCooldown();
    // The form opens with the name the controller holds, replacing what was typed on an earlier
    // visit.
    if (step == SignInStep::pickStore)
        storeName_ = fromStd(state().pendingStoreName);
    if (step == SignInStep::email) {
        // A field made afresh: no error shown until it is blurred, typed in or submitted.
        emailShown_->dispose();
        emailShown_ = std::make_unique<FieldValidation<int>>([this] { emit changed(); }, deps_.timers);
    }
}

void SignInPanelViewModel::notifyPanel(const std::optional<SignInState>& previous, const SignInState& next) {
    // Going from one failure to another toasts again, such as "signInErrorOffline" followed by
    // "signInErrorServer".
    if (const auto message = signInFailureMessage(next.error); message && (!previous || previous->error != next.error))
        emit toastError(*message);
    if (newlySet(previous, next, "enrollFailed"))
        emit toastError(QStringLiteral("Couldn't enroll this device. Check your connection and try again."));
    if (newlySet(previous, next, "createStoreNetworkError"))
        emit toastError(tr3("Connection problem. Please check your network and try again.", "連線發生問題，請確認網路後再試一次",
                            "连接发生问题，请确认网络后再试一次"));
    if (newlySet(previous, next, "createStoreOrgUnlinked"))
        emit toastError(tr3("This business is no longer linked to your account. Please choose again.",
                            "這個事業已不再連結到您的帳號，請重新選擇", "这个事业已不再链接到您的账号，请重新选择"));
    // Tied to entering the step, so later changes within it don't repeat the notice.
    if (next.createdInOthersBusiness && next.step == SignInStep::ownerPin &&
        (!previous || previous->step != SignInStep::ownerPin))
        emit othersBusinessNotice();
    if (newlySet(previous, next, "createStoreOwnerUnverified"))
        emit toastError(tr3("This business's owner hasn't finished verifying their account, so a new location can't be added yet. Ask the owner to finish verification, then try again.",
                            "這個事業的負責人還沒完成帳號驗證，暫時無法新增分店。請負責人先完成驗證後再試。",
                            "这个事业的负责人还没完成账号验证，暂时无法新增分店。请负责人先完成验证后再试。"));
    if (newlySet(previous, next, "createStoreRejected"))
        emit toastError(tr3("We couldn't create the store. Please contact support.", "無法建立這家店，請聯絡客服", "无法建立这家店，请联系客服"));
}

void SignInPanelViewModel::notifyCodeStep(const std::optional<SignInState>& previous, const SignInState& next) {
    // Only a changed error counts: a second wrong code is noticed if the error was cleared in
    // between. The digits go so that the next try starts empty.
    if (isCodeStepError(next.error) && (!previous || previous->error != next.error)) {
        codeError_ = next.error;
        digits_.clear();
        submitting_ = false;
        emit codeRejected();
    }
    if (newlySet(previous, next, "signInResendFailed"))
        emit toastError(tr3("Couldn't resend the code. Try again.", "重新寄送失敗，請再試一次。", "重新寄送失败，请再试一次。"));
    // A resend shows as a different nonce, whatever its value, so two in a row are both noticed.
    if (previous && next.resendNonce != previous->resendNonce) {
        emit toastSuccess(tr3("Code resent", "已重新寄送驗證碼", "已重新寄送验证码"));
        codeError_.reset();
        startResendCooldown();
    }
}

// Does not wait for the task; callers learn the outcome through stateChanged().
void SignInPanelViewModel::run(QCoro::Task<> task) {
    utils::detach(std::move(task), deps_.report);
}

} // namespace glimmerpad::onboarding
