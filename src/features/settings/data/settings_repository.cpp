/*
 * Reads and writes two separate sets of settings on the primary: the store settings, one JSON
 * object with a revision, and the app settings, a flat map of keys to text. fetchStoreSettings and
 * patchStoreSettings talk to the store-settings route themselves, while storeSettings, patchStore
 * and patchStoreMany go through the shared StoreSettingsStore. The readers at the end send
 * nothing: they pick one key from an object already loaded, supply its default and, save for
 * turnSheetJsonOf, refuse a value of the wrong kind. Methods that send copy the client pointer
 * into their coroutine frame first, so it lives until the reply.
 */
#include "features/settings/data/settings_repository.h"

#include "core/network/client/api_client.h"
#include "core/utils/suggested_tip_percents.h"
#include "features/settings/data/store_settings_store.h"

#include <cmath>
#include <stdexcept>

namespace glimmerpad::settings {

namespace {

// A value that is not an object holds no settings, so the readers built on this give their
// defaults. The pointer leads into s and is valid only as long as s is.
const Json* settingOf(const Json& s, const char* key) {
    if (!s.is_object())
        return nullptr;
    return models::json::member(s, key);
}

// The fallback covers absence alone. A value of another kind fails, since a rate stored as text
// and quietly read as 0 would go unnoticed.
double numberOr(const Json& s, const char* key, double fallback) {
    const Json* v = settingOf(s, key);
    if (!v)
        return fallback;
    if (!v->is_number())
        models::json::fail(key, "must be a number");
    return v->get<double>();
}

std::int64_t wholeOr(const Json& s, const char* key, std::int64_t fallback) {
    const Json* v = settingOf(s, key);
    if (!v)
        return fallback;
    if (!v->is_number())
        models::json::fail(key, "must be a number");
    // A fraction is cut towards zero, not rounded: 29.9 gives 29 and -1.5 gives -1.
    if (v->is_number_float())
        return static_cast<std::int64_t>(std::trunc(v->get<double>()));
    return v->get<std::int64_t>();
}

bool switchOr(const Json& s, const char* key, bool fallback) {
    const Json* v = settingOf(s, key);
    if (!v)
        return fallback;
    if (!v->is_boolean())
        models::json::fail(key, "must be a boolean");
    return v->get<bool>();
}

// Keeps absent (nullopt) apart from stored but empty, which textOr cannot tell when its fallback
// is empty too.
std::optional<std::string> settingTextOf(const Json& s, const char* key) {
    const Json* v = settingOf(s, key);
    if (!v)
        return std::nullopt;
    if (!v->is_string())
        models::json::fail(key, "must be a text");
    return v->get<std::string>();
}

std::string textOr(const Json& s, const char* key, const std::string& fallback) {
    return settingTextOf(s, key).value_or(fallback);
}

// The text form of an app setting's value.
std::string appSettingText(const nlohmann::json& value) {
    // Null and an empty text become the same here.
    if (value.is_null())
        return {};
    if (value.is_string())
        return value.get<std::string>();
    // Other kinds keep their JSON spelling: true gives "true" and 5 gives "5". That lets appFlag
    // recognise a boolean as well as the text "true".
    return value.dump();
}

network::ApiRequest storeSettingsRead(const std::optional<std::string>& ifNoneMatch, bool background) {
    network::ApiRequest request = network::ApiClient::make("GET", "/api/store-settings", std::nullopt);
    // Puts back the quotes that revisionOf took off: revision 12 is sent as "12" in quotes, the
    // form an entity tag has in HTTP.
    if (ifNoneMatch)
        request.headers.set("If-None-Match", "\"" + *ifNoneMatch + "\"");
    if (background) {
        request.setFlag("noEmergencyBuffer");
        request.setFlag("obsQuiet");
    }
    // A 304 is the answer "unchanged", not a failure.
    request.setFlag("acceptNotModified");
    return request;
}

// The value travels as text whatever it means, so a flag is sent as {"value": "true"}.
network::ApiRequest appSettingWrite(const std::string& key, const std::string& value) {
    Json body = Json::object();
    body["value"] = value;
    return network::ApiClient::make("PUT", "/api/settings/" + key, body);
}

// An empty body counts as an object without settings. Parsing runs without exceptions and marks
// bad input as discarded, so malformed JSON and a non-object both end as the same JsonDecodeError.
Json bodyObjectOf(const network::ApiReply& reply) {
    if (reply.body.empty())
        return Json::object();
    Json body = Json::parse(reply.body, nullptr, false);
    if (body.is_discarded() || !body.is_object())
        throw models::JsonDecodeError("store settings", "must be an object");
    return body;
}

} // namespace

// Asked for on each use instead of being kept. A missing store is a logic_error, which sets it
// apart from the failures of a request.
StoreSettingsStore& SettingsRepository::store() const {
    StoreSettingsStore* s = store_ ? store_() : nullptr;
    if (!s)
        throw std::logic_error("the store settings store is not there");
    return *s;
}

// Nullopt means that the primary answered 304: the caller's revision is still current and there is
// no body to read. Otherwise the snapshot is complete, though its revision is empty when the reply
// has no ETag.
QCoro::Task<std::optional<StoreSettingsSnapshot>> SettingsRepository::fetchStoreSettings(std::optional<std::string> ifNoneMatch,
                                                                                         bool background) {
    const std::shared_ptr<network::ApiClient> client = client_;
    network::ApiRequest request = storeSettingsRead(ifNoneMatch, background);
    const network::ApiReply reply = co_await client->send(std::move(request));
    if (reply.status == 304)
        co_return std::nullopt;
    StoreSettingsSnapshot snapshot;
    snapshot.values = bodyObjectOf(reply);
    snapshot.revision = revisionOf(reply.headers);
    co_return snapshot;
}

// Reduces an entity tag to its bare text: W/"12" and "12" both give 12, and a tag without quotes
// stays as it is. Weak and strong tags therefore compare equal.
std::optional<std::string> SettingsRepository::revisionOf(const network::Headers& headers) {
    std::optional<std::string> tag = headers.get("etag");
    if (!tag)
        return std::nullopt;
    std::string text = *tag;
    if (text.starts_with("W/"))
        text.erase(0, 2);
    // The size test keeps a lone quote character from being taken for both the opening and the
    // closing one.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    return text;
}

QCoro::Task<std::optional<StoreSettingsSnapshot>> SettingsRepository::patchStoreSettings(Json changes,
                                                                                        std::optional<std::string> scope) {
    const std::shared_ptr<network::ApiClient> client = client_;
    network::ApiRequest request = network::ApiClient::make("PATCH", "/api/store-settings", std::move(changes));
    request.actionScopeToken = std::move(scope);
    const network::ApiReply reply = co_await client->send(std::move(request));
    const std::optional<std::string> revision = revisionOf(reply.headers);
    Json body = Json::parse(reply.body, nullptr, false);
    // The change has been accepted by now, so a reply that cannot serve as a snapshot gives
    // nullopt; throwing would report a stored change as failed. The revision is required here,
    // unlike in fetchStoreSettings.
    if (!revision || body.is_discarded() || !body.is_object())
        co_return std::nullopt;
    StoreSettingsSnapshot snapshot;
    snapshot.values = std::move(body);
    snapshot.revision = revision;
    co_return snapshot;
}

// A missing store throws inside the coroutine, so the caller meets it when awaiting the task.
QCoro::Task<Json> SettingsRepository::storeSettings(bool fresh) {
    StoreSettingsStore& s = store();
    co_return co_await s.values(fresh);
}

// Wraps one setting as an object with a single member: "receiptLanguage" with "zh" becomes
// {"receiptLanguage": "zh"}. It passes no scope; a write that needs one goes through
// patchStoreMany.
QCoro::Task<> SettingsRepository::patchStore(std::string key, Json value) {
    Json changes = Json::object();
    changes[key] = std::move(value);
    co_await patchStoreMany(std::move(changes));
}

QCoro::Task<> SettingsRepository::patchStoreMany(Json changes, std::optional<std::string> scope) {
    StoreSettingsStore& s = store();
    co_await s.patch(std::move(changes), std::move(scope));
}

// Reads the app settings, not the store settings, and flattens each value to text: {"a": true,
// "b": null} gives "true" for a and an empty text for b. An empty body is an empty map, any other
// non-object a decode error.
QCoro::Task<std::map<std::string, std::string>> SettingsRepository::getAll() {
    const std::shared_ptr<network::ApiClient> client = client_;
    const network::ApiReply reply = co_await client->get("/api/settings");
    std::map<std::string, std::string> out;
    if (reply.body.empty())
        co_return out;
    const nlohmann::json body = reply.json();
    if (!body.is_object())
        throw models::JsonDecodeError("settings", "must be an object");
    for (auto it = body.begin(); it != body.end(); ++it)
        out[it.key()] = appSettingText(it.value());
    co_return out;
}

QCoro::Task<> SettingsRepository::set(std::string key, std::string value) {
    const std::shared_ptr<network::ApiClient> client = client_;
    network::ApiRequest request = appSettingWrite(key, value);
    co_await client->send(std::move(request));
}

QCoro::Task<> SettingsRepository::setOnboardingComplete() {
    const std::shared_ptr<network::ApiClient> client = client_;
    co_await client->send(network::ApiClient::make("POST", "/api/onboarding/complete", std::nullopt));
}

// Fetches the whole map for one key. Only the exact text "true" counts, so a missing key, "1" and
// "TRUE" are all false.
QCoro::Task<bool> SettingsRepository::appFlag(std::string key) {
    const std::map<std::string, std::string> all = co_await getAll();
    const auto it = all.find(key);
    co_return it != all.end() && it->second == "true";
}

QCoro::Task<std::string> SettingsRepository::getLocaleCode() {
    const std::map<std::string, std::string> all = co_await getAll();
    const auto it = all.find("locale_code");
    // "en" stands in for a missing key only; a stored value is returned as it is.
    if (it == all.end())
        co_return std::string("en");
    co_return it->second;
}

// Not a coroutine itself: the list is turned into text before patchStore is called, and the task
// of that call goes straight to the caller.
QCoro::Task<> SettingsRepository::setSuggestedTipRates(std::vector<double> rates) {
    return patchStore("suggestedTipPercents", utils::suggestedTipPercentsToCsv(rates).toStdString());
}

// Accepts the same texts as receiptLanguageOf, so what is written reads back unchanged; anything
// else is written as "en".
QCoro::Task<> SettingsRepository::setReceiptLanguage(std::string v) {
    return patchStore("receiptLanguage", (v == "zh" || v == "both") ? v : std::string("en"));
}

// A read that can also write: when no language is stored, or an empty one, "en" is set before the
// answer is given, and a failure of that write reaches the caller.
QCoro::Task<std::string> SettingsRepository::getMenuPrimaryLocale() {
    const Json object = co_await storeSettings(false);
    const std::optional<std::string> stored = settingTextOf(object, "menuPrimaryLocale");
    if (!stored || stored->empty())
        co_await setMenuPrimaryLocale("en");
    // object was read before the write, but still gives the right answer, because
    // menuPrimaryLocaleOf turns a missing or empty text into "en" as well.
    co_return menuPrimaryLocaleOf(object);
}

// The deposit settings go out as one patch, not key by key, so one scope covers them together.
QCoro::Task<> SettingsRepository::saveBookingDepositSettings(booking::BookingDepositSettings settings,
                                                             std::optional<std::string> scope) {
    return patchStoreMany(settings.toJson(), std::move(scope));
}

// ---- readers ----

double SettingsRepository::serviceTaxRateOf(const Json& s) { return numberOr(s, "serviceTaxRate", 0); }
// As in the other plain readers, the last argument is what a store that never saved the key gets.
// A value of the wrong kind throws, which a StoreSetting shows as failed.
double SettingsRepository::productTaxRateOf(const Json& s) { return numberOr(s, "productTaxRate", 0); }
std::string SettingsRepository::pricingAdjustmentModeOf(const Json& s) { return textOr(s, "pricingAdjustmentMode", "none"); }
double SettingsRepository::surchargeRateOf(const Json& s) { return numberOr(s, "surchargeRate", 0); }
double SettingsRepository::cashDiscountRateOf(const Json& s) { return numberOr(s, "cashDiscountRate", 0); }
double SettingsRepository::discountPinThresholdOf(const Json& s) { return numberOr(s, "discountPinThreshold", 0.1); }
// A missing text is parsed as an empty one, so parseSuggestedTipPercents decides what a store
// without its own tips is offered.
std::vector<double> SettingsRepository::suggestedTipRatesOf(const Json& s) {
    return utils::parseSuggestedTipPercents(QString::fromStdString(textOr(s, "suggestedTipPercents", "")));
}
bool SettingsRepository::tipBaseIncludesTaxOf(const Json& s) { return switchOr(s, "tipBaseIncludesTax", false); }
// Anything but the exact text "service_rate" means "staff_rate", so callers have two cases to
// handle. A value that is not a text still fails.
std::string SettingsRepository::commissionModeOf(const Json& s) {
    const std::string mode = textOr(s, "commissionMode", "staff_rate");
    return mode == "service_rate" ? mode : std::string("staff_rate");
}
bool SettingsRepository::commissionOnDiscountedOf(const Json& s) { return switchOr(s, "commissionOnDiscounted", true); }
// Narrowed to two results in the same way, with "percent" for any text other than "flat".
std::string SettingsRepository::productCommissionTypeOf(const Json& s) {
    return textOr(s, "productCommissionType", "percent") == "flat" ? "flat" : "percent";
}
double SettingsRepository::productCommissionRateOf(const Json& s) { return numberOr(s, "productCommissionRate", 0); }
double SettingsRepository::productCommissionFlatOf(const Json& s) { return numberOr(s, "productCommissionFlat", 0); }
bool SettingsRepository::loyaltyEnabledOf(const Json& s) { return switchOr(s, "loyaltyEnabled", false); }
double SettingsRepository::loyaltyEarnRateOf(const Json& s) { return numberOr(s, "loyaltyEarnPointsPerDollar", 1); }
double SettingsRepository::loyaltyRedeemRateOf(const Json& s) { return numberOr(s, "loyaltyRedeemPointsPerDollar", 100); }
std::int64_t SettingsRepository::loyaltyMinRedeemPointsOf(const Json& s) { return wholeOr(s, "loyaltyMinRedeemPoints", 0); }
bool SettingsRepository::giftCardSaleEnabledOf(const Json& s) { return switchOr(s, "giftCardSaleEnabled", false); }
bool SettingsRepository::onlineGiftCardEnabledOf(const Json& s) { return switchOr(s, "onlineGiftCardEnabled", false); }
// On unless switched off, in line with appointmentsEnabled, which also assumes true while the
// setting is unknown.
bool SettingsRepository::appointmentModuleEnabledOf(const Json& s) { return switchOr(s, "appointmentModuleEnabled", true); }
// Only 15, 30 and 60 pass; 20 gives 30 and is not moved to the nearest. wholeOr cuts fractions
// before the test, so 15.9 counts as 15.
std::int64_t SettingsRepository::apptSlotIntervalMinutesOf(const Json& s) {
    const std::int64_t minutes = wholeOr(s, "apptSlotIntervalMinutes", 30);
    return (minutes == 15 || minutes == 30 || minutes == 60) ? minutes : 30;
}
bool SettingsRepository::apptTimeFormat24hOf(const Json& s) { return switchOr(s, "apptTimeFormat24h", false); }
std::int64_t SettingsRepository::apptMaxAdvanceDaysOf(const Json& s) { return wholeOr(s, "apptMaxAdvanceDays", 30); }
bool SettingsRepository::allowBookingDuringProcessingOf(const Json& s) {
    return switchOr(s, "allowBookingDuringProcessing", false);
}
bool SettingsRepository::hideStaffSelectionOf(const Json& s) { return switchOr(s, "hideStaffSelection", false); }
bool SettingsRepository::onlineBookingEnabledOf(const Json& s) { return switchOr(s, "onlineBookingEnabled", true); }
bool SettingsRepository::onlineGroupBookingEnabledOf(const Json& s) {
    return switchOr(s, "onlineGroupBookingEnabled", false);
}
bool SettingsRepository::bookingAutoConfirmOf(const Json& s) { return switchOr(s, "bookingAutoConfirm", true); }
// The stored key differs from the method's name here and in shiftModeOf: both begin with "auth".
std::int64_t SettingsRepository::idleTimeoutMinutesOf(const Json& s) { return wholeOr(s, "authIdleTimeoutMinutes", 0); }
bool SettingsRepository::shiftModeOf(const Json& s) { return switchOr(s, "authShiftMode", false); }
std::string SettingsRepository::operatingModeOf(const Json& s) { return textOr(s, "operatingMode", "appointmentOnly"); }
bool SettingsRepository::autoAssignStaffOf(const Json& s) { return switchOr(s, "autoAssignStaff", false); }
bool SettingsRepository::autoStartServiceOf(const Json& s) { return switchOr(s, "autoStartService", false); }
bool SettingsRepository::promptStaffOnServiceAddOf(const Json& s) { return switchOr(s, "promptStaffOnServiceAdd", false); }
// Zero is a valid value of its own, outside the range of 5 to 480. Values out of range are not
// clamped: 3 and 481 both give 0, while 5 and 480 stay.
std::int64_t SettingsRepository::staffLoadUnitMinutesOf(const Json& s) {
    const std::int64_t minutes = wholeOr(s, "staffLoadUnitMinutes", 0);
    return (minutes == 0 || (minutes >= 5 && minutes <= 480)) ? minutes : 0;
}
// The one reader that does not fail on a wrong kind: anything but a text reads as empty, for which
// the turn sheet takes its defaults.
std::string SettingsRepository::turnSheetJsonOf(const Json& s) {
    const Json* v = settingOf(s, "turnSheetJson");
    return (v && v->is_string()) ? v->get<std::string>() : std::string();
}
// The default is applied after the read, so a stored empty text gives "04:00" just as a missing
// key does.
std::string SettingsRepository::sessionCutoffTimeOf(const Json& s) {
    const std::string text = textOr(s, "sessionCutoffTime", "");
    return text.empty() ? std::string("04:00") : text;
}
bool SettingsRepository::sessionBlindCloseOf(const Json& s) { return switchOr(s, "sessionBlindClose", false); }
double SettingsRepository::sessionVarianceThresholdOf(const Json& s) { return numberOr(s, "sessionVarianceThreshold", 0); }
bool SettingsRepository::sessionCashReconciliationOf(const Json& s) {
    return switchOr(s, "sessionCashReconciliation", false);
}
std::string SettingsRepository::menuPrimaryLocaleOf(const Json& s) {
    const std::string text = textOr(s, "menuPrimaryLocale", "");
    return text.empty() ? std::string("en") : text;
}
// A missing key and an empty text both come out as nullopt, so callers need one test for having no
// second language.
std::optional<std::string> SettingsRepository::menuAltLocaleOf(const Json& s) {
    std::optional<std::string> text = settingTextOf(s, "menuAltLocale");
    if (text && text->empty())
        return std::nullopt;
    return text;
}
std::string SettingsRepository::receiptLanguageOf(const Json& s) {
    const std::string text = textOr(s, "receiptLanguage", "en");
    return (text == "zh" || text == "both") ? text : std::string("en");
}
// An empty result means that no time zone is stored; no default is made up here.
std::string SettingsRepository::timezoneOf(const Json& s) { return textOr(s, "timezone", ""); }
// Stored text is passed on unchecked; dashboardLayoutFrom maps it to one of the two layouts.
std::string SettingsRepository::dashboardLayoutOf(const Json& s) { return textOr(s, "dashboardLayout", "vertical"); }

namespace {

// Each call holds the repository it was given until its request is answered.
QCoro::Task<bool> readCloudBannerDismissed(std::shared_ptr<SettingsRepository> repository) {
    const bool dismissed = co_await repository->getCloudUploadBannerDismissed();
    co_return dismissed;
}

QCoro::Task<> storeCloudBannerDismissed(std::shared_ptr<SettingsRepository> repository) {
    co_await repository->setCloudUploadBannerDismissed();
}

} // namespace

// The functions keep the supplier, not a repository, so each call works with the one current at
// that moment.
boot::CloudUploadBannerFlag cloudUploadBannerFlag(std::function<std::shared_ptr<SettingsRepository>()> repository) {
    boot::CloudUploadBannerFlag flag;
    // A plain lambda that starts a free coroutine: the pointer is copied into the coroutine's
    // frame as a parameter, whereas the captures of a coroutine lambda would live only as long as
    // the lambda object.
    flag.dismissed = [repository] { return readCloudBannerDismissed(repository()); };
    flag.setDismissed = [repository] { return storeCloudBannerDismissed(repository()); };
    return flag;
}

} // namespace glimmerpad::settings
