#pragma once

#include <QString>

#include <optional>

namespace glimmerpad::utils {

// The base of the store's cloud booking site, used when the app setting "booking_page_base_url" is empty.
inline constexpr const char* kDefaultBookingPageBaseUrl = "https://book.glimmerpad.app";

// base + "/" + slug, trailing slashes of the base removed; none when either is empty.
std::optional<QString> buildBookingUrl(const QString& base, const QString& slug);

} // namespace glimmerpad::utils
