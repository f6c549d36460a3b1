#pragma once

#include "core/utils/timer.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace glimmerpad {

// When a form shows a field's error: once the field lost focus, half a second after the last
// keystroke, or at once when the form is submitted. An edit hides the error while the user types;
// an edit that leaves the field empty keeps it hidden until the field loses focus or the form is
// submitted. F names the form's fields (an enumeration, or int for a form of one field). The form
// asks `shown(field)` and shows its validator's error only then; `changed` is called whenever the
// set of shown fields changes (the form redraws).
template <typename F>
class FieldValidation {
public:
    static constexpr std::chrono::milliseconds kRedisplayDelay{500};

    explicit FieldValidation(std::function<void()> changed, utils::TimerFactory timers = {})
        : changed_(std::move(changed)), timers_(utils::orEventLoopTimers(std::move(timers))) {}
    FieldValidation(const FieldValidation&) = delete;
    FieldValidation& operator=(const FieldValidation&) = delete;
    ~FieldValidation() { dispose(); }

    bool shown(F field) const { return shown_.count(field) > 0; }

    // The field lost focus (or its picker closed).
    void blur(F field) {
        cancel(field);
        show(field);
    }

    // The field's text changed; `redisplay` is set when its trimmed text is not empty.
    void edited(F field, bool redisplay) {
        cancel(field);
        if (shown_.erase(field) > 0)
            notify();
        if (!redisplay)
            return;
        auto timer = timers_();
        utils::Timer* raw = timer.get();
        pending_[field] = std::move(timer);
        // A timer may be destroyed inside its own fire (its function outlives the call).
        raw->start(kRedisplayDelay, [this, field] {
            pending_.erase(field);
            show(field);
        });
    }

    // A submit attempt: every given field shows its error; the form redraws in any case.
    void showAll(const std::vector<F>& fields) {
        dispose();
        for (F f : fields)
            shown_.insert(f);
        notify();
    }

    // The form goes away: nothing fires after this.
    void dispose() {
        for (auto& [field, timer] : pending_)
            if (timer)
                timer->stop();
        pending_.clear();
    }

private:
    void cancel(F field) {
        auto it = pending_.find(field);
        if (it == pending_.end())
            return;
        if (it->second)
            it->second->stop();
        pending_.erase(it);
    }
    void show(F field) {
        if (shown_.insert(field).second)
            notify();
    }
    void notify() {
        if (changed_)
            changed_();
    }

    std::function<void()> changed_;
    utils::TimerFactory timers_;
    std::set<F> shown_;
    std::map<F, std::unique_ptr<utils::Timer>> pending_;
};

} // namespace glimmerpad
