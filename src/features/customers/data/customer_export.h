#pragma once

#include "core/utils/app_language.h"
#include "core/utils/csv_text.h"
#include "features/customers/data/customer_membership_repository.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <set>
#include <variant>
#include <vector>

// The customer export: which columns exist, the table built from directory rows, and its CSV (with
// a guard against spreadsheet formulas) and XLSX forms.
namespace glimmerpad::customers {

// Column groups, in file order.
enum class CustomerExportColumn { basic, contact, visit, spending, loyalty, activePackages, storeCredit, createdDate };
inline constexpr CustomerExportColumn kAllExportColumns[] = {
    CustomerExportColumn::basic,          CustomerExportColumn::contact,     CustomerExportColumn::visit,
    CustomerExportColumn::spending,       CustomerExportColumn::loyalty,     CustomerExportColumn::activePackages,
    CustomerExportColumn::storeCredit,    CustomerExportColumn::createdDate};
QString exportColumnName(CustomerExportColumn column);

enum class CustomerExportScope { all, filtered };
enum class CustomerExportFormat { csv, xlsx };

struct CustomerExportRequest {
    CustomerExportScope scope = CustomerExportScope::all;
    std::set<CustomerExportColumn> columns;
    CustomerExportFormat format = CustomerExportFormat::xlsx;
};

// A cell: none, text, integer, or dollars as a double.
using ExportCell = std::variant<std::monostate, QString, std::int64_t, double>;

struct ExportTable {
    QStringList header;
    std::vector<std::vector<ExportCell>> rows;
};

ExportTable buildCustomerExportTable(const std::map<std::int64_t, std::int64_t>& activePackageCounts,
                                     const std::set<CustomerExportColumn>& columns,
                                     const std::vector<const CustomerMembershipDto*>& customers, AppLanguage language);

// The guard every CSV cell passes (see utils::csvSafe).
using utils::csvSafe;
// Header and rows through the one CSV writer, every line ended by a line feed; no byte-order mark.
QString buildCustomerCsv(const ExportTable& table);
// The CSV file's bytes: the UTF-8 byte-order mark, then the text.
QByteArray customerCsvBytes(const ExportTable& table);

// "A" for 0, "Z" for 25, "AA" for 26.
QString xlsxColumnLetters(int index);
// The text without the control characters a sheet cannot hold (tab, line feed and carriage return stay).
QString xlsxText(const QString& text);
QByteArray buildCustomerXlsx(const ExportTable& table);

// "customers_" + the local date + "." + the extension.
QString customerExportFilename(CustomerExportFormat format, const QDateTime& now);

} // namespace glimmerpad::customers
