#pragma once

#include <QString>
#include <QStringList>

#include <iosfwd>
#include <optional>
#include <variant>
#include <vector>

namespace glimmerpad::receipt {

enum class ReceiptAlign { left, center, right };

// One line of text; big prints at double width and double height.
struct TextOp {
    QString text;
    ReceiptAlign align = ReceiptAlign::left;
    bool bold = false;
    bool big = false;
    bool operator==(const TextOp&) const = default;
};

// A label left-aligned in the first 8/12 of the line and a value right-aligned in the last 4/12.
struct RowOp {
    QString left;
    QString right;
    bool bold = false;
    bool operator==(const RowOp&) const = default;
};

// Equal columns, one per cell, each cell right-aligned. The cell count must divide 12.
struct TableRowOp {
    QStringList cells;
    bool bold = false;
    ReceiptAlign align = ReceiptAlign::right;
    bool operator==(const TableRowOp&) const = default;
};

// 48 "=" when doubleLine, else 48 "-".
struct RuleOp {
    bool doubleLine = false;
    bool operator==(const RuleOp&) const = default;
};

// Feeds the lines; a count outside 0..255 prints nothing.
struct FeedOp {
    int lines = 1;
    bool operator==(const FeedOp&) const = default;
};

// The image in the file at path (the store logo), centred.
struct RasterOp {
    QString path;
    bool operator==(const RasterOp&) const = default;
};

// Five line feeds and a full cut.
struct CutOp {
    bool operator==(const CutOp&) const = default;
};

// One printer-neutral step of a receipt; the encoder tells the kinds apart.
using ReceiptOp = std::variant<TextOp, RowOp, TableRowOp, RuleOp, FeedOp, RasterOp, CutOp>;
using ReceiptOps = std::vector<ReceiptOp>;

// One readable line per operation, for test failures and debugging.
QString describeOp(const ReceiptOp& op);
std::ostream& operator<<(std::ostream& out, const ReceiptOp& op);

// The row of a label picked from the receipt language's set and, when a second set is given, the
// second language's label alone on the line under it.
template <class Strings, class Label>
ReceiptOps bilingualRow(const Strings& primary, const Strings* secondary, Label label, const QString& value,
                        bool bold = false) {
    ReceiptOps out{RowOp{label(primary), value, bold}};
    if (secondary)
        out.push_back(TextOp{label(*secondary), ReceiptAlign::left, bold, false});
    return out;
}

template <class Strings, class Label>
ReceiptOps bilingualText(const Strings& primary, const Strings* secondary, Label label,
                         ReceiptAlign align = ReceiptAlign::left, bool bold = false) {
    ReceiptOps out{TextOp{label(primary), align, bold, false}};
    if (secondary)
        out.push_back(TextOp{label(*secondary), align, bold, false});
    return out;
}

inline void append(ReceiptOps& out, ReceiptOps more) {
    out.insert(out.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

// The head of every ticket, session and report receipt: logo (when a path is given), the big
// centred store name, a feed, the address lines, the formatted phone, a feed.
ReceiptOps buildStoreHeaderOps(const std::optional<QString>& logoPath, const QString& address,
                               const QString& storeName, const QString& phone);

} // namespace glimmerpad::receipt
