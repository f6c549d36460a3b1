#pragma once

// Writes the rows of one downloaded import job into the store and answers one result per row: a
// service menu, customers, future appointments or gift cards with their opening balances. Each kind
// checks its rows, recognises rows the store already holds by its own natural key and writes the
// rest. The whole job and its stored result commit together, in one transaction; a row that fails
// is reported and the next one follows. Store thread only.

#include "core/data_import/import_types.h"
#include "core/database/table_layer.h"

#include <functional>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::dataimport {

class ImportResultStore;

class ImportApplier {
public:
    using Clock = std::function<db::DateTime()>;
    ImportApplier(db::AppDatabase& database, ImportResultStore& results, Clock now = db::DateTime::now);

    // Throws ImportUnsupportedException, before any write, for a schema version other than 1 or an
    // unknown kind; rolls everything back and throws when a row has no number ("row").
    ImportApplied apply(const ImportPayload& payload);

private:
    std::vector<ImportRowResult> applyMenu(const ImportPayload& payload);
    std::vector<ImportRowResult> applyCustomers(const ImportPayload& payload);
    std::vector<ImportRowResult> applyAppointments(const ImportPayload& payload);
    std::vector<ImportRowResult> applyGiftCards(const ImportPayload& payload);

    db::AppDatabase& database_;
    ImportResultStore& results_;
    Clock now_;
};

} // namespace glimmerpad::dataimport
