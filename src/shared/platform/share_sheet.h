#pragma once

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <vector>

namespace glimmerpad {

// One file handed to the share sheet: its name as whoever receives it sees it, its type and its
// bytes.
struct SharedFile {
    QString name;
    QString mimeType;
    QByteArray bytes;
};

// How one share ended.
enum class ShareOutcome {
    shared,    // handed to the target the person picked
    saved,     // the files were saved where the person chose (a desktop's form of the sheet)
    copied,    // the text went on the clipboard (nothing else could take it)
    dismissed, // the person closed the sheet without picking anything
    failed,    // the platform could not share it
};

// The system's share sheet: the person picks where a text or some files go. Each call answers once
// the sheet is closed, and never throws.
class ShareSheet {
public:
    virtual ~ShareSheet() = default;
    virtual QCoro::Task<ShareOutcome> shareText(QString text, QString subject) = 0;
    virtual QCoro::Task<ShareOutcome> shareFiles(std::vector<SharedFile> files, QString subject) = 0;
};

} // namespace glimmerpad
