#include "features/card_transactions/data/pending_card_reversal_store.h"

#include <stdexcept>

namespace glimmerpad::card_transactions {

using Json = nlohmann::ordered_json;

namespace {

[[noreturn]] void packageRefused(const char* why) { throw std::invalid_argument(why); }

std::optional<std::int64_t> packageOptInt(const Json& v, const char* key) {
    if (!v.contains(key) || v[key].is_null())
        return std::nullopt;
    if (!v[key].is_number_integer())
        packageRefused(key);
    return v[key].get<std::int64_t>();
}

std::optional<std::string> packageOptText(const Json& v, const char* key) {
    if (!v.contains(key) || v[key].is_null())
        return std::nullopt;
    if (!v[key].is_string())
        packageRefused(key);
    return v[key].get<std::string>();
}

std::string packageText(const Json& v, const char* key) {
    const auto value = packageOptText(v, key);
    if (!value)
        packageRefused(key);
    return *value;
}

terminal::PendingRecordNames packageNames() {
    return {kPackagePendingReversalPrefix, "package: pending reversal", "pending_package_reversal_unreadable",
            "customerPackageId"};
}

} // namespace

Json PendingPackageReversal::toJson() const {
    Json j = Json::object();
    j["v"] = 1;
    j["kind"] = kind;
    j["idempotencyKey"] = idempotencyKey;
    if (ticketId)
        j["ticketId"] = *ticketId;
    j["body"] = body;
    j["savedAt"] = savedAt.toUTC().toString(Qt::ISODateWithMs).toStdString();
    if (staffId)
        j["staffId"] = *staffId;
    if (lastRefusal)
        j["lastRefusal"] = *lastRefusal;
    return j;
}

PendingPackageReversal PendingPackageReversal::fromJson(const Json& v) {
    if (!v.is_object() || !v.contains("v") || !v["v"].is_number_integer() || v["v"].get<std::int64_t>() != 1 ||
        !v.contains("kind") || !v["kind"].is_string() ||
        (v["kind"].get<std::string>() != "refund" && v["kind"].get<std::string>() != "void"))
        packageRefused("unsupported pending package record");
    PendingPackageReversal r;
    r.kind = v["kind"].get<std::string>();
    r.idempotencyKey = packageText(v, "idempotencyKey");
    r.ticketId = packageOptInt(v, "ticketId");
    if (!v.contains("body") || !v["body"].is_object())
        packageRefused("body");
    r.body = v["body"];
    r.savedAt = QDateTime::fromString(QString::fromStdString(packageText(v, "savedAt")), Qt::ISODateWithMs);
    if (!r.savedAt.isValid())
        packageRefused("savedAt");
    r.staffId = packageOptInt(v, "staffId");
    r.lastRefusal = packageOptText(v, "lastRefusal");
    return r;
}

PendingPackageReversal PendingPackageReversal::withRefusal(std::string code) const {
    PendingPackageReversal copy = *this;
    copy.lastRefusal = std::move(code);
    return copy;
}

PendingPackageReversalStore::PendingPackageReversalStore(device::DevicePreferences& prefs,
                                                         std::shared_ptr<obs::ObsLogger> logger,
                                                         std::function<void()> onChanged)
    : records_(
          prefs, packageNames(), [](const Json& v) { return PendingPackageReversal::fromJson(v); },
          [](const PendingPackageReversal& r) { return r.toJson(); }, std::move(logger), std::move(onChanged)) {}

void PendingPackageReversalStore::save(std::int64_t id, const PendingPackageReversal& record) { records_.save(id, record); }
void PendingPackageReversalStore::clear(std::int64_t id) { records_.clear(id); }
std::optional<PendingPackageReversal> PendingPackageReversalStore::peek(std::int64_t id) const { return records_.peek(id); }
std::optional<PendingPackageReversal> PendingPackageReversalStore::read(std::int64_t id) const { return records_.read(id); }
bool PendingPackageReversalStore::hasUnreadable(std::int64_t id) const { return records_.hasUnreadable(id); }
std::vector<std::int64_t> PendingPackageReversalStore::storedIds() const { return records_.storedIds(); }

bool PendingPackageReversalStore::pendingForTicket(std::int64_t ticketId) const {
    for (const std::int64_t id : records_.storedIds())
        if (const auto record = records_.peek(id); record && record->ticketId == ticketId)
            return true;
    return false;
}

PendingCardReversalStores PendingCardReversalStores::over(device::DevicePreferences& prefs,
                                                          std::shared_ptr<obs::ObsLogger> logger) {
    PendingCardReversalStores stores;
    stores.revision = std::make_shared<PendingCardReversalRevision>();
    const std::weak_ptr<PendingCardReversalRevision> counter = stores.revision;
    const auto raise = [counter] {
        if (const auto revision = counter.lock())
            revision->raise();
    };
    stores.refundPayouts = std::make_shared<PendingRefundPayoutStore>(prefs, logger);
    stores.refundPayouts->onChanged = raise;
    stores.packageReversals = std::make_shared<PendingPackageReversalStore>(prefs, logger, raise);
    return stores;
}

bool PendingCardReversalStores::refundPayoutPendingForTicket(std::int64_t ticketId) const {
    return refundPayouts && refundPayouts->exists(ticketId);
}

bool PendingCardReversalStores::packageReversalPendingForTicket(std::int64_t ticketId) const {
    return packageReversals && packageReversals->pendingForTicket(ticketId);
}

} // namespace glimmerpad::card_transactions
