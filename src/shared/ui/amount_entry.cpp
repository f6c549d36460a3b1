/*
 * Holds the amount being typed as text and edits it key by key. In cents mode a key drops the
 * point, treats the digits as whole cents and formats them again; in plain mode the text changes
 * at its end. The number is read from the text only on request.
 */
#include "shared/ui/amount_entry.h"

#include "core/utils/money.h"

#include <QLocale>

#include <cmath>

namespace glimmerpad {

AmountEntry AmountEntry::fromValue(std::optional<double> value, bool autoDecimal) {
    AmountEntry e;
    e.autoDecimal_ = autoDecimal;
    // Zero starts as nothing entered, just like an absent or non-finite value.
    if (!value || *value == 0 || !std::isfinite(*value))
        return e;
    if (autoDecimal) {
        e.text_ = fromCents(qint64(std::round(*value * 100)));  // halves away from zero
    } else {
        e.text_ = QString::number(*value, 'f', QLocale::FloatingPointShortest);
        if (e.text_.endsWith(QLatin1String(".0")))
            e.text_.chop(2);
    }
    return e;
}

double AmountEntry::value() const {
    bool ok = false;
    const double v = text_.toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

QString AmountEntry::digitsOf(const QString& text) {
    QString d = text;
    d.remove(QLatin1Char('.'));
    return d;
}

QString AmountEntry::fromCents(qint64 cents) {
    const qint64 magnitude = cents < 0 ? -cents : cents;
    return QStringLiteral("%1%2.%3")
        .arg(cents < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

void AmountEntry::digit(QChar d) {
    if (!d.isDigit())
        return;
    if (autoDecimal_) {
        // A digit more is refused once the amount would pass the largest single amount.
        const QString candidate = digitsOf(text_) + d;
        bool ok = false;
        // "0.12" and a 5 make "0125", read as 125 cents and shown as "1.25". Digits too long for a
        // qint64 are refused as well.
        const qint64 cents = candidate.toLongLong(&ok);
        if (!ok || cents > kMaxSingleAmount.cents())
            return;
        text_ = fromCents(cents);
        return;
    }
    // At most two decimals: "12.5" takes another digit, "12.50" does not.
    const qsizetype point = text_.indexOf(QLatin1Char('.'));
    if (point >= 0 && text_.size() - point - 1 >= 2)
        return;
    // A lone zero is replaced, so 0 then 5 gives "5", not "05".
    if (text_ == QLatin1String("0"))
        text_ = d;
    else
        text_ += d;
}

void AmountEntry::backspace() {
    if (!autoDecimal_) {
        if (!text_.isEmpty())
            text_.chop(1);
        return;
    }
    QString digits = digitsOf(text_);
    if (digits.isEmpty())
        return;
    // "1.25" becomes "125", then "12", shown as "0.12".
    digits.chop(1);
    const qint64 rest = digits.toLongLong();
    // 0.05 backspaced is nothing entered, not 0.00.
    text_ = digits.isEmpty() || rest == 0 ? QString() : fromCents(rest);
}

} // namespace glimmerpad
