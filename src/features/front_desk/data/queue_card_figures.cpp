/*
 * Turns a ticket into the texts, numbers and colour a queue card shows, and splits the active
 * tickets into those waiting and those being served. The functions keep no state: the clock's time
 * comes in as an argument, so the same input gives the same result. Both waiting texts rest on one
 * minute count and differ only in their wording.
 */
#include "features/front_desk/data/queue_card_figures.h"

#include "core/utils/ticket_status.h"

#include <QCryptographicHash>
#include <QStringList>

#include <set>

namespace glimmerpad::checkin {

namespace {

std::int64_t queueWholeMinutes(const QDateTime& now, const QDateTime& since) {
    // Truncated toward zero, so a time a few seconds ahead still reads as under a minute.
    return since.msecsTo(now) / 60000;
}

} // namespace

// With 65 minutes waited, 65 / 60 gives 1 and 65 % 60 gives 5, so the text is "1h5m"; there is no
// day unit, so 25 hours reads "25h0m".
QString waitingSince(const QDateTime& now, const QDateTime& createdAt, const QString& justArrived) {
    const std::int64_t m = queueWholeMinutes(now, createdAt);
    if (m < 1)
        return justArrived;
    if (m < 60)
        return QString::number(m) + u'm';
    return QString::number(m / 60) + u'h' + QString::number(m % 60) + u'm';
}

QString waitingLabel(const QDateTime& now, const QDateTime& createdAt) {
    const std::int64_t m = queueWholeMinutes(now, createdAt);
    if (m < 1)
        return QStringLiteral("0m");
    if (m < 60)
        return QString::number(m) + u'm';
    return QString::number(m / 60) + QStringLiteral("h ") + QString::number(m % 60) + u'm';
}

std::optional<QDateTime> earliestStart(const models::TicketWithDetails& ticket) {
    std::optional<QDateTime> start;
    // Lines not yet started are skipped, and the empty check comes before `*start` is read. On
    // equal times the first line's value stays.
    for (const auto& line : ticket.services)
        if (line.startedAt && (!start || *line.startedAt < *start))
            start = line.startedAt;
    return start;
}

double serviceProgress(const models::TicketWithDetails& ticket) {
    // Without this check an empty ticket would divide 0 by 0 and give NaN.
    if (ticket.services.empty())
        return 0;
    std::size_t done = 0;
    for (const auto& line : ticket.services)
        done += line.isComplete() ? 1 : 0;
    // The casts keep the fraction: one of four lines done gives 0.25, where whole-number division
    // would give 0.
    return static_cast<double>(done) / static_cast<double>(ticket.services.size());
}

QString staffNames(const models::TicketWithDetails& ticket) {
    QStringList names;
    for (const auto& line : ticket.services)
        for (const auto& a : line.assignments)
            if (!a.staffName.isEmpty() && !names.contains(a.staffName))
                names << a.staffName;
    return names.isEmpty() ? QStringLiteral("—") : names.join(QStringLiteral(", "));
}

QString serviceLineText(const models::TicketWithDetails& ticket, const QString& empty) {
    if (ticket.services.empty())
        return empty;
    QStringList names;
    for (const auto& line : ticket.services)
        names << line.serviceName;
    return names.join(QStringLiteral(" · "));
}

QColor avatarColour(const QString& displayName) {
    static const QColor palette[] = {QColor(0xE8, 0x70, 0x4A), QColor(0x4A, 0x90, 0xD9), QColor(0x7B, 0x68, 0xEE),
                                     QColor(0x50, 0xC8, 0x78), QColor(0xFF, 0xB3, 0x47)};
    // qHash is seeded per process; a digest gives the same colour in every run.
    const QByteArray digest = QCryptographicHash::hash(displayName.toUtf8(), QCryptographicHash::Md5);
    // The byte must be unsigned: 212 % 5 picks entry 2, while the same bits as a signed char are
    // -44 and would give index -4. The 5 has to match the number of palette entries.
    const auto first = static_cast<unsigned char>(digest.at(0));
    return palette[first % 5];
}

// Does not look at the status itself; waitingTickets pairs it with isWaiting. A gift card or a
// package on the ticket keeps it in the queue.
bool isCertificateOnlyWaiting(const models::TicketWithDetails& ticket) {
    return ticket.isCertificateOnly() && ticket.giftCards.empty() && ticket.packages.empty();
}

std::vector<models::TicketWithDetails> waitingTickets(const std::vector<models::TicketWithDetails>& active) {
    std::vector<models::TicketWithDetails> out;
    for (const auto& t : active)
        if (t.isWaiting() && !isCertificateOnlyWaiting(t))
            out.push_back(t);
    return out;
}

// Copies the matches in their incoming order. Unlike waitingTickets it has no certificate filter,
// the status alone decides.
std::vector<models::TicketWithDetails> inServiceTickets(const std::vector<models::TicketWithDetails>& active) {
    std::vector<models::TicketWithDetails> out;
    for (const auto& t : active)
        if (utils::inServiceTicketStatuses().contains(t.ticket.status))
            out.push_back(t);
    return out;
}

} // namespace glimmerpad::checkin
