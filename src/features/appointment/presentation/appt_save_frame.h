#pragma once

// The one path through which the detail sheet saves a change of an appointment's time, lines or
// guests, the resource editor, and the conflict dialog they open. The save frame marks the sheet
// busy, runs the write, tells the opener, closes the sheet and toasts; a refusal becomes the
// conflict dialog or its sentence, and only a failure that is no refusal is filed.

#include "features/appointment/presentation/appt_sheet_core.h"

#include <QCoro/QCoroTask>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::appointment {

struct WindowChange {
    std::function<QCoro::Task<>()> save;
    std::string reason;   // filed with an unexpected failure
    QString successText;
    std::function<void()> alsoNotify;                                    // after onChanged
    std::function<QCoro::Task<>(std::vector<ConflictInfo>)> onStaffConflict; // instead of the conflict dialog
    std::function<QString()> overlapStaff;
    std::optional<int> successDurationMs;
    std::function<std::optional<QString>()> successWarning;             // a text: a warning toast instead
};

QCoro::Task<> saveWindowChange(SheetRef sheet, WindowChange change);

// What the sheet shows the conflict dialog for.
struct ConflictAsk {
    std::vector<ConflictInfo> conflicts;
    std::vector<std::int64_t> resourceIds;
    bool room = false;
    std::vector<QDateTime> suggestions;
    bool canPickStaff = false;
};
// The dialog as it opens: the known room names, the resource sentence when nothing else names what
// is in the way, the first three suggestions sorted, and the staff choice only with staff conflicts.
ApptConflictRequest conflictRequest(const ApptSheetCore& sheet, const ConflictAsk& ask);
QCoro::Task<std::optional<ApptConflictChoice>> showConflict(SheetRef sheet, ConflictAsk ask);

// The conflict dialog's properties and how its answer reads back.
QVariantMap conflictDialogProperties(const ApptConflictRequest& request);
std::optional<ApptConflictChoice> conflictChoiceOf(const QVariant& answer, const ApptConflictRequest& request);

// The booked window and the one the customer asked for, as English ranges; none without a pending
// request with both of its times.
struct PendingRescheduleWindows {
    QString current;
    QString requested;
};
std::optional<PendingRescheduleWindows> pendingRescheduleWindows(const ApptItem& item);
// Opens the customer's request; when it closed, the sheet closes too, whatever was decided.
QCoro::Task<> viewRescheduleRequest(SheetRef sheet);

// "Edit resources": the picker over the given list, then the whole set saved.
QCoro::Task<> editResources(SheetRef sheet, std::vector<resources::ResourceDto> resources);

} // namespace glimmerpad::appointment
