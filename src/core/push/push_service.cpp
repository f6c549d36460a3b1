#include "core/push/push_service.h"

#include <QLoggingCategory>

#include <stdexcept>

Q_LOGGING_CATEGORY(lcPushService, "glimmerpad.push")

namespace glimmerpad::push {

namespace {

[[noreturn]] void noPlatformApplication() {
    throw std::runtime_error("no push messaging platform application on this device");
}

} // namespace

std::vector<std::function<QCoro::Task<>()>> NoPushPlatform::start(BookingPushController&) {
    noPlatformApplication();
}

QCoro::Task<std::string> NoPushPlatform::currentToken() {
    noPlatformApplication();
    co_return std::string();
}

PushService::PushService(std::shared_ptr<BookingPushController> controller, std::shared_ptr<PushPlatform> platform,
                         std::function<void(obs::ObsEventDraft)> report)
    : controller_(std::move(controller)), platform_(std::move(platform)), report_(std::move(report)) {}

void PushService::warn(const char* step, const char* reason, std::exception_ptr failure) {
    const std::string text = obs::failureText(failure);
    qCInfo(lcPushService).noquote() << QStringLiteral("PushService.%1 skipped: %2").arg(QLatin1String(step), QString::fromStdString(text));
    if (!report_)
        return;
    obs::ObsEventDraft d;
    d.type = "error";
    d.severity = obs::ObsSeverity::warning;
    d.message = std::string("push ") + step + " skipped: " + text;
    d.context["reason"] = reason;
    d.error = std::move(failure);
    report_(std::move(d));
}

void PushService::start() {
    if (started_)
        return;
    started_ = true;
    try {
        subscriptions_ = platform_->start(*controller_);
    } catch (...) {
        warn("start", "push_start_failed", std::current_exception());
    }
}

QCoro::Task<> PushService::registerNow() {
    std::string token;
    try {
        token = co_await platform_->currentToken();
    } catch (...) {
        warn("registerNow", "push_register_now_failed", std::current_exception());
        co_return;
    }
    co_await controller_->registerToken(std::move(token));
}

QCoro::Task<> PushService::stop() {
    auto subscriptions = std::move(subscriptions_);
    subscriptions_.clear();
    for (auto& cancel : subscriptions) {
        if (cancel)
            co_await cancel();
    }
    started_ = false;
}

} // namespace glimmerpad::push
