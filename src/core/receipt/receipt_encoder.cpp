/*
 * Encodes receipt operations as ESC/POS bytes: table rows are checked first, then a printer reset
 * is sent and each operation goes to its write function, all of them appending to one Writer.
 * Lines and columns prepare text alike: control characters are removed, punctuation is swapped,
 * and text with wide characters is split into Latin-1 and GBK runs, each sent under its own
 * character mode. The Writer remembers the last style sent, so style changes must go through it.
 * Logos are loaded, shrunk if too wide and sent as bands of 24 rows.
 */
#include "core/receipt/receipt_encoder.h"

#include "core/receipt/gbk_table.h"

#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLoggingCategory>

#include <algorithm>
#include <cmath>
#include <stdexcept>

Q_LOGGING_CATEGORY(lcReceiptEncoder, "glimmerpad.receipt.encoder")

namespace glimmerpad::receipt {

namespace {

constexpr char ESC = 0x1B;
constexpr char FS = 0x1C;
constexpr char GS = 0x1D;
constexpr char LF = 0x0A;

constexpr int kUnits = 12;             // column units of a line
constexpr int kCharDots = 12;          // font A, normal width
constexpr int kColumnGap = 5;          // dots kept free at the right end of a column
constexpr int kRuleChars = 48;
constexpr int kMaxLogoDots = 360;
constexpr int kBandRows = 24;

// Dot position of the start of column unit k (576 dots a line).
int unitStart(int k) {
    // Starts after the first lie one dot left of a multiple of 48: unit 8 starts at 383, and k =
    // 12, the end of the line, gives 575.
    return k == 0 ? 0 : 48 * k - 1;
}

struct Style {
    ReceiptAlign align = ReceiptAlign::left;
    bool bold = false;
    bool big = false;
};

bool isWide(QChar c) {
    return c.unicode() > 255;
}

bool hasWide(const QString& text) {
    return std::any_of(text.begin(), text.end(), isWide);
}

// Punctuation that fonts of receipt printers lack, swapped one for one.
QString replacePunctuation(QString text) {
    for (QChar& c : text) {
        switch (c.unicode()) {
        case 0x2019:
        case 0x00B4: c = QLatin1Char('\''); break;
        case 0x00BB: c = QLatin1Char('"'); break;
        case 0x00A0: c = QLatin1Char(' '); break;
        case 0x2022: c = QLatin1Char('.'); break;
        default: break;
        }
    }
    return text;
}

struct Run {
    bool wide = false;
    QString text;
};

std::vector<Run> runsOf(const QString& text) {
    std::vector<Run> runs;
    for (QChar c : text) {
        const bool wide = isWide(c);
        if (runs.empty() || runs.back().wide != wide)
            runs.push_back(Run{wide, QString()});
        runs.back().text.append(c);
    }
    return runs;
}

QByteArray latin1Bytes(const QString& text) {
    return text.toLatin1();   // every code unit is 255 or below here
}

QByteArray gbkBytes(const QString& text) {
    const GbkTable& table = GbkTable::shared();
    QByteArray out;
    out.reserve(text.size() * 2);
    for (QChar c : text) {
        // Code 0 means the table has no entry; other codes go out high byte first, so 0xD6D0
        // becomes D6, D0.
        if (const std::uint16_t code = table.code(c.unicode())) {
            out.append(char(code >> 8));
            out.append(char(code & 0xFF));
        } else {
            // A code unit without a GBK code goes as its low byte, but never as a control byte.
            const char low = char(c.unicode() & 0xFF);
            out.append(static_cast<unsigned char>(low) < 0x20 ? '?' : low);
        }
    }
    return out;
}

QByteArray runBytes(const Run& run) {
    return run.wide ? gbkBytes(run.text) : latin1Bytes(run.text);
}

class Writer {
public:
    QByteArray out;

    void position(double dots) {
        // Rounds to the nearest dot, stops at 0 and sends the low byte first: 510 goes out as FE
        // 01.
        const int p = std::max(0, int(std::floor(dots + 0.5)));
        out.append(ESC).append('$').append(char(p & 0xFF)).append(char((p >> 8) & 0xFF));
    }

    void style(const Style& s, bool kanji) {
        if (s.align != kept_.align) {
            const char digit = s.align == ReceiptAlign::left ? '0' : s.align == ReceiptAlign::center ? '1' : '2';
            out.append(ESC).append('a').append(digit);
        }
        if (s.bold != kept_.bold)
            out.append(ESC).append('E').append(char(s.bold ? 1 : 0));
        if (s.big != kept_.big)
            out.append(GS).append('!').append(char(s.big ? 0x11 : 0x00));
        // The character mode isn't remembered, so it is sent on each call, even when nothing else
        // changed.
        out.append(FS).append(kanji ? '&' : '.');
        kept_ = s;
    }

private:
    Style kept_;   // what the printer was last told; a reset leaves left, not bold, normal size
};

void writeText(Writer& w, const TextOp& op) {
    const QString text = ReceiptEncoder::printableText(op.text);
    const Style s{op.align, op.bold, op.big};
    // Whether the double-byte path is taken is decided before the punctuation is swapped.
    const bool chinese = hasWide(text);
    const QString printed = replacePunctuation(text);
    if (!chinese) {
        w.position(0);
        w.style(s, false);
        w.out.append(latin1Bytes(printed));
    } else {
        bool first = true;
        for (const Run& run : runsOf(printed)) {
            if (first)
                w.position(0);
            first = false;
            w.style(s, run.wide);
            w.out.append(runBytes(run));
        }
    }
    w.out.append(LF);
}

struct Column {
    int unit = 0;
    int width = kUnits;
    ReceiptAlign align = ReceiptAlign::left;
};

// Right-aligned text is placed by its byte count: "12.50" in units 8 to 12 ends at 575 - 5 = 570
// and starts at 570 - 60 = 510. A full-width column starts at 0 whatever its alignment.
double pieceStart(const Column& c, int byteLength) {
    const int begin = unitStart(c.unit);
    if (c.width == kUnits)
        return begin;
    const int end = unitStart(c.unit + c.width) - kColumnGap;
    double start = begin;
    if (c.align == ReceiptAlign::right)
        start = end - kCharDots * byteLength;
    else if (c.align == ReceiptAlign::center)
        start = begin + (end - begin) / 2.0 - 6.0 * byteLength;
    return std::max(0.0, start);
}

// Prints what fits of the text in the column and answers the rest for the continuation line.
QString writeColumn(Writer& w, const Column& c, const QString& text, bool bold) {
    // Whole characters that fit: (383 - 5 - 0) / 12 = 31 for the left part of a row, (575 - 5 -
    // 383) / 12 = 15 for the right.
    const int capacity = (unitStart(c.unit + c.width) - kColumnGap - unitStart(c.unit)) / kCharDots;
    const Style s{c.align, bold, false};
    if (!hasWide(text)) {
        const QByteArray bytes = latin1Bytes(replacePunctuation(text.left(capacity)));
        w.position(pieceStart(c, int(bytes.size())));
        w.style(s, false);
        w.out.append(bytes);
        return text.mid(capacity);
    }
    const QString printed = replacePunctuation(text);
    int taken = 0;
    int width = 0;
    for (; taken < printed.size(); ++taken) {
        const int w2 = isWide(printed[taken]) ? 2 : 1;
        // Because of the >=, text with wide characters stays below the capacity: of 15 cells,
        // seven wide characters fill 14.
        if (width + w2 >= capacity)
            break;
        width += w2;
    }
    // At least one character is taken per pass, since writeColumns loops until nothing is left.
    taken = std::max(taken, 1);
    const std::vector<Run> runs = runsOf(printed.left(taken));
    bool first = true;
    for (const Run& run : runs) {
        const QByteArray bytes = runBytes(run);
        if (first)
            w.position(pieceStart(c, int(bytes.size())));
        first = false;
        w.style(s, run.wide);
        w.out.append(bytes);
    }
    // An index counted in the swapped text also fits the original, because punctuation is replaced
    // one for one.
    return text.mid(taken);
}

// Needs one text per column. Each pass prints one line and carries over what did not fit, so a
// 40-character left text in a row prints 31 characters and then 9, while a finished column adds no
// more text. Texts that are all empty still give one blank line.
void writeColumns(Writer& w, const std::vector<Column>& columns, QStringList texts, bool bold) {
    for (QString& t : texts)
        t = ReceiptEncoder::printableText(t);
    bool more = true;
    while (more) {
        more = false;
        QStringList carried;
        for (int i = 0; i < int(columns.size()); ++i) {
            carried << writeColumn(w, columns[i], texts[i], bold);
            more = more || !carried.back().isEmpty();
        }
        w.out.append(LF);
        texts = carried;
    }
}

void writeRow(Writer& w, const RowOp& op) {
    writeColumns(w, {Column{0, 8, ReceiptAlign::left}, Column{8, 4, ReceiptAlign::right}}, {op.left, op.right},
                 op.bold);
}

bool validCellCount(qsizetype n) {
    return n > 0 && n <= kUnits && kUnits % n == 0;
}

void writeTableRow(Writer& w, const TableRowOp& op) {
    const int n = int(op.cells.size());
    // encode has already refused counts that don't divide 12, so the width is exact: four cells
    // take 3 units each, from 0, 3, 6 and 9.
    const int width = kUnits / n;
    std::vector<Column> columns;
    for (int i = 0; i < n; ++i)
        columns.push_back(Column{i * width, width, ReceiptAlign::right});   // cells are always right-aligned
    writeColumns(w, columns, op.cells, op.bold);
}

void writeRule(Writer& w, const RuleOp& op) {
    w.position(0);
    // Going back to the default style makes a rule after big or centered text start left at normal
    // size, where 48 characters of 12 dots fill the 576.
    w.style(Style{}, false);
    w.out.append(QByteArray(kRuleChars, op.doubleLine ? '=' : '-'));
    w.out.append(LF);
}

void writeFeed(Writer& w, const FeedOp& op) {
    if (op.lines >= 0 && op.lines <= 255)
        w.out.append(ESC).append('d').append(char(op.lines));
}

void writeCut(Writer& w) {
    // The cut falls where the paper stands, so line feeds first move the last printed lines past
    // the cutter.
    w.out.append(QByteArray(5, LF));
    w.out.append(GS).append('V').append('0');
}

// The logo, at most 360 dots wide, or none: a missing file silently, anything unreadable with a
// debug line.
std::optional<QImage> loadLogo(const QString& path) {
    try {
        if (!QFileInfo::exists(path))
            return std::nullopt;
        QImageReader reader(path);
        reader.setDecideFormatFromContent(true);
        QImage image = reader.read();
        if (image.isNull()) {
            qCDebug(lcReceiptEncoder).noquote()
                << QStringLiteral("ReceiptEncoder: logo decode failed for \"%1\": %2").arg(path, reader.errorString());
            return std::nullopt;
        }
        // Images are shrunk but not enlarged: 720 x 200 becomes 360 x 100. The minimum of 1 keeps
        // a very flat image, such as 1000 x 1, from rounding to height 0.
        if (image.width() > kMaxLogoDots) {
            const int height = std::max(1, int(std::lround(double(image.height()) * kMaxLogoDots / image.width())));
            image = image.scaled(kMaxLogoDots, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        }
        // writeRaster reads the rows as QRgb and isDark applies alpha itself, so the format must
        // be 32-bit and not premultiplied.
        return image.convertToFormat(QImage::Format_ARGB32);
    } catch (const std::exception& e) {
        qCDebug(lcReceiptEncoder).noquote()
            << QStringLiteral("ReceiptEncoder: logo decode failed for \"%1\": %2").arg(path, QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

// A dot prints where the pixel is dark: inverted, laid over black (transparent stays blank), grey above 127.
bool isDark(QRgb pixel) {
    // The added 127 and 500 round the divisions to nearest: an opaque grey of 127 inverts to 128
    // and prints, one of 128 gives 127 and stays blank.
    const int a = qAlpha(pixel);
    const int r = ((255 - qRed(pixel)) * a + 127) / 255;
    const int g = ((255 - qGreen(pixel)) * a + 127) / 255;
    const int b = ((255 - qBlue(pixel)) * a + 127) / 255;
    const int grey = (299 * r + 587 * g + 114 * b + 500) / 1000;
    return grey > 127;
}

void writeRaster(Writer& w, const RasterOp& op) {
    const std::optional<QImage> image = loadLogo(op.path);
    if (!image)
        return;
    const int width = image->width();
    const int height = image->height();
    w.style(Style{ReceiptAlign::center, false, false}, false);
    // Zero line spacing lets the bands meet without gaps; ESC 2 at the end restores the default
    // for the text that follows.
    w.out.append(ESC).append('3').append(char(0));
    // Padded with blank rows to the next multiple of 24; a height already on one gets a blank band.
    const int bands = height / kBandRows + 1;
    for (int band = 0; band < bands; ++band) {
        w.out.append(ESC).append('*').append(char(33)).append(char(width & 0xFF)).append(char((width >> 8) & 0xFF));
        QByteArray data(3 * width, '\0');
        for (int row = 0; row < kBandRows; ++row) {
            const int y = band * kBandRows + row;
            if (y >= height)
                break;
            const QRgb* line = reinterpret_cast<const QRgb*>(image->constScanLine(y));
            for (int x = 0; x < width; ++x) {
                // Each dot column takes three bytes, with the upper row in the higher bit: x = 10,
                // row = 9 sets bit 0x40 of byte 31.
                if (isDark(line[x]))
                    data[3 * x + row / 8] = char(static_cast<unsigned char>(data[3 * x + row / 8]) | (0x80 >> (row % 8)));
            }
        }
        w.out.append(data);
        w.out.append(LF);
    }
    w.out.append(ESC).append('2');
}

} // namespace

QString ReceiptEncoder::printableText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // ESC followed by "@Tea" leaves "Tea"; an escape as the last character just ends the loop.
        if (c == ESC || c == FS || c == GS) {
            ++i;   // the command character after the escape goes with it
            continue;
        }
        if (c < 0x20)
            continue;
        out.append(QChar(c));
    }
    return out;
}

QByteArray ReceiptEncoder::encode(const ReceiptOps& ops) {
    for (const ReceiptOp& op : ops) {
        if (const auto* table = std::get_if<TableRowOp>(&op); table && !validCellCount(table->cells.size()))
            throw std::invalid_argument("receipt table row of " + std::to_string(table->cells.size()) +
                                        " cells: the count must divide 12");
    }
    Writer w;
    w.out.reserve(int(ops.size()) * 40 + 2);
    // Must come before any style call: a new Writer assumes the state that the reset leaves.
    w.out.append(ESC).append('@');
    for (const ReceiptOp& op : ops) {
        // The last branch takes whatever type is not named above it, so a new operation without
        // its own branch would be encoded as a cut.
        std::visit(
            [&w](const auto& o) {
                using T = std::decay_t<decltype(o)>;
                if constexpr (std::is_same_v<T, TextOp>)
                    writeText(w, o);
                else if constexpr (std::is_same_v<T, RowOp>)
                    writeRow(w, o);
                else if constexpr (std::is_same_v<T, TableRowOp>)
                    writeTableRow(w, o);
                else if constexpr (std::is_same_v<T, RuleOp>)
                    writeRule(w, o);
                else if constexpr (std::is_same_v<T, FeedOp>)
                    writeFeed(w, o);
                else if constexpr (std::is_same_v<T, RasterOp>)
                    writeRaster(w, o);
                else
                    writeCut(w);
            },
            op);
    }
    return w.out;
}

} // namespace glimmerpad::receipt
