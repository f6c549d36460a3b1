#include <QCoreApplication>
#include <gtest/gtest.h>

#include "network_threads.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int failed = RUN_ALL_TESTS();
    glimmerpad::test::awaitNetworkThreadsEnded();
    return failed;
}
