/*
 * Checks the amount keypad on two levels: AmountEntry, which turns key presses into a text and a
 * value, and AmountNumpadViewModel, which adds prefix and suffix, a maximum, whole cents and
 * signals. The table-driven tests replay key strings and compare the texts after each press,
 * joined with '|'. Each test builds its own objects; the active language is the state they share,
 * so a test that changes it has to put it back.
 */
#include "shared/l10n/app_localizations.h"
#include "shared/ui/amount_entry.h"
#include "shared/ui/amount_numpad_view_model.h"

#include <QSignalSpy>
#include <QStringList>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace glimmerpad;

namespace {

// Presses the keys of `keys` one by one ('<' is backspace, 'C' clear) and returns the texts
// shown after each press.
QStringList press(AmountEntry& entry, const std::string& keys) {
    QStringList shown;
    for (char k : keys) {
        if (k == '<')
            entry.backspace();
        else if (k == 'C')
            entry.clear();
        else
            entry.digit(QLatin1Char(k));
        // Added even when the press changed nothing, so there is one text per key.
        shown << entry.text();
    }
    return shown;
}

} // namespace

TEST(AmountEntry, KeySequencesGiveTheShownAmounts) {
    // `start` is the amount the entry opens on, if there is one, and `cents` picks the mode.
    // `shown` leaves out the text before the first key, and `value` is the amount after the last.
    // A trailing '|' means the last text is empty: "<<" on an empty entry gives "|", two empty
    // texts.
    struct Case { const char* name; std::optional<double> start; bool cents; std::string keys; const char* shown; double value; };
    // With cents, digits push in from the right and zeros count as digits: 0 then 5 shows 0.00,
    // 0.05, and one backspace empties it. 99999.99 has seven digits, so two more nines fit and the
    // third is ignored. In plain mode a 7 replaces a lone 0, and a third decimal is ignored.
    const Case cases[] = {
        {"cents shift in from the right", {}, true, "125", "0.01|0.12|1.25", 1.25},
        {"cents backspace back to empty", {}, true, "125<<<", "0.01|0.12|1.25|0.12|0.01|", 0},
        {"cents leading zeros count", {}, true, "0512", "0.00|0.05|0.51|5.12", 5.12},
        {"cents 0.05 backspaced is empty", {}, true, "05<", "0.00|0.05|", 0},
        {"cents nine digits at most", 99999.99, true, "999", "999999.99|9999999.99|9999999.99", 9999999.99},
        {"cents backspace on empty", {}, true, "<<", "|", 0},
        {"cents from a value", 12.34, true, "<", "1.23", 1.23},
        {"cents clear", 12.34, true, "C7", "|0.07", 0.07},
        {"plain no leading zero", {}, false, "07", "0|7", 7},
        {"plain two decimals at most", 12.5, false, "34", "12.53|12.53", 12.53},
        {"plain whole digits unlimited", {}, false, "1234567890123", "1|12|123|1234|12345|123456|1234567|12345678|123456789|1234567890|12345678901|123456789012|1234567890123", 1234567890123.0},
        {"plain backspace", 100.0, false, "<<<<", "10|1||", 0},
        {"plain backspace on empty", {}, false, "<", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AmountEntry entry = AmountEntry::fromValue(c.start, c.cents);
        EXPECT_EQ(press(entry, c.keys).join(QLatin1Char('|')), QString::fromLatin1(c.shown));
        EXPECT_DOUBLE_EQ(entry.value(), c.value);
    }
}

TEST(AmountEntry, FromValueAndCentsText) {
    struct Case { std::optional<double> value; bool cents; const char* text; };
    // No value and 0.0 both open as an empty text. With cents the value is rounded to two decimals
    // (19.999 gives 20.00); plain mode shows no needless zeros (12.5, not 12.50). 12345678.90 has
    // ten digits: the limit of nine holds for typing, not for the opening amount.
    const Case cases[] = {
        {{}, true, ""}, {{}, false, ""}, {0.0, true, ""}, {0.0, false, ""},
        {12.345, true, "12.35"}, {19.999, true, "20.00"}, {7.0, true, "7.00"}, {12345678.9, true, "12345678.90"},
        {100.0, false, "100"}, {12.0, false, "12"}, {12.5, false, "12.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(AmountEntry::fromValue(c.value, c.cents).text(), QString::fromLatin1(c.text));
    }
    // Unlike an entry opened on 0.0, zero cents reads 0.00. The -5 case guards the sign: -5 / 100
    // is 0 in whole numbers, so the minus has to come from the amount itself and not from its
    // dollar part.
    EXPECT_EQ(AmountEntry::fromCents(1234), QStringLiteral("12.34"));
    EXPECT_EQ(AmountEntry::fromCents(5), QStringLiteral("0.05"));
    EXPECT_EQ(AmountEntry::fromCents(0), QStringLiteral("0.00"));
    EXPECT_EQ(AmountEntry::fromCents(-5), QStringLiteral("-0.05"));
}

// Each money keypad of the program as its screen configures it: from the first key on, the amount
// shown reads as what OK answers. The shown text is read as a cashier reads it, in dollars.
TEST(AmountNumpad, EachKeypadShowsWhatItRecordsAtEveryKey) {
    struct Case {
        const char* keypad;
        std::optional<double> initial;
        bool cents;
        std::string keys;
        const char* shown; // before any key, then after each
        // In cents, matched by position with the texts in `shown`, so one more than there are
        // keys.
        std::vector<qint64> recorded;
    };
    const Case cases[] = {
        {"cash tender", {}, true, "30", "$0.00|$0.03|$0.30", {0, 3, 30}},
        {"starting float", 0.0, true, "100", "$0.00|$0.01|$0.10|$1.00", {0, 1, 10, 100}},
        {"split row opened on its amount", 12.5, true, "<C7", "$12.50|$1.25|$0.00|$0.07", {1250, 125, 0, 7}},
        {"ticket amount", 20.0, true, "5<<", "$20.00|$200.05|$20.00|$2.00", {2000, 20005, 2000, 200}},
        {"whole dollars", {}, false, "120<", "$0|$1|$12|$120|$12", {0, 100, 1200, 12000, 1200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keypad);
        AmountNumpadViewModel vm;
        vm.setAllowDecimal(c.cents);
        // Without an opening amount setInitial() is not called, which covers the state of a new
        // view model too.
        if (c.initial)
            vm.setInitial(*c.initial);
        QStringList shown{vm.amountText()};
        std::vector<qint64> recorded{vm.cents()};
        for (const char k : c.keys) {
            // The keypad's backspace key does not fit in a char, so '<' stands for it in the key
            // strings; 'C' is passed as it is.
            vm.key(k == '<' ? QStringLiteral("⌫") : QString(QLatin1Char(k)));
            shown << vm.amountText();
            recorded.push_back(vm.cents());
        }
        EXPECT_EQ(shown.join(QLatin1Char('|')), QString::fromUtf8(c.shown));
        EXPECT_EQ(recorded, c.recorded);
        for (std::size_t i = 0; i < recorded.size() && i < static_cast<std::size_t>(shown.size()); ++i) {
            QString read = shown.at(static_cast<qsizetype>(i));
            read.remove(QLatin1Char('$'));
            EXPECT_EQ(qRound64(read.toDouble() * 100), recorded[i]) << "step " << i << ": " << read.toStdString();
        }
        ASSERT_TRUE(vm.submit());
    }
}

TEST(AmountNumpad, MaximumWarnsAndDisablesOkAboveHalfACent) {
    setActiveLanguage(AppLanguage::English);
    AmountNumpadViewModel vm;
    vm.setMaxValue(50.0);
    // An amount equal to the maximum is still allowed.
    vm.setInitial(50.0);
    EXPECT_EQ(vm.amountText(), QStringLiteral("$50.00"));
    EXPECT_FALSE(vm.overMax());
    EXPECT_TRUE(vm.okEnabled());
    vm.key(QStringLiteral("1"));  // 50.00 -> 500.01
    EXPECT_EQ(vm.text(), QStringLiteral("500.01"));
    EXPECT_TRUE(vm.overMax());
    EXPECT_FALSE(vm.okEnabled());
    // submit() refuses by itself and does not rely on the OK button being disabled.
    EXPECT_FALSE(vm.submit());
    EXPECT_EQ(vm.maxWarning(), QStringLiteral("Max $50.00"));

    AmountNumpadViewModel exact;
    exact.setMaxValue(50.0);
    // One cent over is enough, and an opening amount is held to the maximum just like a typed one.
    exact.setInitial(50.01);
    EXPECT_TRUE(exact.overMax());
    // Switched after the view model was built: the warning has to follow the language active when
    // it is read.
    setActiveLanguage(AppLanguage::TraditionalChinese);
    EXPECT_EQ(exact.maxWarning(), QString::fromUtf8("上限 $50.00"));
    // Put back for the tests that run later in this process and expect English.
    setActiveLanguage(AppLanguage::English);

    // Without decimals the maximum loses them too, 12 and not 12.00, and the suffix appears in
    // both the warning and the amount.
    AmountNumpadViewModel whole;
    whole.setAllowDecimal(false);
    whole.setPrefix(QString());
    whole.setSuffix(QStringLiteral(" pcs"));
    whole.setMaxValue(12.0);
    EXPECT_EQ(whole.maxWarning(), QStringLiteral("Max 12 pcs"));
    EXPECT_EQ(whole.amountText(), QStringLiteral("0 pcs"));
}

TEST(AmountNumpad, NotifiesOnlyRealChangesExceptQuickAmounts) {
    AmountNumpadViewModel vm;
    QSignalSpy changed(&vm, &AmountNumpadViewModel::valueEdited);
    QSignalSpy submitted(&vm, &AmountNumpadViewModel::submitted);
    vm.key(QStringLiteral("0"));  // shows 0.00 but the value stays 0
    EXPECT_EQ(vm.text(), QStringLiteral("0.00"));
    EXPECT_EQ(changed.count(), 0);
    vm.key(QStringLiteral("5"));
    // An ASSERT, because last() on an empty spy is invalid; the test has to stop here if no signal
    // came.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.last().at(0).toLongLong(), 5) << "whole cents";
    vm.quickAmount(20);
    vm.quickAmount(20);
    // One signal from the 5 and one from each quick amount.
    EXPECT_EQ(changed.count(), 3) << "a quick amount equal to the value still tells the caller";
    EXPECT_EQ(changed.last().at(0).toLongLong(), 2000);
    EXPECT_EQ(vm.text(), QStringLiteral("20.00"));
    vm.key(QStringLiteral("C"));
    EXPECT_EQ(vm.amountText(), QStringLiteral("$0.00"));
    EXPECT_TRUE(vm.submit());
    ASSERT_EQ(submitted.count(), 1);
    EXPECT_EQ(submitted.last().at(0).toLongLong(), 0) << "nothing typed confirms 0";
}

TEST(AmountNumpad, AnswersWholeCentsAndRefusesWhatNoAmountHolds) {
    AmountNumpadViewModel vm;
    QSignalSpy submitted(&vm, &AmountNumpadViewModel::submitted);
    for (const char* k : {"1", "2", "3", "4"})
        vm.key(QString::fromLatin1(k));
    EXPECT_EQ(vm.cents(), 1234);
    ASSERT_TRUE(vm.submit());
    EXPECT_EQ(submitted.last().at(0).toLongLong(), 1234);

    AmountNumpadViewModel plain;
    plain.setAllowDecimal(false);
    QSignalSpy edited(&plain, &AmountNumpadViewModel::valueEdited);
    // A qint64 ends at 9,223,372,036,854,775,807. Sixteen nines are about 1.0e18 cents and fit;
    // seventeen are about 1.0e19 and do not. The text still takes the last digit, but no value is
    // announced and OK goes off.
    for (int i = 0; i < 17; ++i)
        plain.key(QStringLiteral("9"));
    EXPECT_EQ(plain.text(), QStringLiteral("99999999999999999"));
    EXPECT_EQ(edited.count(), 16) << "the seventeenth nine is more dollars than cents can count";
    EXPECT_FALSE(plain.okEnabled());
    EXPECT_FALSE(plain.submit());
    // Back to sixteen nines, which fit again, so the keypad recovers without a clear.
    plain.key(QStringLiteral("⌫"));
    EXPECT_TRUE(plain.okEnabled());
}

TEST(AmountNumpad, ChangeDueLineAndCallerGate) {
    AmountNumpadViewModel vm;
    // Before any change is set a dash stands in its place, which keeps "not known" apart from
    // $0.00.
    EXPECT_EQ(vm.changeDueText(), QStringLiteral("—"));
    vm.setChangeDue(1234.5);
    EXPECT_EQ(vm.changeDueText(), QStringLiteral("$1,234.50"));
    EXPECT_TRUE(vm.changePositive());
    vm.setChangeDue(0.0);
    EXPECT_FALSE(vm.changePositive());
    // No maximum is set here, so the caller's gate alone turns OK off.
    vm.setConfirmEnabled(false);
    EXPECT_FALSE(vm.okEnabled());
    vm.setChangeDue(-3.5);
    // The minus goes before the prefix, not between it and the digits.
    EXPECT_EQ(vm.changeDueText(), QStringLiteral("-$3.50"));
}
