#pragma once

#include "core/observability/capture/capture_sentences.h"

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace glimmerpad::obs {

class ObsLogger;

// One tap as the capture resolved it: the label already in English.
struct CapturedTap {
    TapKind kind = TapKind::button;
    std::string label;
    std::optional<bool> on;    // a switch's state after the tap
    bool longPress = false;    // held 500 ms on a control that has a long-press action
    std::string screen;
};

// Writes the tap breadcrumbs, folding a quick run of identical taps (each less than a second after
// the one before) into the first one and a count written 1.1 s after the last of them.
class TapRecorder : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<std::int64_t()>;   // microseconds on a steady clock

    explicit TapRecorder(std::shared_ptr<ObsLogger> logger, Clock clock = {}, QObject* parent = nullptr);
    ~TapRecorder() override;

    void record(const CapturedTap& tap) noexcept;
    // The "obs" breadcrumb of taps skipped because their capture ran over its budget.
    void recordSkipped(int count) noexcept;
    // Writes the count of folded repeats now (also when the recorder goes away).
    void flushDropped() noexcept;

private:
    std::shared_ptr<ObsLogger> logger_;
    Clock clock_;
    std::optional<std::string> lastKey_;
    std::optional<std::int64_t> lastTime_;
    int dropped_ = 0;
    QTimer flush_;
};

} // namespace glimmerpad::obs
