#include "core/storage/store_files.h"

#include "core/storage/app_paths.h"

#include <QFile>
#include <QFileInfo>

namespace glimmerpad::storage {

namespace {

constexpr const char* kLog = "-wal";
constexpr const char* kLogIndex = "-shm";
constexpr const char* kJournal = "-journal";

QString companion(const QString& storePath, const char* suffix) { return storePath + QLatin1String(suffix); }

} // namespace

QStringList storeCompanionFiles(const QString& storePath) {
    return {companion(storePath, kJournal), companion(storePath, kLog), companion(storePath, kLogIndex)};
}

bool makeStoreFilesPrivate(const QString& storePath) {
    bool done = true;
    for (const QString& path : QStringList{storePath} + storeCompanionFiles(storePath))
        done = makeOwnerOnly(path) && done;
    return done;
}

bool createPrivateStoreFile(const QString& storePath) {
    QFile file(storePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    file.close();
    // The umask can only take bits away; set the mode itself so it is 0600 whatever the umask.
    return makeOwnerOnly(storePath);
}

bool removeStoreFiles(const QString& storePath) {
    bool gone = true;
    // The logs first: a log left beside no store would be played into the next store made at this path.
    for (const QString& path : storeCompanionFiles(storePath) + QStringList{storePath})
        if (QFileInfo::exists(path) && !QFile::remove(path))
            gone = false;
    return gone;
}

bool copyStoreFiles(const QString& from, const QString& to) {
    if (!removeStoreFiles(to))
        return false;
    for (const char* suffix : {"", kJournal, kLog}) {
        const QString source = from + QLatin1String(suffix);
        if (*suffix && !QFileInfo::exists(source))
            continue;
        if (!QFile::copy(source, to + QLatin1String(suffix))) {
            removeStoreFiles(to);
            return false;
        }
    }
    return true;
}

bool moveStoreFiles(const QString& from, const QString& to) {
    if (!removeStoreFiles(to))
        return false;
    // The logs before the store: a store never arrives at `to` without the log its commits are in.
    for (const char* suffix : {kJournal, kLog, ""}) {
        const QString source = from + QLatin1String(suffix);
        if (*suffix && !QFileInfo::exists(source))
            continue;
        if (!QFile::rename(source, to + QLatin1String(suffix)))
            return false;
    }
    QFile::remove(companion(from, kLogIndex));
    return true;
}

} // namespace glimmerpad::storage
