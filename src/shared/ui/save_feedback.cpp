#include "shared/ui/save_feedback.h"

#include "shared/ui/app_toast.h"

#include <QAccessible>

namespace glimmerpad {

int feedbackDurationMs(int baseMs, std::function<bool()> accessibleNavigation) {
    const bool accessible = accessibleNavigation ? accessibleNavigation() : QAccessible::isActive();
    return accessible ? baseMs * 3 : baseMs;
}

void showSaveFailedToast(AppToast* toast, const QString& message, std::function<bool()> accessibleNavigation) {
    if (!toast)
        return;
    toast->error(message, true, feedbackDurationMs(10000, std::move(accessibleNavigation)));
}

void showCloudSaveFeedback(AppToast* toast, CloudSaveScope, bool, const QString& plainMessage) {
    if (!toast || plainMessage.isEmpty())
        return;
    toast->success(plainMessage);
}

} // namespace glimmerpad
