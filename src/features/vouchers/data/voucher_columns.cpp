/*
 * Turns certificates into rows of display text and, from there, into CSV text, keeping no state
 * between calls. voucherListCells and voucherListHeaders emit their entries in VoucherCol order,
 * and voucherCsvRow depends on that order because it chooses a cell's guard by its index. For an
 * export, buildVoucherListCsv takes each certificate through cells, guard and field quoting; the
 * header line skips the guard.
 */
#include "features/vouchers/data/voucher_columns.h"

#include "core/utils/date_time_text.h"
#include "core/utils/money_format.h"
#include "core/utils/phone.h"

namespace glimmerpad::vouchers {

namespace {

// Converts to local time first, so a sale near midnight shows the local day. The language is fixed
// to English, so dates read alike in the three languages.
QString cellDate(const QDateTime& at) {
    return dateTimeText(at.toLocalTime(), DateTimePattern::Numeric, AppLanguage::English);
}

QString trimmedOrEmpty(const std::optional<QString>& text) { return text ? text->trimmed() : QString(); }

// The serial is absent because voucherCsvRow gives it a guard of its own. Prices, dates and labels
// fall to the default, so a leading minus sign there stays as it is.
bool typedTextColumn(int position) {
    switch (static_cast<VoucherCol>(position)) {
    case VoucherCol::service:
    case VoucherCol::presentedBy:
    case VoucherCol::recipient:
    case VoucherCol::redeemedBy:
    case VoucherCol::soldBy:
        return true;
    default:
        return false;
    }
}

// One CSV field: quoted when it holds a comma, a double quote or a line break, its quotes doubled.
// The row guard above is the certificate list's own, so the fields are not guarded again here.
QString voucherCsvField(const QString& cell) {
    if (!cell.contains(u',') && !cell.contains(u'"') && !cell.contains(u'\n') && !cell.contains(u'\r'))
        return cell;
    // Works on a copy because replace edits in place. The cell a,"b" comes out as "a,""b""".
    return u'"' + QString(cell).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

QString voucherCsvLine(const QStringList& cells) {
    QStringList fields;
    for (const QString& cell : cells)
        fields << voucherCsvField(cell);
    return fields.join(u',') + u'\n';
}

} // namespace

QStringList voucherListHeaders(AppLanguage l) {
    return {tr3(l, "Serial", "序號", "序号"),
            tr3(l, "Service", "服務", "服务"),
            tr3(l, "Price", "金額", "金额"),
            tr3(l, "Tax", "稅額", "税额"),
            tr3(l, "Sold", "賣出日", "卖出日"),
            tr3(l, "Presented by", "送禮人", "送礼人"),
            tr3(l, "Recipient", "收禮人", "收礼人"),
            tr3(l, "Status", "狀態", "状态"),
            tr3(l, "Redeemed by", "核銷顧客", "核销顾客"),
            tr3(l, "Redeemed on", "核銷日", "核销日"),
            tr3(l, "Ticket", "單號", "单号"),
            tr3(l, "Sale ticket", "銷售單", "销售单"),
            tr3(l, "Sold by", "銷售人員", "销售人员")};
}

// The refunded flag matters for a void certificate alone. An unknown status is shown untranslated
// rather than hidden.
QString voucherStatusLabel(AppLanguage l, const QString& status, bool refunded) {
    if (status == QLatin1String("unused"))
        return tr3(l, "Unused", "未使用", "未使用");
    if (status == QLatin1String("redeemed"))
        return tr3(l, "Redeemed", "已核銷", "已核销");
    if (status == QLatin1String("void"))
        return refunded ? tr3(l, "Refunded", "已退款", "已退款") : tr3(l, "Void", "已作廢", "已作废");
    return status;
}

// Digits are counted first, but the text as given goes to formatPhone when there are 10 or fewer.
// With 11, "+1 415 555 0123" becomes "14155550123".
QString voucherPhoneText(const QString& phone) {
    QString digits;
    for (const QChar c : phone)
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    if (digits.size() > 10)
        return digits;
    return utils::formatPhone(phone);
}

QStringList voucherListCells(AppLanguage l, const VoucherDto& v) {
    // Gathers the parts that are present, so the dot separator appears only between a name and a
    // phone.
    QStringList recipient;
    if (const QString name = trimmedOrEmpty(v.recipientName); !name.isEmpty())
        recipient << name;
    if (const QString phone = voucherPhoneText(v.recipientPhone.value_or(QString())); !phone.isEmpty())
        recipient << phone;
    // Stays blank unless the status is redeemed. Without a customer name, a known redemption
    // ticket makes it a walk-in; with neither, nothing is claimed.
    QString redeemedBy;
    if (v.isRedeemed()) {
        if (v.redeemedCustomerName && !v.redeemedCustomerName->isEmpty())
            redeemedBy = *v.redeemedCustomerName;
        else if (v.redeemedTicketNumber)
            redeemedBy = tr3(l, "Walk-in", "散客", "散客");
    }
    // A redemption ticket wins over a staged one: "#12" for the former, "On ticket #12" for the
    // latter.
    QString ticket;
    if (v.redeemedTicketNumber)
        ticket = QStringLiteral("#") + QString::number(*v.redeemedTicketNumber);
    else if (v.stagedOnTicketNumber)
        ticket = tr3(l, "On ticket #", "在單 #", "在单 #") + QString::number(*v.stagedOnTicketNumber);
    return {v.code,
            v.name,
            utils::formatCents(v.price.cents()),
            utils::formatCents(v.tax.cents()),
            cellDate(v.soldAt),
            trimmedOrEmpty(v.presentedBy),
            recipient.join(QStringLiteral(" · ")),
            voucherStatusLabel(l, v.status, v.refunded),
            redeemedBy,
            v.redeemedAt ? cellDate(*v.redeemedAt) : QString(),
            ticket,
            v.saleTicketNumber ? QStringLiteral("#") + QString::number(*v.saleTicketNumber) : QString(),
            trimmedOrEmpty(v.sellerName)};
}

QStringList voucherCsvRow(const QStringList& cells) {
    QStringList out;
    for (int i = 0; i < cells.size(); ++i) {
        const QString& cell = cells.at(i);
        if (i == int(VoucherCol::serial)) {
            // The formula form makes a spreadsheet keep the serial as text, so 00123 becomes
            // ="00123" and keeps its zeros. voucherCsvField then doubles these quotes in the file.
            // An empty serial stays empty.
            out << (cell.isEmpty() ? cell : QStringLiteral("=\"") + QString(cell).replace(u'"', QStringLiteral("\"\"")) + u'"');
        } else if (typedTextColumn(i) && !cell.isEmpty() &&
                   QStringLiteral("=+-@\t\r").contains(cell.at(0))) {
            out << u'\'' + cell;
        } else {
            out << cell;
        }
    }
    return out;
}

QString buildVoucherListCsv(AppLanguage language, const std::vector<VoucherDto>& vouchers) {
    QString out = voucherCsvLine(voucherListHeaders(language));
    for (const VoucherDto& v : vouchers)
        out += voucherCsvLine(voucherCsvRow(voucherListCells(language, v)));
    return out;
}

} // namespace glimmerpad::vouchers

namespace glimmerpad::vouchers {

std::optional<std::pair<std::int64_t, std::int64_t>> voucherCellLink(const VoucherDto& v, VoucherCol column) {
    if (column == VoucherCol::saleTicket && v.saleTicketNumber)
        return std::make_pair(v.ticketId, *v.saleTicketNumber);
    // A staged ticket gives no link, since the record holds its number but not its id.
    if (column == VoucherCol::ticket && v.redeemedTicketId && v.redeemedTicketNumber)
        return std::make_pair(*v.redeemedTicketId, *v.redeemedTicketNumber);
    return std::nullopt;
}

QString voucherTicketLinkLabel(AppLanguage l, std::int64_t number) {
    return tr3(l, "Open ticket #", "開啟單 #", "打开单 #") + QString::number(number);
}

} // namespace glimmerpad::vouchers
