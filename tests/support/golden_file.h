#pragma once

// Golden files: a test's output compared with a file kept beside the test, so that a change of what a
// peer or a printer receives shows in review as a difference in that file. With GLIMMERPAD_UPDATE_GOLDEN
// set the file is written instead (read the difference before committing it); a missing file fails.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace glimmerpad::test {

// The folder `relative` below the source tree's tests/ folder. `sourceFile` (the caller's __FILE__)
// finds it when the test runs without GLIMMERPAD_TEST_SOURCE_DIR: the compiler may name the file
// relative to the build tree's root, which is where the test program's folder (tests/) lies.
inline QString goldenFolder(const QString& relative, const char* sourceFile) {
    const QByteArray root = qgetenv("GLIMMERPAD_TEST_SOURCE_DIR");
    if (!root.isEmpty())
        return QString::fromLocal8Bit(root) + QStringLiteral("/tests/") + relative;
    QFileInfo source(QString::fromLocal8Bit(sourceFile));
    if (source.isRelative())
        source = QFileInfo(QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")),
                           QString::fromLocal8Bit(sourceFile));
    return source.absolutePath() + QStringLiteral("/golden");
}

// Compares `actual` with folder/name, or writes it there under GLIMMERPAD_UPDATE_GOLDEN.
inline void expectGoldenFile(const QString& folder, const QString& name, const QString& actual) {
    const QString path = folder + QLatin1Char('/') + name;
    if (qEnvironmentVariableIsSet("GLIMMERPAD_UPDATE_GOLDEN")) {
        QDir().mkpath(folder);
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        out.write(actual.toUtf8());
        return;
    }
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << "no golden file " << path.toStdString()
                                              << " (run with GLIMMERPAD_UPDATE_GOLDEN=1 to write it)\n"
                                              << actual.toStdString();
    const QString expected = QString::fromUtf8(in.readAll());
    EXPECT_EQ(actual.toStdString(), expected.toStdString()) << "golden file " << path.toStdString();
}

} // namespace glimmerpad::test
