/*
 * Writes an export to disk in one all-or-nothing step. CSV text is first encoded by saveReportCsv,
 * which then takes the same path as ready-made bytes through saveReportFile. There the name and
 * folder are checked before anything is created, and each way of failing raises its own reason.
 */
#include "features/reporting/data/report_export.h"

#include "core/utils/csv_text.h"

#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>

namespace glimmerpad::reporting {

QString defaultReportExportFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return folder;
}

QString saveReportCsv(const QString& folder, const QString& fileName, const QString& text,
                      const ReportFileWrite& write) {
    return saveReportFile(folder, fileName, utils::csvBytes(text), write);
}

QString saveReportFile(const QString& folder, const QString& fileName, const QByteArray& bytes,
                       const ReportFileWrite& write) {
    using Reason = ReportExportError::Reason;
    // Checked first, so that a bad name cannot lead outside the folder or cause one to be made.
    if (fileName.isEmpty() || fileName.contains(u'/') || fileName.contains(u'\\') || fileName == u"." ||
        fileName == u"..")
        throw ReportExportError(Reason::badName, folder, "the export's file name is not a plain name");
    // Trimming serves this test alone; the path is built from the folder as given.
    if (folder.trimmed().isEmpty())
        throw ReportExportError(Reason::noFolder, folder, "there is no export folder");
    const QDir dir(folder);
    // A new account may have no Downloads folder yet.
    if (!dir.exists() && !QDir().mkpath(folder))
        throw ReportExportError(Reason::folderNotMade, folder, "the export folder cannot be made");
    const QString path = dir.filePath(fileName);
    QSaveFile file(path);
    // Never straight onto the target, even where the folder refuses a file beside it.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        throw ReportExportError(Reason::notWritable, folder, "cannot open the export for writing");
    // An empty `write` means the plain write, which must take every byte to count as done.
    const bool written = write ? write(file, bytes) : file.write(bytes) == bytes.size();
    if (!written) {
        file.cancelWriting();
        throw ReportExportError(Reason::writeFailed, folder, "cannot write the export");
    }
    // The finished file takes its final name here, so success is known only after this call.
    if (!file.commit())
        throw ReportExportError(Reason::writeFailed, folder, "cannot save the export");
    return path;
}

} // namespace glimmerpad::reporting
