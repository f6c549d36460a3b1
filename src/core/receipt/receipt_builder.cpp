#include "core/receipt/receipt_builder.h"

#include "core/receipt/receipt_method_labels.h"
#include "core/utils/cents_math.h"
#include "core/utils/money_format.h"

#include <cmath>
#include <functional>

namespace glimmerpad::receipt {

namespace {

using Label = std::function<QString(const ReceiptStrings&)>;

QString moneyText(Money amount) {
    return utils::formatCents(amount.cents());
}

Label field(QString ReceiptStrings::*member) {
    return [member](const ReceiptStrings& s) { return s.*member; };
}

// A label followed by " (rate%)" when the rate is known.
Label withRate(QString ReceiptStrings::*member, std::optional<double> rate) {
    return [member, rate](const ReceiptStrings& s) {
        return rate ? s.*member + QStringLiteral(" (") + ReceiptBuilder::formatTaxRatePercent(*rate) + QStringLiteral("%)")
                    : s.*member;
    };
}

// The tip label names the suggested percentage the tip matches, if any: tip ÷ base within a tenth of
// a percent of the rate, that is |1000 × tip − rate in permille × base| < base, worked in whole cents.
Label tipLabel(Money tip, Money tipBase) {
    QString suffix;
    if (tipBase.isPositive()) {
        const std::pair<int, const char*> rates[] = {{150, "15"}, {180, "18"}, {200, "20"}, {250, "25"}};
        const utils::Int128 base = tipBase.cents();
        for (const auto& [permille, text] : rates) {
            const utils::Int128 gap = utils::Int128(tip.cents()) * 1000 - base * permille;
            if ((gap < 0 ? -gap : gap) < base) {
                suffix = QStringLiteral(" (") + QLatin1String(text) + QStringLiteral("%)");
                break;
            }
        }
    }
    return [suffix](const ReceiptStrings& s) { return s.tip + suffix; };
}

class TicketLayout {
public:
    explicit TicketLayout(const ReceiptStrings& strings) : s(strings) {}

    void row(const Label& label, const QString& value, bool bold = false) {
        append(ops, bilingualRow(s, s.secondary, label, value, bold));
    }
    void text(const Label& label, ReceiptAlign align = ReceiptAlign::left, bool bold = false) {
        append(ops, bilingualText(s, s.secondary, label, align, bold));
    }
    void plain(const QString& text, ReceiptAlign align = ReceiptAlign::left, bool bold = false) {
        ops.push_back(TextOp{text, align, bold, false});
    }
    void indented(const QString& text) { plain(QStringLiteral("  ") + text); }
    void plainRow(const QString& left, const QString& right, bool bold = false) {
        ops.push_back(RowOp{left, right, bold});
    }
    void rule() { ops.push_back(RuleOp{false}); }
    void feed(int lines) { ops.push_back(FeedOp{lines}); }

    const ReceiptStrings& s;
    ReceiptOps ops;
};

QString withQuantity(const QString& name, int quantity) {
    return quantity > 1 ? name + QStringLiteral("  x") + QString::number(quantity) : name;
}

void addItems(TicketLayout& l, const ReceiptData& d) {
    for (const ReceiptItem& item : d.items) {
        l.plainRow(withQuantity(item.name, item.quantity), moneyText(item.amount));
        if (item.nameSecondary)
            l.plain(withQuantity(*item.nameSecondary, item.quantity));
        if (item.ownerLabel)
            l.indented(*item.ownerLabel);
        if (item.ownerLabelSecondary)
            l.indented(*item.ownerLabelSecondary);
        for (const auto& detail : {item.detail, item.detailSecondary}) {
            if (detail) {
                for (const QString& part : detail->split(QLatin1Char('\n')))
                    l.indented(part);
            }
        }
    }
    for (const ReceiptGiftCardBonus& bonus : d.giftCardBonusLines) {
        l.plainRow(bonus.label, QStringLiteral("+") + moneyText(bonus.amount));
        if (bonus.labelSecondary)
            l.plain(*bonus.labelSecondary);
        l.plainRow(bonus.valueLabel, moneyText(bonus.cardValue));
        if (bonus.valueLabelSecondary)
            l.plain(*bonus.valueLabelSecondary);
    }
}

void addTotals(TicketLayout& l, const ReceiptData& d) {
    l.row(field(&ReceiptStrings::subtotal), moneyText(d.subtotal));
    if (d.discount)
        l.row(field(&ReceiptStrings::discount), QStringLiteral("-") + moneyText(*d.discount));
    if (d.taxExempt)
        l.text(field(&ReceiptStrings::taxExempt), ReceiptAlign::left, true);
    if (!d.serviceTax || !d.productTax) {
        if (!d.tax.isZero())
            l.row(withRate(&ReceiptStrings::tax, d.taxRatePercent), moneyText(d.tax));
    } else {
        if (!d.serviceTax->isZero())
            l.row(withRate(&ReceiptStrings::serviceTax, d.serviceTaxRatePercent), moneyText(*d.serviceTax));
        if (!d.productTax->isZero())
            l.row(withRate(&ReceiptStrings::productTax, d.productTaxRatePercent), moneyText(*d.productTax));
        if (!d.packageTax.isZero())
            l.row(withRate(&ReceiptStrings::packageTax, d.serviceTaxRatePercent), moneyText(d.packageTax));
    }
    if (d.surcharge)
        l.row(withRate(&ReceiptStrings::surcharge, d.surchargeRatePercent), moneyText(*d.surcharge));
    if (d.cashDiscount)
        l.row(withRate(&ReceiptStrings::cashDiscount, d.cashDiscountRatePercent),
              QStringLiteral("-") + moneyText(*d.cashDiscount));
    if (!d.tip.isZero())
        l.row(tipLabel(d.tip, d.tipBase), moneyText(d.tip));
    l.rule();
    l.row(field(&ReceiptStrings::total), moneyText(d.total), true);
}

void addPayments(TicketLayout& l, const ReceiptData& d) {
    for (const ReceiptPayment& p : d.payments) {
        if (!p.appliedAmount) {
            l.plainRow(p.label, moneyText(p.amount));
            if (p.labelSecondary)
                l.plain(*p.labelSecondary);
        } else {
            l.row(field(&ReceiptStrings::cashApplied), moneyText(*p.appliedAmount));
            l.row(field(&ReceiptStrings::cashTendered), moneyText(p.amount));
        }
    }
    if (!d.change.isZero())
        l.row(field(&ReceiptStrings::change), moneyText(d.change));
    for (const auto* lines : {&d.balanceLines, &d.egiftReturnLines}) {
        for (const ReceiptBalanceLine& b : *lines) {
            l.plainRow(b.label, b.value);
            if (b.labelSecondary)
                l.plain(*b.labelSecondary);
            l.indented(b.detail);
            if (b.detailSecondary)
                l.indented(*b.detailSecondary);
        }
    }
    if (d.depositKept) {
        l.plainRow(d.depositKept->label, moneyText(d.depositKept->amount));
        if (d.depositKept->labelSecondary)
            l.plain(*d.depositKept->labelSecondary);
    }
}

void addAdjustments(TicketLayout& l, const ReceiptData& d) {
    if (d.adjustments.empty())
        return;
    l.rule();
    for (const ReceiptAdjustment& a : d.adjustments) {
        const bool exchange = a.kind == ReceiptAdjustmentKind::exchange;
        const QString date = a.dateText;
        l.row([exchange, date](const ReceiptStrings& s) { return (exchange ? s.exchange : s.refund) + QLatin1Char(' ') + date; },
              moneyText(a.amount));
        if (exchange) {
            if (!a.returnedItems.empty() || !a.addedItems.empty()) {
                for (const QString& name : a.returnedItems)
                    l.indented(l.s.returned + QStringLiteral(": ") + name);
                for (const QString& name : a.addedItems)
                    l.indented(l.s.added + QStringLiteral(": ") + name);
            } else {
                for (const QString& name : a.items)
                    l.indented(name);
            }
        } else if (!a.items.empty()) {
            for (const QString& name : a.items)
                l.indented(l.s.refunded + QStringLiteral(": ") + name);
        } else if (a.amountOnly) {
            l.indented(l.s.amountRefund);
        }
        for (const ReceiptMethodAmount& m : a.methods) {
            l.plainRow(QStringLiteral("  ") + m.label, moneyText(m.amount));
            if (m.labelSecondary)
                l.indented(*m.labelSecondary);
        }
    }
    if (d.remainingRefundable) {
        l.row(field(&ReceiptStrings::totalRefunded), moneyText(d.totalRefunded));
        l.row(field(&ReceiptStrings::remainingRefundable), moneyText(*d.remainingRefundable));
    }
    if (d.netTotal)
        l.row(field(&ReceiptStrings::netTotal), moneyText(*d.netTotal), true);
    l.rule();
}

// The English labels under a Chinese line, each from the column where its Chinese label starts,
// the line filled with spaces to the Chinese line's width so that both centre alike.
QString alignedEnglishLine(const QStringList& parts, const std::vector<std::pair<int, QString>>& labels) {
    std::vector<int> starts;
    int width = 0;
    for (const QString& part : parts) {
        starts.push_back(width);
        width += printColumns(part);
    }
    QString line;
    int position = 0;
    for (const auto& [index, label] : labels) {
        const int column = starts[size_t(index)];
        if (column > position) {
            line += QString(column - position, QLatin1Char(' '));
            position = column;
        }
        line += label;
        position += int(label.size());
    }
    if (position < width)
        line += QString(width - position, QLatin1Char(' '));
    return line;
}

// The suggested tips of a card slip, each with the total it makes, and a line to write one in.
void addTipSection(TicketLayout& l, const ReceiptData& d, const ReceiptCardSlip& slip) {
    const ReceiptStrings& s = l.s;
    l.plain(QString());
    l.text([](const ReceiptStrings& x) { return x.suggestedTip + QLatin1Char(':'); }, ReceiptAlign::center);
    if (d.tipBase.isPositive()) {
        for (double p : d.suggestedTipPercents) {
            // The rate fixed to six decimals, the tip rounded half away from zero to the cent.
            const Money tip = d.tipBase.mulDiv(std::llround(p * 1000000.0), 1000000);
            const QStringList parts{QStringLiteral("[ ] ") + ReceiptBuilder::formatTaxRatePercent(p * 100) +
                                        QStringLiteral("%   "),
                                    s.tip, QLatin1Char(' ') + moneyText(tip) + QStringLiteral("   "), s.total,
                                    QLatin1Char(' ') + moneyText(slip.amount + tip)};
            l.plain(parts.join(QString()), ReceiptAlign::center);
            if (s.secondary)
                l.plain(alignedEnglishLine(parts, {{1, s.secondary->tip}, {3, s.secondary->total}}), ReceiptAlign::center);
        }
    }
    l.feed(1);
    const QStringList parts{QStringLiteral("[ ] "), s.other, QStringLiteral("   "), s.tip, QStringLiteral(" ________   "),
                            s.total, QStringLiteral(" ________")};
    l.plain(parts.join(QString()), ReceiptAlign::center);
    if (s.secondary)
        l.plain(alignedEnglishLine(parts, {{1, s.secondary->other}, {3, s.secondary->tip}, {5, s.secondary->total}}),
                ReceiptAlign::center);
}

void addCardSlips(TicketLayout& l, const ReceiptData& d, ReceiptCopyKind copy) {
    for (const ReceiptCardSlip& slip : d.cardSlips) {
        l.rule();
        l.plain(slip.cardBrand + QStringLiteral(" ****") + slip.cardLast4);
        l.plain(l.s.authCode + QStringLiteral(": ") + slip.authCode);
        if (l.s.secondary)
            l.plain(l.s.secondary->authCode);
        if (copy != ReceiptCopyKind::merchant)
            continue;
        if (slip.showTipSection && !slip.tipAmount)
            addTipSection(l, d, slip);
        l.feed(2);
        l.plain(QStringLiteral("X") + QString(31, QLatin1Char('_')), ReceiptAlign::center);
        l.text(field(&ReceiptStrings::cardholderSignature), ReceiptAlign::center);
    }
}

} // namespace

QString ReceiptBuilder::formatTaxRatePercent(double value) {
    QString text = QString::number(value, 'f', 3);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

ReceiptOps ReceiptBuilder::build(const ReceiptData& d, const ReceiptStrings& strings, ReceiptCopyKind copy) {
    TicketLayout l(strings);
    l.ops = buildStoreHeaderOps(d.logoPath, d.storeAddress, d.storeName, d.storePhone);
    l.row([](const ReceiptStrings& s) { return s.order + QLatin1Char(' '); }, d.orderLabel);
    l.plain(d.dateText);
    l.plain(strings.cashier + QStringLiteral(": ") + d.cashierName);
    if (strings.secondary)
        l.plain(strings.secondary->cashier);
    if (!d.customerName.isEmpty()) {
        l.plain(strings.customer + QStringLiteral(": ") + d.customerName);
        if (strings.secondary)
            l.plain(strings.secondary->customer);
    }
    l.rule();
    addItems(l, d);
    l.rule();
    addTotals(l, d);
    addPayments(l, d);
    addAdjustments(l, d);
    if (d.pointsEarned && *d.pointsEarned > 0)
        l.row(field(&ReceiptStrings::pointsEarned), QString::number(*d.pointsEarned));
    if (d.pointsRedeemed && *d.pointsRedeemed > 0)
        l.row(field(&ReceiptStrings::redeemed), QString::number(*d.pointsRedeemed));
    addCardSlips(l, d, copy);
    l.feed(2);
    l.text(field(&ReceiptStrings::thankYou), ReceiptAlign::center);
    l.feed(2);
    l.ops.push_back(CutOp{});
    return std::move(l.ops);
}

} // namespace glimmerpad::receipt
