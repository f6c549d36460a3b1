#pragma once

// The ticket list's filter as one text key (one cached list per key), and the key of the per-status
// counts. Nothing but the ticket list and the turn sheet builds or reads these keys.

#include "core/models/ticket_with_details.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

namespace glimmerpad::ticket {

struct DayRange {
    QDate start;
    QDate end;
    bool operator==(const DayRange&) const = default;
};

// A key that does not decode: a date that does not parse, or an id that is no integer.
class FilterKeyError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// "2024-03-05": the year unpadded, month and day in two digits.
QString keyDate(const QDate& day);

struct TicketFilterKey {
    QStringList statuses;
    std::optional<std::int64_t> customerId;   // none (or 0): every customer
    std::optional<DayRange> range;            // none: every date
    QString sort = QStringLiteral("newest");
    std::optional<QString> query;

    QString encode() const;
    // Throws FilterKeyError when a date or the customer id does not parse.
    static TicketFilterKey decode(const QString& key);
    bool operator==(const TicketFilterKey&) const = default;
};

// date key (empty, or "start|end"); customer; staff ids sorted; service ids sorted; joined by ";".
QString ticketStatusCountsKey(std::optional<std::int64_t> customerId, const QString& dateKey,
                              std::vector<std::int64_t> serviceIds, std::vector<std::int64_t> staffIds);

struct StatusCountsFilter {
    std::optional<QDate> start;
    std::optional<QDate> end;
    std::optional<std::int64_t> customerId;
    std::vector<std::int64_t> staffIds;
    std::vector<std::int64_t> serviceIds;
};
// Throws FilterKeyError when a date or an id does not parse.
StatusCountsFilter decodeStatusCountsKey(const QString& key);

// The tickets the waiting queue shows: a ticket that only sells gift certificates stays out.
std::vector<models::TicketWithDetails> withoutCertificateOnly(std::vector<models::TicketWithDetails> tickets);

} // namespace glimmerpad::ticket
