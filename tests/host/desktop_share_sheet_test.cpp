// The desk PC's share sheet: a text goes to the mail program, or onto the clipboard when none takes
// it; a file is written whole where the person chose in the save dialog, and nowhere else.

#include "host/desktop_share_sheet.h"
#include "host/platform_plugins.h"
#include "shared/platform/platform_registry.h"

#include "ready_task.h"
#include "temp_dir.h"
#include "wait.h"

#include <QDir>
#include <QFile>
#include <QQuickView>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace glimmerpad::test {
namespace {

using host::DesktopShareSheet;

// Stands in for the save dialog with an answer that is ready at once. The path is taken by value
// so that it lives in the coroutine itself; an empty optional means the dialog was closed.
QCoro::Task<std::optional<QString>> answerPath(std::optional<QString> path) { co_return path; }

QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(DesktopShareSheet, ATextGoesToTheMailProgramOrTheClipboard) {
    struct Case {
        const char* name;
        bool mailTakesIt;
        bool clipboard;
        ShareOutcome outcome;
        bool copied;
    };
    // The first case offers a working clipboard too, and its last field requires that it stays
    // unused once mail has taken the text.
    const Case cases[] = {
        {"a mail program", true, true, ShareOutcome::shared, false},
        {"no mail program", false, true, ShareOutcome::copied, true},
        {"neither", false, false, ShareOutcome::failed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The optionals tell a way that was never called from one called with an empty value.
        std::optional<QUrl> mailed;
        std::optional<QString> copied;
        DesktopShareSheet::Ways ways;
        // The captured locals outlive the call because waitFor finishes the share within the same
        // pass of the loop.
        ways.openMail = [&](const QUrl& mail) {
            mailed = mail;
            return c.mailTakesIt;
        };
        ways.copy = [&](const QString& text) {
            if (c.clipboard)
                copied = text;
            return c.clipboard;
        };
        DesktopShareSheet sheet(ways);
        // The link carries its own & and ?. If the & went into the mail URL unescaped, the body
        // would end at "ref=desk" and "x=1" would become a separate query item.
        const QString link = QStringLiteral("https://book.example.com/lumen-nails?ref=desk&x=1");
        EXPECT_EQ(test::waitFor(sheet.shareText(link, QStringLiteral("Book with us online"))), c.outcome);
        // Mail is tried in every case, including those where it then refuses.
        ASSERT_TRUE(mailed);
        EXPECT_EQ(mailed->scheme(), "mailto");
        const QUrlQuery query(*mailed);
        EXPECT_EQ(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded), link) << "the link whole, its & kept";
        EXPECT_EQ(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), "Book with us online");
        EXPECT_EQ(copied.value_or(QString()), c.copied ? link : QString());
    }
}

TEST(DesktopShareSheet, AFileIsSavedWholeWhereThePersonChose) {
    TempDir dir;
    // An 8-byte PNG signature, its length given explicitly, and 4096 filler bytes: 4104 in all.
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(4096, 'q');
    struct Case {
        const char* name;
        std::optional<QString> chosen;
        ShareOutcome outcome;
        bool written;
    };
    const QString target = dir.file(QStringLiteral("qr.png"));
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // The older file is longer than the new one. Writing 4104 bytes over 10000 without truncating
    // would leave 5896 old bytes at the end, and the comparison would fail.
    old.write(QByteArray(10000, 'o'));
    old.close();
    // The overwriting case comes last, so during the two before it the target still holds the old
    // content and an unwanted write would show.
    const Case cases[] = {
        {"the dialog closed", std::nullopt, ShareOutcome::dismissed, false},
        {"a folder that is not there", dir.file(QStringLiteral("missing/qr.png")), ShareOutcome::failed, false},
        {"over an older file", target, ShareOutcome::saved, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList asked;
        DesktopShareSheet::Ways ways;
        ways.chooseSavePath = [&](QString name, QString title) {
            // The list records each question, so the comparison below also proves that the dialog
            // was asked exactly once, with the file's name and the title.
            asked << name << title;
            return answerPath(c.chosen);
        };
        DesktopShareSheet sheet(ways);
        // Built anew in each pass because shareFiles is handed the vector by move.
        std::vector<SharedFile> files(1);
        files[0].name = QStringLiteral("booking-qr-code.png");
        files[0].mimeType = QStringLiteral("image/png");
        files[0].bytes = png;
        EXPECT_EQ(test::waitFor(sheet.shareFiles(std::move(files), QStringLiteral("Booking QR code"))), c.outcome);
        EXPECT_EQ(asked, (QStringList{"booking-qr-code.png", "Booking QR code"}));
        if (c.written) {
            EXPECT_EQ(contentsOf(target), png);
        } else {
            EXPECT_NE(contentsOf(target), png);
        }
    }
    // Only the file the person chose: nothing left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"qr.png"});
}

TEST(DesktopShareSheet, TheProgramRegistersItAndWithoutAWindowSavesNothing) {
    PlatformRegistry registry;
    // The cast gives the lambda the window pointer type as its result; a bare nullptr would make
    // it return nullptr_t.
    host::registerPlatformPlugins(registry, [] { return static_cast<QQuickView*>(nullptr); });
    EXPECT_TRUE(registry.registeredNames().contains("share_sheet"));
    std::shared_ptr<ShareSheet> sheet = registry.get<ShareSheet>();
    ASSERT_TRUE(sheet);
    // No window: there is nowhere to ask where the file goes, so nothing is saved.
    std::vector<SharedFile> files(1);
    files[0].name = QStringLiteral("booking-qr-code.png");
    files[0].bytes = QByteArray("png");
    // Having no window gives the same outcome as a closed dialog, not a failure.
    EXPECT_EQ(test::waitFor(sheet->shareFiles(files, QStringLiteral("Booking QR code"))), ShareOutcome::dismissed);
}

} // namespace
} // namespace glimmerpad::test
