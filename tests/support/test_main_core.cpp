#include <QCoreApplication>
#include <gtest/gtest.h>

#include "network_threads.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int failed = RUN_ALL_TESTS();
    // What the last test handed to deleteLater goes before the application does: no event loop runs
    // after the tests, and a deferred delete left in the queue would outlive the program's objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    glimmerpad::test::awaitNetworkThreadsEnded();
    return failed;
}
