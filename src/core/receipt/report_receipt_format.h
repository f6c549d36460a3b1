#pragma once

// The notation shared by the session and report receipts: amounts, counts and rates as printed,
// and rows and titles by label number in the receipt language.

#include "core/receipt/receipt_op.h"
#include "core/utils/money.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <initializer_list>

namespace glimmerpad::receipt::report_format {

QString money(Money amount);
QString minus(Money amount);         // "-" + money: the amount is a magnitude
QString signedMoney(Money amount);   // "+$3.00" above zero, "-$12.50" below
QString count(long long n);
QString countAndMoney(long long n, Money amount);     // "3 · $150.00"
bool nonZero(Money amount);
QString pct0(double fraction);                      // 0.4 → "40%"
QString pct1(double fraction);                      // 0.425 → "42.5%"
QString hours(long long minutes);                   // 135 → "2.25 h"
QString hoursAndMinutes(long long minutes);         // 125 → "2h 5m"
QString monthDayYear(const QDateTime& instant);     // 03/05/2026

template <class Labels>
struct NumberedLayout {
    explicit NumberedLayout(const Labels& l) : labels(l) {}

    void row(int n, const QString& value, bool bold = false) {
        append(ops, bilingualRow(labels, labels.secondary, [n](const Labels& s) { return s.label(n); }, value, bold));
    }
    // A text built from each language's labels, under one another in a bilingual receipt.
    template <class Text>
    void line(Text text, ReceiptAlign align = ReceiptAlign::left, bool bold = false) {
        append(ops, bilingualText(labels, labels.secondary, text, align, bold));
    }
    void title(int n, ReceiptAlign align = ReceiptAlign::left) {
        line([n](const Labels& s) { return s.label(n); }, align, true);
    }
    void headerTable(std::initializer_list<int> numbers) {
        for (const Labels* set : {&labels, labels.secondary}) {
            if (!set)
                continue;
            QStringList cells;
            for (int n : numbers)
                cells << set->label(n);
            ops.push_back(TableRowOp{cells, true, ReceiptAlign::right});
        }
    }
    void table(const QStringList& cells) { ops.push_back(TableRowOp{cells, false, ReceiptAlign::right}); }
    void rule() { ops.push_back(RuleOp{false}); }
    void feed(int lines) { ops.push_back(FeedOp{lines}); }

    const Labels& labels;
    ReceiptOps ops;
};

} // namespace glimmerpad::receipt::report_format
