#include "core/utils/voucher_serial.h"

#include <gtest/gtest.h>

namespace glimmerpad::utils {
namespace {

TEST(VoucherSerialFilter, KeepsTheAllowedCanonicalCharactersAndPlacesTheCaret) {
    struct Case {
        const char* name;
        QString typed;
        int caret;
        bool composing;
        QString text;
        int expectedCaret;
    };
    const QString forty = QString(40, u'A');
    const Case cases[] = {
        {"lower case", QStringLiteral("ab-1"), 4, false, QStringLiteral("AB-1"), 4},
        {"full width", QString::fromUtf8("ＧＣ１２"), 4, false, QStringLiteral("GC12"), 4},
        {"ideographic space and blanks", QString::fromUtf8("GC\u300012 3"), 7, false, QStringLiteral("GC123"), 5},
        {"hash, dot and Chinese", QString::fromUtf8("#A.禮B"), 3, false, QStringLiteral("AB"), 1},
        {"forty pasted keep 32", forty, 40, false, QString(32, u'A'), 32},
        {"caret before the drop", QStringLiteral("A#B"), 1, false, QStringLiteral("AB"), 1},
        {"non-BMP dropped", QString::fromUtf8("A\U0001F600B"), 3, false, QStringLiteral("AB"), 1},
        {"caret after non-BMP", QString::fromUtf8("A\U0001F600B"), 4, false, QStringLiteral("AB"), 2},
        {"composing untouched", QString::fromUtf8("gc禮"), 3, true, QString::fromUtf8("gc禮"), 3},
        {"unchanged keeps caret", QStringLiteral("AB"), 1, false, QStringLiteral("AB"), 1},
        {"no caret means the end", QStringLiteral("ab"), -1, false, QStringLiteral("AB"), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VoucherSerialEdit out = filterVoucherSerialEdit(c.typed, c.caret, c.composing);
        EXPECT_EQ(out.text, c.text);
        EXPECT_EQ(out.caret, c.expectedCaret);
    }
}

} // namespace
} // namespace glimmerpad::utils
