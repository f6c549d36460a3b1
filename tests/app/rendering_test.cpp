/*
 * Proves that English and Chinese text is drawn with real glyphs by rendering short words and
 * comparing the pixels. Each word goes into a small QML file of its own, which a harness loads and
 * captures as an image. The image must hold enough dark pixels and differ from that of a character
 * without a glyph.
 */
#include "qml_harness.h"

#include <QFontDatabase>
#include <QFile>
#include <QTemporaryDir>
#include <QQuickItem>
#include <gtest/gtest.h>

using glimmerpad::test::QmlHarness;

namespace {

// Renders one text alone and returns the pixels.
QImage renderText(const QString& text, const QString& shotName) {
    QTemporaryDir dir;
    EXPECT_TRUE(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("Probe.qml")));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // The text is placed inside a single-quoted QML string, so it must hold no quote, backslash or
    // line break.
    file.write("import QtQuick\nRectangle { color: 'white'\n Text { x: 8; y: 8; font.pixelSize: 40;"
               " color: 'black'; textFormat: Text.PlainText; text: '" + text.toUtf8() + "' } }\n");
    file.close();
    QmlHarness harness(QSize(240, 80));
    EXPECT_TRUE(harness.loadUrl(QUrl::fromLocalFile(file.fileName())));
    return harness.shot(shotName);
}

int inkPixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                ++n;
    return n;
}

} // namespace

TEST(Rendering, EnglishAndChineseTextRenderAsGlyphsNotBoxes) {
    EXPECT_FALSE(QFontDatabase::families(QFontDatabase::TraditionalChinese).isEmpty());
    EXPECT_FALSE(QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty());

    // U+E000 lies in Unicode's private use area, which has no standard character, so its picture
    // serves as the sample of a missing glyph.
    const QImage missing = renderText(QString(QChar(0xE000)), QStringLiteral("glyph-missing"));
    const QImage english = renderText(QStringLiteral("Glimmerpad"), QStringLiteral("glyph-english"));
    const QImage hant = renderText(QString::fromUtf8("預約"), QStringLiteral("glyph-hant"));
    const QImage hans = renderText(QString::fromUtf8("预约"), QStringLiteral("glyph-hans"));

    for (const QImage* image : {&english, &hant, &hans}) {
        EXPECT_GT(inkPixels(*image), 50) << "the text draws something";
        EXPECT_NE(*image, missing) << "the text is not drawn as missing-glyph boxes";
    }
    EXPECT_NE(hant, hans) << "traditional and simplified forms differ";
}
