#pragma once

#include <QCoro/QCoroTask>

#include <optional>

namespace glimmerpad::staff {

// What the top bar reads of the store's cash session. The cash-session feature answers it; while
// nothing does, no answer is at hand and the status pill stays at "—".
class CashSessionPort {
public:
    virtual ~CashSessionPort() = default;
    // Whether the current cash session is open; none when there is no session. Throws when it
    // cannot be read.
    virtual QCoro::Task<std::optional<bool>> currentSessionOpen() = 0;
};

} // namespace glimmerpad::staff
