#pragma once

// The device's one way to the primary's configuration: the app settings (a flat table of texts)
// and the store settings row (one object with a revision). The repository keeps no cache: store
// settings are read from, and written through, the StoreSettingsStore of the running program,
// looked up at each call; app settings are read from the primary every time.
//
// Reading rules of the typed readers (the `...Of` functions): a number must be a JSON number (a
// double as it is, an integer truncated toward zero), a switch a JSON boolean, a text a JSON text;
// absent and null read as the fallback, and any other JSON type fails with models::JsonDecodeError.

#include "core/models/json_read.h"
#include "core/network/http/http_types.h"
#include "features/booking/data/booking_deposit_settings.h"
#include "shared/boot/cloud_upload_banner_flag.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::network {
class ApiClient;
}

namespace glimmerpad::settings {

using models::Json;

// The store settings object as the primary sent it, with the revision of its ETag (none when the
// reply had none). Replaced whole, never merged.
struct StoreSettingsSnapshot {
    Json values = Json::object();
    std::optional<std::string> revision;
};

class StoreSettingsStore;

class SettingsRepository {
public:
    using StoreReader = std::function<StoreSettingsStore*()>;

    // `store` answers the store of the running program at the moment of each call.
    SettingsRepository(std::shared_ptr<network::ApiClient> client, StoreReader store)
        : client_(std::move(client)), store_(std::move(store)) {}

    const std::shared_ptr<network::ApiClient>& client() const { return client_; }

    // GET /api/store-settings. With a revision the request asks If-None-Match and a 304 answers
    // none ("unchanged"); a background read never switches the device to the emergency buffer and
    // leaves no request breadcrumb. Any status but 2xx and 304 raises the client's error.
    QCoro::Task<std::optional<StoreSettingsSnapshot>> fetchStoreSettings(std::optional<std::string> ifNoneMatch = std::nullopt,
                                                                         bool background = false);
    // The revision of a reply's ETag: a leading W/ and one pair of enclosing quotes removed.
    static std::optional<std::string> revisionOf(const network::Headers& headers);
    // PATCH /api/store-settings with the changes. A snapshot only when the reply has an ETag and an
    // object body; errors propagate.
    QCoro::Task<std::optional<StoreSettingsSnapshot>> patchStoreSettings(Json changes,
                                                                         std::optional<std::string> scope = std::nullopt);

    // The store settings object through the store (with `fresh`, read again first).
    QCoro::Task<Json> storeSettings(bool fresh = false);
    QCoro::Task<> patchStore(std::string key, Json value);
    // With a scope, inside that granted elevation (its token rides on the request).
    QCoro::Task<> patchStoreMany(Json changes, std::optional<std::string> scope = std::nullopt);

    // App settings, text to text (null reads as the empty text, other values as their JSON text).
    QCoro::Task<std::map<std::string, std::string>> getAll();
    // PUT /api/settings/<key> {"value": value}.
    QCoro::Task<> set(std::string key, std::string value);

    // ---- store settings readers ----
    static double serviceTaxRateOf(const Json& s);
    static double productTaxRateOf(const Json& s);
    static std::string pricingAdjustmentModeOf(const Json& s);
    static double surchargeRateOf(const Json& s);
    static double cashDiscountRateOf(const Json& s);
    static double discountPinThresholdOf(const Json& s);
    static std::vector<double> suggestedTipRatesOf(const Json& s);
    static bool tipBaseIncludesTaxOf(const Json& s);
    static std::string commissionModeOf(const Json& s);
    static bool commissionOnDiscountedOf(const Json& s);
    static std::string productCommissionTypeOf(const Json& s);
    static double productCommissionRateOf(const Json& s);
    static double productCommissionFlatOf(const Json& s);
    static bool loyaltyEnabledOf(const Json& s);
    static double loyaltyEarnRateOf(const Json& s);
    static double loyaltyRedeemRateOf(const Json& s);
    static std::int64_t loyaltyMinRedeemPointsOf(const Json& s);
    static bool giftCardSaleEnabledOf(const Json& s);
    static bool onlineGiftCardEnabledOf(const Json& s);
    static bool appointmentModuleEnabledOf(const Json& s);
    static std::int64_t apptSlotIntervalMinutesOf(const Json& s);
    static bool apptTimeFormat24hOf(const Json& s);
    static std::int64_t apptMaxAdvanceDaysOf(const Json& s);
    static bool allowBookingDuringProcessingOf(const Json& s);
    static bool hideStaffSelectionOf(const Json& s);
    static bool onlineBookingEnabledOf(const Json& s);
    static bool onlineGroupBookingEnabledOf(const Json& s);
    static bool bookingAutoConfirmOf(const Json& s);
    static std::int64_t idleTimeoutMinutesOf(const Json& s);
    static bool shiftModeOf(const Json& s);
    static std::string operatingModeOf(const Json& s);
    static bool autoAssignStaffOf(const Json& s);
    static bool autoStartServiceOf(const Json& s);
    static bool promptStaffOnServiceAddOf(const Json& s);
    static std::int64_t staffLoadUnitMinutesOf(const Json& s);
    // Never fails: a value that is not a text reads as the empty text.
    static std::string turnSheetJsonOf(const Json& s);
    static std::string sessionCutoffTimeOf(const Json& s);
    static bool sessionBlindCloseOf(const Json& s);
    static double sessionVarianceThresholdOf(const Json& s);
    static bool sessionCashReconciliationOf(const Json& s);
    static std::string menuPrimaryLocaleOf(const Json& s);
    static std::optional<std::string> menuAltLocaleOf(const Json& s);
    static std::string receiptLanguageOf(const Json& s);
    static std::string timezoneOf(const Json& s);
    static std::string dashboardLayoutOf(const Json& s);

    // ---- store settings getters (from the cached object) and setters (one PATCH each) ----
    QCoro::Task<double> getServiceTaxRate() { return read(&serviceTaxRateOf); }
    QCoro::Task<> setServiceTaxRate(double v) { return patchStore("serviceTaxRate", v); }
    QCoro::Task<double> getProductTaxRate() { return read(&productTaxRateOf); }
    QCoro::Task<> setProductTaxRate(double v) { return patchStore("productTaxRate", v); }
    QCoro::Task<std::string> getPricingAdjustmentMode() { return read(&pricingAdjustmentModeOf); }
    QCoro::Task<> setPricingAdjustmentMode(std::string v) { return patchStore("pricingAdjustmentMode", v); }
    QCoro::Task<double> getSurchargeRate() { return read(&surchargeRateOf); }
    QCoro::Task<> setSurchargeRate(double v) { return patchStore("surchargeRate", v); }
    QCoro::Task<double> getCashDiscountRate() { return read(&cashDiscountRateOf); }
    QCoro::Task<> setCashDiscountRate(double v) { return patchStore("cashDiscountRate", v); }
    QCoro::Task<double> getDiscountPinThreshold() { return read(&discountPinThresholdOf); }
    QCoro::Task<> setDiscountPinThreshold(double v) { return patchStore("discountPinThreshold", v); }
    QCoro::Task<std::vector<double>> getSuggestedTipRates() { return read(&suggestedTipRatesOf); }
    // Writes the percents as text ("15,18.75").
    QCoro::Task<> setSuggestedTipRates(std::vector<double> rates);
    QCoro::Task<bool> getTipBaseIncludesTax() { return read(&tipBaseIncludesTaxOf); }
    QCoro::Task<> setTipBaseIncludesTax(bool v) { return patchStore("tipBaseIncludesTax", v); }
    QCoro::Task<std::string> getCommissionMode() { return read(&commissionModeOf); }
    QCoro::Task<> setCommissionMode(std::string v) { return patchStore("commissionMode", v); }
    QCoro::Task<bool> getCommissionOnDiscounted() { return read(&commissionOnDiscountedOf); }
    QCoro::Task<> setCommissionOnDiscounted(bool v) { return patchStore("commissionOnDiscounted", v); }
    QCoro::Task<std::string> getProductCommissionType() { return read(&productCommissionTypeOf); }
    QCoro::Task<> setProductCommissionType(std::string v) { return patchStore("productCommissionType", v); }
    QCoro::Task<double> getProductCommissionRate() { return read(&productCommissionRateOf); }
    QCoro::Task<> setProductCommissionRate(double v) { return patchStore("productCommissionRate", v); }
    QCoro::Task<double> getProductCommissionFlat() { return read(&productCommissionFlatOf); }
    QCoro::Task<> setProductCommissionFlat(double v) { return patchStore("productCommissionFlat", v); }
    QCoro::Task<bool> getLoyaltyEnabled() { return read(&loyaltyEnabledOf); }
    QCoro::Task<> setLoyaltyEnabled(bool v) { return patchStore("loyaltyEnabled", v); }
    QCoro::Task<double> getLoyaltyEarnRate() { return read(&loyaltyEarnRateOf); }
    QCoro::Task<> setLoyaltyEarnRate(double v) { return patchStore("loyaltyEarnPointsPerDollar", v); }
    QCoro::Task<double> getLoyaltyRedeemRate() { return read(&loyaltyRedeemRateOf); }
    QCoro::Task<> setLoyaltyRedeemRate(double v) { return patchStore("loyaltyRedeemPointsPerDollar", v); }
    QCoro::Task<std::int64_t> getLoyaltyMinRedeemPoints() { return read(&loyaltyMinRedeemPointsOf); }
    QCoro::Task<> setLoyaltyMinRedeemPoints(std::int64_t v) { return patchStore("loyaltyMinRedeemPoints", v); }
    QCoro::Task<> setGiftCardSaleEnabled(bool v) { return patchStore("giftCardSaleEnabled", v); }
    QCoro::Task<> setOnlineGiftCardEnabled(bool v) { return patchStore("onlineGiftCardEnabled", v); }
    QCoro::Task<bool> getAppointmentModuleEnabled() { return read(&appointmentModuleEnabledOf); }
    QCoro::Task<> setAppointmentModuleEnabled(bool v) { return patchStore("appointmentModuleEnabled", v); }
    QCoro::Task<std::int64_t> getApptSlotIntervalMinutes() { return read(&apptSlotIntervalMinutesOf); }
    QCoro::Task<> setApptSlotIntervalMinutes(std::int64_t v) { return patchStore("apptSlotIntervalMinutes", v); }
    QCoro::Task<bool> getApptTimeFormat24h() { return read(&apptTimeFormat24hOf); }
    QCoro::Task<> setApptTimeFormat24h(bool v) { return patchStore("apptTimeFormat24h", v); }
    QCoro::Task<std::int64_t> getApptMaxAdvanceDays() { return read(&apptMaxAdvanceDaysOf); }
    QCoro::Task<> setApptMaxAdvanceDays(std::int64_t v) { return patchStore("apptMaxAdvanceDays", v); }
    QCoro::Task<bool> getAllowBookingDuringProcessing() { return read(&allowBookingDuringProcessingOf); }
    QCoro::Task<> setAllowBookingDuringProcessing(bool v) { return patchStore("allowBookingDuringProcessing", v); }
    QCoro::Task<bool> getHideStaffSelection() { return read(&hideStaffSelectionOf); }
    QCoro::Task<> setHideStaffSelection(bool v) { return patchStore("hideStaffSelection", v); }
    QCoro::Task<bool> getOnlineBookingEnabled() { return read(&onlineBookingEnabledOf); }
    QCoro::Task<> setOnlineBookingEnabled(bool v) { return patchStore("onlineBookingEnabled", v); }
    QCoro::Task<bool> getOnlineGroupBookingEnabled() { return read(&onlineGroupBookingEnabledOf); }
    QCoro::Task<> setOnlineGroupBookingEnabled(bool v) { return patchStore("onlineGroupBookingEnabled", v); }
    QCoro::Task<bool> getBookingAutoConfirm() { return read(&bookingAutoConfirmOf); }
    QCoro::Task<> setBookingAutoConfirm(bool v) { return patchStore("bookingAutoConfirm", v); }
    QCoro::Task<std::int64_t> getIdleTimeoutMinutes() { return read(&idleTimeoutMinutesOf); }
    QCoro::Task<> setIdleTimeoutMinutes(std::int64_t v) { return patchStore("authIdleTimeoutMinutes", v); }
    QCoro::Task<bool> getShiftMode() { return read(&shiftModeOf); }
    QCoro::Task<> setShiftMode(bool v) { return patchStore("authShiftMode", v); }
    QCoro::Task<std::string> getOperatingMode() { return read(&operatingModeOf); }
    QCoro::Task<> setOperatingMode(std::string v) { return patchStore("operatingMode", v); }
    QCoro::Task<bool> getAutoAssignStaff() { return read(&autoAssignStaffOf); }
    QCoro::Task<> setAutoAssignStaff(bool v) { return patchStore("autoAssignStaff", v); }
    QCoro::Task<bool> getAutoStartService() { return read(&autoStartServiceOf); }
    QCoro::Task<> setAutoStartService(bool v) { return patchStore("autoStartService", v); }
    QCoro::Task<bool> getPromptStaffOnServiceAdd() { return read(&promptStaffOnServiceAddOf); }
    QCoro::Task<> setPromptStaffOnServiceAdd(bool v) { return patchStore("promptStaffOnServiceAdd", v); }
    QCoro::Task<std::int64_t> getStaffLoadUnitMinutes() { return read(&staffLoadUnitMinutesOf); }
    QCoro::Task<> setStaffLoadUnitMinutes(std::int64_t v) { return patchStore("staffLoadUnitMinutes", v); }
    QCoro::Task<> setTurnSheetJson(std::string v) { return patchStore("turnSheetJson", v); }
    QCoro::Task<std::string> getSessionCutoffTime() { return read(&sessionCutoffTimeOf); }
    QCoro::Task<> setSessionCutoffTime(std::string v) { return patchStore("sessionCutoffTime", v); }
    QCoro::Task<bool> getSessionBlindClose() { return read(&sessionBlindCloseOf); }
    QCoro::Task<> setSessionBlindClose(bool v) { return patchStore("sessionBlindClose", v); }
    QCoro::Task<double> getSessionVarianceThreshold() { return read(&sessionVarianceThresholdOf); }
    QCoro::Task<> setSessionVarianceThreshold(double v) { return patchStore("sessionVarianceThreshold", v); }
    QCoro::Task<bool> getSessionCashReconciliation() { return read(&sessionCashReconciliationOf); }
    QCoro::Task<> setSessionCashReconciliation(bool v) { return patchStore("sessionCashReconciliation", v); }
    // Writes "en" first when the stored value is absent or empty.
    QCoro::Task<std::string> getMenuPrimaryLocale();
    QCoro::Task<> setMenuPrimaryLocale(std::string v) { return patchStore("menuPrimaryLocale", v); }
    QCoro::Task<std::optional<std::string>> getMenuAltLocale() { return read(&menuAltLocaleOf); }
    QCoro::Task<> setMenuAltLocale(std::string v) { return patchStore("menuAltLocale", v); }
    QCoro::Task<std::string> getReceiptLanguage() { return read(&receiptLanguageOf); }
    // "zh" and "both" as given; anything else writes "en".
    QCoro::Task<> setReceiptLanguage(std::string v);
    // Always reads the row from the primary first.
    QCoro::Task<std::string> getTimezone() { return read(&timezoneOf, true); }
    QCoro::Task<> setTimezone(std::string v) { return patchStore("timezone", v); }

    QCoro::Task<booking::BookingDepositSettings> getBookingDepositSettings(bool fresh = false) {
        return read(&booking::BookingDepositSettings::fromJson, fresh);
    }
    // One PATCH of the group.
    QCoro::Task<> saveBookingDepositSettings(booking::BookingDepositSettings settings,
                                             std::optional<std::string> scope = std::nullopt);

    // ---- app settings ----
    // "en" when the key is absent; a stored empty text is returned as it is.
    QCoro::Task<std::string> getLocaleCode();
    QCoro::Task<> setLocaleCode(std::string tag) { return set("locale_code", tag); }
    QCoro::Task<bool> getCloudUploadBannerDismissed() { return appFlag("cloud_upload_banner_dismissed"); }
    QCoro::Task<> setCloudUploadBannerDismissed() { return set("cloud_upload_banner_dismissed", "true"); }
    QCoro::Task<bool> getFirstBackupDone() { return appFlag("first_backup_done"); }
    QCoro::Task<> setFirstBackupDone() { return set("first_backup_done", "true"); }
    // POST /api/onboarding/complete: the flag has a route of its own, which this device's server
    // takes from this device alone.
    QCoro::Task<> setOnboardingComplete();

private:
    template <class T>
    QCoro::Task<T> read(T (*reader)(const Json&), bool fresh = false) {
        const Json object = co_await storeSettings(fresh);
        co_return reader(object);
    }
    QCoro::Task<bool> appFlag(std::string key);
    StoreSettingsStore& store() const;

    std::shared_ptr<network::ApiClient> client_;
    StoreReader store_;
};

// The cloud upload notice's closed flag, over the repository the program has at each call.
boot::CloudUploadBannerFlag cloudUploadBannerFlag(std::function<std::shared_ptr<SettingsRepository>()> repository);

} // namespace glimmerpad::settings
