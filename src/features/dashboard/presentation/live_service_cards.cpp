/*
 * Builds the display data for live service cards out of tickets and appointments, and works out
 * the card width. The two ticket builders start from the same base, with title, initials, services
 * and amount, and add a subtitle and a status; the appointment builder fills its card on its own.
 * The results are plain values that depend on the arguments and the active language, so the caller
 * must build them again when the clock or the language moves on. toVariant then flattens a card
 * for QML.
 */
#include "features/dashboard/presentation/live_service_cards.h"

#include "core/utils/app_language.h"
#include "core/utils/date_time_text.h"
#include "core/utils/money_format.h"
#include "core/utils/name_utils.h"
#include "shared/l10n/app_localizations.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace glimmerpad::dashboard {

namespace {

constexpr double kLiveCardWidth = 240.5;
constexpr double kLiveCardGap = 20;

QString liveAmountText(const models::TicketDto& ticket) {
    return ticket.displayAmount ? utils::formatMoneyListAmount(ticket.displayAmount->dollars()) : QStringLiteral("—");
}

// The names of one line's staff, else of every line's; each once, first seen first.
QString liveStaffNames(const models::TicketWithDetails& ticket, const models::TicketServiceDto* line) {
    QStringList names;
    // Blank names are skipped, so a line whose assignments have no usable name adds nothing and
    // the fallback below can take over.
    const auto add = [&names](const models::TicketServiceDto& l) {
        for (const auto& a : l.assignments)
            if (!a.staffName.trimmed().isEmpty() && !names.contains(a.staffName))
                names << a.staffName;
    };
    if (line)
        add(*line);
    // Reached without a line, and also when the given line named nobody: the card then shows the
    // staff of the whole ticket before it falls back to "Unassigned".
    if (names.isEmpty())
        for (const auto& l : ticket.services)
            add(l);
    return names.join(QStringLiteral(", "));
}

// Reads like "Ticket #12 · Ann, Bo".
QString liveSubtitle(const models::TicketWithDetails& ticket, const models::TicketServiceDto* line) {
    QString staff = liveStaffNames(ticket, line);
    if (staff.isEmpty())
        staff = tr3("Unassigned", "尚未指派", "尚未指派");
    return liveTicketLabel(ticket.ticket) + QStringLiteral(" · ") + staff;
}

// One name for each line, repeats included: two lines of the same service show it twice.
QString liveServicesText(const models::TicketWithDetails& ticket) {
    QStringList names;
    for (const auto& l : ticket.services)
        names << l.serviceName;
    return names.join(QStringLiteral(" · "));
}

LiveCardData liveTicketBase(const models::TicketWithDetails& ticket) {
    LiveCardData d;
    d.key = ticket.ticket.id;
    d.title = ticket.displayName();
    d.partySize = ticket.ticket.partySize();
    // The first customer stands for the party in both initials and tier. A ticket without
    // customers gets "G" and no tier; the tests matter because front() on an empty list is
    // undefined.
    d.initials = ticket.customers.empty() ? QStringLiteral("G") : utils::initialsOf(ticket.customers.front().name);
    if (!ticket.customers.empty())
        d.tier = ticket.customers.front().tier;
    d.servicesText = liveServicesText(ticket);
    // A ticket without an amount shows a dash here, while an appointment leaves the field unset,
    // which toVariant turns into an empty text.
    d.amount = liveAmountText(ticket.ticket);
    return d;
}

} // namespace

// Optional fields become plain values that QML can bind to: no progress is -1, outside the range
// of a fraction, and no tier or amount is an empty text.
QVariantMap LiveCardData::toVariant() const {
    return {{QStringLiteral("key"), QVariant::fromValue(key)},
            {QStringLiteral("title"), title},
            {QStringLiteral("partySize"), QVariant::fromValue(partySize)},
            {QStringLiteral("subtitle"), subtitle},
            {QStringLiteral("initials"), initials},
            {QStringLiteral("tierName"), tier ? tier->name : QString()},
            {QStringLiteral("tierColour"), tier ? tier->colorHex : QString()},
            {QStringLiteral("statusLabel"), statusLabel},
            {QStringLiteral("statusValue"), statusValue},
            {QStringLiteral("overdue"), overdue},
            {QStringLiteral("progress"), progress ? progress->fraction : -1.0},
            {QStringLiteral("servicesText"), servicesText},
            {QStringLiteral("amount"), amount.value_or(QString())}};
}

QString liveTicketLabel(const models::TicketDto& ticket) {
    const QString number = QString::number(ticket.orderNumber.value_or(ticket.id));
    return tr3(QStringLiteral("Ticket #") + number, QString::fromUtf8("工單 #") + number, QString::fromUtf8("工单 #") + number);
}

QString liveWaitingSince(const QDateTime& now, const QDateTime& since) {
    // Whole minutes, with the rest cut off: 3,900 seconds are 65 minutes and read "1h5m", and
    // exactly 60 minutes read "1h0m". A start ahead of the clock gives zero or less and falls
    // under the first test.
    const std::int64_t m = since.secsTo(now) / 60;
    if (m < 1)
        return tr3("Just arrived", "剛到", "刚到");
    if (m < 60)
        return QString::number(m) + u'm';
    return QString::number(m / 60) + u'h' + QString::number(m % 60) + u'm';
}

LiveCardData inServiceCardData(const models::TicketWithDetails& ticket, const QDateTime& now,
                               const std::map<std::int64_t, models::ServiceDto>& services) {
    LiveCardData d = liveTicketBase(ticket);
    // The first line in service decides whose names the subtitle shows. It stays null when no line
    // is running, and the subtitle then takes the staff of all lines.
    const models::TicketServiceDto* active = nullptr;
    for (const auto& l : ticket.services)
        if (l.isInService()) {
            active = &l;
            break;
        }
    d.subtitle = liveSubtitle(ticket, active);
    // Progress comes first because the overdue flag, the label and the value derive from it. 20
    // minutes into 45 reads "20m / 45m"; without progress the card is not overdue and shows a
    // dash.
    d.progress = liveServiceProgressFor(ticket, now, services);
    d.overdue = d.progress && d.progress->overdue;
    d.statusLabel = d.overdue ? tr3("Overdue", "已超時", "已超时") : tr3("Elapsed", "已耗時", "已耗时");
    d.statusValue = d.progress ? QString::number(d.progress->elapsedMin) + QStringLiteral("m / ") +
                                     QString::number(d.progress->totalMin) + u'm'
                               : QStringLiteral("—");
    return d;
}

LiveCardData waitingCardData(const models::TicketWithDetails& ticket, const QDateTime& now) {
    LiveCardData d = liveTicketBase(ticket);
    // Nothing is running yet, so no line is singled out and the staff of all lines are named.
    d.subtitle = liveSubtitle(ticket, nullptr);
    d.statusLabel = tr3("Waiting", "等待中", "等待中");
    d.statusValue = liveWaitingSince(now, ticket.ticket.createdAt);
    return d;
}

LiveCardData appointmentCardData(const appointment::AppointmentDto& a) {
    LiveCardData d;
    d.key = a.id;
    const QString name = a.customerName.trimmed();
    // A name of spaces or a lone dash counts as no name, so that neither becomes a title or
    // initials.
    const bool usable = !name.isEmpty() && name != QStringLiteral("—");
    d.title = usable ? name : QStringLiteral("Guest");
    d.initials = usable ? utils::initialsOf(name) : QStringLiteral("G");
    // The guest list leaves out the person who booked: two guests make a party of 3.
    d.partySize = static_cast<std::int64_t>(a.guests.size()) + 1;
    const QString staff = a.staffName().trimmed();
    d.subtitle = staff.isEmpty() ? tr3("Unassigned", "尚未指派", "尚未指派") : staff;
    d.statusLabel = tr3("Scheduled", "預約時間", "预约时间");
    // The time reads with US English day-half marks in every language.
    d.statusValue = timeText(a.scheduledAt.time(), AppLanguage::English);
    QStringList names;
    for (const auto& s : a.services)
        names << s.serviceName;
    d.servicesText = names.join(QStringLiteral(" · "));
    return d;
}

double liveCardWidth(int count, double available) {
    // There is one gap fewer than there are cards: 3 cards need 3 × 260.5 - 20 = 761.5.
    const double natural = count * (kLiveCardWidth + kLiveCardGap) - kLiveCardGap;
    // Only a finite width can be shared out; any other keeps the natural width.
    if (count < 2 || !std::isfinite(available) || natural <= available)
        return kLiveCardWidth;
    // For 3 cards in 600, (600 - 216.45) / 260.5 is 1.47, so k is 1 and the width (600 - 20) /
    // 1.9, about 305.3: one card, a gap and nine tenths of the next fill the 600. The upper bound
    // leaves a card to be cut off at the edge; the lower one catches widths too small for that,
    // such as 400, where k is 0.
    const double k = std::clamp(std::floor((available - 0.9 * kLiveCardWidth) / (kLiveCardWidth + kLiveCardGap)), 0.0,
                                static_cast<double>(count - 1));
    if (k <= 0)
        return kLiveCardWidth;
    return (available - k * kLiveCardGap) / (k + 0.9);
}

} // namespace glimmerpad::dashboard
