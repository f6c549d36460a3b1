/*
 * Keeps a process-wide count of open batches and a flag for changes held back meanwhile. Scopes
 * call enter and leave, change streams ask holdBack, and the leave that closes the last batch
 * tells the listeners if the flag is set.
 */
#include "core/notifications/bell_write_batch.h"

#include <mutex>
#include <vector>

namespace glimmerpad::notifications {

namespace {

struct BatchState {
    std::mutex mutex;
    int depth = 0;
    bool changePending = false;
    std::vector<std::weak_ptr<BellWriteBatch::EndedListener>> listeners;
};

BatchState& state() {
    static BatchState s;
    return s;
}

} // namespace

bool BellWriteBatch::holdBack() {
    BatchState& s = state();
    std::lock_guard lock(s.mutex);
    // Test and mark share one lock with leave(), so a change is either announced by the ending
    // batch or left to the caller, which gets false.
    if (s.depth < 1)
        return false;
    s.changePending = true;
    return true;
}

std::shared_ptr<BellWriteBatch::EndedListener> BellWriteBatch::listenToEnds(EndedListener listener) {
    auto handle = std::make_shared<EndedListener>(std::move(listener));
    BatchState& s = state();
    std::lock_guard lock(s.mutex);
    std::erase_if(s.listeners, [](const auto& w) { return w.expired(); });
    s.listeners.push_back(handle);
    return handle;
}

int BellWriteBatch::depth() {
    BatchState& s = state();
    std::lock_guard lock(s.mutex);
    return s.depth;
}

void BellWriteBatch::enter() {
    BatchState& s = state();
    std::lock_guard lock(s.mutex);
    ++s.depth;
}

void BellWriteBatch::leave() {
    BatchState& s = state();
    std::vector<std::shared_ptr<EndedListener>> tell;
    {
        std::lock_guard lock(s.mutex);
        // With depth 2 the inner leave stops here at 1, keeping the flag for the outer one.
        if (--s.depth > 0 || !s.changePending)
            return;
        s.changePending = false;
        for (const auto& w : s.listeners)
            if (auto l = w.lock())
                tell.push_back(std::move(l));
    }
    // Called after the lock is released, since the mutex is not recursive and a listener may open
    // a batch itself.
    for (const auto& l : tell)
        (*l)();
}

} // namespace glimmerpad::notifications
