#pragma once

#include "core/utils/timer.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace glimmerpad::test {

// Timers that fire only when the test moves time on: a debounce is proved by moving time, not by
// sleeping through it, and "nothing after stop" by moving time far on and seeing nothing fire.
class ManualTimers {
public:
    // Hand this to the code under test; every timer it makes belongs to this set.
    utils::TimerFactory factory() {
        return [state = state_] { return std::unique_ptr<utils::Timer>(std::make_unique<Timer>(state)); };
    }
    std::unique_ptr<utils::Timer> make() { return factory()(); }

    // Moves time on by the span, firing every shot that falls due in it in the order they fall due
    // (a repeating timer as often as it does). A fire may start, stop or destroy timers.
    void advance(std::chrono::milliseconds by) {
        const auto until = state_->now + by;
        while (auto* next = earliestDue(until))
            fire(*next);
        state_->now = until;
    }
    // Fires the earliest pending shot, moving time on to it; false when nothing is pending.
    bool fireNext() {
        auto* next = earliestDue(std::chrono::milliseconds::max());
        if (!next)
            return false;
        fire(*next);
        return true;
    }

    // Timers started and not yet fired (one-shot), stopped or destroyed.
    int pending() const {
        return static_cast<int>(
            std::count_if(state_->shots.begin(), state_->shots.end(), [](const auto& s) { return s->active; }));
    }
    // Every delay a timer was started with, in order.
    const std::vector<std::chrono::milliseconds>& starts() const { return state_->starts; }
    std::chrono::milliseconds now() const { return state_->now; }

private:
    struct Shot {
        bool active = false;
        bool repeat = false;
        std::chrono::milliseconds due{0}, period{0};
        std::uint64_t order = 0;
        std::function<void()> fire;
    };
    struct State {
        std::chrono::milliseconds now{0};
        std::uint64_t nextOrder = 0;
        std::vector<std::shared_ptr<Shot>> shots;
        std::vector<std::chrono::milliseconds> starts;
    };

    class Timer final : public utils::Timer {
    public:
        explicit Timer(std::shared_ptr<State> state) : state_(std::move(state)), shot_(std::make_shared<Shot>()) {
            state_->shots.push_back(shot_);
        }
        ~Timer() override {
            shot_->active = false;
            std::erase(state_->shots, shot_);
        }
        void start(std::chrono::milliseconds delay, std::function<void()> fire, bool repeat) override {
            state_->starts.push_back(delay);
            shot_->active = true;
            shot_->repeat = repeat;
            shot_->period = delay;
            shot_->due = state_->now + delay;
            shot_->order = state_->nextOrder++;
            shot_->fire = std::move(fire);
        }
        void stop() override { shot_->active = false; }
        bool isActive() const override { return shot_->active; }

    private:
        std::shared_ptr<State> state_;
        std::shared_ptr<Shot> shot_;
    };

    Shot* earliestDue(std::chrono::milliseconds until) const {
        Shot* best = nullptr;
        for (const auto& s : state_->shots)
            if (s->active && s->due <= until &&
                (!best || s->due < best->due || (s->due == best->due && s->order < best->order)))
                best = s.get();
        return best;
    }
    void fire(Shot& shot) {
        state_->now = std::max(state_->now, shot.due);
        if (shot.repeat) {
            shot.due += std::max(shot.period, std::chrono::milliseconds(1));
            shot.order = state_->nextOrder++;
        } else {
            shot.active = false;
        }
        // A copy: the fire may restart or destroy its own timer.
        const std::function<void()> run = shot.fire;
        run();
    }

    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace glimmerpad::test
