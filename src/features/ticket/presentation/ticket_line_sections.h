#pragma once

#include "core/models/ticket_with_details.h"
#include "core/utils/money.h"

#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace glimmerpad::ticket {

// $45 for whole dollars, $45.50 otherwise; never grouped by thousands.
QString shortMoneyText(Money amount);

// The second line of a package row: the kind text and the seller text, empty parts dropped.
QString packageRowSubtitle(const QString& noSellerText, const std::optional<QString>& sellerText, const QString& kindText);

// The kind of a sold package: stored value with its face value, period pass, or its session count.
QString packageKindText(const models::TicketPackageDto& line);

// Seller, presenter and recipient texts of a certificate line, in that order, those without content left out.
QStringList voucherLineDetailTexts(const std::optional<QString>& presenter, const std::optional<QString>& recipientName,
                                   const std::optional<QString>& recipientPhone,
                                   const std::optional<QString>& sellerName = std::nullopt);

// A certificate's status chip: {text, tone} where tone is green, red or amber.
QVariantMap voucherStatusChip(const QString& status, bool refunded);

// The sold-line sections of a ticket for the panel: each {title, count, rows}. Rows carry their ids
// and texts; `editable` (an open ticket) adds the controls' flags.
QVariantMap productSection(const models::TicketWithDetails& ticket, bool editable);
QVariantMap giftCardSection(const models::TicketWithDetails& ticket, bool editable);
QVariantMap packageSection(const models::TicketWithDetails& ticket, bool editable);
QVariantMap voucherSection(const models::TicketWithDetails& ticket, bool editable);

} // namespace glimmerpad::ticket
