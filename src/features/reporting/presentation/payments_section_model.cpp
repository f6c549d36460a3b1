/*
 * Turns payment method rows into display texts for the payments section and keeps the last result
 * for its bindings. setRows() stores new rows and state, then refresh() rebuilds the table and
 * signals the change. Texts are fixed when the table is built, so a change of language needs
 * another refresh() even though the rows are the same.
 */
#include "features/reporting/presentation/payments_section_model.h"

#include "core/models/payment_method_label.h"
#include "features/reporting/presentation/report_figures.h"
#include "shared/l10n/app_localizations.h"

#include <algorithm>

namespace glimmerpad::reporting {

namespace {

const QString kNoPaymentValue = QStringLiteral("\u2014");

// Takes a fraction, not a percentage: 0.256 reads 25.6%.
QString paymentShareText(double fraction) { return QString::number(fraction * 100.0, 'f', 1) + u'%'; }

QString paymentMoney(Money m) { return formatReportMoney(m.dollars()); }

} // namespace

QString paymentMethodIcon(const QString& method) {
    static const std::pair<const char*, const char*> icons[] = {
        {"cash", "money"},          {"credit_card", "credit-card"}, {"gift_card", "ticket"},
        {"egift_card", "sparkle"},  {"store_credit", "receipt"},    {"package", "spa"},
        {"online_deposit", "lock"},
    };
    for (const auto& [key, icon] : icons)
        if (method == QLatin1String(key))
            return QString::fromLatin1(icon);
    return QStringLiteral("point-of-sale");
}

// Works in two passes: the first picks the layout and the leading row, the second writes the rows
// and adds up the totals. An empty list leaves early with no total.
PaymentsTable paymentsTable(const std::vector<reports::PaymentMethodRow>& rows) {
    PaymentsTable out;
    if (rows.empty()) {
        out.layout = QStringLiteral("empty");
        return out;
    }
    // One refunded row switches the whole table, and with it the amount by which the rows are
    // ranked.
    const bool withRefunds = std::any_of(rows.begin(), rows.end(), [](const auto& r) { return r.refundsCount > 0; });
    out.layout = withRefunds ? QStringLiteral("refunds") : QStringLiteral("legacy");
    std::size_t top = 0;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const Money lead = withRefunds ? rows[top].netAmount : rows[top].amount;
        const Money here = withRefunds ? rows[i].netAmount : rows[i].amount;
        // Strictly greater keeps the earlier row on a tie: amounts of 40, 55 and 55 leave top at
        // 1.
        if (here > lead)
            top = i;
    }
    const AppLanguage language = activeLanguage();
    Money sales, refunds, net;
    std::int64_t count = 0, refundCount = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const reports::PaymentMethodRow& r = rows[i];
        const QString method = QString::fromStdString(r.method);
        // Decided per row: in a table with refunds, a row without any shows a dash in both refund
        // columns. The bar is clamped to 0 to 1 while the share text keeps the fraction as it
        // came.
        const bool refunded = r.refundsCount > 0;
        out.rows.push_back(QVariantMap{
            {QStringLiteral("label"), utils::paymentMethodLabel(language, method)},
            {QStringLiteral("icon"), paymentMethodIcon(method)},
            {QStringLiteral("count"), QString::number(r.count)},
            {QStringLiteral("amount"), paymentMoney(r.amount)},
            {QStringLiteral("refunds"), refunded ? u'-' + paymentMoney(r.refundsAmount) : kNoPaymentValue},
            {QStringLiteral("refundCount"), refunded ? QString::number(r.refundsCount) : kNoPaymentValue},
            {QStringLiteral("refunded"), refunded},
            {QStringLiteral("net"), paymentMoney(r.netAmount)},
            {QStringLiteral("share"), paymentShareText(r.fraction)},
            {QStringLiteral("bar"), std::clamp(r.fraction, 0.0, 1.0)},
            {QStringLiteral("top"), rows.size() >= 2 && i == top},
        });
        sales += r.amount;
        refunds += r.refundsAmount;
        net += r.netAmount;
        count += r.count;
        refundCount += r.refundsCount;
    }
    // The refund total goes by the summed amount and the refund count by the summed count, each
    // tested on its own.
    out.total = QVariantMap{
        {QStringLiteral("label"), tr3("Total", "合計", "合计")},
        {QStringLiteral("amount"), paymentMoney(sales)},
        {QStringLiteral("count"), QString::number(count)},
        {QStringLiteral("refunds"), refunds.isPositive() ? u'-' + paymentMoney(refunds) : kNoPaymentValue},
        {QStringLiteral("refunded"), refunds.isPositive()},
        {QStringLiteral("refundCount"), refundCount >= 1 ? QString::number(refundCount) : kNoPaymentValue},
        {QStringLiteral("net"), paymentMoney(net)},
    };
    return out;
}

PaymentsSectionModel::PaymentsSectionModel(bool actions, QObject* parent) : QObject(parent), actions_(actions) {}

void PaymentsSectionModel::setRows(std::optional<std::vector<reports::PaymentMethodRow>> rows, QString state) {
    // Compared before the moves below, which give up the arguments.
    if (rows == rows_ && state == state_)
        return; // the same rows again: the table stays as it is drawn
    rows_ = std::move(rows);
    state_ = std::move(state);
    refresh();
}

void PaymentsSectionModel::refresh() {
    // No rows and an empty list look alike in the table; rows_ keeps them apart for canPrint().
    table_ = rows_ ? paymentsTable(*rows_) : PaymentsTable{QStringLiteral("empty"), {}, {}};
    emit changed();
}

} // namespace glimmerpad::reporting
