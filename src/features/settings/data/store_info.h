#pragma once

// The store profile as the device sees it: name, contact data, time zone, weekly hours and
// holidays, the two branding image addresses (all from the store settings row), and the logo copy's
// path and the cloud identity (app settings); with the repository that reads and writes it, the
// cached read the screens share, and the checks the store info screen applies.

#include "core/booking/store_hours.h"
#include "core/models/json_read.h"
#include "features/settings/data/store_settings_store.h"

#include <QCoro/QCoroTask>
#include <QObject>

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

struct StoreInfo {
    bool hoursConfigured = false;        // the stored weekly hours text is not empty
    std::string storeName;
    std::string storeAddress;
    std::string storePhone;
    std::string storeEmail;
    std::optional<std::string> storeLogoPath;
    std::optional<std::string> timezone;  // read as "" when the row has none
    std::optional<std::string> logoUrl;
    std::optional<std::string> coverImageUrl;
    std::map<int, booking::DayHours> weeklyHours;
    std::vector<booking::StoreHoliday> holidays;
    std::optional<std::string> storeId;
    std::optional<std::string> storeCode;

    bool operator==(const StoreInfo&) const = default;

    // Every reader of opening hours goes through this.
    booking::StoreHours storeHours() const;
    // A blank name becomes `fallbackName`, hours never set become `defaultHours`, and the hours
    // count as set.
    StoreInfo withBlanksFilled(std::map<int, booking::DayHours> defaultHours, const std::string& fallbackName) const;
};

class StoreInfoRepository {
public:
    using StoreReader = std::function<StoreSettingsStore*()>;
    // Told the new store id whenever the cloud identity is written.
    using StoreIdChanged = std::function<QCoro::Task<>(std::string storeId)>;

    StoreInfoRepository(std::shared_ptr<network::ApiClient> client, StoreReader store, StoreIdChanged storeIdChanged)
        : client_(std::move(client)), store_(std::move(store)), storeIdChanged_(std::move(storeIdChanged)) {}

    const std::shared_ptr<network::ApiClient>& client() const { return client_; }

    // GET /api/store-settings, GET /api/settings (not the store's cache), then GET
    // /api/cloud/identity for the store id and code. Weekly hours that cannot be read fail it.
    QCoro::Task<StoreInfo> get();
    // The same for the store info page, which still opens when only the weekly hours cannot be
    // read (a file of an older version): they read as none, and `hoursUnreadable` says so.
    struct EditableRead {
        StoreInfo info;
        bool hoursUnreadable = false;
    };
    QCoro::Task<EditableRead> getForEditing();
    // The whole profile in one PATCH through the store, then the logo path.
    QCoro::Task<> save(StoreInfo info);
    // Only what changed: one PATCH when anything did, and the logo path when it changed.
    QCoro::Task<> saveChanges(StoreInfo before, StoreInfo after);

    // Store setting key to new value, in a fixed order; hours and holidays compare by content.
    static models::Json changedFields(const StoreInfo& before, const StoreInfo& after);
    // {"1":{"open":540,"close":1080},...} compact, in the map's order.
    static std::string encodeHours(const std::map<int, booking::DayHours>& hours);

    QCoro::Task<std::optional<std::string>> getUserStatus() { return readKey("cloud_user_status"); }
    QCoro::Task<> setUserStatus(std::string status) { return put("cloud_user_status", std::move(status)); }
    QCoro::Task<> setUserId(std::string userId) { return put("user_id", std::move(userId)); }
    // PUT /api/cloud/identity (this device's own server takes it from this device alone), then
    // tells the store id on.
    QCoro::Task<> setCloudIdentity(std::string storeCode, std::string storeId);
    QCoro::Task<std::optional<std::string>> getOnboardNonce() { return readKey("cloud_onboard_nonce"); }
    QCoro::Task<> setOnboardNonce(std::string nonce) { return put("cloud_onboard_nonce", std::move(nonce)); }
    // The stored nonce, or a new random UUID (version 4) stored first.
    QCoro::Task<std::string> ensureOnboardNonce();

private:
    QCoro::Task<EditableRead> read(bool lenientHours);
    QCoro::Task<std::optional<std::string>> readKey(std::string key);
    QCoro::Task<> put(std::string key, std::string value);
    QCoro::Task<> patch(models::Json changes);

    std::shared_ptr<network::ApiClient> client_;
    StoreReader store_;
    StoreIdChanged storeIdChanged_;
};

// The profile the screens share: fetched on first read and kept until invalidated, by a writer or
// by itself when the store settings revision moves from one revision to another.
class StoreInfoProvider : public QObject {
    Q_OBJECT

public:
    StoreInfoProvider(StoreSettingsStore& store, std::function<std::shared_ptr<StoreInfoRepository>()> repository,
                      QObject* parent = nullptr);
    ~StoreInfoProvider() override;

    // The kept profile, or a fresh read (shared by every reader while it runs).
    QCoro::Task<StoreInfo> read();
    const std::optional<StoreInfo>& cached() const { return cached_; }
    void invalidate();

signals:
    // The kept profile was dropped: readers read again.
    void invalidated();

private:
    void onStoreChanged();
    static QCoro::Task<> runRead(StoreInfoProvider* self, std::shared_ptr<bool> alive, std::uint64_t generation,
                                 SharedOutcome outcome);

    StoreSettingsStore& store_;
    std::function<std::shared_ptr<StoreInfoRepository>()> repository_;
    std::optional<std::string> revision_;
    std::optional<StoreInfo> cached_;
    std::uint64_t generation_ = 0;
    std::optional<SharedOutcome> reading_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The weekdays whose close comes before their open, ascending (open equal to close is a closed day).
std::vector<int> invertedBusinessHourDays(const std::map<int, booking::DayHours>& hours);
// Empty after trimming, or one "@" between non-blank parts and a dot after it.
bool isLikelyEmail(const std::string& text);
// Empty after trimming, or digits, "+", "()", "-", "." and blanks only, with 7 to 15 digits.
bool isLikelyPhoneNumber(const std::string& text);

} // namespace glimmerpad::settings
