/*
 * Serves the HTTP routes for the store settings row, the key/value app settings and batches of
 * closed holidays. The store settings routes are driven by one table of members, which turns a row
 * into the reply's JSON and a request body into a partial change. A PATCH checks permissions, then
 * deposit types, then reads the members, checks text formats, writes, and answers with the row
 * read back. The app settings routes hide the server's own keys from the listing and refuse to
 * write them. Refusals are thrown, and the wrappers chosen at mounting turn them into responses.
 */
#include "core/settings/settings_handlers.h"

#include "core/database/app_database.h"
#include "core/database/ops/app_settings_store.h"
#include "core/database/ops/row_operations.h"
#include "core/database/tables/app_settings_table.h"
#include "core/models/store_holiday.h"
#include "core/network/http/json_body.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/action_tokens.h"
#include "core/network/server/command_identity.h"
#include "core/network/server/route_support.h"
#include "core/settings/deposit_rules.h"
#include "core/network/server/route_deps.h"
#include "core/network/server/request_values.h"
#include "core/settings/store_settings_repository.h"
#include "core/observability/obs_logger.h"

#include <QLoggingCategory>

#include <array>
#include <regex>
#include <string_view>

namespace glimmerpad::network {

Q_LOGGING_CATEGORY(lcSettingsRoutes, "glimmerpad.server.settings")

using nlohmann::ordered_json;

namespace {

using Row = db::StoreSetting;
using Patch = db::StoreSettingsCompanion;

// One member of the store settings object: how it is answered and, when a body may set it, how it
// is read into a partial change.
struct Member {
    // The JSON name, used alike in replies and bodies, and the name that the permission rules
    // further down refer to.
    const char* key;
    std::function<ordered_json(const Row&)> out;
    std::function<void(const JsonBody&, Patch&)> in; // empty: never taken from a body
};

// Readers for the table below. Each takes the body and a member name and returns a value that can
// be assigned to the member's slot in the partial change.
auto readText = [](const JsonBody& b, const std::string& k) { return b.requiredText(k); };
auto readIntegerOnly = [](const JsonBody& b, const std::string& k) { return b.requiredInt(k); };
auto readNumber = [](const JsonBody& b, const std::string& k) { return b.requiredNumber(k); };
// An amount, as every money member of a body is read; the row keeps it in dollars.
auto readMoney = [](const JsonBody& b, const std::string& k) { return b.money(k).dollars(); };
auto readFlag = [](const JsonBody& b, const std::string& k) { return b.requiredBool(k); };
// Any number, its fraction dropped.
auto readTruncated = [](const JsonBody& b, const std::string& k) {
    // Called for its check alone, so that a member that is not a number is refused before the raw
    // JSON value is truncated. A sent 15.9 is read as 15.
    b.requiredNumber(k);
    return truncatedInteger(b.json()[k]);
};

// Ties a JSON name to a column and to its slot in the partial change through member pointers. The
// closures copy the pointers, so they stay valid after the call; key is kept as a bare pointer and
// must outlive the table, which string literals do.
template <class T, class Read> Member member(const char* key, T Row::*field, db::Value<T> Patch::*slot, Read read) {
    return {key, [field](const Row& r) { return ordered_json(r.*field); },
            [key, slot, read](const JsonBody& b, Patch& p) { p.*slot = read(b, key); }};
}

// Like member, for a column that may be null. A JSON null puts an explicit null in the slot, which
// is not the same as leaving the slot unset: an absent member does not reach this reader, because
// patch() skips it.
template <class T, class Read>
Member nullableMember(const char* key, std::optional<T> Row::*field, db::Value<T> Patch::*slot, Read read) {
    return {key, [field](const Row& r) { return nullable(r.*field); },
            [key, slot, read](const JsonBody& b, Patch& p) {
                if (b.state(key) == JsonBody::State::null)
                    p.*slot = db::Value<T>::null();
                else
                    p.*slot = read(b, key);
            }};
}

// The empty reader makes patch() pass over this member, so a value sent for it changes nothing
// while replies still show it.
template <class T> Member answeredOnly(const char* key, std::optional<T> Row::*field) {
    return {key, [field](const Row& r) { return nullable(r.*field); }, {}};
}

// Built once, on first use. The order here is the order of the members in a reply and the order in
// which a body is read. A column added with member is at once answered by GET and accepted by
// PATCH; if changing it should need more than the settings right, it also needs an entry in
// keyRules().
const std::vector<Member>& members() {
    static const std::vector<Member> all = {
        member("storeName", &Row::storeName, &Patch::storeName, readText),
        member("storeAddress", &Row::storeAddress, &Patch::storeAddress, readText),
        member("storePhone", &Row::storePhone, &Patch::storePhone, readText),
        member("storeEmail", &Row::storeEmail, &Patch::storeEmail, readText),
        member("storeHoursJson", &Row::storeHoursJson, &Patch::storeHoursJson, readText),
        member("holidaysJson", &Row::holidaysJson, &Patch::holidaysJson, readText),
        member("staffLoadUnitMinutes", &Row::staffLoadUnitMinutes, &Patch::staffLoadUnitMinutes, readIntegerOnly),
        member("turnSheetJson", &Row::turnSheetJson, &Patch::turnSheetJson, readText),
        member("taxRate", &Row::taxRate, &Patch::taxRate, readNumber),
        member("serviceTaxRate", &Row::serviceTaxRate, &Patch::serviceTaxRate, readNumber),
        member("productTaxRate", &Row::productTaxRate, &Patch::productTaxRate, readNumber),
        member("surchargeRate", &Row::surchargeRate, &Patch::surchargeRate, readNumber),
        member("pricingAdjustmentMode", &Row::pricingAdjustmentMode, &Patch::pricingAdjustmentMode, readText),
        member("cashDiscountRate", &Row::cashDiscountRate, &Patch::cashDiscountRate, readNumber),
        member("tipBaseIncludesTax", &Row::tipBaseIncludesTax, &Patch::tipBaseIncludesTax, readFlag),
        member("suggestedTipPercents", &Row::suggestedTipPercents, &Patch::suggestedTipPercents, readText),
        member("commissionMode", &Row::commissionMode, &Patch::commissionMode, readText),
        member("commissionOnDiscounted", &Row::commissionOnDiscounted, &Patch::commissionOnDiscounted, readFlag),
        member("productCommissionRate", &Row::productCommissionRate, &Patch::productCommissionRate, readNumber),
        member("productCommissionType", &Row::productCommissionType, &Patch::productCommissionType, readText),
        member("productCommissionFlat", &Row::productCommissionFlat, &Patch::productCommissionFlat, readMoney),
        member("discountPinThreshold", &Row::discountPinThreshold, &Patch::discountPinThreshold, readNumber),
        member("loyaltyEnabled", &Row::loyaltyEnabled, &Patch::loyaltyEnabled, readFlag),
        member("loyaltyEarnPointsPerDollar", &Row::loyaltyEarnPointsPerDollar, &Patch::loyaltyEarnPointsPerDollar,
               readNumber),
        member("loyaltyRedeemPointsPerDollar", &Row::loyaltyRedeemPointsPerDollar, &Patch::loyaltyRedeemPointsPerDollar,
               readNumber),
        member("loyaltyMinRedeemPoints", &Row::loyaltyMinRedeemPoints, &Patch::loyaltyMinRedeemPoints, readTruncated),
        member("giftCardSaleEnabled", &Row::giftCardSaleEnabled, &Patch::giftCardSaleEnabled, readFlag),
        member("onlineGiftCardEnabled", &Row::onlineGiftCardEnabled, &Patch::onlineGiftCardEnabled, readFlag),
        member("appointmentModuleEnabled", &Row::appointmentModuleEnabled, &Patch::appointmentModuleEnabled, readFlag),
        member("appointmentRemindersEnabled", &Row::appointmentRemindersEnabled, &Patch::appointmentRemindersEnabled,
               readFlag),
        member("sessionAutoOpen", &Row::sessionAutoOpen, &Patch::sessionAutoOpen, readFlag),
        member("sessionAutoClose", &Row::sessionAutoClose, &Patch::sessionAutoClose, readFlag),
        member("sessionBlindClose", &Row::sessionBlindClose, &Patch::sessionBlindClose, readFlag),
        member("sessionCashReconciliation", &Row::sessionCashReconciliation, &Patch::sessionCashReconciliation,
               readFlag),
        member("sessionCutoffTime", &Row::sessionCutoffTime, &Patch::sessionCutoffTime, readText),
        member("sessionVarianceThreshold", &Row::sessionVarianceThreshold, &Patch::sessionVarianceThreshold,
               readMoney),
        member("allowBookingDuringProcessing", &Row::allowBookingDuringProcessing, &Patch::allowBookingDuringProcessing,
               readFlag),
        member("bookingAutoConfirm", &Row::bookingAutoConfirm, &Patch::bookingAutoConfirm, readFlag),
        member("onlineGroupBookingEnabled", &Row::onlineGroupBookingEnabled, &Patch::onlineGroupBookingEnabled,
               readFlag),
        member("onlineBookingEnabled", &Row::onlineBookingEnabled, &Patch::onlineBookingEnabled, readFlag),
        member("hideStaffSelection", &Row::hideStaffSelection, &Patch::hideStaffSelection, readFlag),
        member("timezone", &Row::timezone, &Patch::timezone, readText),
        member("currency", &Row::currency, &Patch::currency, readText),
        member("receiptLanguage", &Row::receiptLanguage, &Patch::receiptLanguage, readText),
        member("dashboardLayout", &Row::dashboardLayout, &Patch::dashboardLayout, readText),
        member("themeMode", &Row::themeMode, &Patch::themeMode, readText),
        member("authIdleTimeoutMinutes", &Row::authIdleTimeoutMinutes, &Patch::authIdleTimeoutMinutes, readTruncated),
        member("authShiftMode", &Row::authShiftMode, &Patch::authShiftMode, readFlag),
        member("menuPrimaryLocale", &Row::menuPrimaryLocale, &Patch::menuPrimaryLocale, readText),
        nullableMember("menuAltLocale", &Row::menuAltLocale, &Patch::menuAltLocale, readText),
        member("apptSlotIntervalMinutes", &Row::apptSlotIntervalMinutes, &Patch::apptSlotIntervalMinutes,
               readTruncated),
        member("apptTimeFormat24h", &Row::apptTimeFormat24h, &Patch::apptTimeFormat24h, readFlag),
        member("calSnapMinutes", &Row::calSnapMinutes, &Patch::calSnapMinutes, readTruncated),
        member("autoAssignStaff", &Row::autoAssignStaff, &Patch::autoAssignStaff, readFlag),
        member("autoStartService", &Row::autoStartService, &Patch::autoStartService, readFlag),
        member("promptStaffOnServiceAdd", &Row::promptStaffOnServiceAdd, &Patch::promptStaffOnServiceAdd, readFlag),
        member("apptMaxAdvanceDays", &Row::apptMaxAdvanceDays, &Patch::apptMaxAdvanceDays, readTruncated),
        member("operatingMode", &Row::operatingMode, &Patch::operatingMode, readText),
        member("bookingDepositEnabled", &Row::bookingDepositEnabled, &Patch::bookingDepositEnabled, readFlag),
        nullableMember("bookingDepositMode", &Row::bookingDepositMode, &Patch::bookingDepositMode, readText),
        nullableMember("bookingDepositValue", &Row::bookingDepositValue, &Patch::bookingDepositValue, readTruncated),
        member("bookingDepositNewCustomersOnly", &Row::bookingDepositNewCustomersOnly,
               &Patch::bookingDepositNewCustomersOnly, readFlag),
        nullableMember("bookingDepositMinTotalCents", &Row::bookingDepositMinTotalCents,
                       &Patch::bookingDepositMinTotalCents, readTruncated),
        nullableMember("bookingDepositPeakWindows", &Row::bookingDepositPeakWindows, &Patch::bookingDepositPeakWindows,
                       readText),
        member("bookingDepositServicesScope", &Row::bookingDepositServicesScope, &Patch::bookingDepositServicesScope,
               readText),
        member("bookingDepositStaffScope", &Row::bookingDepositStaffScope, &Patch::bookingDepositStaffScope, readText),
        answeredOnly("logoUrl", &Row::logoUrl),
        answeredOnly("coverImageUrl", &Row::coverImageUrl),
    };
    return all;
}

// Opening hours as the store profile reads them: empty, or a JSON object of weekdays (decimal
// member names) each with whole "open" and "close" minutes.
bool storeHoursReadable(const std::string& text) {
    if (text.empty())
        return true;
    const auto parsed = parseBodyJson(text);
    if (!parsed || !parsed->is_object())
        return false;
    for (const auto& [day, hours] : parsed->items()) {
        if (!parseDecimal(day) || !hours.is_object())
            return false;
        auto open = hours.find("open");
        auto close = hours.find("close");
        // Both minutes must be JSON integers: {"1": {"open": 540, "close": 1080}} is readable,
        // while 540.5 or a missing "close" makes the whole text unreadable, not just that day.
        if (open == hours.end() || close == hours.end() || !open->is_number_integer() || !close->is_number_integer())
            return false;
    }
    return true;
}

// Keys the server writes for itself. The mutation epoch (db::settings::mutationEpoch) tells a replay
// whether its stored reply is still the store's: written from outside, it would turn every committed
// command's replay into a refusal.
constexpr std::array<std::string_view, 5> kServerRecordPrefixes{"card_reversal_hold:",     "replay_approval:",
                                                                "deposit_ticket_refund:",  "deposit_tab_refund:",
                                                                "rebooking_mutation_epoch:"};
// These are matched whole, so a longer key that merely begins with one of them is not reserved by
// this list.
constexpr std::array<std::string_view, 7> kOwnFlowKeys{"cloud_sync_endpoint",   "cloud_sync_token",
                                                       "store_id",              "store_code",
                                                       "onboarding_complete",   "booking_outbox_cursor",
                                                       "merchant_request_store_id"};
// The data import's results waiting for the cloud: written in the transaction of the rows they
// describe, they are all that keeps a job from landing twice. The merchant requests' gave-up lists:
// with the store id above, written from outside they would empty the answer log before it is reported.
constexpr std::array<std::string_view, 4> kOwnFlowPrefixes{"cloud_restore_cursor:", "cloud_restore_run:",
                                                           "import_job_result:", "merchant_request_gave_up:"};
// The restore's own records: the marker of an unfinished restore copy (which blocks the cloud writes
// of a store being set up) and the marker of a former primary's unsent rows (which refuses restores).
constexpr std::array<std::string_view, 2> kRestoreRecordKeys{"cloud_restore_partial_store",
                                                             "unsynced_primary_max_seq"};
// The cloud sync's own records: the refusal counts per row and the log of rows taken out of the
// outbox after their third refusal (the only trace of them once they are gone), and the log of the
// online booking intents set aside (the only trace of those bookings).
constexpr std::array<std::string_view, 3> kSyncRecordKeys{"sync_reject_counts", "sync_quarantine",
                                                          "booking_quarantine"};

// Gives the text under which an app setting is stored. Null becomes empty text, a string loses its
// quotes, and other values become compact JSON, so [1, 2] is stored as [1,2]. The kind of the
// value is not kept: the string "true" and the flag true end up as the same text.
std::string appSettingText(const nlohmann::json& value) {
    if (value.is_null())
        return {};
    if (value.is_string())
        return value.get<std::string>();
    // With the replace handler, bytes that are not UTF-8 become the replacement character; the
    // default handler would throw on them.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace

// ---- store settings ----

bool ifNoneMatchNames(const std::string& header, const std::string& tag) {
    // Walks the comma-separated header piece by piece and compares each one with the tag, quotes
    // included. For the tag "a1", the header W/"a0", "a1" matches at its second piece.
    std::size_t start = 0;
    while (start <= header.size()) {
        std::size_t end = header.find(',', start);
        if (end == std::string::npos)
            end = header.size();
        std::string_view piece(header.data() + start, end - start);
        while (!piece.empty() && (piece.front() == ' ' || piece.front() == '\t'))
            piece.remove_prefix(1);
        while (!piece.empty() && (piece.back() == ' ' || piece.back() == '\t'))
            piece.remove_suffix(1);
        // If-None-Match is compared weakly, so W/"a1" and "a1" name the same version.
        if (piece.starts_with("W/"))
            piece.remove_prefix(2);
        if (piece == tag)
            return true;
        // After the last piece, end equals the header's size, so start moves past it and the loop
        // ends. A trailing comma only adds one empty piece.
        start = end + 1;
    }
    return false;
}

// Returns the name of the first set member whose text is malformed, or nothing. Slots that the
// body left unset are not looked at, so a stored value is not judged again when another member
// changes.
std::optional<std::string> malformedStoreSetting(const db::StoreSettingsCompanion& patch) {
    // Hours need two digits and stop at 23: "07:30" and "23:59" pass, "7:30" and "24:00" do not.
    // The expression is static so that it is compiled only once.
    static const std::regex hhmm("^([01][0-9]|2[0-3]):[0-5][0-9]$");
    if (patch.sessionCutoffTime.hasValue() && !std::regex_match(patch.sessionCutoffTime.value(), hhmm))
        return "sessionCutoffTime";
    if (patch.storeHoursJson.hasValue() && !storeHoursReadable(patch.storeHoursJson.value()))
        return "storeHoursJson";
    // Checked strictly because the holiday batch route reads this list back and refuses to add to
    // one it cannot read.
    if (patch.holidaysJson.hasValue() && !models::StoreHoliday::parseListStrict(patch.holidaysJson.value()))
        return "holidaysJson";
    return std::nullopt;
}

// The clock is copied into now_ and read at each call, so the handler's time does not stay at the
// moment it was built.
StoreSettingsHandler::StoreSettingsHandler(const RouteDeps& deps)
    : db_(*deps.database), tokens_(*deps.actionTokens), syncNow_(deps.syncNow),
      now_([clock = deps.clock] { return instantOf(clock); }), deviceId_(deps.deviceId) {}

// True while this device is still setting up its own store: the request must come from the device
// itself and onboarding must not be marked complete. patch() then skips its permission checks, so
// this condition must stay narrow.
bool StoreSettingsHandler::ownSetupWrite(const HttpRequest& q) {
    const std::string* device = q.contextValue<std::string>("lanDeviceId");
    // An empty own id is turned down first, since it would otherwise equal an empty id on the
    // request and let that through as this device.
    if (deviceId_.empty() || !device || *device != deviceId_)
        return false;
    // Comparing optionals makes a missing record count as unfinished, as does any text other than
    // "true".
    return db::AppSettingsStore(db_).get(db::TextSetting{"onboarding_complete"}) != std::optional<std::string>("true");
}

void StoreSettingsHandler::mount(Router& r) {
    r.get("/api/store-settings", [this](HttpRequest& q) { return guarded(q, [&] { return get(q); }); });
    // The deposit wrapper is used here because a change can break a deposit rule, and that refusal
    // has its own body naming the field. Reading cannot, so GET has the plain wrapper.
    r.patch(
        "/api/store-settings",
        synced([this](HttpRequest& q) { return depositGuarded(q, [&] { return patch(q); }); }, syncNow_));
}

// Builds the reply and also serves as the stored side when permissions are checked, so the form a
// member has here is the form a body must send to count as unchanged.
ordered_json StoreSettingsHandler::toJson(const db::StoreSetting& row) {
    ordered_json out = ordered_json::object();
    for (const auto& m : members())
        out[m.key] = m.out(row);
    // Worked out at each call and not part of the member table, so a body cannot set it.
    out["bookingDepositsPresent"] = StoreSettingsRepository(db_, now_).depositsPresent();
    return out;
}

// The quotes are part of an HTTP entity tag, and the comparison with If-None-Match expects them.
// Taking the row from the caller ties the tag to the same read as the reply's body.
std::string StoreSettingsHandler::etag(const db::StoreSetting& row) {
    return "\"" + db::storeSettingsRevision(db_, resolveIdentityStoreId(db_), std::nullopt, row) + "\"";
}

HttpResponse StoreSettingsHandler::reply(const db::StoreSetting& row) {
    HttpResponse r = HttpResponse::json(200, toJson(row));
    r.headers.set("ETag", etag(row));
    return r;
}

HttpResponse StoreSettingsHandler::get(HttpRequest& q) {
    const db::StoreSetting row = StoreSettingsRepository(db_, now_).read();
    // Worked out before any JSON is built, so a client that already holds this revision gets its
    // 304 without the cost of toJson.
    const std::string tag = etag(row);
    if (const auto header = q.headers.get("If-None-Match"); header && ifNoneMatchNames(*header, tag)) {
        HttpResponse r;
        r.status = 304;
        // The 304 has no body but repeats the tag, so the client can go on using it for its next
        // request.
        r.headers.set("ETag", tag);
        return r;
    }
    HttpResponse r = HttpResponse::json(200, toJson(row));
    r.headers.set("ETag", tag);
    return r;
}

namespace {

// Who may change a member of the store settings row. Every member needs the settings right, unless
// its rule says `alone`: then a body of that member alone is taken from anyone holding one of
// `anyOf`. A rule with `onChange` asks its permission beside the settings right, and only when the
// body changes the stored value, so a page that writes back every value it shows still saves.
struct KeyRule {
    const char* key;
    // Holding one of these is enough.
    PermissionSet anyOf;
    // When true, the rule counts only for a body with this single member; in a larger body the
    // member falls under the settings right like one without a rule.
    bool alone = false;
};

// A member without an entry needs the settings right and nothing more.
const std::vector<KeyRule>& keyRules() {
    static const std::vector<KeyRule> rules = {
        {"turnSheetJson", {Permission::viewStaffStatus, Permission::accessSettings}, true},
        {"appointmentModuleEnabled", {Permission::manageAppointmentModule}},
        {"bookingDepositEnabled", {Permission::manageAppointmentModule}},
        {"bookingDepositMode", {Permission::manageAppointmentModule}},
        {"bookingDepositValue", {Permission::manageAppointmentModule}},
        {"bookingDepositNewCustomersOnly", {Permission::manageAppointmentModule}},
        {"bookingDepositMinTotalCents", {Permission::manageAppointmentModule}},
        {"bookingDepositPeakWindows", {Permission::manageAppointmentModule}},
        {"bookingDepositServicesScope", {Permission::manageAppointmentModule}},
        {"bookingDepositStaffScope", {Permission::manageAppointmentModule}},
        {"loyaltyEnabled", {Permission::manageLoyalty}},
        {"giftCardSaleEnabled", {Permission::manageGiftCards}},
        {"onlineGiftCardEnabled", {Permission::manageGiftCards}},
    };
    return rules;
}

// Gives null for a member without a rule. The pointer leads into the static table, so it stays
// valid for the life of the process.
const KeyRule* keyRuleOf(const std::string& key) {
    for (const KeyRule& rule : keyRules())
        if (key == rule.key)
            return &rule;
    return nullptr;
}

} // namespace

// Decides from the names and values in the body which permissions the sender needs. A body of
// turnSheetJson alone passes with viewStaffStatus; add storeName to it and the sender needs
// accessSettings. This must run before anything is written, because it compares the body with the
// stored row.
void StoreSettingsHandler::requireKeyPermissions(HttpRequest& q, const nlohmann::json& body) {
    // Only with exactly one member can the looser rule apply; an empty body goes on to the
    // settings right.
    if (body.size() == 1) {
        if (const KeyRule* rule = keyRuleOf(body.begin().key()); rule && rule->alone) {
            requireAnyPermission(q, rule->anyOf, tokens_);
            return;
        }
    }
    requirePermission(q, Permission::accessSettings, tokens_);
    // Filled at the first member that has a rule to check, so a body without one costs no extra
    // read and a body with several reads the row once.
    std::optional<ordered_json> stored;
    for (const auto& [key, value] : body.items()) {
        const KeyRule* rule = keyRuleOf(key);
        if (!rule || rule->alone)
            continue;
        if (!stored)
            stored = toJson(StoreSettingsRepository(db_, now_).read());
        const auto it = stored->find(key);
        // Compared as JSON: with loyaltyEnabled stored as true, sending true asks nothing more,
        // while sending false asks for manageLoyalty. Numbers compare by value, so 500.0 equals a
        // stored 500, but 500.9 counts as a change even though it would be truncated to 500.
        if (it == stored->end() || *it != ordered_json(value))
            requireAnyPermission(q, rule->anyOf, tokens_);
    }
}

HttpResponse StoreSettingsHandler::patch(HttpRequest& q) {
    // A body that cannot be read is answered as an attempt at the whole row.
    const bool setup = ownSetupWrite(q);
    // Held in an optional so that parsing can fail inside the try while the result lives on after
    // it.
    std::optional<JsonBody> parsed;
    try {
        parsed.emplace(JsonBody::parseObject(q.body));
    } catch (...) {
        // Comes before the rethrow so that a sender without the settings right is refused for
        // that, and only one who may change the row learns what was wrong with the body.
        if (!setup)
            requirePermission(q, Permission::accessSettings, tokens_);
        throw;
    }
    const JsonBody& body = *parsed;
    if (!setup)
        requireKeyPermissions(q, body.json());
    // Works on the raw JSON ahead of the readers, so a deposit member of the wrong type is
    // answered with the deposit rules' own code and field.
    checkStoreDepositTypes(body.json());
    // Collects only the members that the body names. Slots left unset tell the repository to keep
    // those columns, which is what makes this a partial update.
    Patch change;
    for (const auto& m : members())
        if (m.in && body.state(m.key) != JsonBody::State::absent)
            m.in(body, change);
    // Checked once the whole change is collected and before the update, so one malformed text
    // refuses the request with nothing written.
    if (const auto field = malformedStoreSetting(change))
        throw HttpError(400, "invalid_value", {{"field", *field}});
    StoreSettingsRepository repository(db_, now_);
    repository.update(change);
    // The row is read again after the update, so the reply and its tag show what is stored rather
    // than what was sent.
    return reply(repository.read());
}

// ---- app settings ----

namespace {

bool isReadableSettingKey(const std::string& key) {
    if (key.empty() || key.find('\0') != std::string::npos)
        return false;
    // A trial run whose text is thrown away: nlohmann's default dump throws on a string that is
    // not valid UTF-8, which makes it a test of the encoding.
    try {
        (void)nlohmann::json(key).dump();
        return true;
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}

} // namespace

// Used by both getAll() and set(), so a key hidden from the listing is also refused for writing.
// Families of records are matched by prefix and single records by their whole text:
// "deposit_tab_refund:12" is reserved, and so is "store_id", but "store_id_2" is not. A new key
// that the server keeps for itself must be added to one of the lists above.
bool isReservedAppSetting(const std::string& key) {
    // Two of these prefixes are the ones that depositRefundIntentsExist and
    // depositRefundProofsExist search for, so a row written from outside would count there as a
    // recorded refund.
    for (auto prefix : kServerRecordPrefixes)
        if (key.starts_with(prefix))
            return true;
    for (auto own : kOwnFlowKeys)
        if (key == own)
            return true;
    for (auto prefix : kOwnFlowPrefixes)
        if (key.starts_with(prefix))
            return true;
    for (auto own : kSyncRecordKeys)
        if (key == own)
            return true;
    for (auto own : kRestoreRecordKeys)
        if (key == own)
            return true;
    return false;
}

SettingsHandler::SettingsHandler(const RouteDeps& deps) : db_(*deps.database) {}

void SettingsHandler::mount(Router& r) {
    r.get("/api/settings", [this](HttpRequest& q) { return guarded(q, [&] { return getAll(q); }); });
    // The key arrives as the first route parameter, still percent-encoded; set() decodes it.
    r.put("/api/settings/<key>", [this](HttpRequest& q) { return guarded(q, [&] { return set(q); }); });
}

// Values go out as the stored text, so a list saved through set() comes back as a string of JSON
// that the client has to parse. Reserved keys are left out without a hint that they exist.
HttpResponse SettingsHandler::getAll(HttpRequest&) {
    ordered_json out = ordered_json::object();
    for (const auto& row : db_.appSettings().selectAll("ORDER BY key"))
        if (!isReservedAppSetting(row.key))
            out[row.key] = row.value;
    return HttpResponse::json(200, out);
}

HttpResponse SettingsHandler::set(HttpRequest& q) {
    // The test and the write use the same decoded key, so no spelling of a key slips past the test.
    const std::string key = percentDecoded(q.params.at(0));
    // A key is text: one with a NUL would be stored under another spelling than it was sent in, and
    // one that is not UTF-8 could no longer be listed by GET /api/settings.
    if (!isReadableSettingKey(key))
        throw HttpError(400, "invalid_key");
    // Refused before the body is parsed, so a reserved key gets this answer whatever the body
    // holds.
    if (isReservedAppSetting(key))
        throw HttpError(400, "reserved_key");
    // The value may be any JSON: text is stored as it is, anything else as its JSON text.
    const JsonBody body = JsonBody::parseObject(q.body);
    // An absent value is stored as empty text, just like null. The row is kept in both cases; this
    // route does not delete a setting.
    const std::string text =
        body.state("value") == JsonBody::State::absent ? std::string() : appSettingText(body.json().at("value"));
    // One statement both inserts and overwrites, so two requests for the same new key cannot clash
    // between a lookup and an insert. It relies on key being unique in the table.
    db_.execute("INSERT INTO app_settings (key, value) VALUES (?, ?) "
                "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                {key, text});
    return okReply();
}

// ---- holidays ----

HolidayHandler::HolidayHandler(const RouteDeps& deps)
    : db_(*deps.database), tokens_(*deps.actionTokens), syncNow_(deps.syncNow), logger_(deps.obsLogger),
      now_([clock = deps.clock] { return instantOf(clock); }) {}

void HolidayHandler::mount(Router& r) {
    r.post("/api/holidays/batch",
           synced([this](HttpRequest& q) { return guarded(q, [&] { return batch(q); }); }, syncNow_));
}

// Marks a range of dates as closed. There are three outcomes: 200 with the counts, 400 with the
// repository's refusal, and 409 when the stored holiday list cannot be read.
HttpResponse HolidayHandler::batch(HttpRequest& q) {
    requirePermission(q, Permission::accessSettings, tokens_);
    const JsonBody body = JsonBody::parseObject(q.body, "invalid_range", "invalid_range");
    const std::string start = body.requiredText("startDate");
    const std::string end = body.requiredText("endDate");
    try {
        const HolidayRangeOutcome outcome = StoreSettingsRepository(db_, now_).addClosedHolidayRange(start, end);
        // The catch below takes only the exception for an unreadable list, so this refusal leaves
        // the try as it is.
        if (outcome.refusal)
            throw HttpError(400, *outcome.refusal);
        // The skipped dates are answered as a count, not by name: 3 dates added and 2 skipped give
        // {"created": 3, "skipped": 2}.
        return HttpResponse::json(200, {{"created", outcome.created}, {"skipped", outcome.skipped.size()}});
    } catch (const HolidaysJsonMalformedException&) {
        // The fault lies in the stored list and not in the dates sent, so the client cannot mend
        // it by trying another range. That is why it is logged here and answered as a conflict
        // instead of a bad request.
        qCWarning(lcSettingsRoutes) << "[HolidayHandler] holiday batch refused: the stored holiday list is unreadable";
        // The event logger is optional; without one, the warning above is the only record.
        if (logger_) {
            obs::ObsEventDraft draft;
            draft.type = "error";
            draft.severity = obs::ObsSeverity::error;
            draft.message = "holiday batch refused: store_settings.holidays_json is not a readable list";
            draft.context = {{"reason", "holidays_json_malformed"}};
            logger_->reportError(std::move(draft));
        }
        throw HttpError(409, "holidays_json_malformed");
    }
}

} // namespace glimmerpad::network
