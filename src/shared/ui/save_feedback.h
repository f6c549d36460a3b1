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

// The feedback after a save whose data the online booking page shows. On the primary of a store
// with a cloud link (the cloud save tracker kept with the toast says) the save is followed: a toast
// says it is saved here and syncing (or waiting for the internet) for 6 s, and the place's waiting
// line shows until the cloud has it. A save that is not followed (`cloudRead` false, another device,
// no cloud store) shows the plain message when one is given, and nothing otherwise.
void showCloudSaveFeedback(AppToast* toast, CloudSaveScope scope, bool cloudRead = true, const QString& plainMessage = {},
                           std::function<bool()> accessibleNavigation = {});

} // namespace glimmerpad
