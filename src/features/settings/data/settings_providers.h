#pragma once

// What screens watch of the store settings: one value per setting, selected from the store's
// snapshot. Every snapshot change re-evaluates each value once and tells its watchers only when
// that value changed. The values never send a request themselves; only the store does.

#include "core/models/turn_sheet_settings.h"
#include "features/settings/data/store_settings_store.h"

#include <QObject>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace glimmerpad::settings {

// The untyped part of one watched setting: its status and its change signal.
class StoreSettingWatch : public QObject {
    Q_OBJECT

public:
    enum class Status { loading, ready, failed };

    Status status() const { return status_; }
    std::exception_ptr error() const { return error_; }
    // How often the reader ran (once per snapshot change).
    int evaluations() const { return evaluations_; }

signals:
    // The value, the status or the error changed.
    void changed();

protected:
    StoreSettingWatch(StoreSettingsStore& store, QObject* parent);
    // Applies the reader; true when the value it gives differs from the one held.
    virtual bool select(const Json& values) = 0;
    void evaluate();

private:
    StoreSettingsStore& store_;
    Status status_ = Status::loading;
    std::exception_ptr error_;
    int evaluations_ = 0;
};

// One setting of type T (compared with ==): loading while the store has no snapshot yet, failed
// while the store is in error or the reader refuses the value.
template <class T>
class StoreSetting final : public StoreSettingWatch {
public:
    using Reader = std::function<T(const Json&)>;

    StoreSetting(StoreSettingsStore& store, Reader reader, QObject* parent = nullptr)
        : StoreSettingWatch(store, parent), reader_(std::move(reader)) {
        evaluate();
    }
    // The value of the last snapshot read; kept while loading or failed.
    const std::optional<T>& value() const { return value_; }
    T valueOr(T fallback) const { return value_ && status() == Status::ready ? *value_ : fallback; }

protected:
    bool select(const Json& values) override {
        T fresh = reader_(values);
        if (value_ && *value_ == fresh)
            return false;
        value_ = std::move(fresh);
        return true;
    }

private:
    Reader reader_;
    std::optional<T> value_;
};

enum class DashboardLayout { vertical, horizontal };

enum class StoreThemeMode { light, dark };

// The store settings providers of the running program, over its one store.
class SettingsProviders {
public:
    SettingsProviders(StoreSettingsStore& store, utils::TimerFactory timers);

    StoreSetting<double> serviceTaxRate;
    StoreSetting<double> productTaxRate;
    StoreSetting<std::string> pricingAdjustmentMode;
    StoreSetting<double> surchargeRate;
    StoreSetting<double> cashDiscountRate;
    StoreSetting<bool> tipBaseIncludesTax;
    StoreSetting<std::string> commissionMode;
    StoreSetting<bool> loyaltyEnabled;
    StoreSetting<bool> giftCardSaleEnabled;
    StoreSetting<bool> onlineGiftCardEnabled;
    StoreSetting<bool> appointmentModuleEnabled;
    StoreSetting<std::int64_t> apptSlotInterval;
    StoreSetting<bool> apptTimeFormat24h;
    StoreSetting<bool> allowBookingDuringProcessing;
    StoreSetting<std::int64_t> idleTimeout;
    StoreSetting<bool> shiftMode;
    StoreSetting<std::string> operatingMode;
    StoreSetting<bool> autoAssignStaff;
    StoreSetting<bool> autoStartService;
    StoreSetting<bool> promptStaffOnServiceAdd;
    StoreSetting<std::int64_t> staffLoadUnitMinutes;
    StoreSetting<bool> sessionCashReconciliation;
    StoreSetting<bool> sessionBlindClose;
    StoreSetting<double> sessionVarianceThreshold;
    StoreSetting<std::string> menuPrimaryLocale;
    StoreSetting<std::optional<std::string>> menuAltLocale;
    StoreSetting<booking::BookingDepositSettings> bookingDepositSettings;
    // The turn sheet's sort mode, arranged order and rotation; the default while the text is empty.
    StoreSetting<models::TurnSheetSettings> turnSheetSettings;
    // "vertical" exactly is vertical; any other text (the empty one too) horizontal.
    StoreSetting<DashboardLayout> dashboardLayout;

    // The program's look: light, always. Nothing changes it; the store's own `themeMode` key is not read.
    StoreThemeMode themeMode() const { return StoreThemeMode::light; }
    // Whether appointments are on: true while the setting loads or cannot be read.
    bool appointmentsEnabled() const { return appointmentModuleEnabled.valueOr(true); }
    // The 24-hour setting without waiting long: at once when known, false when the store failed,
    // else false once it has not come within `limit`.
    QCoro::Task<bool> readApptTimeFormat24h(std::chrono::milliseconds limit = std::chrono::milliseconds(1000));

private:
    utils::TimerFactory timers_;
};

// A display language: its language code and, for Chinese, an optional script.
struct AppLocale {
    std::string language;
    std::optional<std::string> script;
    // "en", "zh", "zh-Hans".
    std::string tag() const { return script ? language + "-" + *script : language; }
    bool operator==(const AppLocale&) const = default;
};

// Split at "-": the first part is the language, a second part is the script (never a region),
// further parts are ignored.
AppLocale parseLocaleTag(const std::string& tag);

// The display language of the store (the primary's app setting "locale_code"), shared by every
// device: read when built, written by setLocale before it is published.
class LocaleNotifier : public QObject {
    Q_OBJECT

public:
    enum class Status { loading, data, error };

    explicit LocaleNotifier(std::function<std::shared_ptr<SettingsRepository>()> repository, QObject* parent = nullptr);
    ~LocaleNotifier() override;

    // Reads the language again (first use, and whenever the repository changes).
    void build();
    Status status() const { return status_; }
    const std::optional<AppLocale>& locale() const { return locale_; }
    std::exception_ptr error() const { return error_; }
    // Completes when the build under way has settled (at once when none is).
    QCoro::Task<> settled();
    // Writes the locale's tag, then publishes it. A failed write leaves the state and reaches the caller.
    QCoro::Task<> setLocale(AppLocale locale);

signals:
    void changed();

private:
    static QCoro::Task<> runBuild(LocaleNotifier* self, std::shared_ptr<bool> alive, std::uint64_t generation,
                                  SharedOutcome outcome);

    std::function<std::shared_ptr<SettingsRepository>()> repository_;
    Status status_ = Status::loading;
    std::optional<AppLocale> locale_;
    std::exception_ptr error_;
    std::uint64_t generation_ = 0;
    std::optional<SharedOutcome> build_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::settings
