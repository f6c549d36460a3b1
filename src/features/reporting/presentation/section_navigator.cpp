/*
 * Works out the active report section from the item edges the list publishes, and asks the list to
 * scroll through the hooks. positionsChanged() stores the edges first, then lets a jump's quiet
 * time and the pin overrule the choice by position. A pin is corrected one frame later through
 * maybeRepin(), until its deadline passes. Jumps and range changes share that one pin, so the
 * later of them replaces the earlier.
 */
#include "features/reporting/presentation/section_navigator.h"

#include <cmath>
#include <limits>

namespace glimmerpad::reporting {

using namespace std::chrono_literals;

SectionNavigator::SectionNavigator(Clock clock, utils::TimerFactory timers, Hooks hooks, QString rangeKey)
    : clock_(std::move(clock)), timers_(utils::orEventLoopTimers(std::move(timers))), hooks_(std::move(hooks)),
      lastRangeKey_(std::move(rangeKey)) {}

SectionNavigator::~SectionNavigator() { *alive_ = false; }

void SectionNavigator::setActive(int index) {
    if (active_ == index)
        return;
    active_ = index;
    if (hooks_.changed)
        hooks_.changed();
}

void SectionNavigator::afterFrame(std::function<void()> fn) {
    // A zero-delay shot runs once the frame being built has been laid out. Spent shots go when
    // none is running.
    if (firing_ == 0)
        std::erase_if(frameTimers_, [](const auto& t) { return !t->isActive(); });
    frameTimers_.push_back(timers_());
    const std::weak_ptr<bool> alive = alive_;
    // The weak pointer expires with the navigator's members, so a shot that comes after that
    // returns before it touches any of them.
    frameTimers_.back()->start(0ms, [this, alive, fn = std::move(fn)] {
        if (alive.expired())
            return;
        // While fn runs, firing_ is above zero and afterFrame() removes no timers. Without that, a
        // nested call, such as the one in maybeRepin(), could destroy the timer whose callback is
        // still running.
        ++firing_;
        fn();
        --firing_;
    });
}

void SectionNavigator::jumpTo(int index) {
    setActive(index);
    const auto now = clock_();
    pinned_ = index;
    pinUntil_ = now + 1500ms;
    suppressUntil_ = now + 400ms;
    if (hooks_.scrollTo)
        hooks_.scrollTo(index, true);
}

void SectionNavigator::positionsChanged(std::vector<ItemEdge> visible) {
    positions_ = std::move(visible);
    if (positions_.empty())
        return;
    const auto now = clock_();
    if (suppressUntil_) {
        // The new edges are already stored at this point, so stickyTap() works from fresh
        // positions even while the active section is held.
        if (now < *suppressUntil_)
            return;
        suppressUntil_.reset();
    }
    if (pinned_) {
        // Once the pin has run out, the same call goes on to choose by position. At exactly
        // pinUntil_ the pin still holds.
        if (now > pinUntil_) {
            pinned_.reset();
        } else {
            const int pin = *pinned_;
            if (!repinning_) {
                ItemEdge p{-1, 0, 0};
                for (const ItemEdge& e : positions_)
                    if (e.index == pin) {
                        p = e;
                        break;
                    }
                // The tolerance is half a percent of the viewport, 4 px at a height of 800, so
                // rounding in the layout doesn't cause another scroll.
                const bool atTop = p.index == pin && std::abs(p.leading) < 0.005;
                bool laterVisible = false;
                for (const ItemEdge& e : positions_)
                    if (e.index > pin && e.leading < 1)
                        laterVisible = true;
                // A target whose end is in view with nothing after it may be unable to reach the
                // top, because the list has no more to scroll. Trying again would only repeat the
                // same request.
                const bool endsOnScreen = p.index == pin && p.trailing > 0 && p.trailing <= 1.0001 && !laterVisible;
                if (!atTop && !endsOnScreen)
                    afterFrame([this] { maybeRepin(); });
            }
            setActive(pin);
            return;
        }
    }
    // One pass gathers the candidates. With section 2 from -0.3 to 0.4 and section 3 from 0.4 to
    // 1.2, section 2 straddles the top and wins over section 3, the first one below it.
    int lastIndex = -1;
    double lastTrailing = 0;
    std::optional<int> straddling;
    std::optional<int> firstBelowTop;
    double smallestLeading = std::numeric_limits<double>::infinity();
    for (const ItemEdge& e : positions_) {
        if (!(e.trailing > 0 && e.leading < 1))
            continue;
        if (e.index > lastIndex) {
            lastIndex = e.index;
            lastTrailing = e.trailing;
        }
        if (e.leading <= 0 && (!straddling || e.index > *straddling))
            straddling = e.index;
        if (e.leading > 0 && e.leading < smallestLeading) {
            smallestLeading = e.leading;
            firstBelowTop = e.index;
        }
    }
    // A list that fits on screen whole, its top still in view, is not at its end: its first section
    // is the one being read (else the strip would cover the first section's header).
    const bool scrolled = straddling.has_value() || (firstBelowTop && *firstBelowTop > 0);
    // A short last section may never reach the top, so it wins once its end is in view. Of five
    // sections, 3 at -0.2 to 0.5 and 4 at 0.5 to 1.0 give 4, although 3 straddles the top.
    std::optional<int> chosen;
    if (count_ > 0 && scrolled && lastIndex == count_ - 1 && lastTrailing <= 1.0001)
        chosen = count_ - 1;
    else
        chosen = straddling ? straddling : firstBelowTop;
    if (chosen)
        setActive(*chosen);
}

void SectionNavigator::maybeRepin() {
    if (!pinned_)
        return;
    // The pin can run out between the request for this call and the frame it runs in, so the
    // deadline is checked again.
    if (clock_() > pinUntil_) {
        pinned_.reset();
        return;
    }
    // The flag is raised before the scroll, because the positions that scroll publishes must not
    // ask for another one. It drops a frame later.
    repinning_ = true;
    if (hooks_.scrollTo)
        hooks_.scrollTo(*pinned_, false);
    afterFrame([this] { repinning_ = false; });
}

void SectionNavigator::rangeChanged(const QString& key) {
    if (key == lastRangeKey_)
        return;
    lastRangeKey_ = key;
    pinned_ = active_;
    pinUntil_ = clock_() + 1200ms;
    bodyOpacity_ = 0.45;
    if (hooks_.changed)
        hooks_.changed();
    if (!dimTimer_)
        dimTimer_ = timers_();
    dimTimer_->start(120ms, [this] {
        bodyOpacity_ = 1.0;
        if (hooks_.changed)
            hooks_.changed();
        // The new content gets a frame to lay out before the held section is brought back. The 120
        // ms dim ends well inside the 1200 ms pin.
        afterFrame([this] { maybeRepin(); });
    });
}

void SectionNavigator::stickyTap() {
    ItemEdge picked{-1, 0, 0};
    bool found = false;
    for (const ItemEdge& e : positions_)
        if (e.index == active_) {
            picked = e;
            found = true;
            break;
        }
    if (!found && !positions_.empty())
        picked = positions_.front();
    // A leading edge of -0.3 returns to the active section's top, while 0.01 counts as there
    // already and goes to section 0. With no positions known the edge is 0, which also leads to
    // section 0.
    jumpTo(std::abs(picked.leading) >= 0.02 ? active_ : 0);
}

} // namespace glimmerpad::reporting
