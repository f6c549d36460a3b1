/*
 * Builds CSV text in which header and data cells take the same path: csvSafe first, then quoting
 * in esc, then joining in buildCsv. csvBytes turns the finished text into the bytes of a file.
 */
#include "core/utils/csv_text.h"

namespace glimmerpad::utils {

namespace {

QString esc(const QString& raw) {
    // The apostrophe has to be added before quoting so that it lands inside the quotes, as part of
    // the cell's text.
    const QString cell = csvSafe(raw);
    // A carriage return alone ends a row in most spreadsheets: it is quoted like a line feed.
    if (!cell.contains(u',') && !cell.contains(u'"') && !cell.contains(u'\n') && !cell.contains(u'\r'))
        return cell;
    QString quoted = cell;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

} // namespace

QString csvSafe(const QString& text) {
    if (text.isEmpty())
        return text;
    const QChar first = text.front();
    if (first == u'=' || first == u'@' || first == u'\t' || first == u'\r')
        return u'\'' + text;
    if (first == u'+' || first == u'-') {
        // After the sign only digits, spaces, brackets, dots and hyphens may follow: "-12.50"
        // passes, while "-1+2" and a lone "+" get the apostrophe.
        bool numberish = text.size() > 1;
        for (qsizetype i = 1; i < text.size() && numberish; ++i) {
            const QChar ch = text[i];
            numberish =
                (ch >= u'0' && ch <= u'9') || ch.isSpace() || ch == u'(' || ch == u')' || ch == u'.' || ch == u'-';
        }
        // A lone "-" is an empty figure, not a formula.
        if (text == QStringLiteral("-"))
            numberish = true;
        if (!numberish)
            return u'\'' + text;
    }
    return text;
}

QString buildCsv(const QStringList& header, const std::vector<QStringList>& rows) {
    QString out;
    const auto line = [&out](const QStringList& cells) {
        for (qsizetype i = 0; i < cells.size(); ++i) {
            if (i > 0)
                out += u',';
            out += esc(cells[i]);
        }
        out += u'\n';
    };
    line(header);
    for (const QStringList& row : rows)
        line(row);
    return out;
}

QByteArray csvBytes(const QString& text) {
    // This byte order mark lets spreadsheet programs recognise the text as UTF-8.
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

} // namespace glimmerpad::utils
