// Saving a report CSV where staff find it: the bytes are the CSV writer's, and a failed export never
// leaves a cut file where an earlier one stood.

#include "core/models/report_types.h"
#include "core/utils/csv_text.h"
#include "features/reporting/data/report_csv.h"
#include "features/reporting/data/report_export.h"
#include "temp_dir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::reporting;

namespace {

// A path that cannot be opened yields a marker text instead of empty bytes, so a lost file fails a
// comparison visibly and is not taken for an empty one.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The three amounts are equal, so the argument alone tells two summaries apart: 12'345 cents
// appears in the CSV as 123.45.
reports::RevenueSummary revenue(std::int64_t grossCents) {
    reports::RevenueSummary r;
    r.grossSales = Money::fromCents(grossCents);
    r.netSales = Money::fromCents(grossCents);
    r.totalCollected = Money::fromCents(grossCents);
    r.ticketCount = 3;
    return r;
}

} // namespace

TEST(ReportExport, SavesTheCsvWritersBytesUnderTheReportName) {
    test::TempDir dir;
    const QString text = buildRevenueCsv(AppLanguage::English, revenue(12'345));
    const QString path = saveReportCsv(dir.path(), QStringLiteral("revenue_03-01-2024_03-31-2024.csv"), text);
    EXPECT_EQ(path, QDir(dir.path()).filePath(QStringLiteral("revenue_03-01-2024_03-31-2024.csv")));
    // The expected bytes come from the same encoder as the saved ones, so the literal checks that
    // follow are what tie the file to actual content.
    EXPECT_EQ(readAll(path), utils::csvBytes(text));
    EXPECT_TRUE(readAll(path).startsWith("\xEF\xBB\xBF" "Metric,Amount\n")) << "UTF-8 with its byte-order mark";
    EXPECT_TRUE(readAll(path).contains("Gross Sales,123.45\n"));
}

TEST(ReportExport, ASecondExportThatFailsHalfWayLeavesTheEarlierFileWhole) {
    test::TempDir dir;
    const QString name = QStringLiteral("revenue_03-01-2024_03-31-2024.csv");
    // The two exports use different amounts, 100.00 and 999.00, so the bytes on disk show which of
    // them stands there.
    const QString first = buildRevenueCsv(AppLanguage::English, revenue(10'000));
    const QString path = saveReportCsv(dir.path(), name, first);
    const QString second = buildRevenueCsv(AppLanguage::English, revenue(99'900));
    // The write stops half way, as a full disk would stop it.
    const ReportFileWrite halfWay = [](QIODevice& file, const QByteArray& bytes) {
        // Half the bytes really are written before the failure is reported. A writer that merely
        // returned false would leave nothing behind to detect.
        file.write(bytes.left(bytes.size() / 2));
        return false;
    };
    EXPECT_THROW(saveReportCsv(dir.path(), name, second, halfWay), ReportExportError);
    EXPECT_EQ(readAll(path), utils::csvBytes(first)) << "the earlier file is untouched";
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{name}) << "no part-written file is left beside it";
    // A whole second export replaces it.
    saveReportCsv(dir.path(), name, second);
    // The failed attempt must not block the next save under the same name.
    EXPECT_EQ(readAll(path), utils::csvBytes(second));
}

TEST(ReportExport, RefusesANameWithAFolderPartAndAMissingFolder) {
    test::TempDir dir;
    // The backslash name is refused too, even where the platform treats a backslash as an ordinary
    // character.
    for (const char* name : {"../revenue.csv", "sub/revenue.csv", "..\\revenue.csv", "", ".."})
        EXPECT_THROW(saveReportCsv(dir.path(), QString::fromLatin1(name), QStringLiteral("a\n")), ReportExportError) << name;
    EXPECT_THROW(saveReportCsv(QString(), QStringLiteral("r.csv"), QStringLiteral("a\n")), ReportExportError);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    // This file would lie one level above the temporary folder, where the listing just checked
    // cannot see it.
    EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath(QStringLiteral("../revenue.csv"))));
}

// A new account has no Downloads folder: the first export makes it. A folder that cannot be made
// is refused with that reason and the folder.
TEST(ReportExport, MakesAMissingFolderAndRefusesOneThatCannotBeMade) {
    test::TempDir dir;
    const QString downloads = dir.file(QStringLiteral("home/Downloads"));
    const QString path = saveReportCsv(downloads, QStringLiteral("r.csv"), QStringLiteral("a\n"));
    EXPECT_EQ(path, QDir(downloads).filePath(QStringLiteral("r.csv")));
    EXPECT_EQ(readAll(path), utils::csvBytes(QStringLiteral("a\n")));

    // A plain file stands where a parent folder is needed, so making the folder fails without any
    // change of permissions.
    QFile blocker(dir.file(QStringLiteral("plain-file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString underAFile = dir.file(QStringLiteral("plain-file/Downloads"));
    // The exception is caught by hand because its reason and folder are compared; ADD_FAILURE
    // covers the case where nothing is thrown.
    try {
        saveReportCsv(underAFile, QStringLiteral("r.csv"), QStringLiteral("a\n"));
        ADD_FAILURE() << "saved under a plain file";
    } catch (const ReportExportError& e) {
        EXPECT_EQ(e.reason(), ReportExportError::Reason::folderNotMade);
        EXPECT_EQ(e.folder(), underAFile);
    }
}
