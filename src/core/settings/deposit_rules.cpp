#include "core/settings/deposit_rules.h"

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
const std::string& depositEpoch() {
    static const std::string epoch = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    return epoch;
}
} // namespace

std::string DepositStatusRevision::key() {
    return depositEpoch() + ":" + std::to_string(gDepositRevision.load());
}

void DepositStatusRevision::bump() {
    ++gDepositRevision;
}

} // namespace glimmerpad::network
