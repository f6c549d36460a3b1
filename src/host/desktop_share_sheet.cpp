/*
 * Shares text and files through the functions held in Ways, so each step can be replaced without
 * touching the order in which they are tried. Text goes to openMail and falls back to copy; files
 * go one at a time through chooseSavePath and are then written to disk. The ShareOutcome names the
 * way that worked, or tells a closed dialog from a failure. desktopShareWays binds these functions
 * to Qt's desktop services.
 */
#include "host/desktop_share_sheet.h"

#include "host/save_file_dialog.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QQuickView>
#include <QSaveFile>
#include <QUrlQuery>

namespace glimmerpad::host {

namespace {

QUrl mailOf(const QString& text, const QString& subject) {
    QUrl mail(QStringLiteral("mailto:"));
    QUrlQuery query;
    if (!subject.isEmpty())
        query.addQueryItem(QStringLiteral("subject"), subject);
    query.addQueryItem(QStringLiteral("body"), text);
    mail.setQuery(query);
    return mail;
}

// QSaveFile writes to a temporary file and puts it in place only on commit, so a short write or a
// failed commit leaves a file already at that path as it was.
bool writeWhole(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// The chooseSavePath lambda is a plain function returning a task, so its branch without a window
// needs a finished task too.
QCoro::Task<std::optional<QString>> noSavePath(QString, QString) { co_return std::nullopt; }

} // namespace

DesktopShareSheet::DesktopShareSheet(Ways ways) : ways_(std::move(ways)) {}

QCoro::Task<ShareOutcome> DesktopShareSheet::shareText(QString text, QString subject) {
    if (ways_.openMail && ways_.openMail(mailOf(text, subject)))
        co_return ShareOutcome::shared;
    if (ways_.copy && ways_.copy(text))
        co_return ShareOutcome::copied;
    co_return ShareOutcome::failed;
}

QCoro::Task<ShareOutcome> DesktopShareSheet::shareFiles(std::vector<SharedFile> files, QString subject) {
    if (files.empty() || !ways_.chooseSavePath)
        co_return ShareOutcome::failed;
    // Written straight where the person chose: no copy is left anywhere else.
    for (const SharedFile& file : files) {
        // Closing the dialog for the second of three files ends the loop: the first stays saved,
        // the third is never asked for, and the answer is dismissed.
        const std::optional<QString> path = co_await ways_.chooseSavePath(file.name, subject);
        if (!path)
            co_return ShareOutcome::dismissed;
        if (!writeWhole(*path, file.bytes))
            co_return ShareOutcome::failed;
    }
    co_return ShareOutcome::saved;
}

DesktopShareSheet::Ways desktopShareWays(std::function<QQuickView*()> window) {
    DesktopShareSheet::Ways ways;
    ways.openMail = [](const QUrl& mail) { return QDesktopServices::openUrl(mail); };
    ways.copy = [](const QString& text) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (!clipboard)
            return false;
        clipboard->setText(text);
        return true;
    };
    // The window is looked up at each save, because it may not exist yet when the ways are built.
    ways.chooseSavePath = [window](QString name, QString title) {
        QQuickView* view = window ? window() : nullptr;
        if (!view)
            return noSavePath(std::move(name), std::move(title));
        return askSavePath(QPointer<QQuickView>(view), std::move(name), std::move(title));
    };
    return ways;
}

} // namespace glimmerpad::host
