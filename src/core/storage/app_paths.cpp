#include "core/storage/app_paths.h"

#include <QDir>
#include <QStandardPaths>

namespace glimmerpad::storage {

QString appDataDirectory() {
    QString dir = qEnvironmentVariable("GLIMMERPAD_DATA_DIR");
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dir);
    return dir;
}

} // namespace glimmerpad::storage
