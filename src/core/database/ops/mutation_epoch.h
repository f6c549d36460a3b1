#pragma once

#include <string>

namespace glimmerpad::db {

class AppDatabase;

// The store's mutation epoch: app setting "rebooking_mutation_epoch:<storeId>", created as a fresh
// random UUID on first use. Store thread.
std::string currentMutationEpoch(AppDatabase& db, const std::string& storeId);

} // namespace glimmerpad::db
