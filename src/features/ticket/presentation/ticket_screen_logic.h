#pragma once

// The rules of the ticket list screen that need no screen: the status tabs, the labels of the active
// filters, the narrowing by staff and service, whether the detail pane stays up, and the statuses'
// labels and pill colours.

#include "core/models/ticket_with_details.h"
#include "features/ticket/data/ticket_filter_key.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace glimmerpad::ticket {

struct StatusFilter {
    QString key;
    QString label;
    QStringList statuses;
    QString statusKey() const { return statuses.join(QLatin1Char(',')); }
};

// The tabs in order; Merged only when asked for.
std::vector<StatusFilter> ticketStatusFilters(bool showMerged = false);
// The label of a tab key; none for a key no tab has.
std::optional<QString> filterKeyLabel(const QString& key);
// Whether the tab's list can still change by itself, so it is read again every 15 s.
bool shouldPoll(const QString& statusKey);

// A status in the active language; any other text as it is.
QString ticketStatusLabel(const QString& status);
// (background, text) of the status pill, as "#AARRGGBB" or "#RRGGBB".
std::pair<QString, QString> ticketStatusPillColors(const QString& status, bool dark);

// "#" + the order number (the id without one), and the session beside it where the ticket's business
// date had more than one: "#3 · Session 2".
QString ticketNumberText(std::optional<std::int64_t> orderNumber, std::int64_t id,
                         std::optional<std::int64_t> sessionNumber);

// The mark of a paid ticket money was given back on: "Partially refunded" while some is left to
// refund, "Refunded" once nothing is; empty when nothing was given back.
QString ticketRefundMark(const models::TicketWithDetails& t);
// What the customer paid once refunds are taken off: the ticket's amount less what was given back.
Money ticketNetPaid(const models::TicketWithDetails& t);
// The status as the list and the header show it: the refund mark where there is one.
QString ticketShownStatusLabel(const models::TicketWithDetails& t);

struct NamedId {
    std::int64_t id = 0;
    QString name;
    bool operator==(const NamedId&) const = default;
};

struct TicketListFilters {
    QString statusKey = QStringLiteral("active");
    QString sort = QStringLiteral("newest");
    std::optional<std::int64_t> customerId;
    std::optional<QString> customerName;
    std::optional<DayRange> range;
    QString rangePreset;                 // "today", "thisWeek", "thisMonth", or another preset
    QString query;
    std::vector<NamedId> staff;
    std::vector<NamedId> services;
};

bool hasActiveFilters(const TicketListFilters& f);
QStringList activeFilterLabels(const TicketListFilters& f);
// The list key of a tab's statuses under these filters (staff and services narrow on the device).
TicketFilterKey buildFilterKey(const TicketListFilters& f, const QString& statusKey);
QString countsKeyOf(const TicketListFilters& f);

// Tickets with a service line of one of the services and served by one of the staff (an empty
// filter lets every ticket through), in their order.
std::vector<models::TicketWithDetails> narrowTickets(std::vector<models::TicketWithDetails> tickets,
                                                     const QSet<std::int64_t>& staffIds,
                                                     const QSet<std::int64_t>& serviceIds);

enum class ListState { loading, failed, loaded };
bool selectedStillListed(ListState state, const std::vector<models::TicketWithDetails>& list, std::int64_t selectedId,
                         bool pinned);

} // namespace glimmerpad::ticket
