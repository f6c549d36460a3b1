#include "features/customers/data/customer_export.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <QBuffer>

#include <charconv>
#include <functional>
#include <stdexcept>

namespace glimmerpad::customers {

namespace {

using Cell = std::function<ExportCell(const CustomerMembershipDto&)>;

ExportCell optText(const std::optional<QString>& t) {
    if (!t)
        return std::monostate{};
    return *t;
}

ExportCell optDate(const std::optional<QDateTime>& t) {
    if (!t)
        return std::monostate{};
    return t->toLocalTime().toString(QStringLiteral("yyyy-MM-dd"));
}

QString twoDecimals(double value) { return QString::number(value, 'f', 2); }

// The shortest text that reads back as the same double; a whole value keeps ".0".
QString shortestNumber(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    if (text.find_first_of(".eEn") == std::string::npos)
        text += ".0";
    return QString::fromStdString(text);
}

const char* const kXmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

} // namespace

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

ExportTable buildCustomerExportTable(const std::map<std::int64_t, std::int64_t>& counts,
                                     const std::set<CustomerExportColumn>& columns,
                                     const std::vector<const CustomerMembershipDto*>& customers, AppLanguage language) {
    const auto t = [language](const char* en, const char* hant, const char* hans) {
        return tr3(language, QString::fromUtf8(en), QString::fromUtf8(hant), QString::fromUtf8(hans));
    };
    ExportTable table;
    std::vector<Cell> cells;
    const auto add = [&](QString title, Cell cell) {
        table.header << std::move(title);
        cells.push_back(std::move(cell));
    };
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
    return reporting::buildCsv(table.header, rows);
}

QByteArray customerCsvBytes(const ExportTable& table) {
    return reporting::csvBytes(buildCustomerCsv(table));
}

QString xlsxColumnLetters(int index) {
    QString letters;
    for (int n = index; n >= 0; n = n / 26 - 1)
        letters.prepend(QChar(u'A' + n % 26));
    return letters;
}

QString xlsxEscape(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u == u'&')
            out += QStringLiteral("&amp;");
        else if (u == u'<')
            out += QStringLiteral("&lt;");
        else if (u == u'>')
            out += QStringLiteral("&gt;");
        else if (u == u'"')
            out += QStringLiteral("&quot;");
        else if (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r')
            continue;
        else
            out += ch;
    }
    return out;
}

namespace {

QString sheetXml(const ExportTable& table) {
    QString xml = QString::fromLatin1(kXmlHead);
    xml += QStringLiteral("<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>");
    const auto cell = [&xml](const QString& ref, const ExportCell& value, bool header) {
        if (std::holds_alternative<std::monostate>(value))
            return;
        const bool isDouble = std::holds_alternative<double>(value);
        const QString style = header ? QStringLiteral(" s=\"1\"") : isDouble ? QStringLiteral(" s=\"2\"") : QString();
        if (const auto* n = std::get_if<std::int64_t>(&value)) {
            xml += QStringLiteral("<c r=\"%1\"%2><v>%3</v></c>").arg(ref, style, QString::number(*n));
        } else if (isDouble) {
            xml += QStringLiteral("<c r=\"%1\"%2><v>%3</v></c>").arg(ref, style, shortestNumber(std::get<double>(value)));
        } else {
            xml += QStringLiteral("<c r=\"%1\"%2 t=\"inlineStr\"><is><t xml:space=\"preserve\">%3</t></is></c>")
                       .arg(ref, style, xlsxEscape(std::get<QString>(value)));
        }
    };
    xml += QStringLiteral("<row r=\"1\">");
    for (qsizetype i = 0; i < table.header.size(); ++i)
        cell(xlsxColumnLetters(static_cast<int>(i)) + u'1', ExportCell(table.header[i]), true);
    xml += QStringLiteral("</row>");
    int r = 2;
    for (const auto& row : table.rows) {
        const QString number = QString::number(r++);
        xml += QStringLiteral("<row r=\"%1\">").arg(number);
        for (std::size_t i = 0; i < row.size(); ++i)
            cell(xlsxColumnLetters(static_cast<int>(i)) + number, row[i], false);
        xml += QStringLiteral("</row>");
    }
    xml += QStringLiteral("</sheetData></worksheet>");
    return xml;
}

} // namespace

QByteArray buildCustomerXlsx(const ExportTable& table) {
    const QString head = QString::fromLatin1(kXmlHead);
    const std::pair<const char*, QString> entries[] = {
        {"[Content_Types].xml",
         head + QStringLiteral(
                    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                    "<Override PartName=\"/xl/workbook.xml\" "
                    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                    "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
                    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
                    "<Override PartName=\"/xl/styles.xml\" "
                    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
                    "</Types>")},
        {"_rels/.rels",
         head + QStringLiteral(
                    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                    "<Relationship Id=\"rId1\" "
                    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                    "Target=\"xl/workbook.xml\"/></Relationships>")},
        {"xl/workbook.xml",
         head + QStringLiteral(
                    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                    "<sheets><sheet name=\"%1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>")
                    .arg(xlsxEscape(QStringLiteral("Customers")))},
        {"xl/_rels/workbook.xml.rels",
         head + QStringLiteral(
                    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                    "<Relationship Id=\"rId1\" "
                    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                    "Target=\"worksheets/sheet1.xml\"/>"
                    "<Relationship Id=\"rId2\" "
                    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
                    "Target=\"styles.xml\"/></Relationships>")},
        {"xl/styles.xml",
         head + QStringLiteral(
                    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                    "<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font>"
                    "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
                    "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
                    "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
                    "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
                    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
                    "<cellXfs count=\"3\">"
                    "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
                    "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\"/>"
                    "<xf numFmtId=\"2\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
                    "</cellXfs></styleSheet>")},
        {"xl/worksheets/sheet1.xml", sheetXml(table)},
    };
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdCreate))
        throw std::runtime_error("xlsx: cannot start the archive");
    for (const auto& [name, xml] : entries) {
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(QString::fromLatin1(name))))
            throw std::runtime_error(std::string("xlsx: cannot add ") + name);
        const QByteArray data = xml.toUtf8();
        if (file.write(data) != data.size())
            throw std::runtime_error(std::string("xlsx: cannot write ") + name);
        file.close();
        if (file.getZipError() != 0)
            throw std::runtime_error(std::string("xlsx: cannot finish ") + name);
    }
    zip.close();
    if (zip.getZipError() != 0)
        throw std::runtime_error("xlsx: cannot close the archive");
    return bytes;
}

QString customerExportFilename(CustomerExportFormat format, const QDateTime& now) {
    return QStringLiteral("customers_") + now.toLocalTime().toString(QStringLiteral("yyyy-MM-dd")) +
           (format == CustomerExportFormat::xlsx ? QStringLiteral(".xlsx") : QStringLiteral(".csv"));
}

} // namespace glimmerpad::customers
