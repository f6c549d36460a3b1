#pragma once

// What every form that saves deposit fields shares: the save that turns each failure into its
// result (a deposit refusal lands on its field; anything unexpected is filed as an event), and the
// staff's words for a deposit refusal.

#include "core/booking/deposit_config_rules.h"
#include "core/observability/obs_event.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>
#include <string>

namespace glimmerpad::booking {

struct FormSaveResult {
    std::optional<DepositConfigError> deposit;   // the refusal of a deposit field, when that was it
    bool ok = false;
};

// Awaits the save. It never throws: a failure gives ok false with its deposit refusal (none for
// any other failure). Failures other than deposit refusals and "pin_in_use" conflicts are filed
// through `report` as "<label>: save failed (<type>)".
QCoro::Task<FormSaveResult> runFormSave(std::function<void(obs::ObsEventDraft)> report, std::string label,
                                        std::function<QCoro::Task<>()> action);

// The words for a deposit refusal in the active language; `percent` when the amount is a percent.
QString depositFormErrorText(const DepositConfigError& error, bool percent = false);

} // namespace glimmerpad::booking
