/*
 * Reads the JSON answers of the certificate routes into plain records, and converts the list
 * filters to query pairs, to a text key and back. Required members are read with helpers that
 * throw, while optional ones become empty optionals or defaults, and a few members are checked by
 * hand where the rule differs. toKey is built on toQuery, so the sorting and trimming done there
 * also shape the key that fromKey later parses.
 */
#include "features/vouchers/data/voucher_dto.h"

#include <QUrl>

#include <algorithm>

namespace glimmerpad::vouchers {

namespace js = models::json;

namespace {

// A date-time that reads as none when it is no text or does not parse.
std::optional<QDateTime> lenientDateTime(models::JsonView o, const char* key) {
    const auto m = js::member(o, key);
    if (!m || !m->isText())
        return std::nullopt;
    return models::parseIsoDateTime(m->asText());
}

// An absent member gives an empty list, but a member of the wrong kind, or one bad element, fails
// the whole read.
std::vector<std::int64_t> wholeNumbers(models::JsonView o, const char* key) {
    std::vector<std::int64_t> out;
    const auto m = js::member(o, key);
    if (!m)
        return out;
    if (!m->isList())
        throw models::JsonDecodeError(key, "is not a list");
    for (const models::JsonView e : m->elements()) {
        if (!e.isNumber())
            throw models::JsonDecodeError(key, "holds an element that is no number");
        // A number that is not a signed integer goes through double and is cut toward zero, so
        // 12.9 becomes 12.
        out.push_back(e.isInteger() && !e.isUnsigned() ? e.asInt64() : static_cast<std::int64_t>(e.asDouble()));
    }
    return out;
}

// A literal plus is encoded as %2B before spaces become plus signs, so the two stay distinct: "a
// b+c" becomes "a+b%2Bc".
QString queryComponent(const QString& text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text)).replace(QStringLiteral("%20"), QStringLiteral("+"));
}

QString fromQueryComponent(QString text) {
    // Must come before the percent decoding; afterwards a plus decoded from %2B would be turned
    // into a space too.
    text.replace(u'+', u' ');
    return QUrl::fromPercentEncoding(text.toLatin1());
}

// An unreadable date becomes no date, so a damaged key loses that one filter instead of failing.
std::optional<QDate> keyDate(const QString& text) {
    const QDate d = QDate::fromString(text.trimmed(), Qt::ISODate);
    if (d.isValid())
        return d;
    return std::nullopt;
}

} // namespace

VoucherDto VoucherDto::fromJson(models::JsonView o) {
    js::requireObject(o, "voucher");
    VoucherDto v;
    v.id = js::integer(o, "id");
    v.code = js::text(o, "code");
    v.packageId = js::integer(o, "packageId");
    v.serviceId = js::integer(o, "serviceId");
    v.name = js::optText(o, "name").value_or(QString());
    v.redemptionBase = js::optMoney(o, "redemptionBase");
    v.price = js::money(o, "price");
    // A missing tax becomes a default Money, whereas a missing redemptionBase above stays
    // distinguishable as none.
    v.tax = js::optMoney(o, "tax").value_or(Money());
    v.taxExempt = js::flag(o, "taxExempt");
    v.ticketId = js::integer(o, "ticketId");
    v.sellerStaffId = js::optInteger(o, "sellerStaffId");
    v.sellerName = js::optText(o, "sellerName");
    v.presentedBy = js::optText(o, "presentedBy");
    v.recipientName = js::optText(o, "recipientName");
    v.recipientPhone = js::optText(o, "recipientPhone");
    v.status = js::text(o, "status");
    v.soldAt = js::dateTime(o, "soldAt");
    v.saleTicketNumber = js::optInteger(o, "saleTicketNumber");
    // Read leniently, unlike soldAt: a malformed redemption time leaves the date blank and the
    // rest of the certificate usable.
    v.redeemedAt = lenientDateTime(o, "redeemedAt");
    v.redeemedTicketId = js::optInteger(o, "redeemedTicketId");
    v.redeemedTicketNumber = js::optInteger(o, "redeemedTicketNumber");
    v.redeemedCustomerName = js::optText(o, "redeemedCustomerName");
    v.stagedOnTicketNumber = js::optInteger(o, "stagedOnTicketNumber");
    v.refunded = js::flag(o, "refunded");
    return v;
}

VoucherHistoryDto VoucherHistoryDto::fromJson(models::JsonView o) {
    js::requireObject(o, "history entry");
    VoucherHistoryDto h;
    h.type = js::text(o, "type");
    h.createdAt = js::dateTime(o, "createdAt");
    h.staffName = js::optText(o, "staffName");
    h.orderNumber = js::optWhole(o, "orderNumber");
    return h;
}

// The certificate's members and "history" sit side by side on one object, so the same view is read
// twice. VoucherDto::fromJson goes first and rejects anything that is not an object.
VoucherDetailDto VoucherDetailDto::fromJson(models::JsonView o) {
    VoucherDetailDto d;
    d.voucher = VoucherDto::fromJson(o);
    d.history = js::list<VoucherHistoryDto>(o, "history");
    return d;
}

VoucherLineAdded VoucherLineAdded::fromJson(models::JsonView o) {
    js::requireObject(o, "voucher line");
    VoucherLineAdded a;
    a.lineId = js::integer(o, "lineId");
    a.stagedOnTicketIds = wholeNumbers(o, "stagedOnTicketIds");
    // Stays none when the member is absent, but becomes an empty list when it is present without
    // usable entries. Each entry gives its order number, or its id when it has none, and other
    // entries are skipped: [{"orderNumber":7,"id":90},{"id":91},5] gives 7 and 91.
    if (const auto it = o.find("stagedOnTickets")) {
        std::vector<std::int64_t> numbers;
        if (it->isList())
            for (const models::JsonView e : it->elements()) {
                if (!e.isObject())
                    continue;
                if (const std::optional<std::int64_t> n = js::optWhole(e, "orderNumber"))
                    numbers.push_back(*n);
                else if (const std::optional<std::int64_t> id = js::optWhole(e, "id"))
                    numbers.push_back(*id);
            }
        a.stagedOnTickets = std::move(numbers);
    }
    a.orderNumber = js::optInteger(o, "orderNumber");
    return a;
}

CertificateRefundPreview CertificateRefundPreview::fromJson(models::JsonView o) {
    js::requireObject(o, "refund preview");
    CertificateRefundPreview p;
    p.ticketId = js::whole(o, "ticketId");
    p.orderNumber = js::optWhole(o, "orderNumber");
    p.amount = js::money(o, "amount");
    // Absent legs leave the list empty, but one malformed leg rejects the whole preview, so a
    // partial split is not returned.
    if (const auto legs = js::member(o, "legs")) {
        if (!legs->isList())
            throw models::JsonDecodeError("legs", "is not a list");
        for (const models::JsonView e : legs->elements()) {
            js::requireObject(e, "legs[]");
            p.legs.push_back(RefundLeg{js::money(e, "amount"), js::text(e, "method")});
        }
    }
    p.creditCardAmount = js::money(o, "creditCardAmount");
    p.cashAmount = js::optMoney(o, "cashAmount");
    // Keeps three states: true, false, and none when the answer does not say.
    if (const auto r = js::member(o, "terminalReversible")) {
        if (!r->isBoolean())
            throw models::JsonDecodeError("terminalReversible", "is not a boolean");
        p.terminalReversible = r->asBool();
    }
    return p;
}

std::vector<std::pair<QString, QString>> VoucherFilters::toQuery() const {
    std::vector<std::pair<QString, QString>> out;
    if (!statuses.empty()) {
        // Sorts a copy, since the method is const. Statuses void, unused and unused, void both
        // give "unused,void" and so the same key, though operator== tells the two filters apart.
        // Duplicates are kept.
        std::vector<QString> sorted = statuses;
        std::sort(sorted.begin(), sorted.end());
        QStringList parts(sorted.begin(), sorted.end());
        out.emplace_back(QStringLiteral("status"), parts.join(u','));
    }
    if (from)
        out.emplace_back(QStringLiteral("from"), from->toString(QStringLiteral("yyyy-MM-dd")));
    if (to)
        out.emplace_back(QStringLiteral("to"), to->toString(QStringLiteral("yyyy-MM-dd")));
    const QString text = q.trimmed();
    if (!text.isEmpty())
        out.emplace_back(QStringLiteral("q"), text);
    return out;
}

// Names and values are encoded before joining, so an ampersand or equals sign inside a value
// cannot split a pair. Statuses void and unused with the search "a b" give
// "status=unused%2Cvoid&q=a+b".
QString VoucherFilters::toKey() const {
    QStringList pairs;
    for (const auto& [name, value] : toQuery())
        pairs << queryComponent(name) + u'=' + queryComponent(value);
    return pairs.join(u'&');
}

// Splits on the separators before decoding, so encoded ones remain part of their value. Unknown
// names are ignored, a pair without an equals sign has an empty value, and an empty key gives the
// default filters.
VoucherFilters VoucherFilters::fromKey(const QString& key) {
    VoucherFilters f;
    for (const QString& pair : key.split(u'&', Qt::SkipEmptyParts)) {
        const qsizetype eq = pair.indexOf(u'=');
        const QString name = fromQueryComponent(eq < 0 ? pair : pair.left(eq));
        const QString value = eq < 0 ? QString() : fromQueryComponent(pair.mid(eq + 1));
        if (name == QLatin1String("status")) {
            // A repeated name replaces the earlier value, so statuses are cleared rather than
            // added to.
            f.statuses.clear();
            for (const QString& s : value.split(u',', Qt::SkipEmptyParts))
                f.statuses.push_back(s);
        } else if (name == QLatin1String("from")) {
            f.from = keyDate(value);
        } else if (name == QLatin1String("to")) {
            f.to = keyDate(value);
        } else if (name == QLatin1String("q")) {
            f.q = value;
        }
    }
    return f;
}

} // namespace glimmerpad::vouchers
