#include "startup_services.h"

#include "core/database/app_database.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcStartup, "glimmerpad.startup")

namespace glimmerpad {

StartupServices::StartupServices() = default;
StartupServices::~StartupServices() = default;

bool StartupServices::start() {
    try {
        database_ = db::openStoreDatabase();
    } catch (const std::exception& e) {
        error_ = QString::fromUtf8(e.what());
        qCCritical(lcStartup) << "[StartupServices] the store database cannot be opened:" << error_;
        return false;
    }
    qCInfo(lcStartup) << "[StartupServices] store database open:" << database_->path();
    return true;
}

} // namespace glimmerpad
