/*
 * Gives each store id its own random identifier, kept in the app settings and made on first
 * request.
 */
#include "core/database/ops/mutation_epoch.h"

#include "core/database/ops/app_settings_store.h"

#include <QUuid>

#include <stdexcept>

namespace glimmerpad::db {

std::string currentMutationEpoch(AppDatabase& db, const std::string& storeId) {
    AppSettingsStore settings(db);
    const TextSetting key = settings::mutationEpoch(storeId);
    if (auto epoch = settings.get(key))
        return *epoch;
    // Another caller may have stored a value meanwhile, so the UUID made here is not returned
    // directly.
    settings.setIfAbsent(key, QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString());
    if (auto epoch = settings.get(key))
        return *epoch;
    throw std::runtime_error("the store's mutation epoch could not be stored");
}

} // namespace glimmerpad::db
