#pragma once

// The process-wide flag that is up while a cloud restore of the sign-in flow, or the switch of this
// device to primary, runs: the sync worker skips its rebooking steps meanwhile (and the booking link
// refresh and the import poll their passes). Start-up makes the one flag and publishes it; the flows
// that restore set it before the work and clear it on every way out (Scope does both).

#include <atomic>

namespace glimmerpad::cloudsync {

class RestoreInProgress {
public:
    bool isSet() const { return set_.load(); }
    void set(bool value) { set_.store(value); }

    class Scope {
    public:
        explicit Scope(RestoreInProgress& flag) : flag_(flag) { flag_.set(true); }
        ~Scope() { flag_.set(false); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        RestoreInProgress& flag_;
    };

private:
    std::atomic<bool> set_{false};
};

} // namespace glimmerpad::cloudsync
