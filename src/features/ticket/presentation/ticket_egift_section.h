#pragma once

// The ticket's e-gift deductions and their returns as the panel lists them: each state in plain
// words and the actions the desk may take (retry with the cloud, release, pay a failed return in cash).

#include "core/models/ticket_with_details.h"

#include <QString>
#include <QVariantMap>

#include <optional>

namespace glimmerpad::ticket {

// "E-Gift " and the masked reference, or the word alone without one.
QString egiftLegLabel(const QString& maskedRef);
QString egiftDeductionStateText(const models::TicketEgiftDto& deduction);
QString egiftReturnStateText(const models::TicketEgiftReturnDto& giveBack);
std::optional<QString> egiftReturnCauseText(const models::TicketEgiftReturnDto& giveBack);
QString egiftReturnSourceText(const QString& source);
// The note before a cash pay-out of a return the cloud may have made already.
QString egiftReversalLimitNote();

// {title, count, rows}: per shown deduction {deductionId, label, amount, state, balance, actions,
// returns}; per return {id, line, state, tone (failed, pending, done), notes, actions}. An action is
// {key (retry, release, payOut), label, primary, deductionId, returnId}.
QVariantMap egiftSection(const models::TicketWithDetails& ticket);

} // namespace glimmerpad::ticket
