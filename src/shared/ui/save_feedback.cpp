/*
 * Chooses which toast follows a save and how long it stays, using the cloud save tracker found
 * through the toast. With no toast nothing is shown, and no save is recorded either.
 */
#include "shared/ui/save_feedback.h"

#include "shared/ui/app_toast.h"
#include "shared/ui/cloud_save_tracker.h"

#include <QAccessible>

namespace glimmerpad {

// A given callback replaces the platform's own answer. When it says yes, 10000 ms becomes 30000
// ms.
int feedbackDurationMs(int baseMs, std::function<bool()> accessibleNavigation) {
    const bool accessible = accessibleNavigation ? accessibleNavigation() : QAccessible::isActive();
    return accessible ? baseMs * 3 : baseMs;
}

void showSaveFailedToast(AppToast* toast, const QString& message, std::function<bool()> accessibleNavigation) {
    if (!toast)
        return;
    toast->error(message, true, feedbackDurationMs(10000, std::move(accessibleNavigation)));
}

void showCloudSaveFeedback(AppToast* toast, CloudSaveScope scope, bool cloudRead, const QString& plainMessage,
                           std::function<bool()> accessibleNavigation) {
    if (!toast)
        return;
    // No tracker counts as notTracked, so past the next test the pointer is known to be set.
    CloudSaveTracker* tracker = cloudRead ? cloudSaveTrackerOf(toast) : nullptr;
    const CloudSaveState state = tracker ? tracker->stateForSave() : CloudSaveState::notTracked;
    if (state != CloudSaveState::notTracked) {
        tracker->recordSave(scope);
        toast->success(cloudSaveMessage(state), feedbackDurationMs(6000, std::move(accessibleNavigation)));
        return;
    }
    if (!plainMessage.isEmpty())
        toast->success(plainMessage);
}

} // namespace glimmerpad
