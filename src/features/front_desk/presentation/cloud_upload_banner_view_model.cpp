/*
 * Decides whether the cloud account notice is visible and runs its two buttons, verify and
 * dismiss. load reads the account status and the dismissal flag and sets the visibility from both;
 * verify ends in another load, while dismiss hides the notice directly. Since each of these waits
 * on other work, they hold a weak `alive_` to see whether the object still exists, and
 * `generation_` lets the newest load or dismissal win over older reads.
 */
#include "features/front_desk/presentation/cloud_upload_banner_view_model.h"

#include "core/observability/error_summary.h"
#include "core/observability/obs_event.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"

#include <QDebug>

namespace glimmerpad::checkin {

CloudUploadBannerViewModel::CloudUploadBannerViewModel(std::shared_ptr<const ScreenServices> services, Deps deps,
                                                       QObject* parent)
    : QObject(parent), services_(std::move(services)), deps_(std::move(deps)) {
    // The texts share the `changed` signal with the visibility, so emitting it makes QML read them
    // again in the new language.
    services_->onLanguageChange(this, [this] { emit changed(); });
    // Starts the first read at once, so `deps` must be complete when the object is made.
    reload();
}

QString CloudUploadBannerViewModel::message() const {
    return tr3("Your account isn't active yet. Verify your email to unlock cloud backup, online booking, and "
                      "other cloud features.",
                      "帳號尚未啟用，請驗證信箱以解鎖雲端備份、線上預約等雲端功能。",
                      "账号尚未启用，请验证信箱以解锁云端备份、线上预约等云端功能。");
}

QString CloudUploadBannerViewModel::actionLabel() const {
    return tr3("Verify email", "立即驗證", "立即验证");
}

void CloudUploadBannerViewModel::setVisible(bool visible) {
    if (visible == visible_)
        return;
    visible_ = visible;
    emit changed();
}

void CloudUploadBannerViewModel::userAction(const std::string& action) const {
    if (!deps_.userAction)
        return;
    try {
        deps_.userAction(action, "dashboard");
    } catch (...) {
        // A breadcrumb never stops the notice.
    }
}

void CloudUploadBannerViewModel::reload() {
    load();
}

QCoro::Task<> CloudUploadBannerViewModel::load() {
    const std::weak_ptr<bool> alive = alive_;
    // Raised before the role check, so that turning into a secondary also outdates a read still
    // under way.
    const int generation = ++generation_;
    if (!deps_.isPrimary || !deps_.isPrimary() || !deps_.account || !deps_.dismissal) {
        setVisible(false);
        co_return;
    }
    bool show = false;
    try {
        const std::optional<QString> status = co_await deps_.account->cloudUserStatus();
        // `deps_` belongs to this object, so it must not be touched again if the object went away
        // during the wait.
        if (alive.expired())
            co_return;
        const bool dismissed = co_await deps_.dismissal->dismissed();
        show = shouldShowCloudUploadBanner(dismissed, status);
    } catch (...) {
        // Either input unknown: the notice stays hidden.
        show = false;
    }
    // Placed after the try so that it covers failed reads too. If load 1 is slow and load 2 has
    // begun, load 1 finds 1 against 2 and leaves the visibility alone.
    if (alive.expired() || generation != generation_)
        co_return;
    setVisible(show);
}

void CloudUploadBannerViewModel::verify() {
    runVerify();
}

QCoro::Task<> CloudUploadBannerViewModel::runVerify() {
    const std::weak_ptr<bool> alive = alive_;
    userAction("tap_enable_cloud_upload");
    try {
        const bool registered = co_await deps_.account->registerAccount();
        // A registration that was not completed changes nothing. Neither does one that ends after
        // the notice was hidden: the enabling step below is then skipped.
        if (alive.expired() || !registered || !visible_)
            co_return;
        co_await deps_.account->completeEnableCloudUpload();
        // The visibility follows from the status as read again, not from the registration's
        // answer.
        if (!alive.expired())
            co_await load();
    } catch (...) {
        // Uses no member, because the object may be gone when the failure arrives. The notice
        // keeps its current visibility.
        qWarning() << "[CloudUploadBanner] the registration did not run:" << QString::fromStdString(obs::failureText(std::current_exception()));
    }
}

void CloudUploadBannerViewModel::dismiss() {
    runDismiss();
}

QCoro::Task<> CloudUploadBannerViewModel::runDismiss() {
    const std::weak_ptr<bool> alive = alive_;
    userAction("tap_dismiss_cloud_upload_banner");
    std::exception_ptr failure;
    try {
        co_await deps_.dismissal->setDismissed();
    } catch (...) {
        // Kept for later so that one `alive` check serves both success and failure.
        failure = std::current_exception();
    }
    if (alive.expired())
        co_return;
    // Hidden only once the flag is stored; on failure the notice stays, so the user can try again.
    if (!failure) {
        ++generation_; // a read still under way must not bring the notice back
        setVisible(false);
        co_return;
    }
    qDebug().noquote() << "CloudUploadBanner dismiss failed: " + QString::fromStdString(obs::failureText(failure));
    obs::ObsEventDraft draft;
    draft.type = "error";
    draft.severity = obs::ObsSeverity::warning;
    draft.message = "cloud upload banner: dismiss failed (" + obs::errorTypeName(failure) + ")";
    draft.context["reason"] = "cloud_upload_banner_dismiss_failed";
    draft.context["screen"] = "dashboard";
    draft.error = failure;
    services_->file(std::move(draft));
    // The failure is filed in any case, but the toast appears only while there is still a notice
    // to dismiss.
    if (visible_ && services_->toast)
        services_->toast->error(tr3("Couldn't dismiss — please try again.", "無法關閉，請再試一次。",
                                           "无法关闭，请再试一次。"));
}

} // namespace glimmerpad::checkin
