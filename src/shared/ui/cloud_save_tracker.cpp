/*
 * Keeps the latest save time of each scope and judges it against the live sync status whenever it
 * is asked, so no waiting flag is stored that could go stale. A status change or a new save emits
 * changed(), which makes the served notices read standing() again. The toast finds its tracker
 * through a dynamic property, so neither class needs a member for the other's lookup.
 */
#include "shared/ui/cloud_save_tracker.h"

#include "core/cloud_sync/cloud_sync_status.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"

#include <QDateTime>

namespace glimmerpad {

namespace {

constexpr const char* kTrackerProperty = "glimmerpadCloudSaveTracker";

// The slot of a scope in savedAt_, which holds exactly two. Another scope would fall into slot 1
// and share the save time of menu.
std::size_t indexOf(CloudSaveScope scope) {
    return scope == CloudSaveScope::appointmentSettings ? 0 : 1;
}

} // namespace

// With a save at 1000, a pass that ended at 1000 does not count, since it may have missed the
// save; one that ended at 1001 does, provided pendingCount is 0.
bool cloudAckedSince(std::int64_t savedAtMs, const cloudsync::CloudSyncStatusState& status) {
    return status.lastSuccessAtMs && *status.lastSuccessAtMs > savedAtMs && status.pendingCount == 0;
}

QString cloudSaveMessage(CloudSaveState state) {
    switch (state) {
    case CloudSaveState::pending:
        return tr3("Saved on this device. Now syncing to Online Booking.", "已儲存在本機，正在同步到線上預約。",
                   "已保存在本机，正在同步到线上预约。");
    case CloudSaveState::offline:
        return tr3("Saved on this device. It will sync to Online Booking when the internet is back.",
                   "已儲存在本機。網路恢復後會同步到線上預約。", "已保存在本机。网络恢复后会同步到线上预约。");
    case CloudSaveState::notTracked:
        break;
    }
    return tr3("Settings saved", "設定已儲存", "设置已保存");
}

CloudSaveTracker::CloudSaveTracker(cloudsync::CloudSyncStatusNotifier* status, std::function<bool()> isPrimary,
                                   std::function<std::int64_t()> nowMs, QObject* parent)
    : QObject(parent), status_(status), isPrimary_(std::move(isPrimary)), now_(std::move(nowMs)) {
    if (!now_)
        now_ = [] { return QDateTime::currentMSecsSinceEpoch(); };
    if (status_)
        connect(status_, &cloudsync::CloudSyncStatusNotifier::changed, this, &CloudSaveTracker::changed);
}

const std::vector<std::string>& CloudSaveTracker::tablesOf(CloudSaveScope scope) {
    static const std::vector<std::string> menu{"categories",       "services",          "service_add_ons",
                                               "service_resources", "service_availability", "staff_service_categories"};
    static const std::vector<std::string> appointmentSettings{"store_settings", "store_holidays"};
    return scope == CloudSaveScope::menu ? menu : appointmentSettings;
}

CloudSaveState CloudSaveTracker::stateForSave() const {
    // Without a status source, a primary role or a store id there is no sync to report on, and a
    // missing isPrimary_ function counts as not primary.
    if (!status_ || !(isPrimary_ && isPrimary_()) || !status_->state().storeId)
        return CloudSaveState::notTracked;
    return status_->state().offline ? CloudSaveState::offline : CloudSaveState::pending;
}

void CloudSaveTracker::recordSave(CloudSaveScope scope) {
    // A later save overwrites the time: after saves at 5000 and 9000, a pass that ended at 7000 no
    // longer settles the scope.
    savedAt_[indexOf(scope)] = now_();
    emit changed();
}

std::optional<std::int64_t> CloudSaveTracker::savedAt(CloudSaveScope scope) const {
    return savedAt_[indexOf(scope)];
}

CloudSaveStanding CloudSaveTracker::standing(CloudSaveScope scope) const {
    CloudSaveStanding standing;
    if (!status_)
        return standing;
    const cloudsync::CloudSyncStatusState& status = status_->state();
    if (const auto saved = savedAt(scope); saved && !cloudAckedSince(*saved, status))
        standing.waiting = status.offline ? CloudSaveStanding::Waiting::offline : CloudSaveStanding::Waiting::online;
    // Rejected rows are looked up whether or not a save was recorded here, so a refusal shows even
    // after a restart has emptied savedAt_.
    if (isPrimary_ && isPrimary_())
        for (const std::string& table : tablesOf(scope))
            if (const auto it = status.rejectedRows.find(table); it != status.rejectedRows.end() && it->second > 0)
                standing.rejected = true;
    return standing;
}

void CloudSaveTracker::serve(CloudSaveNotices* notices) {
    if (!notices)
        return;
    // The notices may outlive this tracker while still holding the reader, so it captures a
    // guarded pointer and answers with an empty standing once the tracker is gone.
    const QPointer<CloudSaveTracker> self(this);
    notices->setReader([self](CloudSaveScope scope) { return self ? self->standing(scope) : CloudSaveStanding{}; });
    connect(this, &CloudSaveTracker::changed, notices, &CloudSaveNotices::refresh);
    notices->refresh();
}

CloudSaveTracker::~CloudSaveTracker() {
    // The property holds a raw pointer, so it must be cleared before this object goes. If another
    // tracker has been attached to the toast since, its entry stays.
    if (toast_ && cloudSaveTrackerOf(toast_) == this)
        toast_->setProperty(kTrackerProperty, QVariant());
}

void CloudSaveTracker::attachTo(AppToast* toast) {
    toast_ = toast;
    if (toast)
        toast->setProperty(kTrackerProperty, QVariant::fromValue<QObject*>(this));
}

CloudSaveTracker* cloudSaveTrackerOf(AppToast* toast) {
    return toast ? qobject_cast<CloudSaveTracker*>(toast->property(kTrackerProperty).value<QObject*>()) : nullptr;
}

} // namespace glimmerpad
