/*
 * Answers deposit rule refusals, looks for recorded deposit refunds in app_settings and keeps a
 * process-wide revision of deposit status changes. The revision key joins a random id made once
 * per process with an atomic counter. A bump raises the counter and then calls the registered
 * listeners, whose map is shared between threads under one mutex.
 */
#include "core/settings/deposit_rules.h"

#include <map>
#include <mutex>
#include <vector>

#include "core/database/app_database.h"

#include <QUuid>

#include <atomic>

namespace glimmerpad::network {

HttpResponse depositConfigErrorResponse(const DepositConfigException& e) {
    return HttpResponse::json(400, {{"error", e.error().error}, {"field", e.error().field}});
}

bool depositRefundIntentsExist(db::AppDatabase& db) {
    return db.selectValue("SELECT 1 FROM app_settings WHERE key GLOB 'deposit_tab_refund:*' LIMIT 1").has_value();
}

bool depositRefundProofsExist(db::AppDatabase& db) {
    return db.selectValue("SELECT 1 FROM app_settings WHERE key GLOB 'deposit_ticket_refund:*' LIMIT 1").has_value();
}

namespace {
std::atomic<std::int64_t> gDepositRevision{0};
// The counter starts at 0 in each process, so the random epoch keeps a key such as "<epoch>:3"
// from matching one handed out before a restart.
const std::string& depositEpoch() {
    static const std::string epoch = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    return epoch;
}
} // namespace

std::string DepositStatusRevision::key() {
    return depositEpoch() + ":" + std::to_string(gDepositRevision.load());
}

namespace {
struct DepositListeners {
    std::mutex mutex;
    std::uint64_t next = 1;
    std::map<std::uint64_t, std::function<void()>> listeners;
};
DepositListeners& depositListeners() {
    static DepositListeners listeners;
    return listeners;
}
} // namespace

void DepositStatusRevision::bump() {
    // Raised before the listeners are told, so a listener that calls key() sees the new revision.
    ++gDepositRevision;
    // The listeners are copied under the lock and called after it is released, so one of them may
    // add or remove listeners without a deadlock. A listener removed in between can still be
    // called by this bump.
    std::vector<std::function<void()>> told;
    {
        auto& l = depositListeners();
        const std::lock_guard<std::mutex> lock(l.mutex);
        for (const auto& [id, listener] : l.listeners)
            told.push_back(listener);
    }
    for (const auto& listener : told)
        listener();
}

std::uint64_t DepositStatusRevision::addListener(std::function<void()> listener) {
    auto& l = depositListeners();
    const std::lock_guard<std::mutex> lock(l.mutex);
    const std::uint64_t id = l.next++;
    l.listeners[id] = std::move(listener);
    return id;
}

void DepositStatusRevision::removeListener(std::uint64_t id) {
    auto& l = depositListeners();
    const std::lock_guard<std::mutex> lock(l.mutex);
    l.listeners.erase(id);
}

} // namespace glimmerpad::network
