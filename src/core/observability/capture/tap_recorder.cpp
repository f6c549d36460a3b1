/*
 * Logs taps and folds quick repeats into a count. `record` compares a tap's key and time with
 * those of the tap before: a repeat only raises `dropped_` and restarts the timer, while any other
 * tap first writes the pending count and then its own breadcrumb. The count also goes out when the
 * timer fires or the recorder is destroyed. Times come from a clock that can be passed in,
 * otherwise from a steady one.
 */
#include "core/observability/capture/tap_recorder.h"

#include "core/observability/obs_logger.h"

#include <QElapsedTimer>

namespace glimmerpad::obs {

namespace {

// Copies of the returned clock share one timer and so count from the same start.
TapRecorder::Clock steadyMicros() {
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    return [timer] { return timer->nsecsElapsed() / 1000; };
}

// Two taps are identical only if all five parts agree; "null" keeps a tap without a switch state
// apart from on and off.
std::string tapKey(const CapturedTap& tap) {
    return std::string(tapKindName(tap.kind)) + "|" + tap.label + "|" + tap.screen + "|" +
           (tap.longPress ? "true" : "false") + "|" + (tap.on ? (*tap.on ? "true" : "false") : "null");
}

} // namespace

TapRecorder::TapRecorder(std::shared_ptr<ObsLogger> logger, Clock clock, QObject* parent)
    : QObject(parent), logger_(std::move(logger)), clock_(clock ? std::move(clock) : steadyMicros()) {
    flush_.setSingleShot(true);
    // Longer than the one-second folding window, so when the count is written the run is already
    // over.
    flush_.setInterval(1100);
    connect(&flush_, &QTimer::timeout, this, [this] { flushDropped(); });
}

TapRecorder::~TapRecorder() { flushDropped(); }

void TapRecorder::record(const CapturedTap& tap) noexcept {
    if (!logger_)
        return;
    try {
        const std::string key = tapKey(tap);
        const std::int64_t now = clock_();
        // Measured from the tap before, not from the first: taps at 0, 0.8 and 1.6 s are one run,
        // logged once with a count of 2.
        if (lastKey_ == key && lastTime_ && now - *lastTime_ < 1000000) {
            ++dropped_;
            lastTime_ = now;
            flush_.start();
            return;
        }
        // The pending count goes out first, so it stands right behind the tap it belongs to.
        flushDropped();
        lastKey_ = key;
        lastTime_ = now;
        const std::string text = tapSentence(tap.kind, tap.label, tap.screen, tap.longPress, tap.on);
        switch (tap.kind) {
        case TapKind::toggle: {
            nlohmann::ordered_json data{{"screen", tap.screen}, {"label", tap.label}};
            if (tap.on)
                data["on"] = *tap.on;
            logger_->breadcrumb("toggle", data, text);
            break;
        }
        case TapKind::select:
            logger_->breadcrumb("select", {{"screen", tap.screen}, {"label", tap.label}}, text);
            break;
        default:
            logger_->breadcrumb("tap", {{"screen", tap.screen}, {"widget", tapKindName(tap.kind)}, {"label", tap.label}},
                                text);
            break;
        }
    } catch (...) {
        // The capture never disturbs the tap.
    }
}

void TapRecorder::recordSkipped(int count) noexcept {
    if (!logger_ || count <= 0)
        return;
    try {
        logger_->breadcrumb("obs", {{"note", "capture_over_budget"}, {"count", count}},
                            "Skipped " + std::to_string(count) + (count == 1 ? " tap" : " taps") +
                                " (capture over budget)");
    } catch (...) {
    }
}

void TapRecorder::flushDropped() noexcept {
    flush_.stop();
    if (dropped_ == 0 || !logger_)
        return;
    const int n = dropped_;
    // Cleared before writing, so a failing logger does not get the same count twice.
    dropped_ = 0;
    try {
        logger_->breadcrumb("tap", {{"n", n}},
                            "(\xE2\x80\xA6" "and " + std::to_string(n) + " more identical " + (n == 1 ? "tap" : "taps") + ")");
    } catch (...) {
    }
}

} // namespace glimmerpad::obs
