#pragma once

// What the Online Transactions view writes of one online deposit, in the active language: the
// customer and card labels the rows, the panel and the mark-handled confirmation share, the panel's
// booking lines, explanation and release reason, and the row's charged and refunded amounts.

#include "features/card_transactions/data/online_deposits_repository.h"

#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace glimmerpad::card_transactions {

// The customer's name, else a fallback that says why there is none.
QString onlineDepositCustomerLabel(const OnlineDepositItem& deposit);
// "Visa ••4242": the brand (its first letter raised when all lower case) and the last digits; empty
// without both.
QString onlineDepositCardLabel(const OnlineDepositItem& deposit);
// Why a card hold was released, by its reason code.
QString onlineDepositReleaseReason(const QString& code);
// One sentence on what the status means for staff.
QString onlineDepositStatusExplanation(const QString& status);
// A ten-digit phone as (ddd) ddd-dddd, anything else as typed.
QString onlineDepositPhone(const QString& raw);
// The sum of the lines' prices; none as soon as one line has no price.
std::optional<std::int64_t> onlineDepositLinesTotal(const std::vector<OnlineDepositLine>& lines);
// A group booking's lines by guest, in guest order, each guest's lines in their order; none for a
// single booking or without lines.
std::optional<std::vector<std::pair<std::int64_t, std::vector<OnlineDepositLine>>>>
onlineDepositGuestLines(const OnlineDepositItem& deposit);
// "Group booking · 3 guests", "Single booking", or none.
std::optional<QString> onlineDepositBookingType(const OnlineDepositItem& deposit);
// The booked time in local time (a range when it has a later end), or none.
std::optional<QString> onlineDepositBookingTime(const OnlineDepositItem& deposit);
// "3 services", "1 service".
QString onlineDepositServiceCount(std::size_t count);
// Marked refunded on the terminal, and the cloud refunded it as well.
bool onlineDepositHandledThenCloudRefunded(const OnlineDepositItem& deposit);
// What the card was charged: the captured amount, 0 when nothing was taken, none when unknown.
std::optional<std::int64_t> onlineDepositChargedCents(const OnlineDepositItem& deposit);
// What a refunded deposit gave back, for the row's "Refunded -" line; none otherwise.
std::optional<std::int64_t> onlineDepositRowRefundedCents(const OnlineDepositItem& deposit);
// cents as money: "$1.50".
QString onlineDepositMoney(std::int64_t cents);

} // namespace glimmerpad::card_transactions
