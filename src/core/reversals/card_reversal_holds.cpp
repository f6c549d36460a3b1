/*
 * Stores, decodes and judges the holds that sit as JSON text in app_settings, one row per ticket.
 * A row whose text cannot be decoded still counts as a hold: it blocks others, matches no key and
 * is stale at once. A commit is tested by check, which passes when there is no hold or the key
 * fits, and throws otherwise unless the terminal has already moved the money. The approval of a
 * replayed commit is taken from the hold row itself, so replayApproval has to run before
 * releaseOnCommit deletes it.
 */
#include "core/reversals/card_reversal_holds.h"
#include "core/utils/money.h"

#include "core/database/app_database.h"
#include "core/network/server/request_values.h"
#include "core/network/server/idempotency_guard.h"
#include "core/observability/obs_logger.h"
#include "core/utils/money_format.h"

#include <QTimeZone>

#include <algorithm>
#include <map>

namespace glimmerpad::network {

namespace {

// Ten minutes. Passing this age removes nothing and does not stop the holder's key from matching;
// it sets the stale flag and lets a manager's clear go through.
constexpr qint64 kHoldStaleSeconds = 600;

using ojson = nlohmann::ordered_json;

template <class T>
ojson holdOrNull(const std::optional<T>& v) {
    return v ? ojson(*v) : ojson();
}

std::string trimmedHoldText(std::string s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

// Decodes all or nothing: one member of the wrong type gives back the corrupt hold, which has only
// its ticket id, and never a half-filled one. Optional members may be absent or null.
HoldInfo decodeHold(std::int64_t ticketId, const std::string& value) {
    HoldInfo corrupt;
    corrupt.ticketId = ticketId;
    corrupt.corrupt = true;
    // Parsing without exceptions gives a discarded value for broken text, which is no object and
    // so leaves by the same exit as an array or a number.
    const auto j = nlohmann::json::parse(value, nullptr, false);
    if (!j.is_object())
        return corrupt;
    const auto key = j.find("holdKey");
    const auto acquired = j.find("acquiredAt");
    if (key == j.end() || !key->is_string() || acquired == j.end() || !acquired->is_string())
        return corrupt;
    const QDateTime at = QDateTime::fromString(QString::fromStdString(acquired->get<std::string>()), Qt::ISODateWithMs);
    if (!at.isValid())
        return corrupt;
    HoldInfo h;
    h.ticketId = ticketId;
    h.holdKey = key->get<std::string>();
    h.acquiredAt = at.toUTC();
    // Returns whether the member is acceptable, not whether it is there: absent and null pass and
    // leave the field empty, while a number or an object fails.
    const auto text = [&](const char* name, std::optional<std::string>& out) {
        const auto it = j.find(name);
        if (it == j.end() || it->is_null())
            return true;
        if (!it->is_string())
            return false;
        out = it->get<std::string>();
        return true;
    };
    bool ok = text("purpose", h.purpose) && text("deviceId", h.deviceId) &&
              text("origMerchantOrderNo", h.origMerchantOrderNo);
    // Each of these steps tests ok first, so a failure found earlier is never undone. The number
    // is read as a double and cut to a whole, so 7 and 7.0 both give staff 7.
    if (const auto it = j.find("staffId"); ok && it != j.end() && !it->is_null()) {
        if (it->is_number())
            h.staffId = static_cast<std::int64_t>(it->get<double>());
        else
            ok = false;
    }
    if (const auto it = j.find("amount"); ok && it != j.end() && !it->is_null()) {
        if (it->is_number())
            h.amount = it->get<double>();
        else
            ok = false;
    }
    // An absent list is fine and leaves no permissions, but a list that is there and cannot be
    // read makes the whole hold corrupt.
    if (const auto it = j.find("approvedPermissions"); ok && it != j.end() && !it->is_null()) {
        h.approvedPermissions = ReplayApprovals::permissionsFromStored(*it);
        ok = h.approvedPermissions.has_value();
    }
    return ok ? h : corrupt;
}

} // namespace

// A caller without a key holds nothing, and a corrupt hold belongs to nobody, whatever key is
// sent.
bool HoldInfo::isHeldBy(const std::optional<std::string>& key) const {
    return !corrupt && key && *key == holdKey;
}

// The limit itself counts as stale: a hold taken at 12:00:00 is still active at 12:09:59 and stale
// at 12:10:00. A hold without a time, as a corrupt one is, is stale from the start.
bool HoldInfo::isStale(const QDateTime& now) const {
    return !acquiredAt || now.toUTC() >= acquiredAt->addSecs(kHoldStaleSeconds);
}

// Leaves out holdKey, since whoever sends that key counts as the holder, and also the recorded
// permissions. staffName is filled by read and all, not by the decoding.
ojson HoldInfo::toPublicJson(const QDateTime& now) const {
    ojson o = ojson::object();
    o["ticketId"] = ticketId;
    o["purpose"] = holdOrNull(purpose);
    o["staffId"] = holdOrNull(staffId);
    o["staffName"] = holdOrNull(staffName);
    o["deviceId"] = holdOrNull(deviceId);
    o["acquiredAt"] =
        acquiredAt ? ojson(acquiredAt->toUTC().toString(Qt::ISODateWithMs).toStdString()) : ojson();
    o["origMerchantOrderNo"] = holdOrNull(origMerchantOrderNo);
    o["amount"] = holdOrNull(amount);
    o["stale"] = isStale(now);
    return o;
}

// Carries no ticket id, which the audit row holds in its own column, and no hold key. The corrupt
// member appears only when it is true, which explains a record whose other members are null.
ojson HoldInfo::auditJson() const {
    ojson o = ojson::object();
    o["purpose"] = holdOrNull(purpose);
    o["acquiredAt"] =
        acquiredAt ? ojson(acquiredAt->toUTC().toString(Qt::ISODateWithMs).toStdString()) : ojson();
    o["origMerchantOrderNo"] = holdOrNull(origMerchantOrderNo);
    o["amount"] = holdOrNull(amount);
    o["staffId"] = holdOrNull(staffId);
    o["deviceId"] = holdOrNull(deviceId);
    if (corrupt)
        o["corrupt"] = true;
    return o;
}

// The stale flag is judged at the time given to the exception, not when the reply is built.
HttpResponse CardReversalInProgressException::toResponse() const {
    return HttpResponse::json(409, ojson{{"error", "card_reversal_in_progress"}, {"hold", hold_.toPublicJson(at_)}});
}

// The key is trimmed here both when a hold is taken and when it is used, so blanks around the
// header cannot make the two differ. A blank header counts as no key.
std::optional<std::string> cardReversalHoldKeyOf(const HttpRequest& request) {
    std::string key = trimmedHoldText(request.header("X-Card-Reversal-Hold"));
    if (key.empty())
        return std::nullopt;
    return key;
}

std::string holdRequestDeviceId(const HttpRequest& request) {
    return requestDevice(request, request.header("x-device-id"));
}

// The list query repeats this prefix in its pattern and in its length, so all of them must change
// together, and rows stored under the old prefix would no longer be found.
std::string CardReversalHolds::keyOf(std::int64_t ticketId) {
    return "card_reversal_hold:" + std::to_string(ticketId);
}

// None means that there is no row or no text value; text that cannot be decoded gives a corrupt
// hold instead, so callers still see the ticket as held. The name stays empty when the staff row
// is gone.
std::optional<HoldInfo> CardReversalHolds::read(db::AppDatabase& db, std::int64_t ticketId) {
    const auto value = db.selectValue("SELECT value FROM app_settings WHERE key = ?", {keyOf(ticketId)});
    if (!value || !std::holds_alternative<std::string>(*value))
        return std::nullopt;
    HoldInfo hold = decodeHold(ticketId, std::get<std::string>(*value));
    if (hold.staffId) {
        const auto name = db.selectValue("SELECT name FROM staff WHERE id = ?", {*hold.staffId});
        if (name && std::holds_alternative<std::string>(*name))
            hold.staffName = std::get<std::string>(*name);
    }
    return hold;
}

std::vector<HoldInfo> CardReversalHolds::all(db::AppDatabase& db) {
    // sizeof counts the closing zero, hence the minus 1: the prefix has 19 characters, and
    // "card_reversal_hold:42" leaves "42".
    static constexpr std::size_t kPrefix = sizeof("card_reversal_hold:") - 1;
    std::vector<HoldInfo> holds;
    // An underscore stands for any character in LIKE, so both are escaped to match only the
    // literal prefix.
    for (const auto& row : db.select("SELECT key, value FROM app_settings WHERE key LIKE 'card\\_reversal\\_hold:%' ESCAPE '\\'")) {
        if (!std::holds_alternative<std::string>(row[0]))
            continue;
        const auto id = parseDecimal(std::get<std::string>(row[0]).substr(kPrefix));
        if (!id)
            continue;
        holds.push_back(decodeHold(*id, std::holds_alternative<std::string>(row[1]) ? std::get<std::string>(row[1]) : ""));
    }
    // The query promises no order, and sorting the keys as text would put ticket 10 before ticket
    // 9.
    std::sort(holds.begin(), holds.end(), [](const HoldInfo& a, const HoldInfo& b) { return a.ticketId < b.ticketId; });
    // One read of the staff table for every hold's name.
    std::string ids;
    std::vector<db::SqlValue> binds;
    for (const auto& h : holds)
        if (h.staffId) {
            // Placeholders and bound values grow together, one for each hold with a staff id; a
            // staff member with two holds appears twice, which IN tolerates.
            ids += ids.empty() ? "?" : ", ?";
            binds.emplace_back(*h.staffId);
        }
    // Returns early when no hold names a staff member, as there is nothing to look up.
    if (binds.empty())
        return holds;
    std::map<std::int64_t, std::string> names;
    for (const auto& row : db.select("SELECT id, name FROM staff WHERE id IN (" + ids + ")", binds))
        if (std::holds_alternative<std::int64_t>(row[0]) && std::holds_alternative<std::string>(row[1]))
            names[std::get<std::int64_t>(row[0])] = std::get<std::string>(row[1]);
    for (auto& h : holds)
        if (h.staffId)
            if (const auto it = names.find(*h.staffId); it != names.end())
                h.staffName = it->second;
    return holds;
}

// Age is not considered, so a stale hold of another device still stops the commit until it is
// cleared. The hold counts as foreign when the key differs, is missing or the row is corrupt.
void CardReversalHolds::check(db::AppDatabase& db, bool carriesTerminalResult,
                              const std::optional<std::string>& holdKey, std::int64_t ticketId,
                              std::optional<std::int64_t> actorStaffId, const std::string& deviceId,
                              obs::ObsLogger* logger) {
    const auto hold = read(db, ticketId);
    if (!hold || hold->isHeldBy(holdKey))
        return;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (!carriesTerminalResult)
        throw CardReversalInProgressException(*hold, now);
    // The card money already moved: the booking must not be lost, but someone must look at it.
    writeAuditLog(db, "card_reversal_booked_over_foreign_hold", actorStaffId, ojson{{"holdKeySent", holdKey.has_value()}},
                  hold->auditJson(), ticketId, "ticket", now.toMSecsSinceEpoch(), deviceId);
    // The audit entry above is written with or without a logger; only this report depends on one.
    if (logger) {
        obs::ObsEventDraft event;
        event.type = "error";
        event.severity = obs::ObsSeverity::error;
        event.message = "approved card reversal submitted while another device holds the sale (possible double reversal)";
        event.context = ojson{{"reason", "card_reversal_submitted_over_foreign_hold"},
                              {"ticketId", ticketId},
                              {"merchantOrderNo", holdOrNull(hold->origMerchantOrderNo)},
                              {"moneyRisk", true}};
        logger->reportError(std::move(event));
    }
}

// A hold under another key, or none at all, is left as it is without an error, so a commit booked
// over a foreign hold does not remove that hold.
void CardReversalHolds::releaseOnCommit(db::AppDatabase& db, const std::optional<std::string>& holdKey,
                                        std::int64_t ticketId) {
    const auto hold = read(db, ticketId);
    if (hold && hold->isHeldBy(holdKey))
        db.execute("DELETE FROM app_settings WHERE key = ?", {keyOf(ticketId)});
}

// Returns none when the request is no replay, is incomplete or does not own the hold. Past that
// point ReplayApprovals::grant decides, from what the hold recorded and whether this commit stays
// within it.
std::optional<GrantedApproval> CardReversalHolds::replayApproval(db::AppDatabase& db, const HttpRequest& request,
                                                                 const nlohmann::json& body, Permission permission,
                                                                 HoldCommitRoute route, std::int64_t ticketId) {
    if (request.header("X-Command-Replay") != "1")
        return std::nullopt;
    const auto holdKey = cardReversalHoldKeyOf(request);
    // Only the device of the LAN session counts: a header the caller chooses never does.
    const std::string deviceId = approvalDeviceId(request);
    if (!holdKey || deviceId.empty() || !body.is_object())
        return std::nullopt;
    const auto card = body.find("cardReversal");
    if (card == body.end() || !card->is_object())
        return std::nullopt;
    // Only an absent or null decision, or the action "keep", goes on. An object without an action
    // yields null here, which is not "keep" and ends the attempt.
    if (const auto d = body.find("depositDecision"); d != body.end() && !d->is_null()) {
        if (!d->is_object() || d->value("action", nlohmann::json()) != "keep")
            return std::nullopt;
    }
    const auto hold = read(db, ticketId);
    if (!hold || !hold->isHeldBy(holdKey))
        return std::nullopt;

    // Lists the purposes a hold may have been taken for on each route. "certificate_refund" is in
    // none of them, so such a hold is never in scope here.
    std::vector<std::string> purposes;
    const char* routeName = "";
    switch (route) {
    case HoldCommitRoute::ticketVoid:
        purposes = {"ticket_void"};
        routeName = "ticketVoid";
        break;
    case HoldCommitRoute::ticketRefund:
        purposes = {"ticket_refund", "card_tx_refund"};
        routeName = "ticketRefund";
        break;
    case HoldCommitRoute::ticketReopen:
        purposes = {"card_tx_void"};
        routeName = "ticketReopen";
        break;
    }
    const auto orig = card->find("origMerchantOrderNo");
    const auto amount = card->find("amount");
    // Purpose, order number and amount must all agree, and one missing on either side puts the
    // commit out of scope. The presence tests come before each access, so their order matters.
    // Amounts are compared in whole cents, so 45.5 and 45.50 both count as 4550.
    const bool inScope =
        hold->purpose && std::find(purposes.begin(), purposes.end(), *hold->purpose) != purposes.end() &&
        hold->origMerchantOrderNo && !hold->origMerchantOrderNo->empty() && orig != card->end() && orig->is_string() &&
        orig->get<std::string>() == *hold->origMerchantOrderNo && hold->amount && amount != card->end() &&
        amount->is_number() && Money::fromDollarsChecked(amount->get<double>()).cents() == Money::fromDollarsChecked(*hold->amount).cents();

    // These values come from the action token given when the hold was taken, apart from the device
    // id; without a token the staff id and the permissions are empty.
    RecordedApproval approval;
    approval.staffId = hold->staffId;
    approval.permissions = hold->approvedPermissions;
    approval.deviceId = hold->deviceId;
    // A commit out of scope is still passed on, with inScope false, rather than answered with none
    // here.
    return ReplayApprovals::grant(db, request, "card_reversal_replay_approved_by_hold", ojson{{"route", routeName}},
                                  hold->auditJson(), inScope, deviceId, permission, approval, ticketId);
}

} // namespace glimmerpad::network
