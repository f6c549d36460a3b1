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
    if (fileName.isEmpty() || fileName.contains(u'/') || fileName.contains(u'\\') || fileName == u"." ||
        fileName == u"..")
        throw ReportExportError("the export's file name is not a plain name");
    const QDir dir(folder);
    if (folder.trimmed().isEmpty() || !dir.exists())
        throw ReportExportError("the export folder does not exist");
    const QString path = dir.filePath(fileName);
    QSaveFile file(path);
    // Never straight onto the target, even where the folder refuses a file beside it.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        throw ReportExportError("cannot open the export for writing");
    const bool written = write ? write(file, bytes) : file.write(bytes) == bytes.size();
    if (!written) {
        file.cancelWriting();
        throw ReportExportError("cannot write the export");
    }
    if (!file.commit())
        throw ReportExportError("cannot save the export");
    return path;
}

} // namespace glimmerpad::reporting
