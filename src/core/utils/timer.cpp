#include "core/utils/timer.h"

#include <QTimer>

namespace glimmerpad::utils {

namespace {

class EventLoopTimer final : public Timer {
public:
    EventLoopTimer() : timer_(new QTimer) {}
    // The QTimer goes once control is back in the event loop: the fire that is running may be
    // what destroys this timer, and its function must outlive the call.
    ~EventLoopTimer() override {
        timer_->stop();
        timer_->deleteLater();
    }

    void start(std::chrono::milliseconds delay, std::function<void()> fire, bool repeat) override {
        timer_->stop();
        QObject::disconnect(connection_);
        connection_ = QObject::connect(timer_, &QTimer::timeout, timer_, std::move(fire));
        timer_->setSingleShot(!repeat);
        timer_->start(delay);
    }
    void stop() override {
        timer_->stop();
        QObject::disconnect(connection_);
    }
    bool isActive() const override { return timer_->isActive(); }

private:
    QTimer* timer_;
    QMetaObject::Connection connection_;
};

} // namespace

std::unique_ptr<Timer> makeEventLoopTimer() {
    return std::make_unique<EventLoopTimer>();
}

} // namespace glimmerpad::utils
