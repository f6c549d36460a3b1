/*
 * Keeps a staff member's approval as JSON text in the app settings and turns it into a grant when
 * the same command is replayed. Recording writes one entry per scope and ticket. On a replay, the
 * checkout and tip entry points supply a matcher to a shared routine, which loads the entry,
 * compares the idempotency key and runs the matcher; a last step checks staff, permission and
 * device and builds the actor. A check that fails yields no approval rather than an error, so the
 * caller can fall back to its normal permission check.
 */
#include "core/sales/replay_approvals.h"
#include "core/utils/money.h"

#include "core/database/app_database.h"
#include "core/database/ops/app_settings_store.h"
#include "core/network/server/request_values.h"
#include "core/network/server/idempotency_guard.h"
#include "core/utils/money_format.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <vector>

namespace glimmerpad::network {

namespace {

// Longest commit key, in bytes, that is recorded; a longer one is refused, not cut.
constexpr std::size_t kReplayCommitKeyMax = 200;

bool replayHeaderSet(const HttpRequest& request) {
    return request.header("X-Command-Replay") == "1";
}

// A number written as 500.0 is parsed as a float and does not pass.
bool isIntegerJson(const nlohmann::json& v) {
    return v.is_number_integer() || v.is_number_unsigned();
}

// Returns a pointer into the given object, so that object must outlive it. Null also covers a
// parent that is not an object, which lets callers look up nested members without testing each
// level. A member holding JSON null is still found.
const nlohmann::json* memberOf(const nlohmann::json& object, const char* name) {
    if (!object.is_object())
        return nullptr;
    auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

// An absent member is fine, but one of another type, JSON null included, clears the flag. The flag
// is never set back to true, so several calls can share it and be checked once.
std::optional<std::string> optionalText(const nlohmann::json& object, const char* name, bool& ok) {
    const nlohmann::json* v = memberOf(object, name);
    if (!v)
        return std::nullopt;
    if (!v->is_string()) {
        ok = false;
        return std::nullopt;
    }
    return v->get<std::string>();
}

} // namespace

const char* replayApprovalRouteKey(ReplayApprovalScope scope) {
    return scope == ReplayApprovalScope::checkout ? "checkout" : "adjust_tip";
}

// Recording and granting both take the permission from here, so the one stored is the one later
// asked for.
Permission replayApprovalPermission(ReplayApprovalScope scope) {
    return scope == ReplayApprovalScope::checkout ? Permission::overrideDiscount : Permission::adjustTip;
}

const char* replayApprovalAuditAction(ReplayApprovalScope scope) {
    return scope == ReplayApprovalScope::checkout ? "checkout_replay_approved_by_record"
                                                  : "tip_adjust_replay_approved_by_record";
}

std::string approvalDeviceId(const HttpRequest& request) {
    return requestDevice(request, std::string());
}

// Checkout of ticket 42 gives "replay_approval:checkout:42". Reading, writing and erasing all
// build the key here, so a change to its form leaves entries already stored unreachable.
std::string ReplayApprovals::keyOf(ReplayApprovalScope scope, std::int64_t ticketId) {
    return std::string("replay_approval:") + replayApprovalRouteKey(scope) + ":" + std::to_string(ticketId);
}

nlohmann::json ReplayApprovals::permissionsToStored(const PermissionSet& permissions) {
    std::vector<std::string> names;
    for (Permission p : permissions)
        names.emplace_back(permissionWire(p));
    // Sorted so that the stored order does not depend on how the set iterates.
    std::sort(names.begin(), names.end());
    return names;
}

// Unknown names and elements that are not strings are skipped, while a value that is not an array
// gives no set at all. Granting refuses in both cases if the needed permission is missing.
std::optional<PermissionSet> ReplayApprovals::permissionsFromStored(const nlohmann::json& value) {
    if (!value.is_array())
        return std::nullopt;
    PermissionSet set;
    for (const auto& element : value) {
        if (!element.is_string())
            continue;
        if (auto p = permissionFromWire(element.get<std::string>()))
            set.insert(*p);
    }
    return set;
}

// Writes nothing and returns false unless the token holds the scope's permission, the commit key
// has 1 to 200 bytes and the device is known. Those are the values a later replay is compared
// with.
bool ReplayApprovals::record(db::AppDatabase& db, const std::optional<ActorPermissions>& token,
                             const nlohmann::ordered_json& scopeFields, const std::optional<std::string>& commitKey,
                             const std::string& deviceId, ReplayApprovalScope scope, std::int64_t ticketId) {
    const Permission permission = replayApprovalPermission(scope);
    if (!token || !token->permissions.contains(permission))
        return false;
    if (!commitKey || commitKey->empty() || commitKey->size() > kReplayCommitKeyMax)
        return false;
    if (deviceId.empty())
        return false;
    // The caller's fields go in first and the fixed ones after, so a scope field named "staffId",
    // for example, cannot replace the real one.
    nlohmann::ordered_json value = scopeFields.is_object() ? scopeFields : nlohmann::ordered_json::object();
    value["v"] = 1;
    value["commitKey"] = *commitKey;
    value["deviceId"] = deviceId;
    value["staffId"] = token->staffId;
    // Only the permission of this scope is stored, however many the token holds.
    value["permissions"] = nlohmann::ordered_json::array({permissionWire(permission)});
    value["recordedAt"] = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
    db::AppSettingsStore(db).set(db::TextSetting{keyOf(scope, ticketId)}, value.dump());
    return true;
}

std::optional<RecordedApproval> ReplayApprovals::read(db::AppDatabase& db, ReplayApprovalScope scope,
                                                      std::int64_t ticketId) {
    const auto text = db::AppSettingsStore(db).get(db::TextSetting{keyOf(scope, ticketId)});
    if (!text)
        return std::nullopt;
    // With exceptions turned off, bad text gives a discarded value instead of throwing, and the
    // entry is treated as absent.
    const nlohmann::ordered_json stored = nlohmann::ordered_json::parse(*text, nullptr, false);
    if (stored.is_discarded() || !stored.is_object())
        return std::nullopt;
    RecordedApproval out;
    bool ok = true;
    // The text is parsed a second time because the member helpers take the plain JSON type, while
    // the ordered one keeps the scope fields in their stored order.
    const nlohmann::json plain = nlohmann::json::parse(*text, nullptr, false);
    if (const nlohmann::json* staff = memberOf(plain, "staffId")) {
        // A staff id of the wrong type voids the whole entry. A missing one leaves the field
        // empty, which is refused when granting.
        if (!staff->is_number())
            return std::nullopt;
        // A float is cut toward zero, so 7.9 reads as 7.
        out.staffId = staff->is_number_float() ? static_cast<std::int64_t>(std::trunc(staff->get<double>()))
                                               : staff->get<std::int64_t>();
    }
    if (const nlohmann::json* permissions = memberOf(plain, "permissions"))
        out.permissions = permissionsFromStored(*permissions);
    out.deviceId = optionalText(plain, "deviceId", ok);
    out.commitKey = optionalText(plain, "commitKey", ok);
    out.recordedAt = optionalText(plain, "recordedAt", ok);
    if (!ok)
        return std::nullopt;
    // Everything that is not a fixed field belongs to the scope. This list must match the fields
    // written when recording: a new fixed field left out here would turn up among the scope fields
    // and in the audit's "before" data.
    for (const auto& [name, member] : stored.items()) {
        if (name == "v" || name == "commitKey" || name == "deviceId" || name == "staffId" || name == "permissions" ||
            name == "recordedAt")
            continue;
        out.scopeFields[name] = member;
    }
    return out;
}

void ReplayApprovals::clear(db::AppDatabase& db, ReplayApprovalScope scope, std::int64_t ticketId) {
    db::AppSettingsStore(db).erase(keyOf(scope, ticketId));
}

// Makes the final checks and builds the grant, but writes nothing itself. The device must be known
// and equal to the recorded one, and the recorded permissions must include the one asked for.
std::optional<GrantedApproval> ReplayApprovals::grant(db::AppDatabase& db, const HttpRequest& request,
                                                      const std::string& auditAction,
                                                      const nlohmann::ordered_json& afterFields,
                                                      const nlohmann::ordered_json& beforeFields, bool scopeMatches,
                                                      const std::string& deviceId, Permission permission,
                                                      const RecordedApproval& approval, std::int64_t ticketId) {
    if (!replayHeaderSet(request) || !scopeMatches || !approval.staffId)
        return std::nullopt;
    if (!approval.permissions || !approval.permissions->contains(permission))
        return std::nullopt;
    if (deviceId.empty() || !approval.deviceId || *approval.deviceId != deviceId)
        return std::nullopt;
    GrantedApproval granted;
    granted.actor.staffId = *approval.staffId;
    // The actor gets this single permission even if the entry lists more.
    granted.actor.permissions = PermissionSet{permission};
    nlohmann::ordered_json after = afterFields;
    after["permissions"] = nlohmann::ordered_json::array({permissionWire(permission)});
    const std::int64_t staffId = *approval.staffId;
    // The audit is left to the caller, so an approval that is granted but not used leaves no
    // entry. All values are copied except the database, which must still exist when this runs.
    granted.writeAudit = [&db, auditAction, after, before = beforeFields, staffId, ticketId, deviceId] {
        writeAuditLog(db, auditAction, staffId, after, before, ticketId, "ticket", std::nullopt, deviceId);
    };
    return granted;
}

std::optional<GrantedApproval>
ReplayApprovals::forScope(db::AppDatabase& db, const HttpRequest& request,
                          const std::function<bool(const nlohmann::ordered_json&)>& matcher,
                          const std::string& deviceId, ReplayApprovalScope scope, std::int64_t ticketId) {
    const std::string key = request.header("Idempotency-Key");
    // The headers are checked before the settings are read, so an ordinary request costs no lookup
    // here.
    if (!replayHeaderSet(request) || key.empty())
        return std::nullopt;
    const auto approval = read(db, scope, ticketId);
    // An entry without a commit key differs from every header value, so it cannot match.
    if (!approval || approval->commitKey != key)
        return std::nullopt;
    const bool matches = matcher(approval->scopeFields);
    nlohmann::ordered_json before = nlohmann::ordered_json::object();
    // A missing value is written as JSON null, so the audit data has these three members in every
    // case.
    before["staffId"] = approval->staffId ? nlohmann::ordered_json(*approval->staffId) : nlohmann::ordered_json();
    before["deviceId"] = approval->deviceId ? nlohmann::ordered_json(*approval->deviceId) : nlohmann::ordered_json();
    before["recordedAt"] =
        approval->recordedAt ? nlohmann::ordered_json(*approval->recordedAt) : nlohmann::ordered_json();
    // Reading has already kept the fixed names out of the scope fields, so this loop cannot
    // overwrite the members set above.
    for (const auto& [name, member] : approval->scopeFields.items())
        before[name] = member;
    const nlohmann::ordered_json after{{"route", replayApprovalRouteKey(scope)}};
    return grant(db, request, replayApprovalAuditAction(scope), after, before, matches, deviceId,
                 replayApprovalPermission(scope), *approval, ticketId);
}

// Matches a checkout that is not tax exempt, has a positive discount within the recorded maximum
// and carries at least one card payment with an order number. A missing or mistyped member means
// no match.
bool ReplayApprovals::checkoutScopeMatches(const nlohmann::ordered_json& scopeFields, const nlohmann::json& body) {
    if (const nlohmann::json* taxExempt = memberOf(body, "taxExempt"); taxExempt && *taxExempt == true)
        return false;
    auto maxIt = scopeFields.find("maxDiscountCents");
    if (maxIt == scopeFields.end() || !(maxIt->is_number_integer() || maxIt->is_number_unsigned()))
        return false;
    const nlohmann::json* discount = memberOf(body, "discount");
    const nlohmann::json* amount = discount ? memberOf(*discount, "amount") : nullptr;
    if (!amount || !amount->is_number() || !(amount->get<double>() > 0))
        return false;
    // The body gives dollars and the entry cents. With a maximum of 1500, a discount of 15.00
    // passes and 15.01, which is 1501 cents, does not.
    if (maxIt->get<std::int64_t>() < Money::fromDollarsChecked(amount->get<double>()).cents())
        return false;
    const nlohmann::json* payments = memberOf(body, "payments");
    if (!payments || !payments->is_array())
        return false;
    // One leg with an order number is enough. Legs without a card, or that are not objects, are
    // passed over.
    for (const auto& leg : *payments) {
        const nlohmann::json* card = memberOf(leg, "card");
        const nlohmann::json* order = card ? memberOf(*card, "merchantOrderNo") : nullptr;
        if (order && order->is_string() && !order->get<std::string>().empty())
            return true;
    }
    return false;
}

// Both the order number and the tip must equal the recorded ones, with no margin for a smaller
// tip. If 500 was recorded, a body with 500 matches, while 499 does not.
bool ReplayApprovals::adjustTipScopeMatches(const nlohmann::ordered_json& scopeFields, const nlohmann::json& body) {
    auto orderIt = scopeFields.find("merchantOrderNo");
    if (orderIt == scopeFields.end() || !orderIt->is_string() || orderIt->get<std::string>().empty())
        return false;
    const nlohmann::json* cardAdjust = memberOf(body, "cardAdjust");
    const nlohmann::json* sent = cardAdjust ? memberOf(*cardAdjust, "merchantOrderNo") : nullptr;
    if (!sent || !sent->is_string() || sent->get<std::string>() != orderIt->get<std::string>())
        return false;
    auto tipIt = scopeFields.find("newTipCents");
    const nlohmann::json* tip = memberOf(body, "newTipCents");
    if (tipIt == scopeFields.end() || !isIntegerJson(*tipIt) || !tip || !isIntegerJson(*tip))
        return false;
    return tip->get<std::int64_t>() == tipIt->get<std::int64_t>();
}

std::optional<GrantedApproval> ReplayApprovals::checkout(db::AppDatabase& db, const HttpRequest& request,
                                                         const nlohmann::json& body, const std::string& deviceId,
                                                         std::int64_t ticketId) {
    // The matcher holds the body by reference, which works because it is called before this
    // function returns.
    return forScope(
        db, request, [&](const nlohmann::ordered_json& fields) { return checkoutScopeMatches(fields, body); }, deviceId,
        ReplayApprovalScope::checkout, ticketId);
}

std::optional<GrantedApproval> ReplayApprovals::adjustTip(db::AppDatabase& db, const HttpRequest& request,
                                                          const nlohmann::json& body, const std::string& deviceId,
                                                          std::int64_t ticketId) {
    return forScope(
        db, request, [&](const nlohmann::ordered_json& fields) { return adjustTipScopeMatches(fields, body); },
        deviceId, ReplayApprovalScope::adjustTip, ticketId);
}

} // namespace glimmerpad::network
