#pragma once

// The ticket's history as the panel lists it: one line per audit row the primary keeps.

#include "core/models/customer_dto.h"

#include <QString>
#include <QVariantList>

#include <vector>

namespace glimmerpad::ticket {

// The one-line description of an audit row in the active language.
QString ticketAuditDescriptor(const models::AuditEntryDto& row);
// The tone of a row's dot: "error" for a void, "accent" for a refund or an exchange, else "muted".
QString auditActionTone(const QString& action);
// The description, the actor, the reason in double quotes and the time, those present, joined by "  ·  ".
QString auditLineText(const models::AuditEntryDto& row);
// Each row as {id, text, tone}, oldest first as received.
QVariantList auditTimelineRows(const std::vector<models::AuditEntryDto>& rows);

} // namespace glimmerpad::ticket
