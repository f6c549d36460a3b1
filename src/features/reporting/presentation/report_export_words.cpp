/*
 * Builds the toast texts for a finished or failed report file save, each picked from three
 * languages by tr3. The success text splits the path into file name and folder. The failure text
 * starts from a plain head, rethrows the caught exception to learn its type, and appends the
 * reason when that is a ReportExportError.
 */
#include "features/reporting/presentation/report_export_words.h"

#include "features/reporting/data/report_export.h"
#include "shared/l10n/app_localizations.h"

#include <QDir>
#include <QFileInfo>

namespace glimmerpad::reporting {

QString reportSavedText(const QString& path) {
    const QFileInfo info(path);
    return tr3("Saved %1 in %2", "已儲存 %1 至 %2", "已保存 %1 到 %2")
        .arg(info.fileName(), QDir::toNativeSeparators(info.absolutePath()));
}

QString reportSaveFailedText(const QString& fileName, const std::exception_ptr& failure) {
    const QString head = tr3("Couldn't save %1", "無法儲存 %1", "无法保存 %1").arg(fileName);
    try {
        // std::rethrow_exception must not be given a null pointer, so a null failure skips the
        // throw and reads as the plain text.
        if (failure)
            std::rethrow_exception(failure);
    } catch (const ReportExportError& e) {
        const QString folder = QDir::toNativeSeparators(e.folder());
        switch (e.reason()) {
        case ReportExportError::Reason::noFolder:
            return head + tr3(": this device has no folder for downloads", "：此裝置沒有下載資料夾",
                              "：此设备没有下载文件夹");
        case ReportExportError::Reason::folderNotMade:
            // arg() applies to this suffix only, not to head, so a "%1" inside the file name is
            // left as it is.
            return head + tr3(": the folder %1 can't be made", "：無法建立資料夾 %1", "：无法创建文件夹 %1").arg(folder);
        case ReportExportError::Reason::notWritable:
            return head + tr3(": the folder %1 can't be written to", "：無法寫入資料夾 %1", "：无法写入文件夹 %1")
                              .arg(folder);
        case ReportExportError::Reason::writeFailed:
            return head + tr3(": writing it to %1 failed (is the disk full?)", "：寫入 %1 失敗（磁碟是否已滿？）",
                              "：写入 %1 失败（磁盘是否已满？）")
                              .arg(folder);
        case ReportExportError::Reason::badName:
            break;
        }
    } catch (...) {
    }
    // Reached for badName, a null failure and other exception types.
    return head;
}

} // namespace glimmerpad::reporting
