/*
 * Holds a list of certificates and turns it into header, weight and row values that QML can read.
 * Nothing converted is stored: rows() builds its cells from the DTOs at each read, in the language
 * active then. setVouchers swaps the whole list and signals once.
 */
#include "features/vouchers/presentation/voucher_list_table_model.h"

#include "features/vouchers/data/voucher_columns.h"
#include "shared/l10n/app_localizations.h"

namespace glimmerpad::vouchers {

void VoucherListTableModel::setVouchers(std::vector<VoucherDto> vouchers) {
    vouchers_ = std::move(vouchers);
    emit changed();
}

QStringList VoucherListTableModel::headers() const { return voucherListHeaders(activeLanguage()); }

QVariantList VoucherListTableModel::weights() const {
    QVariantList out;
    for (const int w : kVoucherColumnWeights)
        out << w;
    return out;
}

QVariantList VoucherListTableModel::rows() const {
    QVariantList out;
    const AppLanguage l = activeLanguage();
    for (const VoucherDto& v : vouchers_) {
        const QStringList texts = voucherListCells(l, v);
        QVariantList cells;
        // The position doubles as the VoucherCol value, so voucherListCells has to return its
        // texts in that enum's order, or a link lands on the wrong column.
        for (int i = 0; i < texts.size(); ++i) {
            QVariantMap cell;
            cell.insert(QStringLiteral("text"), texts.at(i));
            const auto link = voucherCellLink(v, static_cast<VoucherCol>(i));
            // A cell linked to ticket 57 gets link 57; a cell without a link gets -1 and an empty
            // label.
            cell.insert(QStringLiteral("link"), link ? QVariant::fromValue<qlonglong>(link->first) : QVariant(-1));
            cell.insert(QStringLiteral("linkLabel"), link ? voucherTicketLinkLabel(l, link->second) : QString());
            cells << cell;
        }
        QVariantMap row;
        row.insert(QStringLiteral("id"), QVariant::fromValue<qlonglong>(v.id));
        row.insert(QStringLiteral("status"), v.status);
        row.insert(QStringLiteral("refunded"), v.refunded);
        row.insert(QStringLiteral("cells"), cells);
        out << row;
    }
    return out;
}

} // namespace glimmerpad::vouchers
