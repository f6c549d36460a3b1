#pragma once

// The CSV text of the report screens and the customer export: comma separated, a line feed after
// every line. Every cell passes csvSafe, so a text a spreadsheet would run as a formula is written as
// text; a cell holding a comma, a double quote, a line feed or a carriage return is quoted, its
// quotes doubled.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace glimmerpad::utils {

// A text a spreadsheet would read as a formula ("=…", "@…", "+cmd", "-Bob", a leading tab or carriage
// return) gets an apostrophe in front; numbers and phone-like texts ("-12.50", "+1 (555) 010-0100",
// "-") stay as they are.
QString csvSafe(const QString& text);

// The header line, then one line per row; a row may have fewer cells than the header.
QString buildCsv(const QStringList& header, const std::vector<QStringList>& rows);
// EF BB BF, then the text in UTF-8.
QByteArray csvBytes(const QString& text);

} // namespace glimmerpad::utils
