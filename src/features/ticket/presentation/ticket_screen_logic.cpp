/*
 * Pure functions that turn the ticket list's filters, statuses and amounts into labels, colours,
 * keys and narrowed lists. They keep no state, so a caller passes the filters in and acts on the
 * answer. The tab table at the top is the shared source: label lookup, the polling rule and the
 * view model's tab switching search it in order. Narrowing by staff and service runs on tickets
 * already read, and the last function decides from the list's state whether the detail pane may
 * stay.
 */
#include "features/ticket/presentation/ticket_screen_logic.h"
#include "core/utils/date_time_text.h"

#include "core/utils/ticket_status.h"
#include "shared/l10n/app_localizations.h"

#include <QLocale>

#include <algorithm>

namespace glimmerpad::ticket {

// Order matters beyond display: code looking for a status walks from the front and takes the first
// tab that holds it. The labels are resolved at the time of the call, so they follow the active
// language, while a tab's key is the same in all languages.
std::vector<StatusFilter> ticketStatusFilters(bool showMerged) {
    std::vector<StatusFilter> out{
        {"active", tr3("Active", "進行中", "进行中"), utils::activeTicketStatuses()},
        {"waiting", tr3("Waiting", "等候中", "等候中"), utils::waitingTicketStatuses()},
        {"in_service", tr3("In Service", "服務中", "服务中"), {"in_service"}},
        {"ready", tr3("Ready", "待結帳", "待结账"), utils::checkoutQueueStatuses()},
        {"completed", tr3("Completed", "已完成", "已完成"), {"completed"}},
        {"voided", tr3("Voided", "已作廢", "已作废"), {"voided"}},
    };
    if (showMerged)
        out.push_back({"merged", tr3("Merged", "已合併", "已合并"), {"merged"}});
    return out;
}

// Searches with Merged included, so its key counts as known even while the tab isn't offered.
std::optional<QString> filterKeyLabel(const QString& key) {
    for (const auto& f : ticketStatusFilters(true))
        if (f.key == key)
            return f.label;
    return std::nullopt;
}

// One status that isn't editable is enough to keep the whole tab from being polled, and so is a
// key no tab has.
bool shouldPoll(const QString& statusKey) {
    // Only a tab of still-active tickets changes without this device doing anything.
    for (const auto& f : ticketStatusFilters(true))
        if (f.key == statusKey)
            return std::all_of(f.statuses.begin(), f.statuses.end(), utils::isEditableTicketStatus);
    return false;
}

QString ticketStatusLabel(const QString& status) {
    if (status == QLatin1String("waiting"))
        return tr3("Waiting", "等候中", "等候中");
    if (status == QLatin1String("in_service"))
        return tr3("In Service", "服務中", "服务中");
    if (status == QLatin1String("ready"))
        return tr3("Ready", "待結帳", "待结账");
    if (status == QLatin1String("completed"))
        return tr3("Completed", "已完成", "已完成");
    if (status == QLatin1String("voided"))
        return tr3("Voided", "已作廢", "已作废");
    if (status == QLatin1String("merged"))
        return tr3("Merged", "已合併", "已合并");
    return status;
}

// On dark, the tinted backgrounds are the text colour with an alpha byte in front: 0.16 × 255 =
// 40.8, rounded to 41, which is 0x29.
std::pair<QString, QString> ticketStatusPillColors(const QString& status, bool dark) {
    // 16 % alpha is 0x29.
    if (status == QLatin1String("waiting"))
        return dark ? std::pair{QStringLiteral("#29D4854A"), QStringLiteral("#D4854A")}
                    : std::pair{QStringLiteral("#FAEEDC"), QStringLiteral("#D69A57")};
    if (status == QLatin1String("in_service"))
        return dark ? std::pair{QStringLiteral("#296BAF7A"), QStringLiteral("#6BAF7A")}
                    : std::pair{QStringLiteral("#E4F3EA"), QStringLiteral("#3E8465")};
    if (status == QLatin1String("ready"))
        return dark ? std::pair{QStringLiteral("#29C9A96E"), QStringLiteral("#C9A96E")}
                    : std::pair{QStringLiteral("#E7EBFC"), QStringLiteral("#5F72BA")};
    if (status == QLatin1String("completed"))
        return dark ? std::pair{QStringLiteral("#332F27"), QStringLiteral("#9E9488")}
                    : std::pair{QStringLiteral("#F4F4F4"), QStringLiteral("#3A3A3F")};
    if (status == QLatin1String("voided"))
        return dark ? std::pair{QStringLiteral("#29BF6B6B"), QStringLiteral("#BF6B6B")}
                    : std::pair{QStringLiteral("#FBE7E6"), QStringLiteral("#D1584F")};
    // Merged and unknown statuses share this neutral pair.
    return dark ? std::pair{QStringLiteral("#332F27"), QStringLiteral("#5A554D")}
                : std::pair{QStringLiteral("#F4F4F4"), QStringLiteral("#6E6E73")};
}

// With order number 3 the id is ignored; without one, id 5120 gives "#5120".
QString ticketNumberText(std::optional<std::int64_t> orderNumber, std::int64_t id,
                         std::optional<std::int64_t> sessionNumber) {
    QString text = QLatin1Char('#') + QString::number(orderNumber.value_or(id));
    if (sessionNumber)
        text += QStringLiteral(" · ") + tr3("Session %1", "第 %1 班次", "第 %1 班次").arg(*sessionNumber);
    return text;
}

QString ticketRefundMark(const models::TicketWithDetails& t) {
    // Unpaid tickets and a refunded total of zero stop here, so the full-refund test below runs
    // only on a paid ticket with money returned.
    if (!t.isPaid() || !t.refundedTotal.isPositive())
        return {};
    if (t.isFullyRefunded())
        return tr3("Refunded", "已退款", "已退款");
    return tr3("Partially refunded", "部分退款", "部分退款");
}

// A display amount, when set, takes the place of the total: 80.00 with 30.00 returned nets 50.00.
Money ticketNetPaid(const models::TicketWithDetails& t) {
    const Money amount = t.ticket.displayAmount.value_or(t.ticket.total);
    return amount - t.refundedTotal;
}

QString ticketShownStatusLabel(const models::TicketWithDetails& t) {
    const QString mark = ticketRefundMark(t);
    return mark.isEmpty() ? ticketStatusLabel(t.ticket.status) : mark;
}

// The resting state is the active tab, today's range and newest first. A missing range counts as a
// filter, since it means all dates.
bool hasActiveFilters(const TicketListFilters& f) {
    return f.statusKey != QLatin1String("active") || f.customerId.has_value() || !f.staff.empty() ||
           !f.services.empty() || !f.range || f.rangePreset != QLatin1String("today") ||
           f.sort != QLatin1String("newest") || !f.query.isEmpty();
}

QStringList activeFilterLabels(const TicketListFilters& f) {
    QStringList out;
    if (f.statusKey != QLatin1String("active"))
        if (auto label = filterKeyLabel(f.statusKey))
            out << *label;
    if (f.range) {
        if (f.rangePreset == QLatin1String("today"))
            out << tr3("Today", "今天", "今天");
        else if (f.rangePreset == QLatin1String("thisWeek"))
            out << tr3("This Week", "本週", "本周");
        else if (f.rangePreset == QLatin1String("thisMonth"))
            out << tr3("This Month", "本月", "本月");
        else {
            out << dateText(f.range->start, DateTimePattern::MonthDay, AppLanguage::English) + QStringLiteral("–") +
                       dateText(f.range->end, DateTimePattern::MonthDay, AppLanguage::English);
        }
    }
    // An id without a name gives no label, though it still filters.
    if (f.customerId && f.customerName)
        out << *f.customerName;
    for (const auto& s : f.staff)
        out << s.name;
    for (const auto& s : f.services)
        out << s.name;
    if (f.sort == QLatin1String("oldest"))
        out << tr3("Oldest first", "最舊優先", "最旧优先");
    else if (f.sort == QLatin1String("amountHigh"))
        out << tr3("Amount: high to low", "金額：高至低", "金额：高至低");
    else if (f.sort == QLatin1String("amountLow"))
        out << tr3("Amount: low to high", "金額：低至高", "金额：低至高");
    return out;
}

TicketFilterKey buildFilterKey(const TicketListFilters& f, const QString& statusKey) {
    TicketFilterKey k;
    // An empty status key yields an empty list here; without SkipEmptyParts it would yield one
    // empty status.
    k.statuses = statusKey.split(QLatin1Char(','), Qt::SkipEmptyParts);
    k.customerId = f.customerId;
    k.range = f.range;
    k.sort = f.sort;
    if (!f.query.isEmpty())
        k.query = f.query;
    return k;
}

// Tab, sort and search text stay out of this key, so changing them doesn't call for new counts. No
// range leaves the date part empty.
QString countsKeyOf(const TicketListFilters& f) {
    const QString dateKey = f.range ? keyDate(f.range->start) + QLatin1Char('|') + keyDate(f.range->end) : QString();
    std::vector<std::int64_t> staff, services;
    for (const auto& s : f.staff)
        staff.push_back(s.id);
    for (const auto& s : f.services)
        services.push_back(s.id);
    return ticketStatusCountsKey(f.customerId, dateKey, services, staff);
}

std::vector<models::TicketWithDetails> narrowTickets(std::vector<models::TicketWithDetails> tickets,
                                                     const QSet<std::int64_t>& staffIds,
                                                     const QSet<std::int64_t>& serviceIds) {
    if (staffIds.isEmpty() && serviceIds.isEmpty())
        return tickets;
    // The two tests are independent and may be met by different lines. Say line one is service 5
    // by staff 2 and line two is service 6 by staff 3: a filter of service 5 and staff 3 keeps the
    // ticket.
    std::erase_if(tickets, [&](const models::TicketWithDetails& t) {
        const bool serviceOk = serviceIds.isEmpty() || std::any_of(t.services.begin(), t.services.end(), [&](const auto& s) {
                                   return serviceIds.contains(s.serviceId);
                               });
        const bool staffOk = staffIds.isEmpty() || std::any_of(t.services.begin(), t.services.end(), [&](const auto& s) {
                                 return std::any_of(s.assignments.begin(), s.assignments.end(),
                                                    [&](const auto& a) { return staffIds.contains(a.staffId); });
                             });
        return !(serviceOk && staffOk);
    });
    return tickets;
}

bool selectedStillListed(ListState state, const std::vector<models::TicketWithDetails>& list, std::int64_t selectedId,
                         bool pinned) {
    // A pinned ticket stays whatever the list holds. While the list loads, the pane is kept so
    // that waiting doesn't close it; after a failure nothing vouches for the ticket, so it goes.
    if (pinned)
        return true;
    switch (state) {
    case ListState::loading:
        return true;
    case ListState::failed:
        return false;
    case ListState::loaded:
        return std::any_of(list.begin(), list.end(), [&](const auto& t) { return t.ticket.id == selectedId; });
    }
    return false;
}

} // namespace glimmerpad::ticket
