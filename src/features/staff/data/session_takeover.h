#pragma once

#include "core/utils/timer.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace glimmerpad::staff {

class StaffSessionService;

// The session taken over by another device that signed in as the same member: a notice that
// stays until it is acknowledged or the wait is over, then the sign-out once the writes under way
// are done (or their own wait is over). The PIN screen that opens next says why.
class SessionTakeover {
public:
    explicit SessionTakeover(StaffSessionService& session);
    ~SessionTakeover();

    // The session ended because of a takeover (until the next PIN screen has said so).
    bool sessionTakenOver() const { return takenOver_; }
    void clearSessionTakenOver();
    bool takeoverNotice() const { return notice_; }

    void takenOver();
    QCoro::Task<> acknowledgeTakeover();

private:
    friend class StaffSessionService;
    struct Pending {
        bool completed = false;
    };
    void setFlag(bool& field, bool value);
    // A sign-out: the notice and its wait end (the taken-over mark stays for the PIN screen).
    void reset();
    void stop();
    QCoro::Task<> leave(std::shared_ptr<Pending> pending);

    StaffSessionService& s_;
    bool takenOver_ = false;
    bool notice_ = false;
    std::shared_ptr<Pending> pending_;
    std::unique_ptr<utils::Timer> timer_;
};

} // namespace glimmerpad::staff
