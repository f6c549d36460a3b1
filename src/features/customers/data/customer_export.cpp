/*
 * Turns directory rows into a table of typed cells, then writes that table as CSV or XLSX bytes.
 * buildCustomerExportTable decides the columns and the language of their titles; the two writers
 * see only the table and choose a cell's form from the type it holds. CSV text is built in memory,
 * while a workbook is written to a temporary file, closed and read back. Failures on the XLSX path
 * leave as std::runtime_error.
 */
#include "features/customers/data/customer_export.h"

#include <xlsxwriter.h>

#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <stdexcept>

namespace glimmerpad::customers {

namespace {

using Cell = std::function<ExportCell(const CustomerMembershipDto&)>;

// An unset text becomes the empty cell, which CSV writes as an empty field and XLSX leaves
// unwritten.
ExportCell optText(const std::optional<QString>& t) {
    if (!t)
        return std::monostate{};
    return *t;
}

// The day is taken in this machine's time zone: 23:30 UTC counts as the next day at UTC+8. The
// cell holds text, so neither writer treats it as a date value.
ExportCell optDate(const std::optional<QDateTime>& t) {
    if (!t)
        return std::monostate{};
    return t->toLocalTime().toString(QStringLiteral("yyyy-MM-dd"));
}

// Fixed notation with a dot whatever the locale: 12.5 gives "12.50".
QString twoDecimals(double value) { return QString::number(value, 'f', 2); }

} // namespace

// Fixed identifiers, unlike the translated titles in the table; a value outside the enum gives an
// empty string.
QString exportColumnName(CustomerExportColumn column) {
    switch (column) {
    case CustomerExportColumn::basic: return QStringLiteral("basic");
    case CustomerExportColumn::contact: return QStringLiteral("contact");
    case CustomerExportColumn::visit: return QStringLiteral("visit");
    case CustomerExportColumn::spending: return QStringLiteral("spending");
    case CustomerExportColumn::loyalty: return QStringLiteral("loyalty");
    case CustomerExportColumn::activePackages: return QStringLiteral("activePackages");
    case CustomerExportColumn::storeCredit: return QStringLiteral("storeCredit");
    case CustomerExportColumn::createdDate: return QStringLiteral("createdDate");
    }
    return {};
}

// The pointers in customers must not be null, as each is dereferenced. Every customer gives one
// row, in the order received, with as many cells as the header has titles.
ExportTable buildCustomerExportTable(const std::map<std::int64_t, std::int64_t>& counts,
                                     const std::set<CustomerExportColumn>& columns,
                                     const std::vector<const CustomerMembershipDto*>& customers, AppLanguage language) {
    const auto t = [language](const char* en, const char* hant, const char* hans) {
        return tr3(language, QString::fromUtf8(en), QString::fromUtf8(hant), QString::fromUtf8(hans));
    };
    ExportTable table;
    std::vector<Cell> cells;
    // Title and cell reader are added together, so header[i] always names what cells[i] reads.
    // Adding to only one of them would shift every later column.
    const auto add = [&](QString title, Cell cell) {
        table.header << std::move(title);
        cells.push_back(std::move(cell));
    };
    // Walking the fixed list gives the column order; the caller's set only says which groups are
    // in.
    for (CustomerExportColumn column : kAllExportColumns) {
        if (!columns.contains(column))
            continue;
        switch (column) {
        case CustomerExportColumn::basic:
            add(t("Customer ID", "客戶編號", "客户编号"), [](const auto& c) { return ExportCell(c.customerId); });
            add(t("Name", "姓名", "姓名"), [](const auto& c) { return ExportCell(c.customerName); });
            break;
        case CustomerExportColumn::contact:
            add(t("Phone", "電話", "电话"), [](const auto& c) { return optText(c.phone); });
            add(QStringLiteral("Email"), [](const auto& c) { return optText(c.email); });
            break;
        case CustomerExportColumn::visit:
            add(t("Last Visit", "上次到店", "上次到店"), [](const auto& c) { return optDate(c.lastVisitAt); });
            add(t("Total Visits", "總到店次數", "总到店次数"), [](const auto& c) { return ExportCell(c.visitCount); });
            break;
        case CustomerExportColumn::spending:
            add(t("Total Spend", "累計消費", "累计消费"), [](const auto& c) { return ExportCell(c.totalSpend.dollars()); });
            add(t("Avg. Spend", "平均消費", "平均消费"), [](const auto& c) {
                // No visits leaves the cell empty instead of dividing by zero; a spend of 120.00
                // over 4 visits gives 30.00.
                if (c.visitCount < 1)
                    return ExportCell(std::monostate{});
                return ExportCell(c.totalSpend.dollars() / static_cast<double>(c.visitCount));
            });
            break;
        case CustomerExportColumn::loyalty:
            add(t("Tier", "等級", "等级"), [](const auto& c) {
                return c.tier ? ExportCell(c.tier->name) : ExportCell(std::monostate{});
            });
            add(t("Points Balance", "點數餘額", "点数余额"), [](const auto& c) { return ExportCell(c.pointsBalance); });
            break;
        case CustomerExportColumn::activePackages:
            add(t("Active Packages", "有效套餐", "有效套餐"), [&counts](const auto& c) {
                // A customer absent from the counts has 0 packages, not an empty cell.
                const auto it = counts.find(c.customerId);
                return ExportCell(it == counts.end() ? std::int64_t{0} : it->second);
            });
            break;
        case CustomerExportColumn::storeCredit:
            add(t("Store Credit", "店內儲值金", "店内储值金"), [](const auto& c) { return ExportCell(c.storeCredit.dollars()); });
            break;
        case CustomerExportColumn::createdDate:
            add(t("Created Date", "建立日期", "建立日期"), [](const auto& c) { return optDate(c.createdAt); });
            break;
        }
    }
    table.rows.reserve(customers.size());
    for (const CustomerMembershipDto* c : customers) {
        std::vector<ExportCell> row;
        row.reserve(cells.size());
        for (const auto& cell : cells)
            row.push_back(cell(*c));
        table.rows.push_back(std::move(row));
    }
    return table;
}

namespace {

// Texts as they are (the writer guards them), integers plainly, dollars with two decimals.
QString csvCell(const ExportCell& cell) {
    if (std::holds_alternative<std::monostate>(cell))
        return {};
    if (const auto* text = std::get_if<QString>(&cell))
        return *text;
    if (const auto* n = std::get_if<std::int64_t>(&cell))
        return QString::number(*n);
    // Only double is left here. A new alternative in ExportCell needs its own branch above, or
    // std::get throws std::bad_variant_access.
    return twoDecimals(std::get<double>(cell));
}

} // namespace

QString buildCustomerCsv(const ExportTable& table) {
    std::vector<QStringList> rows;
    rows.reserve(table.rows.size());
    for (const auto& row : table.rows) {
        QStringList cells;
        cells.reserve(static_cast<qsizetype>(row.size()));
        for (const auto& cell : row)
            cells << csvCell(cell);
        rows.push_back(std::move(cells));
    }
    return utils::buildCsv(table.header, rows);
}

QByteArray customerCsvBytes(const ExportTable& table) {
    return utils::csvBytes(buildCustomerCsv(table));
}

// Base 26 without a zero digit, hence the minus one per step. For 27 the last letter is B (27 % 26
// = 1), then 27 / 26 - 1 = 0 puts A before it: "AB". 701 gives "ZZ" and 702 "AAA"; a negative
// index gives an empty string.
QString xlsxColumnLetters(int index) {
    QString letters;
    for (int n = index; n >= 0; n = n / 26 - 1)
        letters.prepend(QChar(u'A' + n % 26));
    return letters;
}

QString xlsxText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        // XML 1.0, the format inside an XLSX file, does not allow these characters, so they are
        // dropped with nothing put in their place.
        if (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r')
            continue;
        out += ch;
    }
    return out;
}

namespace {

void check(lxw_error error, const char* what) {
    if (error != LXW_NO_ERROR)
        throw std::runtime_error(std::string("xlsx: cannot ") + what + ": " + lxw_strerror(error));
}

// Owns the workbook until it is closed, so a failure on the way leaves no open file behind.
struct Workbook {
    lxw_workbook* book = nullptr;
    ~Workbook() {
        if (book != nullptr)
            workbook_close(book);
    }
    lxw_error close() {
        lxw_error error = workbook_close(book);
        // workbook_close frees the workbook even when it reports an error, so the pointer is
        // cleared in both cases; otherwise the destructor would close it a second time.
        book = nullptr;
        return error;
    }
};

} // namespace

QByteArray buildCustomerXlsx(const ExportTable& table) {
    // The library writes only to a path and keeps its temporary files in a folder: both in a folder
    // of this export's own, readable by this user alone, removed with everything in it.
    QTemporaryDir folder;
    if (!folder.isValid())
        throw std::runtime_error("xlsx: cannot make a private folder");
    const QByteArray tmp = QFile::encodeName(folder.path());
    const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("customers.xlsx")));
    lxw_workbook_options options{};
    options.constant_memory = LXW_FALSE;
    // The option is a plain char*, so it points into tmp, which is declared before wb and outlives
    // it.
    options.tmpdir = const_cast<char*>(tmp.constData());
    options.use_zip64 = LXW_FALSE;
    // Declared after folder on purpose: locals are destroyed in reverse order, so on an exception
    // the workbook is closed while its folder still exists.
    Workbook wb;
    wb.book = workbook_new_opt(path.constData(), &options);
    if (wb.book == nullptr)
        throw std::runtime_error("xlsx: cannot start the workbook");
    lxw_worksheet* sheet = workbook_add_worksheet(wb.book, "Customers");
    lxw_format* bold = workbook_add_format(wb.book);
    lxw_format* dollars = workbook_add_format(wb.book);
    if (sheet == nullptr || bold == nullptr || dollars == nullptr)
        throw std::runtime_error("xlsx: cannot start the sheet");
    format_set_bold(bold);
    // Built-in number format 2 shows two decimals, as twoDecimals does for CSV.
    format_set_num_format_index(dollars, 2);

    const auto write = [sheet](lxw_row_t row, lxw_col_t col, const ExportCell& cell, lxw_format* format) {
        if (std::holds_alternative<std::monostate>(cell))
            return;
        if (const auto* text = std::get_if<QString>(&cell)) {
            // Stored as a string, so "=1+1" stays those characters and is not a formula. A text
            // longer than a cell can hold is an error from the library and ends the whole export.
            check(worksheet_write_string(sheet, row, col, xlsxText(*text).toUtf8().constData(), format),
                  "write a text");
        } else if (const auto* n = std::get_if<std::int64_t>(&cell)) {
            // Sheet numbers are doubles, so integers are exact up to 2^53.
            check(worksheet_write_number(sheet, row, col, static_cast<double>(*n), format), "write a number");
        } else {
            check(worksheet_write_number(sheet, row, col, std::get<double>(cell), format), "write an amount");
        }
    };
    for (qsizetype i = 0; i < table.header.size(); ++i)
        write(0, static_cast<lxw_col_t>(i), ExportCell(table.header[i]), bold);
    lxw_row_t r = 1;
    for (const auto& row : table.rows) {
        // The cell's type picks the format: doubles are money here, while ids, visits and points
        // are integers and stay plain.
        for (std::size_t i = 0; i < row.size(); ++i)
            write(r, static_cast<lxw_col_t>(i), row[i], std::holds_alternative<double>(row[i]) ? dollars : nullptr);
        ++r;
    }
    // The library writes the file when it closes the workbook, so this must come before the read.
    // Closing here rather than in the destructor also lets an error be reported.
    check(wb.close(), "finish the workbook");
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("xlsx: cannot read the workbook back");
    // The bytes are in memory before folder goes out of scope and deletes the file.
    return file.readAll();
}

// The date is the local day of now, so the name agrees with the local dates inside the file.
QString customerExportFilename(CustomerExportFormat format, const QDateTime& now) {
    return QStringLiteral("customers_") + now.toLocalTime().toString(QStringLiteral("yyyy-MM-dd")) +
           (format == CustomerExportFormat::xlsx ? QStringLiteral(".xlsx") : QStringLiteral(".csv"));
}

} // namespace glimmerpad::customers
