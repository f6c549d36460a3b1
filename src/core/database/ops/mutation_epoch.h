#pragma once

#include <string>

namespace glimmerpad::db {

class AppDatabase;

// The store's mutation epoch: app setting "rebooking_mutation_epoch:<storeId>", a random UUID made on
// first use. Creation inserts only when the key is still missing and reads back, so two first callers
// get the same value. A restore replaces it; nothing else does. Store thread.
std::string currentMutationEpoch(AppDatabase& db, const std::string& storeId);

} // namespace glimmerpad::db
