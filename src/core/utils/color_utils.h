#pragma once

#include <QString>

#include <cstdint>

namespace glimmerpad::utils {

// An opaque sRGB colour without a toolkit type, so the engine can use it; name() is what QML takes.
struct OpaqueColor {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    std::uint32_t argb() const { return 0xFF000000u | (std::uint32_t{red} << 16) | (std::uint32_t{green} << 8) | blue; }
    QString name() const; // "#rrggbb"
    bool operator==(const OpaqueColor&) const = default;
};

// "#RRGGBB" or "RRGGBB" as a colour; anything else gives the standard mid grey (158, 158, 158).
OpaqueColor hexToColor(const QString& text);

} // namespace glimmerpad::utils
