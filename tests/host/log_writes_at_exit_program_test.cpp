// A log write waited on after the application object is gone (the log's filing thread as the
// program ends) settles instead of ending the program by a signal.

#include <QProcess>
#include <gtest/gtest.h>

TEST(HostProgram, AWaitOnALogWriteAfterTheApplicationIsGoneSettles) {
    QProcess probe;
    probe.start(QStringLiteral(GLIMMERPAD_TEARDOWN_PROBE), {});
    ASSERT_TRUE(probe.waitForStarted(5000));
    ASSERT_TRUE(probe.waitForFinished(60000));
    const QByteArray out = probe.readAllStandardOutput();
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit) << probe.readAllStandardError().toStdString();
    EXPECT_EQ(probe.exitCode(), 0);
    EXPECT_EQ(out.trimmed(), QByteArray("waited"));
}
