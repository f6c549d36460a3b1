/*
 * Pins down the bytes that the encoder writes for receipt operations. Many tests compare hex dumps
 * of exact bytes; where the layout is the point, the bytes go back through the renderer and are
 * compared as printed text. The rest cover control characters in outside text, logos read from
 * image files, the operations of the store header and the GBK table for Chinese text.
 */
#include "core/receipt/escpos_text_fixture.h"
#include "core/receipt/gbk_table.h"
#include "core/receipt/receipt_encoder.h"
#include "support/temp_dir.h"

#include <QImage>

#include <gtest/gtest.h>

namespace glimmerpad::receipt {
namespace {

using test::bytesOf;
using test::hexBytes;

QByteArray enc(const ReceiptOps& ops) {
    return ReceiptEncoder::encode(ops);
}

// The bytes after the leading printer reset.
QByteArray body(const ReceiptOps& ops) {
    const QByteArray all = enc(ops);
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(all.startsWith(bytesOf({0x1B, 0x40})));
    return all.mid(2);
}

TEST(ReceiptEncoder, WritesTheExactBytesOfEachOperation) {
    struct Case {
        const char* name;
        ReceiptOps ops;
        QByteArray expected;
    };
    // Moves to dot 0. Each line of text and each row starts with it; feeds, cuts and images do
    // not.
    const QByteArray pos0 = bytesOf({0x1B, 0x24, 0x00, 0x00});
    // Alignment, bold and size commands appear only when the style changes, while 1C 2E (Kanji
    // off) goes before each plain run. A row's value is placed by dots: F2 01 is 498, which is 570
    // less 12 for each of the six characters of "$10.00". A feed count is a single byte, so counts
    // outside 0 to 255 write nothing.
    const Case cases[] = {
        {"right bold text", {TextOp{"Total", ReceiptAlign::right, true}},
         pos0 + bytesOf({0x1B, 0x61, 0x32, 0x1B, 0x45, 0x01, 0x1C, 0x2E}) + "Total" + bytesOf({0x0A})},
        {"label and value row", {RowOp{"Subtotal", "$10.00"}},
         pos0 + bytesOf({0x1C, 0x2E}) + "Subtotal" + bytesOf({0x1B, 0x24, 0xF2, 0x01, 0x1B, 0x61, 0x32, 0x1C, 0x2E}) +
             "$10.00" + bytesOf({0x0A})},
        {"feed 0", {FeedOp{0}}, bytesOf({0x1B, 0x64, 0x00})},
        {"feed 255", {FeedOp{255}}, bytesOf({0x1B, 0x64, 0xFF})},
        {"feed 256 prints nothing", {FeedOp{256}}, QByteArray()},
        {"feed -1 prints nothing", {FeedOp{-1}}, QByteArray()},
        {"cut", {CutOp{}}, bytesOf({0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x1D, 0x56, 0x30})},
        {"double rule after a bold big line",
         {TextOp{"X", ReceiptAlign::left, true, true}, RuleOp{true}},
         pos0 + bytesOf({0x1B, 0x45, 0x01, 0x1D, 0x21, 0x11, 0x1C, 0x2E}) + "X" + bytesOf({0x0A}) + pos0 +
             bytesOf({0x1B, 0x45, 0x00, 0x1D, 0x21, 0x00, 0x1C, 0x2E}) + QByteArray(48, '=') + bytesOf({0x0A})},
        {"a centred line after a left one changes only the alignment",
         {TextOp{"a"}, TextOp{"b", ReceiptAlign::center}},
         pos0 + bytesOf({0x1C, 0x2E}) + "a" + bytesOf({0x0A}) + pos0 + bytesOf({0x1B, 0x61, 0x31, 0x1C, 0x2E}) + "b" +
             bytesOf({0x0A})},
        {"Latin-1 text goes byte for byte", {TextOp{QStringLiteral("Café")}},
         pos0 + bytesOf({0x1C, 0x2E}) + "Caf" + bytesOf({0xE9, 0x0A})},
        {"punctuation is swapped", {TextOp{QStringLiteral("Ann\u2019s \u2022 a\u00A0b \u00BB\u00B4")}},
         pos0 + bytesOf({0x1C, 0x2E}) + "Ann's . a b \"'" + bytesOf({0x0A})},
        {"mixed text in Kanji runs", {TextOp{QStringLiteral("Tip 小費")}},
         pos0 + bytesOf({0x1C, 0x2E}) + "Tip " + bytesOf({0x1C, 0x26, 0xD0, 0xA1, 0xD9, 0x4D, 0x0A})},
        {"a character without a GBK code goes as its low byte", {TextOp{QStringLiteral("\u21A9 x")}},
         pos0 + bytesOf({0x1C, 0x26, 0xA9, 0x1C, 0x2E}) + " x" + bytesOf({0x0A})},
    };
    for (const Case& c : cases) {
        // Puts the case name into the failure message, since one check serves all cases.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hexBytes(body(c.ops)), hexBytes(c.expected));
    }
    EXPECT_EQ(hexBytes(enc({})), "1B 40") << "an empty receipt is the reset alone";
}

TEST(ReceiptEncoder, LatinTextNeverSwitchesToKanjiAndAnyWideCharacterDoes) {
    // ÿ is U+00FF, the last character that fits in one byte.
    const QByteArray plain = enc({TextOp{QStringLiteral("Zoë ÿ ± 100%")}, RowOp{"Tax (8.875%)", "$1.00"}});
    EXPECT_FALSE(plain.contains(bytesOf({0x1C, 0x26})));
    // A swapped punctuation mark still decides the path; the bytes are those of the plain text.
    EXPECT_EQ(hexBytes(body({TextOp{QStringLiteral("It\u2019s")}})), hexBytes(body({TextOp{"It's"}})));
}

TEST(ReceiptEncoder, SplitsLongRowsIntoContinuationLines) {
    // The label column holds 31 characters, so the a's fill the first line and the b's land on the
    // second.
    const QString label = QString(31, 'a') + QString(9, 'b');
    const QByteArray pos0 = bytesOf({0x1B, 0x24, 0x00, 0x00});
    // The second line sets the alignment back to left, because the value had set it to right. It
    // also places an empty value: 3A 02 is dot 570, with no characters to take off.
    const QByteArray expected = pos0 + bytesOf({0x1C, 0x2E}) + QByteArray(31, 'a') +
                                bytesOf({0x1B, 0x24, 0xF2, 0x01, 0x1B, 0x61, 0x32, 0x1C, 0x2E}) + "$10.00" +
                                bytesOf({0x0A}) + pos0 + bytesOf({0x1B, 0x61, 0x30, 0x1C, 0x2E}) + QByteArray(9, 'b') +
                                bytesOf({0x1B, 0x24, 0x3A, 0x02, 0x1B, 0x61, 0x32, 0x1C, 0x2E, 0x0A});
    EXPECT_EQ(hexBytes(body({RowOp{label, "$10.00"}})), hexBytes(expected));

    // Chinese labels stay below the column's 31 units: 15 characters on a line.
    const QString chinese = QString(20, QChar(0x5C0F));   // 小
    const QString rendered = test::renderEscPos(enc({RowOp{chinese, "$1.00"}}));
    EXPECT_EQ(rendered.toStdString(), (QString(15, QChar(0x5C0F)) + QString(13, ' ') +
                                       QStringLiteral("$1.00\n") + QString(5, QChar(0x5C0F)) + QStringLiteral("\n"))
                                          .toStdString());

    // Four cells hold 11 characters each; the rest follows in the same column.
    const QString cells = test::renderEscPos(enc({TableRowOp{{"123456789012345", "b", "c", "d"}}}));
    EXPECT_EQ(cells.toStdString(), " 12345678901           b           c           d\n"
                                   "        2345\n");
}

TEST(ReceiptEncoder, TableRowsNeedACellCountThatDivides12) {
    // A bad row makes the whole encode() call throw, even after a valid operation, so no half
    // receipt is returned. Zero cells are refused too.
    for (int n : {0, 5, 7, 11, 13})
        EXPECT_THROW(enc({TextOp{"before"}, TableRowOp{QStringList(n, "x")}}), std::invalid_argument) << n;
    for (int n : {1, 2, 3, 4, 6, 12})
        EXPECT_NO_THROW(enc({TableRowOp{QStringList(n, "x")}})) << n;
}

// Text from outside (names, notes, the store's address) must never reach the printer as commands.
TEST(ReceiptEncoder, ControlBytesInTextPrintAsNothing) {
    // ESC, GS and FS are dropped together with the character after them (p, V and &), and NUL,
    // 0x19, newline and tab are dropped alone. What stays is "Bob", 0xFA, "0" and "!".
    const QString drawerAndCut = QStringLiteral("Bob") + QChar(0x1B) + QStringLiteral("p") + QChar(0) + QChar(0x19) +
                                 QChar(0xFA) + QChar(0x1D) + QStringLiteral("V0") + QChar(0x1C) + QStringLiteral("&") +
                                 QChar('\n') + QChar('\t') + QStringLiteral("!");
    const QByteArray pos0 = bytesOf({0x1B, 0x24, 0x00, 0x00});
    EXPECT_EQ(hexBytes(body({TextOp{drawerAndCut}})),
              hexBytes(pos0 + bytesOf({0x1C, 0x2E}) + "Bob" + bytesOf({0xFA}) + "0!" + bytesOf({0x0A})));
    // A wide character without a GBK code whose low byte is ESC (U+021B) prints as "?".
    EXPECT_EQ(hexBytes(body({TextOp{QStringLiteral("Ana \u021Biu")}})),
              hexBytes(pos0 + bytesOf({0x1C, 0x2E}) + "Ana " + bytesOf({0x1C, 0x26, '?', 0x1C, 0x2E}) + "iu" +
                       bytesOf({0x0A})));
    // Rows and table cells are cleaned the same way; the encoder's own commands are all that remain.
    const QByteArray row = body({RowOp{QStringLiteral("Cust ") + QChar(0x1B) + QStringLiteral("@x"),
                                       QChar(0x1D) + QStringLiteral("V$1")},
                                 TableRowOp{{QChar(0x1B) + QStringLiteral("d5"), "b"}}});
    EXPECT_EQ(test::renderEscPos(row).toStdString(), "Cust x                                        $1\n"
                                                     "                       5                       b\n");
    // body() has already taken off the reset, so a 1B 40 found here could only come from the text.
    EXPECT_FALSE(row.contains(bytesOf({0x1B, 0x40}))) << hexBytes(row);
    EXPECT_FALSE(row.contains(bytesOf({0x1D, 0x56})));
    EXPECT_FALSE(row.contains(bytesOf({0x1B, 0x64})));
}

QString savePng(const test::TempDir& dir, const QString& name, const QImage& image) {
    const QString path = dir.file(name);
    // The encoder leaves out a logo it cannot read, so a failed save has to show up here and not
    // as missing bands later.
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
}

TEST(ReceiptEncoder, PrintsTheLogoAsBandsOfDots) {
    test::TempDir dir;
    QImage small(2, 24, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels until it is filled.
    small.fill(Qt::transparent);
    for (int y = 0; y < 24; ++y)
        small.setPixel(0, y, qRgb(0, 0, 0));
    // The line spacing is set to 0 before the bands so that they touch, and 1B 32 restores it
    // afterwards. In each band 02 00 is the width, low byte first, followed by three bytes per dot
    // column: FF FF FF for the black one.
    const QString path = savePng(dir, "logo.png", small);
    // Column 0 dark, column 1 transparent; a height of 24 gets one extra blank band.
    EXPECT_EQ(hexBytes(body({RasterOp{path}})),
              hexBytes(bytesOf({0x1B, 0x61, 0x31, 0x1C, 0x2E, 0x1B, 0x33, 0x00,              //
                                0x1B, 0x2A, 0x21, 0x02, 0x00, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0x0A,  //
                                0x1B, 0x2A, 0x21, 0x02, 0x00, 0, 0, 0, 0, 0, 0, 0x0A,           //
                                0x1B, 0x32})));

    // One dot wider than the 360 that a band takes here, so the image has to be scaled down.
    QImage wide(361, 30, QImage::Format_RGB32);
    wide.fill(Qt::white);
    const QByteArray scaled = body({RasterOp{savePng(dir, "wide.png", wide)}});
    const QByteArray band = bytesOf({0x1B, 0x2A, 0x21, 0x68, 0x01});   // 360 dots
    EXPECT_EQ(scaled.count(band), 2) << "30 rows pad to two bands";
    // Five bytes set alignment and Kanji off, three set the spacing, each band has 5 header bytes,
    // 1080 bytes of dots and a feed, and two restore the spacing: 2182 in all.
    EXPECT_EQ(scaled.size(), 5 + 3 + 2 * (5 + 3 * 360 + 1) + 2);
    EXPECT_EQ(scaled.count(char(0xFF)), 0) << "white prints no dots";
}

TEST(ReceiptEncoder, ALogoThatCannotBeReadIsLeftOut) {
    test::TempDir dir;
    QFile notImage(dir.file("logo.png"));
    ASSERT_TRUE(notImage.open(QIODevice::WriteOnly));
    notImage.write("not an image");
    // Closing writes the buffered text to disk before the encoder opens the file.
    notImage.close();
    const ReceiptOps rest{TextOp{"Salon", ReceiptAlign::center, false, true}, FeedOp{1}};
    // Three ways to fail: no such file, a file that is not an image, and a directory.
    for (const QString& path : {dir.file("missing.png"), dir.file("logo.png"), dir.path()}) {
        ReceiptOps ops{RasterOp{path}};
        ops.insert(ops.end(), rest.begin(), rest.end());
        // The bytes equal those of a receipt without a logo, so no alignment or spacing command is
        // left behind either.
        EXPECT_EQ(hexBytes(enc(ops)), hexBytes(enc(rest))) << path.toStdString();
    }
}

TEST(ReceiptEncoder, StoreHeaderHoldsOnlyWhatTheStoreHas) {
    // A missing logo and an empty logo path are treated alike, and an address of spaces counts as
    // none. The name line and both feeds stay even when the name is empty.
    EXPECT_EQ(buildStoreHeaderOps(std::nullopt, "", "Lotus", ""),
              (ReceiptOps{TextOp{"Lotus", ReceiptAlign::center, false, true}, FeedOp{1}, FeedOp{1}}));
    EXPECT_EQ(buildStoreHeaderOps(QString(), "  ", "", ""),
              (ReceiptOps{TextOp{"", ReceiptAlign::center, false, true}, FeedOp{1}, FeedOp{1}}));
    // The address breaks at its second comma into a street line and a city line, and ten digits
    // are grouped as a phone number.
    EXPECT_EQ(buildStoreHeaderOps(QStringLiteral("/logo.png"), "12 Main St, Suite 4, Springfield, IL 62704", "Lotus",
                                  "2175550100"),
              (ReceiptOps{RasterOp{"/logo.png"}, TextOp{"Lotus", ReceiptAlign::center, false, true}, FeedOp{1},
                          TextOp{"12 Main St, Suite 4", ReceiptAlign::center},
                          TextOp{"Springfield, IL 62704", ReceiptAlign::center},
                          TextOp{"(217) 555-0100", ReceiptAlign::center}, FeedOp{1}}));
}

TEST(ReceiptEncoder, GbkTableComesFromTheConverterAndAgreesWithIconvOnChinese) {
    EXPECT_STREQ(GbkTable::source(), "qt-icu");
    const auto icu = GbkTable::fromQtConverter();
    const auto iconv = GbkTable::fromIconv();
    // Both tables are dereferenced below, so the test must stop if either could not be made.
    ASSERT_TRUE(icu && iconv);
    // Counted, so that a wrong table gives one failure and not up to 20902, the number of
    // characters in the range.
    int differing = 0;
    for (char16_t u = 0x4E00; u <= 0x9FA5; ++u)
        differing += icu->code(u) != iconv->code(u);
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(icu->code(u'總'), 0xBF82);
    // 0 stands for "no code"; this is the character whose low byte A9 is expected in the byte
    // table above.
    EXPECT_EQ(icu->code(0x21A9), 0) << "↩ has no code";
}

} // namespace
} // namespace glimmerpad::receipt
