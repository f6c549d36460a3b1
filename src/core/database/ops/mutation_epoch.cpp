#include "core/database/ops/mutation_epoch.h"

#include "core/database/app_database.h"

#include <QUuid>

namespace glimmerpad::db {

std::string currentMutationEpoch(AppDatabase& db, const std::string& storeId) {
    const std::string key = "rebooking_mutation_epoch:" + storeId;
    const std::string select = "SELECT value FROM app_settings WHERE key = ?";
    if (auto v = db.selectValue(select, {key}); v && std::holds_alternative<std::string>(*v))
        return std::get<std::string>(*v);
    db.execute("INSERT OR IGNORE INTO app_settings (key, value) VALUES (?, ?)",
               {key, QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()});
    auto v = db.selectValue(select, {key});
    if (!v || !std::holds_alternative<std::string>(*v))
        throw std::runtime_error("the store's mutation epoch could not be stored");
    return std::get<std::string>(*v);
}

} // namespace glimmerpad::db
