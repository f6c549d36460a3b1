#pragma once

#include <QString>

#include <functional>

namespace glimmerpad {

class AppToast;

// How long feedback stays: three times as long while the platform asks for accessible navigation
// (an assistive technology is on).
int feedbackDurationMs(int baseMs, std::function<bool()> accessibleNavigation = {});

// A save that failed: the message as a closable error toast for 10 s.
void showSaveFailedToast(AppToast* toast, const QString& message, std::function<bool()> accessibleNavigation = {});

// Where a save must reach the online booking page: the appointment settings and the menu.
enum class CloudSaveScope { appointmentSettings, menu };

// The feedback after a save whose data the online booking page shows. Until the device reads the
// cloud sync status no save is tracked: the plain message shows as a success toast when one is
// given, and nothing shows otherwise (also with `cloudRead` false).
void showCloudSaveFeedback(AppToast* toast, CloudSaveScope scope, bool cloudRead = true, const QString& plainMessage = {});

} // namespace glimmerpad
