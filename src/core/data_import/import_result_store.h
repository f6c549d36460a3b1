#pragma once

// The row results of applied import jobs that the cloud has not accepted yet, one app setting per
// job ("import_job_result:" + job id). A result is written in the transaction that wrote the job's
// rows, so a job lands at most once while its result is kept, and a result that did not reach the
// cloud is posted again later. Store thread only.

#include "core/data_import/import_types.h"

#include <string>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::dataimport {

inline constexpr const char* kImportResultPrefix = "import_job_result:";

class ImportResultStore {
public:
    explicit ImportResultStore(db::AppDatabase& database) : database_(database) {}

    // Replaces an earlier result of the same job.
    void save(const std::string& dataType, const std::string& jobId, const std::vector<ImportRowResult>& rows);
    // Every readable stored result in key order; an unreadable one is left in place and skipped.
    std::vector<StoredImportResult> pending();
    void remove(const std::string& jobId);

private:
    db::AppDatabase& database_;
};

} // namespace glimmerpad::dataimport
