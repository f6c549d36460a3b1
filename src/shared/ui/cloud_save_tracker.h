#pragma once

// Where a save stands on its way to the online booking page: the time of the last followed save of
// each place (kept until the program ends), read against the cloud sync status. A save is followed
// on the primary of a store with a cloud link; it waits until the first sync pass that ends after it
// with an empty outbox. The program makes one tracker, gives it to the screens' toast (the feedback
// after a save finds it there) and to the engine's CloudSaveNotices.

#include "shared/ui/cloud_save_notices.h"
#include "shared/ui/save_feedback.h"

#include <QObject>
#include <QPointer>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::cloudsync {
class CloudSyncStatusNotifier;
struct CloudSyncStatusState;
}

namespace glimmerpad {

class AppToast;

enum class CloudSaveState { notTracked, offline, pending };

// True only when a pass ended strictly after the save and left nothing pending.
bool cloudAckedSince(std::int64_t savedAtMs, const cloudsync::CloudSyncStatusState& status);
// The success toast's text for a followed save ("Settings saved" for one that is not followed).
QString cloudSaveMessage(CloudSaveState state);

class CloudSaveTracker : public QObject {
    Q_OBJECT
public:
    // `isPrimary`: whether this device is the store's primary now; `nowMs`: the clock (the system's
    // when empty).
    CloudSaveTracker(cloudsync::CloudSyncStatusNotifier* status, std::function<bool()> isPrimary,
                     std::function<std::int64_t()> nowMs = {}, QObject* parent = nullptr);
    ~CloudSaveTracker() override;

    // The synced tables the saves of a place write.
    static const std::vector<std::string>& tablesOf(CloudSaveScope scope);

    CloudSaveState stateForSave() const;
    // Follows a save made now in the place.
    void recordSave(CloudSaveScope scope);
    std::optional<std::int64_t> savedAt(CloudSaveScope scope) const;
    CloudSaveStanding standing(CloudSaveScope scope) const;
    // The notices of the engine read through this tracker from now on.
    void serve(CloudSaveNotices* notices);
    // The feedback after a save on this toast reads this tracker, until it goes.
    void attachTo(AppToast* toast);

signals:
    void changed();

private:
    QPointer<cloudsync::CloudSyncStatusNotifier> status_;
    std::function<bool()> isPrimary_;
    std::function<std::int64_t()> now_;
    std::array<std::optional<std::int64_t>, 2> savedAt_;
    QPointer<AppToast> toast_;
};

// The tracker attached to the toast, or none.
CloudSaveTracker* cloudSaveTrackerOf(AppToast* toast);

} // namespace glimmerpad
