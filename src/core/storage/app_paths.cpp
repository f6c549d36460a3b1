/*
 * Finds the data directory and narrows directories and files to their owner, setting the mode
 * after the path exists so that an earlier, wider one is corrected too.
 */
#include "core/storage/app_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace glimmerpad::storage {

QString appDataDirectory() {
    QString dir = qEnvironmentVariable("GLIMMERPAD_DATA_DIR");
    // A variable set to nothing counts as unset.
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    makePrivateDirectory(dir);
    return dir;
}

bool makePrivateDirectory(const QString& dir) {
    if (!QDir().mkpath(dir))
        return false;
    // The execute bit lets the owner enter the directory.
    return QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

bool makeOwnerOnly(const QString& file) {
    if (!QFileInfo::exists(file))
        return true;
    return QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace glimmerpad::storage
