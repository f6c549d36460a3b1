#pragma once

// The primary's own copy of the store logo: store_logo.png beside the store file, kept by the media
// route once the cloud accepted a logo. The receipt builders print this file while the app setting
// `store_logo_path` is not empty, and never the file that setting names: a device writes the path of
// its own copy there, which is no file of the primary's, and the setting is open to any paired device.

#include <QByteArray>
#include <QString>

#include <optional>
#include <string>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

inline constexpr const char* kStoreLogoCopyName = "store_logo.png";

// The copy's path; none for a store in memory, which has no directory.
std::optional<QString> storeLogoCopyPath(const db::AppDatabase& db);

// Replaces the copy with `bytes` when they decode as an image; false when they do not, or when the
// file cannot be written (the copy before stays).
bool keepStoreLogoCopy(const db::AppDatabase& db, const QByteArray& bytes);

// What a receipt prints as the logo: the copy while `storeLogoPathSetting` is a non-empty text, else
// nothing.
std::optional<QString> receiptLogoPath(const db::AppDatabase& db, const std::optional<std::string>& storeLogoPathSetting);

} // namespace glimmerpad::network
