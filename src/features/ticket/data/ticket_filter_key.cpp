/*
 * Turns the ticket list's filter into one text key and back, and does the same for the filter
 * behind the per-status counts. List keys separate their fields with '|' and count keys with ';'.
 * Decoding relies on field positions, so the writing and reading side of a key must change
 * together. The file-local helpers parse and write the days and ids for both, and their
 * FilterKeyError passes through to the caller. The last function works on loaded tickets and has
 * nothing to do with keys.
 */
#include "features/ticket/data/ticket_filter_key.h"

#include <algorithm>

namespace glimmerpad::ticket {

namespace {

// Padding is not needed on input: "2024-3-5" and "2024-03-05" give the same day. A date off the
// calendar, such as "2024-02-30", throws.
QDate parseDay(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('-'));
    bool okY = false, okM = false, okD = false;
    if (parts.size() == 3) {
        const QDate d(parts[0].toInt(&okY), parts[1].toInt(&okM), parts[2].toInt(&okD));
        if (okY && okM && okD && d.isValid())
            return d;
    }
    throw FilterKeyError("not a date: " + text.toStdString());
}

std::int64_t parseId(const QString& text) {
    bool ok = false;
    const qlonglong v = text.toLongLong(&ok);
    if (!ok)
        throw FilterKeyError("not an id: " + text.toStdString());
    return v;
}

// Sorting makes {7, 3} and {3, 7} the same text "3,7". Duplicates stay in.
QString joinSorted(std::vector<std::int64_t> ids) {
    std::sort(ids.begin(), ids.end());
    QStringList out;
    for (auto id : ids)
        out << QString::number(id);
    return out.join(QLatin1Char(','));
}

std::vector<std::int64_t> idsOf(const QString& field) {
    std::vector<std::int64_t> out;
    // Splitting an empty text gives one empty piece, which parseId would refuse, so no ids must be
    // caught first.
    if (field.isEmpty())
        return out;
    for (const QString& piece : field.split(QLatin1Char(',')))
        out.push_back(parseId(piece));
    return out;
}

} // namespace

QString keyDate(const QDate& day) {
    return QStringLiteral("%1-%2-%3")
        .arg(day.year())
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.day(), 2, 10, QLatin1Char('0'));
}

QString TicketFilterKey::encode() const {
    QStringList parts;
    parts << statuses.join(QLatin1Char(','));
    // Customer 0 and no customer share one key, and decode reads both back as none.
    parts << (customerId && *customerId != 0 ? QStringLiteral("cid:%1").arg(*customerId) : QStringLiteral("cid:0"));
    parts << (range ? keyDate(range->start) + QLatin1Char(':') + keyDate(range->end) : QStringLiteral("date:all"));
    parts << QStringLiteral("sort:") + sort;
    QString q = query.value_or(QString());
    // A '|' inside the query would read as a field border, so "a|b" is stored as "a b".
    q.replace(QLatin1Char('|'), QLatin1Char(' '));
    parts << QStringLiteral("q:") + q;
    return parts.join(QLatin1Char('|'));
}

TicketFilterKey TicketFilterKey::decode(const QString& key) {
    const QStringList parts = key.split(QLatin1Char('|'));
    TicketFilterKey k;
    // Without skipping empty parts, a key with no statuses would decode to one empty status.
    k.statuses = parts.value(0).split(QLatin1Char(','), Qt::SkipEmptyParts);
    const QString customer = parts.value(1);
    if (parts.size() > 1 && customer != QLatin1String("cid:0")) {
        const std::int64_t id = parseId(customer.mid(4));
        if (id != 0)
            k.customerId = id;
    }
    if (parts.size() > 2 && parts[2] != QLatin1String("date:all")) {
        const QStringList days = parts[2].split(QLatin1Char(':'));
        if (days.size() < 2)
            throw FilterKeyError("not a range: " + parts[2].toStdString());
        k.range = DayRange{parseDay(days[0]), parseDay(days[1])};
    }
    if (parts.size() > 3 && parts[3].startsWith(QLatin1String("sort:")))
        k.sort = parts[3].mid(5);
    // The first field from the fifth on that starts with "q:" wins. An empty query decodes to
    // none.
    for (int i = 4; i < parts.size(); ++i) {
        if (parts[i].startsWith(QLatin1String("q:"))) {
            const QString q = parts[i].mid(2);
            if (!q.isEmpty())
                k.query = q;
            break;
        }
    }
    return k;
}

QString ticketStatusCountsKey(std::optional<std::int64_t> customerId, const QString& dateKey,
                              std::vector<std::int64_t> serviceIds, std::vector<std::int64_t> staffIds) {
    // Staff ids go before service ids, the reverse of the parameter order, and
    // decodeStatusCountsKey reads them that way.
    return QStringList{dateKey, customerId ? QString::number(*customerId) : QString(), joinSorted(std::move(staffIds)),
                       joinSorted(std::move(serviceIds))}
        .join(QLatin1Char(';'));
}

StatusCountsFilter decodeStatusCountsKey(const QString& key) {
    const QStringList fields = key.split(QLatin1Char(';'));
    StatusCountsFilter f;
    const QString dates = fields.value(0);
    if (!dates.isEmpty()) {
        const QStringList pieces = dates.split(QLatin1Char('|'));
        f.start = parseDay(pieces.value(0));
        // A date key without '|' yields an empty second piece, so parseDay throws.
        f.end = parseDay(pieces.value(1));
    }
    if (fields.size() >= 2 && !fields[1].isEmpty())
        f.customerId = parseId(fields[1]);
    f.staffIds = idsOf(fields.value(2));
    f.serviceIds = idsOf(fields.value(3));
    return f;
}

// A ticket with no lines at all stays in, because the first test needs a voucher.
std::vector<models::TicketWithDetails> withoutCertificateOnly(std::vector<models::TicketWithDetails> tickets) {
    std::erase_if(tickets, [](const models::TicketWithDetails& t) {
        return !t.vouchers.empty() && t.services.empty() && t.products.empty();
    });
    return tickets;
}

} // namespace glimmerpad::ticket
