/*
 * Works out the logo's place from the store file's own path. The writer and the receipt lookup
 * both go through that one derivation, so they agree on the file.
 */
#include "core/settings/store_logo_copy.h"

#include "core/database/app_database.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>

#include <string>

namespace glimmerpad::network {

std::optional<QString> storeLogoCopyPath(const db::AppDatabase& db) {
    const QString& store = db.path();
    if (store.isEmpty() || store == QLatin1String(":memory:"))
        return std::nullopt;
    return QFileInfo(store).absoluteDir().filePath(QString::fromLatin1(kStoreLogoCopyName));
}

bool keepStoreLogoCopy(const db::AppDatabase& db, const QByteArray& bytes) {
    const auto path = storeLogoCopyPath(db);
    if (!path)
        return false;
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    if (reader.read().isNull())
        return false;
    QSaveFile file(*path);
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a short
    // write or a failed commit leaves the earlier copy whole.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

std::optional<QString> receiptLogoPath(const db::AppDatabase& db, const std::optional<std::string>& storeLogoPathSetting) {
    if (!storeLogoPathSetting || storeLogoPathSetting->empty())
        return std::nullopt;
    return storeLogoCopyPath(db);
}

} // namespace glimmerpad::network
