#pragma once

#include "shared/ui/screen_services.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace glimmerpad::device {
class NotificationSoundService;
}

namespace glimmerpad::settings {

class SettingsRepository;

// A tax rate as its field shows it: percent with three decimals, or two when the third is 0
// (0.085 → "8.50", 0.08875 → "8.875").
QString formatTaxRatePercent(double rate);

// What the staff load box shows for a unit of `unitMinutes` (5 to 480): its title, three rows
// ("1–30 min = 0.5") and the closing note, in the active language.
struct StaffLoadExamples {
    QString title;
    QStringList rows;
    QString note;
};
StaffLoadExamples staffLoadExamples(int unitMinutes);

// The general settings page: every store-wide money and workflow rule, read once when the page
// opens and written key by key when it is saved; the business day cutoff and this device's
// notification sound are stored as soon as they change.
//
// `values` holds what the page shows: the typed fields as their texts (serviceTax, productTax,
// surcharge, cashDiscount, discountLimit, tips, variance, commissionRate, commissionFlat,
// staffLoadMinutes), the switches as flags (staffLoadByDuration, tipBaseIncludesTax,
// allowBookingDuringProcessing, cashReconciliation, blindClose, commissionByService,
// commissionOnDiscounted, autoAssignStaff, autoStartService, promptStaffOnServiceAdd,
// notificationSound) and the choices as texts (cutoff, pricingAdjustmentMode, operatingMode,
// productCommissionType, menuPrimaryLocale, menuAltLocale: empty for none).
class GeneralSettingsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The page host makes it for its screen")
    Q_PROPERTY(QVariantMap values READ values NOTIFY changed)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(QString loadError READ loadError NOTIFY changed)
    Q_PROPERTY(QString tipError READ tipError NOTIFY changed)
    Q_PROPERTY(QString staffLoadError READ staffLoadError NOTIFY changed)

public:
    struct Deps {
        ScreenServices services;
        std::function<std::shared_ptr<SettingsRepository>()> repository;
        std::shared_ptr<device::NotificationSoundService> sound;  // none: the switch shows on and stores nothing
    };

    explicit GeneralSettingsViewModel(Deps deps, QObject* parent = nullptr);
    ~GeneralSettingsViewModel() override;

    const QVariantMap& values() const { return values_; }
    bool loaded() const { return loaded_; }
    bool saving() const { return saving_; }
    // In the active language, worded when read.
    QString loadError() const;
    QString tipError() const { return tipError_; }
    QString staffLoadError() const { return staffLoadError_; }

    // Reads every value once; a failed read shows the error state until retried.
    Q_INVOKABLE void load();
    // A change on the page; stored by the next save.
    Q_INVOKABLE void set(const QString& key, const QVariant& value);
    // The staff load switch (also clears its error).
    Q_INVOKABLE void setStaffLoadByDuration(bool byDuration);
    // The examples for the minutes text; empty while it is not a unit of 5 to 480.
    Q_INVOKABLE QVariantMap staffLoadExamplesFor(const QString& minutesText) const;
    // Opens the 24-hour time picker at the cutoff; a picked time is shown and stored at once.
    Q_INVOKABLE void pickCutoff();
    Q_INVOKABLE void setNotificationSound(bool enabled);
    // Writes every key of the page, one request after another.
    Q_INVOKABLE void save();

    QCoro::Task<> loadNow();
    QCoro::Task<> saveNow();
    QCoro::Task<> pickCutoffNow();

signals:
    void changed();

private:
    QString text(const char* key) const { return values_.value(QLatin1String(key)).toString(); }
    bool flag(const char* key) const { return values_.value(QLatin1String(key)).toBool(); }

    Deps deps_;
    QVariantMap values_;
    bool loaded_ = false;
    bool saving_ = false;
    std::exception_ptr loadFailure_;
    QString tipError_;
    QString staffLoadError_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::settings
