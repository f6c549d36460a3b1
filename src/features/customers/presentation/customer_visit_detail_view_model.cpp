/*
 * Loads one ticket and lays it out as the maps and strings a visit drawer shows. The constructor
 * starts load(), which stores either the ticket or a failure flag and emits visitChanged. state()
 * and body() are worked out from those members at each call, body() through visitBodyView(), which
 * keeps no state of its own. A language change emits the same signal, so bound views read the
 * texts again without another fetch.
 */
#include "features/customers/presentation/customer_visit_detail_view_model.h"

#include "core/models/payment_method_label.h"
#include "core/models/ticket_queries.h"
#include "core/utils/date_time_text.h"
#include "core/utils/detach.h"
#include "core/utils/gift_card_mask.h"
#include "core/utils/money_format.h"
#include "shared/l10n/app_localizations.h"

#include <QSet>
#include <QVariantList>

#include <cmath>

namespace glimmerpad::customers {

namespace {

QString visitMoney(Money m) { return utils::formatMoney(m.dollars()); }

QString visitEnglishDate(const QDateTime& at) { return dateTimeText(at, DateTimePattern::Date, AppLanguage::English); }

QString visitEnglishTime(const QDateTime& at) { return dateTimeText(at, DateTimePattern::Time, AppLanguage::English); }

QString visitVoucherLabel(const std::optional<QString>& code, const std::optional<QString>& name) {
    const QString shown = name && !name->isEmpty() ? *name : tr3("Gift Certificate", "服務券", "服务券");
    return shown + QStringLiteral(" #") + code.value_or(QString());
}

QVariantMap visitLine(const QString& label, Money amount) {
    QVariantMap m;
    m[QStringLiteral("label")] = label;
    m[QStringLiteral("amount")] = visitMoney(amount);
    return m;
}

QVariantMap visitBreakdownRow(const QString& key, const QString& label, const QString& value) {
    QVariantMap m;
    m[QStringLiteral("key")] = key;
    m[QStringLiteral("label")] = label;
    m[QStringLiteral("value")] = value;
    return m;
}

// A breakdown figure that shows while unknown ("—") or above zero; `minus` writes it as taken off.
void addVisitFigure(QVariantList& rows, const QString& key, const QString& label, const std::optional<Money>& value,
                    bool minus) {
    // A known zero drops the row, while an unknown value keeps it with a bare dash and no minus
    // sign.
    if (value && !value->isPositive())
        return;
    const QString text = value ? (minus ? QStringLiteral("-") : QString()) + visitMoney(*value) : QStringLiteral("—");
    rows << visitBreakdownRow(key, label, text);
}

} // namespace

bool paymentMovedMoney(const models::PaymentDto& payment) {
    // The two are tested separately, not as a sum: 50.00 with an adjustment of -50.00 nets to zero
    // but still counts as moved.
    return std::llabs(payment.amount.cents()) > 0 || std::llabs(payment.adjustment.cents()) > 0;
}

QVariantMap visitBodyView(const models::TicketWithDetails& t) {
    const AppLanguage language = activeLanguage();
    // Both Chinese variants share one layout; the language changes only the joiner, a space
    // instead of " at ".
    const bool chinese = language != AppLanguage::English;
    QVariantMap m;
    m[QStringLiteral("when")] = chinese ? visitEnglishDate(t.ticket.updatedAt) + QStringLiteral(" ") + visitEnglishTime(t.ticket.updatedAt)
                                        : visitEnglishDate(t.ticket.updatedAt) + QStringLiteral(" at ") + visitEnglishTime(t.ticket.updatedAt);
    m[QStringLiteral("number")] = t.ticket.displayNumber();

    QStringList staff;
    // The set drops repeats while the list keeps first-seen order, so someone assigned to three
    // services is named once. Uniqueness goes by name.
    QSet<QString> seen;
    for (const auto& s : t.services)
        for (const auto& a : s.assignments)
            if (!seen.contains(a.staffName)) {
                seen.insert(a.staffName);
                staff << a.staffName;
            }
    m[QStringLiteral("staff")] = staff;

    QVariantList lines;
    for (const auto& s : t.services) {
        QVariantMap line = visitLine(s.serviceName, s.price);
        // A set preRedeemPrice is what marks the service as redeemed. The line keeps the current
        // price as its amount and the note gives the earlier one. A voucher is named ahead of a
        // package, and the generic text is used when neither is there.
        if (s.preRedeemPrice) {
            const QString source = s.voucherId ? visitVoucherLabel(s.voucherCode, s.voucherName)
                                   : s.packageName ? *s.packageName
                                                   : tr3("Use package", "套票折抵", "套票折抵");
            const QString was = visitMoney(*s.preRedeemPrice);
            line[QStringLiteral("note")] = tr3(QStringLiteral("Redeemed via ") + source + QStringLiteral(" · was ") + was,
                                               QString::fromUtf8("透過 ") + source + QString::fromUtf8(" 兌換 · 原價 ") + was,
                                               QString::fromUtf8("通过 ") + source + QString::fromUtf8(" 兑换 · 原价 ") + was);
        }
        if (t.showLineOwners && s.customer) {
            // guestIndex counts from zero, so index 0 reads "Guest 1". A guest without an index
            // falls back to the customer's name.
            const QString owner = s.customer->isGuest && s.customer->guestIndex
                                      ? tr3("Guest ", "客人 ", "客人 ") + QString::number(*s.customer->guestIndex + 1)
                                      : s.customer->name;
            line[QStringLiteral("owner")] = tr3("For: ", "對象：", "对象：") + owner;
        }
        lines << line;
    }
    for (const auto& p : t.activeProducts()) {
        const QString label = p.quantity >= 2 ? p.name + QStringLiteral(" × ") + QString::number(p.quantity) : p.name;
        // The amount covers the whole quantity: 3 at 12.50 shows 37.50, with "× 3" in the label.
        lines << visitLine(label, p.price.mulDiv(p.quantity, 1));
    }
    // One line per group, priced at the sum of its packages. front() relies on every group holding
    // at least one.
    for (const auto& group : models::groupSoldPackages(t.packages)) {
        Money sum;
        for (const auto& p : group)
            sum += p.price;
        const QString& name = group.front().name;
        lines << visitLine(group.size() >= 2 ? name + QStringLiteral(" ×") + QString::number(group.size()) : name, sum);
    }
    for (const auto& g : t.giftCards) {
        QVariantMap line = visitLine(g.type == u"topup" ? tr3("Gift Card Top-up", "禮品卡儲值", "礼品卡储值")
                                                        : tr3("Gift Card Purchase", "購買禮品卡", "购买礼品卡"),
                                     g.amount);
        // Only the masked code goes into the map, so the full one never reaches the view from
        // here.
        line[QStringLiteral("code")] = utils::maskGiftCardCode(g.code, QStringLiteral("•"));
        // The line amount leaves the bonus out: 50.00 with a 10.00 bonus shows 50.00, then 10.00
        // as the bonus and 60.00 as the card value.
        if (g.promoBonus.isPositive()) {
            line[QStringLiteral("promo")] = tr3("Promo Bonus +", "促銷贈送 +", "促销赠送 +") + visitMoney(g.promoBonus);
            line[QStringLiteral("value")] = tr3("Card value ", "卡面金額 ", "卡面金额 ") + visitMoney(g.amount + g.promoBonus);
        }
        lines << line;
    }
    // Under each label only the notes it has, in their order, each with its key.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // toMap() gives a copy, so the changed line has to be written back at the end of the loop.
        // Keys end in the position within the whole list, counted from zero across services,
        // products, packages and gift cards: an owner note on the third line gets
        // "visitDetailLineOwner-2". Reordering the blocks above changes the keys.
        QVariantMap line = lines[i].toMap();
        QVariantList extras;
        const std::pair<const char*, const char*> kinds[] = {{"owner", "visitDetailLineOwner-"}, {"code", "visitDetailGiftCardCode-"},
                                                             {"promo", "visitDetailGiftCardPromo-"}, {"value", "visitDetailGiftCardValue-"},
                                                             {"note", "visitDetailRedeemedNote-"}};
        for (const auto& [field, key] : kinds) {
            const QString text = line.value(QString::fromLatin1(field)).toString();
            if (!text.isEmpty())
                extras << QVariantMap{{QStringLiteral("key"), QString::fromLatin1(key) + QString::number(i)},
                                      {QStringLiteral("text"), text},
                                      {QStringLiteral("italic"), QByteArrayView(field) == "note"}};
        }
        line[QStringLiteral("extras")] = extras;
        lines[i] = line;
    }
    m[QStringLiteral("lines")] = lines;

    const models::TicketDto& d = t.ticket;
    QVariantList breakdown;
    // The subtotal skips addVisitFigure() so that its row stays even at zero.
    breakdown << visitBreakdownRow(QStringLiteral("visitDetailSubtotal"), tr3("Subtotal", "小計", "小计"),
                                   d.displaySubtotal ? visitMoney(*d.displaySubtotal) : QStringLiteral("—"));
    addVisitFigure(breakdown, QStringLiteral("visitDetailDiscount"), tr3("Discount", "折扣", "折扣"), d.summaryDiscount, true);
    addVisitFigure(breakdown, QStringLiteral("visitDetailTax"), tr3("Tax", "稅", "税"), d.summaryTax, false);
    addVisitFigure(breakdown, QStringLiteral("visitDetailSurcharge"), tr3("Surcharge", "服務費", "服务费"), d.summarySurcharge, false);
    addVisitFigure(breakdown, QStringLiteral("visitDetailCashDiscount"), tr3("Cash Discount", "現金折扣", "现金折扣"),
                   d.summaryCashDiscount, true);
    addVisitFigure(breakdown, QStringLiteral("visitDetailTip"), tr3("Tip", "小費", "小费"), d.summaryTip, false);
    // Unlike the figures above, an unknown points value counts as zero and shows no row instead of
    // a dash.
    const Money points = d.pointsValue.value_or(Money());
    if (points.isPositive())
        breakdown << visitBreakdownRow(QStringLiteral("visitDetailPointsApplied"), tr3("Points applied", "點數折抵", "点数折抵"),
                                       QStringLiteral("-") + visitMoney(points));
    m[QStringLiteral("breakdown")] = breakdown;
    m[QStringLiteral("total")] = d.displayAmount ? visitMoney(*d.displayAmount) : QStringLiteral("—");
    const std::int64_t earned = d.pointsEarned.value_or(0);
    m[QStringLiteral("pointsEarned")] = earned > 0 ? QStringLiteral("+") + QString::number(earned) : QString();

    QVariantList payments;
    for (const auto& p : t.payments) {
        if (!paymentMovedMoney(p))
            continue;
        // The sign of the net picks the label: 50.00 adjusted by -20.00 shows 30.00 under the
        // plain method name, while 50.00 adjusted by -60.00 shows -10.00 as a refund.
        const Money net = p.amount + p.adjustment;
        const QString label = utils::paymentMethodLabel(language, p.method);
        QVariantMap row;
        row[QStringLiteral("label")] = net.isNegative() ? tr3("Refund - ", "退款 - ", "退款 - ") + label : label;
        row[QStringLiteral("amount")] = visitMoney(net);
        payments << row;
    }
    m[QStringLiteral("payments")] = payments;
    m[QStringLiteral("notes")] = d.notes.value_or(QString()).trimmed();
    return m;
}

CustomerVisitDetailViewModel::CustomerVisitDetailViewModel(const ScreenServices& services, std::int64_t ticketId,
                                                           FetchTicket fetch, QObject* parent)
    : QObject(parent), ticketId_(ticketId) {
    // Emitting is enough: body() builds its texts afresh in the language active at that moment.
    services.onLanguageChange(this, [this] { emit visitChanged(); });
    // The error handler can stay empty because load() catches a failed fetch itself and turns it
    // into the error state.
    utils::detach(load(std::move(fetch)), [](std::exception_ptr) {});
}

// A load still waiting on its fetch holds its own reference to this flag and reads it after the
// object is gone.
CustomerVisitDetailViewModel::~CustomerVisitDetailViewModel() { *alive_ = false; }

// Everything needed across the wait is held in locals, because the drawer may be destroyed before
// the fetch answers. No member may be touched after co_await until the flag has been checked.
QCoro::Task<> CustomerVisitDetailViewModel::load(FetchTicket fetch) {
    const auto alive = alive_;
    const std::int64_t id = ticketId_;
    std::optional<models::TicketWithDetails> ticket;
    bool failed = false;
    try {
        // An empty function takes the same path as a failed fetch, so the drawer shows the error
        // state instead of loading forever.
        if (!fetch)
            throw std::runtime_error("no ticket source");
        ticket = co_await fetch(id);
    } catch (...) {
        failed = true;
    }
    if (!*alive)
        co_return;
    ticket_ = std::move(ticket);
    failed_ = failed;
    emit visitChanged();
}

QString CustomerVisitDetailViewModel::state() const {
    if (ticket_)
        return QStringLiteral("ready");
    return failed_ ? QStringLiteral("error") : QStringLiteral("loading");
}

QVariantMap CustomerVisitDetailViewModel::body() const {
    QVariantMap m = ticket_ ? visitBodyView(*ticket_) : QVariantMap();
    // Set whether or not the ticket has loaded; until then it is the only entry in the map.
    m[QStringLiteral("ticketId")] = qint64(ticketId_);
    return m;
}

void CustomerVisitDetailViewModel::printReceipt() {
    // Does nothing while loading or after a failure, so a listener can count on a loaded ticket.
    if (ticket_)
        emit printRequested();
}

void CustomerVisitDetailViewModel::close() {
    if (closed_)
        return;
    // Set before the signal, so a listener that calls close() again does not emit it twice.
    closed_ = true;
    emit closed();
}

} // namespace glimmerpad::customers
