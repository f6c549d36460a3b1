#pragma once

#include "features/staff/data/cash_session_port.h"

#include <QPointer>

namespace glimmerpad::session {

class CurrentSessionStore;

// The top bar's view of the cash session, answered from the device's current-session store.
class CashSessionSource final : public staff::CashSessionPort {
public:
    explicit CashSessionSource(CurrentSessionStore& store);
    QCoro::Task<std::optional<bool>> currentSessionOpen() override;

private:
    QPointer<CurrentSessionStore> store_;
};

} // namespace glimmerpad::session
