#pragma once

// Saving a report's CSV or PDF file where staff find it: the platform's Downloads folder, else its
// Documents folder. The file is written beside its final name and takes that name only once it is
// whole, so a failed or unfinished export never leaves a cut file where an earlier one stood.

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <functional>
#include <stdexcept>

namespace glimmerpad::reporting {

class ReportExportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Downloads, else Documents; empty when the platform has neither.
QString defaultReportExportFolder();

// Writes the bytes to the open file; false when the write fell short. Replaceable for the tests.
using ReportFileWrite = std::function<bool(QIODevice& file, const QByteArray& bytes)>;

// Saves `csvBytes(text)` as `fileName` in `folder` and answers the file's path. `fileName` is a
// plain name (no folder part); a name with a separator, an empty folder or one that does not exist,
// and a failed write raise ReportExportError, leaving any earlier file of that name as it was.
QString saveReportCsv(const QString& folder, const QString& fileName, const QString& text,
                      const ReportFileWrite& write = {});
// The same for bytes as they are (a PDF document).
QString saveReportFile(const QString& folder, const QString& fileName, const QByteArray& bytes,
                       const ReportFileWrite& write = {});

} // namespace glimmerpad::reporting
