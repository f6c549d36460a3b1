/*
 * Converts card refund payout records to and from JSON and keeps one per ticket through records_,
 * which gets toJson and fromJson as its codec. Reading is strict: a missing required member or one
 * of the wrong type raises std::invalid_argument instead of being filled with a default. The
 * store's methods mainly forward to records_, which is also handed a callback that moves the
 * revision and tells onChanged.
 */
#include "core/terminal/pending_refund_payout_store.h"

#include "core/device/device_preferences.h"
#include "core/observability/obs_logger.h"

#include <algorithm>
#include <stdexcept>

namespace glimmerpad::terminal {

using Json = nlohmann::ordered_json;

namespace {

bool payoutKnownOp(const std::string& op) {
    return op == "refund" || op == "void" || op == "exchange" || op == "package_refund" || op == "package_void" ||
           op == "gift_card_refund";
}

[[noreturn]] void payoutRefused(const char* why) { throw std::invalid_argument(why); }

// Absent and null both read as unset, while a value of another type throws with the key as its
// message, so a damaged optional member is not mistaken for one that was left out.
std::optional<std::string> payoutOptText(const Json& v, const char* key) {
    if (!v.contains(key) || v[key].is_null())
        return std::nullopt;
    if (!v[key].is_string())
        payoutRefused(key);
    return v[key].get<std::string>();
}

std::optional<std::int64_t> payoutOptInt(const Json& v, const char* key) {
    if (!v.contains(key) || v[key].is_null())
        return std::nullopt;
    if (!v[key].is_number_integer())
        payoutRefused(key);
    return v[key].get<std::int64_t>();
}

std::int64_t payoutInt(const Json& v, const char* key) {
    const auto value = payoutOptInt(v, key);
    if (!value)
        payoutRefused(key);
    return *value;
}

std::string payoutText(const Json& v, const char* key) {
    const auto value = payoutOptText(v, key);
    if (!value)
        payoutRefused(key);
    return *value;
}

PendingRecordNames payoutNames() {
    return {kRefundPayoutPendingPrefix, "refund payout: pending record", "pending_refund_payout_unreadable", "ticketId"};
}

} // namespace

// With position 0, rfind can match just at the start of the string: "package_refund" matches
// there, while "refund" and "exchange" give npos.
bool isCardOp(const std::string& op) { return op.rfind("package_", 0) == 0 || op.rfind("gift_card_", 0) == 0; }

Json PendingRefundPayout::toJson() const {
    Json j{{"v", 1},
           {"op", op},
           {"ticketId", ticketId},
           {"idempotencyKey", idempotencyKey},
           {"amountCents", amountCents},
           {"stage", stage},
           {"body", body},
           {"savedAt", savedAt.toUTC().toString(Qt::ISODateWithMs).toStdString()}};
    // Unset members are left out instead of written as null; the optional readers in fromJson take
    // both forms as unset.
    if (targetId)
        j["targetId"] = *targetId;
    if (mon)
        j["mon"] = *mon;
    if (staffId)
        j["staffId"] = *staffId;
    if (lastRefusal)
        j["lastRefusal"] = *lastRefusal;
    if (terminalIp)
        j["terminalIp"] = *terminalIp;
    return j;
}

PendingRefundPayout PendingRefundPayout::fromJson(const Json& v) {
    if (!v.is_object() || !v.contains("v") || !v["v"].is_number_integer() || v["v"].get<std::int64_t>() != 1 ||
        !v.contains("op") || !v["op"].is_string() || !payoutKnownOp(v["op"].get<std::string>()))
        payoutRefused("unsupported pending refund payout");
    PendingRefundPayout r;
    r.op = v["op"].get<std::string>();
    // The op has already passed payoutKnownOp. A "gift_card_refund" without an integer targetId is
    // refused here, while a plain "refund" may lack one.
    if (isCardOp(r.op) && !(v.contains("targetId") && v["targetId"].is_number_integer()))
        payoutRefused("pending refund payout without its card");
    r.ticketId = payoutInt(v, "ticketId");
    r.amountCents = payoutInt(v, "amountCents");
    r.idempotencyKey = payoutText(v, "idempotencyKey");
    r.stage = payoutText(v, "stage");
    // approved() compares the exact text, so an unknown stage let through here would silently
    // count as not approved.
    if (r.stage != "planned" && r.stage != "approved")
        payoutRefused("stage");
    if (!v.contains("body") || !v["body"].is_object())
        payoutRefused("body");
    r.body = v["body"];
    r.savedAt = QDateTime::fromString(QString::fromStdString(payoutText(v, "savedAt")), Qt::ISODateWithMs);
    if (!r.savedAt.isValid())
        payoutRefused("savedAt");
    r.targetId = payoutOptInt(v, "targetId");
    r.mon = payoutOptText(v, "mon");
    r.staffId = payoutOptInt(v, "staffId");
    r.lastRefusal = payoutOptText(v, "lastRefusal");
    r.terminalIp = payoutOptText(v, "terminalIp");
    return r;
}

// The last callback captures this, so the store has to stay at the address where it was built for
// as long as records_ may call back.
PendingRefundPayoutStore::PendingRefundPayoutStore(device::DevicePreferences& prefs, std::shared_ptr<obs::ObsLogger> logger)
    : records_(
          prefs, payoutNames(), [](const Json& v) { return PendingRefundPayout::fromJson(v); },
          [](const PendingRefundPayout& r) { return r.toJson(); }, std::move(logger), [this] { bump(); }) {}

void PendingRefundPayoutStore::bump() {
    // Counted before the call, so a handler that reads revision() sees the new number.
    ++revision_;
    if (onChanged)
        onChanged();
}

void PendingRefundPayoutStore::save(const PendingRefundPayout& record) { records_.save(record.ticketId, record); }

void PendingRefundPayoutStore::clear(std::int64_t ticketId) { records_.clear(ticketId); }

std::optional<PendingRefundPayout> PendingRefundPayoutStore::peek(std::int64_t ticketId) const {
    return records_.peek(ticketId);
}

std::optional<PendingRefundPayout> PendingRefundPayoutStore::read(std::int64_t ticketId) const {
    return records_.read(ticketId);
}

bool PendingRefundPayoutStore::exists(std::int64_t ticketId) const {
    const std::vector<std::int64_t> ids = records_.storedIds();
    return std::find(ids.begin(), ids.end(), ticketId) != ids.end();
}

} // namespace glimmerpad::terminal
