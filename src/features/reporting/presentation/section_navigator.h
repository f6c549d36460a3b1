#pragma once

// Which report section is being read and how the list is brought to one. The list publishes, after
// every layout and scroll step, the items it lays out with their leading and trailing edges as
// fractions of the viewport's height (0 the top, 1 the bottom); the navigator answers with the
// active section and with scroll requests. A jump makes its target active at once, ignores positions
// for 400 ms while the list scrolls, and for 1.5 s jumps back whenever the target's top has moved
// (a section above it grew as it loaded). A range change holds the section being read for 1.2 s and
// dims the list for 120 ms.
//
// Lives on the UI thread. Time is the injected clock; the 120 ms dim and "after the current frame"
// run on the injected timers.

#include "core/utils/timer.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QString>

namespace glimmerpad::reporting {

struct ItemEdge {
    int index = -1;
    double leading = 0;
    double trailing = 0;
};

class SectionNavigator {
public:
    using Clock = std::function<std::chrono::milliseconds()>;
    struct Hooks {
        // Bring item `index` to the viewport's top, animated over 200 ms or at once.
        std::function<void(int index, bool animated)> scrollTo;
        // The active section or the body's opacity changed.
        std::function<void()> changed;
    };

    SectionNavigator(Clock clock, utils::TimerFactory timers, Hooks hooks, QString rangeKey);
    ~SectionNavigator();
    SectionNavigator(const SectionNavigator&) = delete;
    SectionNavigator& operator=(const SectionNavigator&) = delete;

    int active() const { return active_; }
    double bodyOpacity() const { return bodyOpacity_; }
    std::optional<int> pinned() const { return pinned_; }
    const std::vector<ItemEdge>& positions() const { return positions_; }

    void setSectionCount(int count) { count_ = count; }
    void jumpTo(int index);
    void positionsChanged(std::vector<ItemEdge> visible);
    // The body shows a range of this key now.
    void rangeChanged(const QString& key);
    // The sticky strip: back to the top of the section being read, or to the top of the report
    // when it is there already.
    void stickyTap();

private:
    void setActive(int index);
    void afterFrame(std::function<void()> fn);
    void maybeRepin();

    Clock clock_;
    utils::TimerFactory timers_;
    Hooks hooks_;
    int count_ = 0;
    int active_ = 0;
    QString lastRangeKey_;
    double bodyOpacity_ = 1.0;
    std::optional<int> pinned_;
    std::chrono::milliseconds pinUntil_{0};
    bool repinning_ = false;
    std::optional<std::chrono::milliseconds> suppressUntil_;
    std::vector<ItemEdge> positions_;
    std::unique_ptr<utils::Timer> dimTimer_;
    std::vector<std::unique_ptr<utils::Timer>> frameTimers_;
    int firing_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::reporting
