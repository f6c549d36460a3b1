/*
 * Answers whether the cash session is open by reloading the shared store. An empty answer means
 * there is no current session; a failed read or a destroyed store throws instead.
 */
#include "features/session/data/cash_session_source.h"

#include "features/session/data/current_session_store.h"

#include <stdexcept>

namespace glimmerpad::session {

CashSessionSource::CashSessionSource(CurrentSessionStore& store) : store_(&store) {}

QCoro::Task<std::optional<bool>> CashSessionSource::currentSessionOpen() {
    QPointer<CurrentSessionStore> store = store_;
    if (!store)
        throw std::runtime_error("the cash-session store is gone");
    const std::optional<SessionDto> current = co_await store->reload();
    if (!current)
        co_return std::nullopt;
    co_return current->isOpen();
}

} // namespace glimmerpad::session
