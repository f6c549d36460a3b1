/*
 * Turns receipt operations into readable text and builds the block of operations that opens a
 * receipt. describeOp picks a formatter by the kind held in the variant, and the stream operator
 * prints that same text. buildStoreHeaderOps sends nothing to a printer: it returns a list whose
 * order is the printing order.
 */
#include "core/receipt/receipt_op.h"

#include "core/utils/phone.h"
#include "core/utils/store_address_format.h"

#include <ostream>

namespace glimmerpad::receipt {

namespace {

const char* alignName(ReceiptAlign align) {
    switch (align) {
    case ReceiptAlign::left: return "left";
    case ReceiptAlign::center: return "center";
    case ReceiptAlign::right: return "right";
    }
    // Reached only by a value outside the three enumerators, such as one made by a cast.
    return "left";
}

// The quotes make empty text and outer spaces visible; quotes inside the text are not escaped.
QString quoted(const QString& text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

QString describeOp(const ReceiptOp& op) {
    // std::visit needs an overload for each kind in the variant, so a new kind without one here
    // does not compile.
    struct Describe {
        QString operator()(const TextOp& t) const {
            // One arg call fills all the places in a single pass, so a "%1" inside the receipt
            // text stays as it is. A bold centred "Hi" gives: Text(center,bold) "Hi".
            return QStringLiteral("Text(%1%2%3) %4")
                .arg(QLatin1String(alignName(t.align)), t.bold ? QStringLiteral(",bold") : QString(),
                     t.big ? QStringLiteral(",big") : QString(), quoted(t.text));
        }
        QString operator()(const RowOp& r) const {
            return QStringLiteral("Row(%1) %2 | %3")
                .arg(r.bold ? QStringLiteral("bold") : QString(), quoted(r.left), quoted(r.right));
        }
        QString operator()(const TableRowOp& t) const {
            QStringList cells;
            for (const QString& c : t.cells)
                cells << quoted(c);
            return QStringLiteral("Table(%1%2) %3")
                .arg(QLatin1String(alignName(t.align)), t.bold ? QStringLiteral(",bold") : QString(),
                     cells.join(QStringLiteral(" | ")));
        }
        QString operator()(const RuleOp& r) const {
            return r.doubleLine ? QStringLiteral("Rule(double)") : QStringLiteral("Rule");
        }
        QString operator()(const FeedOp& f) const { return QStringLiteral("Feed(%1)").arg(f.lines); }
        QString operator()(const RasterOp& r) const { return QStringLiteral("Raster %1").arg(quoted(r.path)); }
        QString operator()(const CutOp&) const { return QStringLiteral("Cut"); }
    };
    return std::visit(Describe{}, op);
}

std::ostream& operator<<(std::ostream& out, const ReceiptOp& op) {
    return out << describeOp(op).toStdString();
}

ReceiptOps buildStoreHeaderOps(const std::optional<QString>& logoPath, const QString& address,
                               const QString& storeName, const QString& phone) {
    ReceiptOps ops;
    // An absent path and an empty one both leave the logo out.
    if (logoPath && !logoPath->isEmpty())
        ops.push_back(RasterOp{*logoPath});
    // The last two values are bold and big, in that order: the name is big but not bold.
    ops.push_back(TextOp{storeName, ReceiptAlign::center, false, true});
    ops.push_back(FeedOp{1});
    for (const QString& line : utils::splitStoreAddressLines(address))
        ops.push_back(TextOp{line, ReceiptAlign::center});
    if (!phone.isEmpty())
        ops.push_back(TextOp{utils::formatPhone(phone), ReceiptAlign::center});
    ops.push_back(FeedOp{1});
    return ops;
}

} // namespace glimmerpad::receipt
