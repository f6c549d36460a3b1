#include "core/receipt/gbk_table.h"

#include <QStringEncoder>

#if __has_include(<iconv.h>)
#include <iconv.h>
#define GLIMMERPAD_HAVE_ICONV 1
#endif

namespace glimmerpad::receipt {

namespace {

bool isSurrogate(int unit) {
    return unit >= 0xD800 && unit <= 0xDFFF;
}

const char* sharedSource = "none";

} // namespace

std::unique_ptr<GbkTable> GbkTable::fromQtConverter() {
    if (!QStringEncoder("GBK").isValid())
        return nullptr;
    std::unique_ptr<GbkTable> table(new GbkTable());
    // Encoding unit by unit costs a converter each (a quarter of a second for the whole plane),
    // and one long text loses the alignment: ignorable code units encode to nothing. So the plane
    // goes in blocks, every unit followed by "A", which tells where each unit's bytes end.
    constexpr int kBlock = 1024;
    for (int base = 0x100; base <= 0xFFFF; base += kBlock) {
        QString text;
        std::vector<char16_t> units;
        for (int u = base; u < base + kBlock && u <= 0xFFFF; ++u) {
            if (isSurrogate(u))
                continue;
            text.append(QChar(char16_t(u)));
            text.append(QLatin1Char('A'));
            units.push_back(char16_t(u));
        }
        if (units.empty())
            continue;
        QStringEncoder encoder("GBK");
        const QByteArray bytes = encoder.encode(text);
        qsizetype i = 0;
        const auto at = [&](qsizetype k) { return k < bytes.size() ? static_cast<unsigned char>(bytes[k]) : 0; };
        for (char16_t unit : units) {
            const unsigned char lead = at(i);
            if (lead >= 0x81 && at(i + 2) == 'A') {
                table->codes_[unit] = std::uint16_t((lead << 8) | at(i + 1));
                i += 3;
            } else if (lead == 'A') {
                i += 1;   // encoded to nothing
            } else if (at(i + 1) == 'A') {
                i += 2;   // a one-byte substitute: no two-byte code
            } else {
                return nullptr;   // a converter that does not behave as expected builds nothing
            }
        }
    }
    return table;
}

std::unique_ptr<GbkTable> GbkTable::fromIconv() {
#ifdef GLIMMERPAD_HAVE_ICONV
    iconv_t cd = iconv_open("GBK", "UTF-16LE");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return nullptr;
    std::unique_ptr<GbkTable> table(new GbkTable());
    for (int u = 0x100; u <= 0xFFFF; ++u) {
        if (isSurrogate(u))
            continue;
        char in[2] = {char(u & 0xFF), char(u >> 8)};
        char out[8];
        char* inPtr = in;
        char* outPtr = out;
        size_t inLeft = sizeof in;
        size_t outLeft = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        const size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        if (done != size_t(-1) && sizeof out - outLeft == 2)
            table->codes_[u] = std::uint16_t((static_cast<unsigned char>(out[0]) << 8) | static_cast<unsigned char>(out[1]));
    }
    iconv_close(cd);
    return table;
#else
    return nullptr;
#endif
}

const GbkTable& GbkTable::shared() {
    static const std::unique_ptr<GbkTable> table = [] {
        if (auto t = fromQtConverter()) {
            sharedSource = "qt-icu";
            return t;
        }
        if (auto t = fromIconv()) {
            sharedSource = "iconv";
            return t;
        }
        // Without a converter every wide character takes the one-byte rule of a missing code.
        return std::unique_ptr<GbkTable>(new GbkTable());
    }();
    return *table;
}

const char* GbkTable::source() {
    shared();
    return sharedSource;
}

} // namespace glimmerpad::receipt
