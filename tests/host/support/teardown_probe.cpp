// A program that waits on a log write still being made after its application object is gone, as
// the log's filing thread may while the program ends. Prints "waited" and ends with status 0 when
// the wait settles; a wait that reaches for the application's thread pool ends it by a signal.

#include "core/observability/serial_executor.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <future>
#include <stdexcept>
#include <thread>

int main(int argc, char** argv) {
    auto* app = new QCoreApplication(argc, argv);
    glimmerpad::obs::SerialExecutor executor;
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    QFuture<void> write = executor.run([opened] { opened.wait(); });
    QFuture<int> failing = executor.run([]() -> int { throw std::runtime_error("disk full"); });
    delete app;
    std::thread opener([&gate] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        gate.set_value();
    });
    write.waitForFinished();
    opener.join();
    try {
        failing.waitForFinished();
        std::puts("the failing write did not fail");
        return 1;
    } catch (const std::runtime_error&) {
    }
    std::puts("waited");
    return 0;
}
