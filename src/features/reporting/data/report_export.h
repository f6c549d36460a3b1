#pragma once

// Saving a report's CSV or PDF file where staff find it: the platform's Downloads folder, else its
// Documents folder, made when the account has none yet. The file is written beside its final name
// and takes that name only once it is whole, so a failed or unfinished export never leaves a cut
// file where an earlier one stood.

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <functional>
#include <stdexcept>

namespace glimmerpad::reporting {

class ReportExportError : public std::runtime_error {
public:
    // Why the file was not saved, as staff are told it.
    enum class Reason { badName, noFolder, folderNotMade, notWritable, writeFailed };
    ReportExportError(Reason reason, QString folder, const char* what)
        : std::runtime_error(what), reason_(reason), folder_(std::move(folder)) {}
    Reason reason() const { return reason_; }
    const QString& folder() const { return folder_; }

private:
    Reason reason_;
    QString folder_;
};

// Downloads, else Documents; empty when the platform has neither.
QString defaultReportExportFolder();

// Writes the bytes to the open file; false when the write fell short. Replaceable for the tests.
using ReportFileWrite = std::function<bool(QIODevice& file, const QByteArray& bytes)>;

// Saves `csvBytes(text)` as `fileName` in `folder` and answers the file's path. `fileName` is a
// plain name (no folder part). A missing folder is made first. A name with a separator, an empty
// folder or one that cannot be made, and a failed write raise ReportExportError, leaving any earlier
// file of that name as it was.
QString saveReportCsv(const QString& folder, const QString& fileName, const QString& text,
                      const ReportFileWrite& write = {});
// The same for bytes as they are (a PDF document).
QString saveReportFile(const QString& folder, const QString& fileName, const QByteArray& bytes,
                       const ReportFileWrite& write = {});

} // namespace glimmerpad::reporting
