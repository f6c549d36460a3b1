#pragma once

#include "core/utils/app_language.h"
#include "core/utils/money.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace glimmerpad::session {

// Cash typed by staff: "$", "," and white space are dropped; empty, unreadable, negative, or zero
// (unless allowed) text gives none; the rest is rounded to whole cents, halves away from zero.
std::optional<Money> parseCashAmount(const QString& text, bool allowZero = false);

// "2024-03-05" in the language's numeric date (03/05/2024, 2024/03/05); text that is not a date
// comes back unchanged.
QString formatBusinessDate(const QString& businessDate, AppLanguage language);

// counted − expected; none while nothing was counted.
std::optional<Money> computeCashVariance(std::optional<Money> counted, Money expected);

// The close-out order of open tickets: ready, then in service, then waiting, then any other status;
// equal statuses keep their order. Answers the indexes of `statuses` in that order.
std::vector<std::size_t> closeoutTicketOrder(const std::vector<QString>& statuses);

// The drawer's denominations in cents, in display and summing order.
inline constexpr std::array<std::int64_t, 10> kDenominationCents = {10000, 5000, 2000, 1000, 500, 100, 25, 10, 5, 1};
// $100 … $1, then 25¢ … 1¢.
QString denominationLabel(std::int64_t cents);
// The total of counts given per denomination (missing counts are 0).
Money sumDenominations(const std::vector<int>& counts);
// A count field's text: digits only, at most four; empty reads 0, anything else none.
std::optional<int> readDenominationCount(const QString& text);

// The variance is over the store's threshold (0: no threshold) when its size is strictly greater.
bool varianceOverThreshold(std::optional<Money> variance, Money threshold);

// The session's key the 30-second check compares: id and status, "|" when there is none.
QString sessionKey(std::optional<std::int64_t> id, const QString& status);

// The log's dollar form: "$" and two decimals, "-" before the "$" when negative.
QString logDollars(Money amount);

// The breadcrumb of a close: "Closed session #7; counted cash $1234.50, expected $1239.50, short $5.00".
QString closedSessionSentence(std::int64_t sessionId, std::optional<Money> counted, std::optional<Money> expected,
                              std::optional<Money> variance);

} // namespace glimmerpad::session
