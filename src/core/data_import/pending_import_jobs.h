#pragma once

// The import jobs the last poll found waiting in the cloud, for the dashboard's import dialog: none
// until a poll found some; the dialog's host empties it when it shows them.

#include "core/data_import/import_types.h"

#include <QObject>

#include <optional>
#include <vector>

namespace glimmerpad::dataimport {

class PendingImportJobs : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const std::optional<std::vector<ImportPendingJob>>& jobs() const { return jobs_; }
    void set(std::optional<std::vector<ImportPendingJob>> jobs) {
        jobs_ = std::move(jobs);
        emit changed();
    }

signals:
    void changed();

private:
    std::optional<std::vector<ImportPendingJob>> jobs_;
};

} // namespace glimmerpad::dataimport
