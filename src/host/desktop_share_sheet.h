#pragma once

#include "shared/platform/share_sheet.h"

#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QQuickView;

namespace glimmerpad::host {

// The share sheet of a desk PC, which has none of its own: a text goes to the mail program as a
// message ready to send, or onto the clipboard when no mail program takes it; each file is saved
// where the person chooses in a save dialog.
class DesktopShareSheet final : public ShareSheet {
public:
    struct Ways {
        // Opens the mail program with the message of a mailto link; false when nothing took it.
        std::function<bool(const QUrl& mail)> openMail;
        // Puts the text on the clipboard; false when there is no clipboard.
        std::function<bool(const QString& text)> copy;
        // Where to save a file of this name (a local path); none when the person closed the dialog.
        std::function<QCoro::Task<std::optional<QString>>(QString name, QString title)> chooseSavePath;
    };

    explicit DesktopShareSheet(Ways ways);

    QCoro::Task<ShareOutcome> shareText(QString text, QString subject) override;
    QCoro::Task<ShareOutcome> shareFiles(std::vector<SharedFile> files, QString subject) override;

private:
    Ways ways_;
};

// The desktop's ways: the system's mail program, the application's clipboard, and the save dialog of
// the program's window (none while it has none).
DesktopShareSheet::Ways desktopShareWays(std::function<QQuickView*()> window);

} // namespace glimmerpad::host
