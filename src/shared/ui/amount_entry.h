#pragma once

#include <QString>

#include <optional>

namespace glimmerpad {

// The text behind an on-screen amount keypad. Cents mode shifts digits in from the right
// behind a fixed point (1, 2, 5 gives 0.01, 0.12, 1.25) up to the largest single amount the primary
// takes (kMaxSingleAmount, 9,999,999.99); plain mode appends them as typed.
class AmountEntry {
public:
    AmountEntry() = default;
    static AmountEntry fromValue(std::optional<double> value, bool autoDecimal = false);

    const QString& text() const { return text_; }
    bool autoDecimal() const { return autoDecimal_; }
    // The text read as a number; empty or unreadable text is 0.
    double value() const;

    void digit(QChar d);
    void backspace();
    void clear() { text_.clear(); }

    // cents / 100 with exactly two decimals (1234 gives "12.34", -5 gives "-0.05").
    static QString fromCents(qint64 cents);

private:
    static QString digitsOf(const QString& text);

    QString text_;
    bool autoDecimal_ = false;
};

} // namespace glimmerpad
