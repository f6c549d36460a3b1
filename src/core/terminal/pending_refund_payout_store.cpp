#include "core/terminal/pending_refund_payout_store.h"

#include "core/device/device_preferences.h"
#include "core/observability/obs_logger.h"

namespace glimmerpad::terminal {

using Json = nlohmann::ordered_json;

namespace {

std::string payoutKeyOf(std::int64_t ticketId) { return kRefundPayoutPendingPrefix + std::to_string(ticketId); }

bool payoutKnownOp(const std::string& op) {
    return op == "refund" || op == "void" || op == "exchange" || op == "package_refund" || op == "package_void" ||
           op == "gift_card_refund";
}

std::optional<std::string> payoutOptText(const Json& v, const char* key) {
    if (!v.contains(key) || v[key].is_null())
        return std::nullopt;
    if (!v[key].is_string())
        throw std::invalid_argument(key);
    return v[key].get<std::string>();
}

std::optional<std::int64_t> payoutOptInt(const Json& v, const char* key) {
    if (!v.contains(key) || v[key].is_null())
        return std::nullopt;
    if (!v[key].is_number_integer())
        throw std::invalid_argument(key);
    return v[key].get<std::int64_t>();
}

} // namespace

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

std::optional<PendingRefundPayout> PendingRefundPayout::fromJson(const Json& v) {
    try {
        if (!v.is_object() || !v.contains("v") || !v["v"].is_number_integer() || v["v"].get<std::int64_t>() != 1)
            return std::nullopt;
        PendingRefundPayout r;
        r.op = v.at("op").get<std::string>();
        if (!payoutKnownOp(r.op))
            return std::nullopt;
        if (!v.at("ticketId").is_number_integer() || !v.at("amountCents").is_number_integer())
            return std::nullopt;
        r.ticketId = v["ticketId"].get<std::int64_t>();
        r.idempotencyKey = v.at("idempotencyKey").get<std::string>();
        r.amountCents = v["amountCents"].get<std::int64_t>();
        r.stage = v.at("stage").get<std::string>();
        if (r.stage != "planned" && r.stage != "approved")
            return std::nullopt;
        r.body = v.at("body");
        if (!r.body.is_object())
            return std::nullopt;
        r.savedAt = QDateTime::fromString(QString::fromStdString(v.at("savedAt").get<std::string>()), Qt::ISODateWithMs);
        r.targetId = payoutOptInt(v, "targetId");
        if (isCardOp(r.op) && !r.targetId)
            return std::nullopt;
        r.mon = payoutOptText(v, "mon");
        r.staffId = payoutOptInt(v, "staffId");
        r.lastRefusal = payoutOptText(v, "lastRefusal");
        r.terminalIp = payoutOptText(v, "terminalIp");
        return r;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

PendingRefundPayoutStore::PendingRefundPayoutStore(device::DevicePreferences& prefs, std::shared_ptr<obs::ObsLogger> logger)
    : prefs_(prefs), logger_(std::move(logger)) {}

void PendingRefundPayoutStore::bump() {
    ++revision_;
    if (onChanged)
        onChanged();
}

void PendingRefundPayoutStore::save(const PendingRefundPayout& record) {
    struct Bump {
        PendingRefundPayoutStore* s;
        ~Bump() { s->bump(); }
    } bump{this};
    prefs_.set(payoutKeyOf(record.ticketId), record.toJson().dump());
}

void PendingRefundPayoutStore::clear(std::int64_t ticketId) {
    struct Bump {
        PendingRefundPayoutStore* s;
        ~Bump() { s->bump(); }
    } bump{this};
    prefs_.remove(payoutKeyOf(ticketId));
}

std::optional<PendingRefundPayout> PendingRefundPayoutStore::peek(std::int64_t ticketId) const {
    const auto text = prefs_.get(payoutKeyOf(ticketId));
    if (!text || text->empty())
        return std::nullopt;
    return PendingRefundPayout::fromJson(Json::parse(*text, nullptr, false));
}

std::optional<PendingRefundPayout> PendingRefundPayoutStore::read(std::int64_t ticketId) const {
    const auto text = prefs_.get(payoutKeyOf(ticketId));
    if (!text || text->empty())
        return std::nullopt;
    auto record = PendingRefundPayout::fromJson(Json::parse(*text, nullptr, false));
    if (!record && logger_) {
        obs::ObsEventDraft draft;
        draft.type = "error";
        draft.severity = obs::ObsSeverity::error;
        draft.message = "pending refund payout unreadable";
        draft.context = Json{{"reason", "pending_refund_payout_unreadable"}, {"ticketId", ticketId}};
        try {
            logger_->reportError(std::move(draft));
        } catch (...) {
        }
    }
    return record;
}

bool PendingRefundPayoutStore::exists(std::int64_t ticketId) const { return prefs_.get(payoutKeyOf(ticketId)).has_value(); }

} // namespace glimmerpad::terminal
