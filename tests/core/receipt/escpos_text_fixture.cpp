/*
 * Replays a receipt's ESC/POS bytes the way a small printer would and returns the text it would
 * print; the helpers at the end turn bytes and golden files into test checks. One cursor walks the
 * bytes: commands change modes such as alignment, size and Kanji, while printable bytes become
 * cells in segments. A line feed, paper feed, cut or marker turns pending segments into finished
 * lines. Modes outlast a line, segments do not.
 */
#include "core/receipt/escpos_text_fixture.h"

#include "golden_file.h"

#include <QStringDecoder>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace glimmerpad::test {

namespace {

constexpr int kWidth = 48;

// One printed column. Joining cells in order gives the line, so the width is the number of cells
// and not the length of the joined text.
struct Cell {
    QString text;   // empty for the second column of a wide character
};

// A piece of text that starts at one column; each ESC $ opens a new one.
struct Segment {
    int column = 0;
    std::vector<Cell> cells;
};

class Renderer {
public:
    explicit Renderer(const QByteArray& bytes) : b_(bytes) {}

    QString run() {
        while (i_ < b_.size()) {
            const unsigned char c = byte(i_);
            if (c == 0x1B)
                escape();
            else if (c == 0x1D)
                groupSeparator();
            else if (c == 0x1C)
                fileSeparator();
            else if (c == 0x0A) {
                // With no text pending, flush() adds a blank line. That is right for a bare feed,
                // but after an image band it would leave one blank line per band.
                ++i_;
                if (bandPending_)
                    bandPending_ = false;   // the feed that ends an image band
                else
                    flush();
            } else if (c < 0x20) {
                // The marker is four characters long but counts as one cell, like the byte it
                // stands for.
                addText(QStringLiteral("<%1>").arg(c, 2, 16, QLatin1Char('0')).toUpper(), 1);
                ++i_;
            } else if (kanji_ && c >= 0x81 && !isTrail(byte(i_ + 1))) {
                // A lone byte in Kanji mode (a character without a GBK code): the printer would
                // take it as the lead of a pair.
                addText(QStringLiteral("<%1>").arg(c, 2, 16, QLatin1Char('0')).toUpper(), 1);
                ++i_;
            } else if (kanji_ && c >= 0x81 && i_ + 1 < b_.size()) {
                QStringDecoder gbk("GBK");
                const QString ch = gbk.decode(b_.mid(i_, 2));
                addText(ch, 2);
                i_ += 2;
            } else {
                // Latin-1 bytes equal their code points, so E9 becomes é.
                addText(QString(QChar(char16_t(c))), 1);
                ++i_;
            }
        }
        // Text after the last line feed still gets its line.
        if (!segments_.empty())
            flush();
        return lines_.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }

private:
    static bool isTrail(unsigned char b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; }

    // Past the end this gives 0, so a command cut short by the end of the bytes reads zeros as its
    // parameters.
    unsigned char byte(qsizetype k) const { return k < b_.size() ? static_cast<unsigned char>(b_[k]) : 0; }

    // Each known command moves the cursor past its own parameters. An unknown one moves it by one
    // byte, so whatever follows prints as text.
    void escape() {
        const unsigned char cmd = byte(i_ + 1);
        switch (cmd) {
        case '@': align_ = 0; bold_ = false; big_ = false; kanji_ = false; i_ += 2; return;
        case '$': {
            // The position is in dots, low byte first, at 12 dots a column and rounded: F2 01 is
            // 498 dots or 41.5 columns, so column 42.
            const int p = byte(i_ + 2) + 256 * byte(i_ + 3);
            segments_.push_back(Segment{int(std::floor(p / 12.0 + 0.5)), {}});
            i_ += 4;
            return;
        }
        case 'a': align_ = byte(i_ + 2) - '0'; i_ += 3; return;
        case 'E': bold_ = byte(i_ + 2) != 0; i_ += 3; return;
        case 'd': {
            // Pending text goes out first, so the blank lines come after it.
            if (!segments_.empty())
                flush();
            for (int n = byte(i_ + 2); n > 0; --n)
                lines_ << QString();
            i_ += 3;
            return;
        }
        case '3': i_ += 3; return;
        case '2':
            i_ += 2;
            // Restoring the line spacing marks the end of an image; when no band came before, it
            // prints nothing.
            if (imageWidth_ > 0) {
                line(QStringLiteral("[logo %1x%2 dots]").arg(imageWidth_).arg(imageBands_ * 24), 1);
                imageWidth_ = 0;
                imageBands_ = 0;
            }
            return;
        case '*': {
            const int width = byte(i_ + 3) + 256 * byte(i_ + 4);
            imageWidth_ = width;
            ++imageBands_;
            bandPending_ = true;
            // A band is 24 dots high, three bytes per dot column. All of them are skipped, or
            // image bytes would be read as commands.
            i_ += 5 + 3 * width;
            return;
        }
        case 'p': line(QStringLiteral("[drawer pulse]"), 0); i_ += 5; return;
        default: addText(QStringLiteral("<1B>"), 1); ++i_; return;
        }
    }

    void groupSeparator() {
        const unsigned char cmd = byte(i_ + 1);
        if (cmd == '!') {
            big_ = byte(i_ + 2) != 0;
            i_ += 3;
        } else if (cmd == 'V') {
            if (!segments_.empty())
                flush();
            lines_ << QStringLiteral("~~~~~~~~~~~~~~~~~~~~~~~~ cut ~~~~~~~~~~~~~~~~~~~~~~~");
            i_ += 3;
        } else {
            addText(QStringLiteral("<1D>"), 1);
            ++i_;
        }
    }

    void fileSeparator() {
        const unsigned char cmd = byte(i_ + 1);
        if (cmd == '&' || cmd == '.') {
            kanji_ = cmd == '&';
            i_ += 2;
        } else {
            addText(QStringLiteral("<1C>"), 1);
            ++i_;
        }
    }

    void addText(const QString& text, int columns) {
        if (segments_.empty())
            segments_.push_back(Segment{0, {}});
        // The first text of a line fixes its alignment; a later ESC a counts from the next line
        // on.
        if (segmentAlign_ < 0)
            segmentAlign_ = align_;
        const int scale = big_ ? 2 : 1;
        auto& cells = segments_.back().cells;
        cells.push_back(Cell{text});
        // A big "A" fills two cells, the letter and a space. A big wide character fills four:
        // itself, empty, space, empty.
        for (int k = 1; k < columns * scale; ++k)
            cells.push_back(Cell{big_ && k % columns == 0 ? QStringLiteral(" ") : QString()});
    }

    // A marker line of the renderer's own, aligned as the printer would place it (1 = centred).
    void line(const QString& text, int align) {
        if (!segments_.empty())
            flush();
        // "[logo 360x48 dots]" has 18 characters, so 15 spaces go before it.
        const int pad = align == 1 ? std::max(0, int(kWidth - text.size()) / 2) : 0;
        lines_ << QString(pad, QLatin1Char(' ')) + text;
    }

    static QString joined(const std::vector<Cell>& cells, size_t from, size_t to) {
        QString out;
        for (size_t k = from; k < to && k < cells.size(); ++k)
            out += cells[k].text;
        return out;
    }

    // Without segments it still adds one empty line, because the do-while body runs at least once.
    void flush() {
        if (segments_.size() <= 1 && (segments_.empty() || segments_.front().column == 0)) {
            // A single piece from the line start: the printer aligns it and wraps it at 48 columns.
            const std::vector<Cell> cells = segments_.empty() ? std::vector<Cell>{} : segments_.front().cells;
            size_t start = 0;
            do {
                // Fifty cells give a line of 48 and a line of 2, each padded by its own width.
                const size_t end = std::min(cells.size(), start + kWidth);
                const QString piece = joined(cells, start, end);
                const int width = int(end - start);
                int pad = 0;
                if (segmentAlign_ == 1)
                    pad = (kWidth - width) / 2;
                else if (segmentAlign_ == 2)
                    pad = kWidth - width;
                QString text = QString(pad, QLatin1Char(' ')) + piece;
                while (text.endsWith(QLatin1Char(' ')))
                    text.chop(1);
                lines_ << text;
                start = end;
            } while (start < cells.size());
        } else {
            // Pieces at absolute positions: laid into one grid; a piece past the end is kept whole.
            std::vector<Cell> grid(kWidth, Cell{QStringLiteral(" ")});
            for (const Segment& s : segments_) {
                for (size_t k = 0; k < s.cells.size(); ++k) {
                    const size_t at = size_t(s.column) + k;
                    if (at >= grid.size())
                        grid.resize(at + 1, Cell{QStringLiteral(" ")});
                    // Where segments overlap, the later one wins.
                    grid[at] = s.cells[k];
                }
            }
            QString text = joined(grid, 0, grid.size());
            while (text.endsWith(QLatin1Char(' ')))
                text.chop(1);
            lines_ << text;
        }
        segments_.clear();
        segmentAlign_ = -1;
    }

    // Held by reference, so the bytes must outlive the renderer.
    const QByteArray& b_;
    qsizetype i_ = 0;
    int align_ = 0;
    // -1 until the current line has text.
    int segmentAlign_ = -1;
    bool bold_ = false;
    bool big_ = false;
    bool kanji_ = false;
    bool bandPending_ = false;
    int imageWidth_ = 0;
    int imageBands_ = 0;
    std::vector<Segment> segments_;
    QStringList lines_;
};

} // namespace

QString renderEscPos(const QByteArray& bytes) {
    return Renderer(bytes).run();
}

void expectGoldenReceipt(const QString& name, const QString& rendered) {
    expectGoldenFile(goldenFolder(QStringLiteral("core/receipt/golden"), __FILE__), name + QStringLiteral(".txt"),
                     rendered);
}

std::string hexBytes(const QByteArray& bytes) {
    return bytes.toHex(' ').toUpper().toStdString();
}

// Takes ints because 0xFF in a braced list of signed chars would be a narrowing error.
QByteArray bytesOf(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

} // namespace glimmerpad::test
