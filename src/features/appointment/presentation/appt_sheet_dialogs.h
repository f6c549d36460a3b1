#pragma once

// The detail sheet's own dialogs on the kit's dialog host: the conflict dialog, the resource editor,
// the service edit dialog and the reopen confirmation. Each finishes when its dialog closed.

#include "features/appointment/presentation/appt_service_edit_view_model.h"
#include "features/appointment/presentation/appt_sheet_core.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

namespace glimmerpad {
class KitDialogs;
}

namespace glimmerpad::appointment {

QCoro::Task<std::optional<ApptConflictChoice>> showApptConflictDialog(KitDialogs* dialogs, ApptConflictRequest request);
// The ids chosen when "Save" closed it, else none.
QCoro::Task<std::optional<std::vector<std::int64_t>>> showApptResourceEditor(KitDialogs* dialogs,
                                                                             std::vector<resources::ResourceDto> resources,
                                                                             std::vector<std::int64_t> selected);

// The service edit dialog; its picker data loads as it opens.
QCoro::Task<std::optional<ApptServiceEditResult>> showApptServiceEdit(KitDialogs* dialogs,
                                                                      std::shared_ptr<ApptServiceEditSetup> setup);

// True only for "Reopen".
QCoro::Task<bool> showApptReopenConfirm(KitDialogs* dialogs, ReopenPreview preview, bool isGroup);

} // namespace glimmerpad::appointment
