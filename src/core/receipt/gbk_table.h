#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace glimmerpad::receipt {

// The two-byte GBK code of every UTF-16 code unit that has one. Built once from the platform's
// converter: Qt's (backed by ICU) when it knows GBK, else the C library's iconv.
class GbkTable {
public:
    // The table the encoder uses; built on first use, read-only afterwards.
    static const GbkTable& shared();

    // The code, lead byte in the high 8 bits; 0 when the code unit has no two-byte code.
    std::uint16_t code(char16_t unit) const { return codes_[unit]; }

    // Which converter built the shared table: "qt-icu", "iconv" or "none".
    static const char* source();

    // Each builder answers none when its converter does not know GBK.
    static std::unique_ptr<GbkTable> fromQtConverter();
    static std::unique_ptr<GbkTable> fromIconv();

private:
    GbkTable() : codes_(0x10000, 0) {}
    std::vector<std::uint16_t> codes_;
};

} // namespace glimmerpad::receipt
