#pragma once

// One sold gift certificate as a row of texts, shared by the certificate table, the records and
// detail screens and the CSV export: the 13 columns, their titles and cells in the three languages,
// the status labels, and the CSV text with its spreadsheet guard.

#include "core/utils/app_language.h"
#include "features/vouchers/data/voucher_dto.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace glimmerpad::vouchers {

enum class VoucherCol {
    serial,
    service,
    price,
    tax,
    sold,
    presentedBy,
    recipient,
    status,
    redeemedBy,
    redeemedOn,
    ticket,
    saleTicket,
    soldBy,
};
inline constexpr int kVoucherColumnCount = 13;

QStringList voucherListHeaders(AppLanguage language);
QStringList voucherListCells(AppLanguage language, const VoucherDto& voucher);
QString voucherStatusLabel(AppLanguage language, const QString& status, bool refunded = false);
// The digits alone past 10 of them, else the phone as the desk shows it.
QString voucherPhoneText(const QString& phone);
// The row's cells guarded for a spreadsheet: the serial as a text formula, a typed text column that
// begins like a formula after an apostrophe.
QStringList voucherCsvRow(const QStringList& cells);
QString buildVoucherListCsv(AppLanguage language, const std::vector<VoucherDto>& vouchers);

// Hands a CSV file over (its name and its text); the report section writes through it.
using VoucherCsvExporter = std::function<void(const QString& fileName, const QString& csv)>;

} // namespace glimmerpad::vouchers

namespace glimmerpad::vouchers {

// The flex weight of each column in the certificate table, shared by its header and rows.
inline constexpr int kVoucherColumnWeights[kVoucherColumnCount] = {2, 3, 2, 2, 2, 3, 4, 2, 3, 2, 2, 2, 3};

// The ticket behind a cell as (ticket id, ticket number): the sale ticket when its number is known,
// the redemption ticket when both are known; none for any other column.
std::optional<std::pair<std::int64_t, std::int64_t>> voucherCellLink(const VoucherDto& voucher, VoucherCol column);

// "Open ticket #" and the number, in the language.
QString voucherTicketLinkLabel(AppLanguage language, std::int64_t number);

} // namespace glimmerpad::vouchers
