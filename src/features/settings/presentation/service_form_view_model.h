#pragma once

#include "core/booking/service_availability.h"
#include "core/models/service_dto.h"
#include "features/booking/presentation/service_deposit_draft.h"
#include "features/settings/presentation/settings_form_frame.h"
#include "shared/ui/screen_services.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::resources {
class ResourceQueries;
}

namespace glimmerpad::settings {

class CatalogueQueries;

// What the service form saves. The add-on list and its ask-when-adding flag are there only when
// the form knows the service's add-ons (a new service, or an edited one whose links were read).
struct ServiceFormValues {
    QString name;
    std::optional<QString> nameAlt;
    // The form shows the second-language name: an empty one clears it, where a hidden one stays.
    bool nameAltShown = false;
    Money price;
    std::int64_t categoryId = 0;
    std::int64_t estimatedMinutes = 45;
    double defaultCommissionRate = 0.0;
    QString commissionType = QStringLiteral("percent");
    std::optional<Money> commissionFlat;
    std::vector<models::ExtraTimeSegment> extraTimes;
    std::vector<booking::ServiceAvailabilityRow> availabilityRows;
    std::vector<std::int64_t> selectedResourceIds;
    std::optional<std::vector<std::int64_t>> addOnServiceIds;
    std::optional<bool> addOnAutoPrompt;
    QString priceType = QStringLiteral("fixed");
    bool bookingDepositRequired = false;
    std::optional<QString> bookingDepositMode;
    std::optional<std::int64_t> bookingDepositValue;
};

// The words for an add-on refusal of the primary; none for an unknown code.
std::optional<QString> addOnRefusalText(const std::string& code);

// The service form page: names, category, price type and price, duration, commission, extra time,
// bookable hours, resources, add-ons and the online booking deposit. Save checks the fields and
// runs the opener's save; the page stays open until it went through, and shows why it did not.
// Left with changes, it asks first.
class ServiceFormViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The category items screen makes it for its page")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString nameAlt READ nameAlt WRITE setNameAlt NOTIFY changed)
    Q_PROPERTY(QString price READ price WRITE setPrice NOTIFY changed)
    Q_PROPERTY(QString minutes READ minutes WRITE setMinutes NOTIFY changed)
    Q_PROPERTY(QString commissionPercent READ commissionPercent WRITE setCommissionPercent NOTIFY changed)
    Q_PROPERTY(QString commissionFlat READ commissionFlat WRITE setCommissionFlat NOTIFY changed)
    Q_PROPERTY(QString commissionType READ commissionType WRITE setCommissionType NOTIFY changed)
    Q_PROPERTY(QString priceType READ priceType WRITE setPriceType NOTIFY changed)
    Q_PROPERTY(double categoryId READ categoryIdValue WRITE setCategoryIdValue NOTIFY changed)
    Q_PROPERTY(QString nameLabel READ nameLabel CONSTANT)
    Q_PROPERTY(QString nameAltLabel READ nameAltLabel CONSTANT)
    Q_PROPERTY(bool showNameAlt READ showNameAlt CONSTANT)
    Q_PROPERTY(bool commissionVisible READ commissionVisible NOTIFY changed)
    Q_PROPERTY(bool availabilityShown READ availabilityShown NOTIFY changed)
    Q_PROPERTY(QVariantList categoryEntries READ categoryEntries NOTIFY changed)
    Q_PROPERTY(QString categoryState READ categoryState NOTIFY changed)
    Q_PROPERTY(QString categoryError READ categoryError NOTIFY changed)
    // {kind, minutes} per extra-time row.
    Q_PROPERTY(QVariantList extras READ extras NOTIFY changed)
    // {weekday, label, enabled, start, end} for Monday to Sunday (times as "HH:mm").
    Q_PROPERTY(QVariantList days READ days NOTIFY changed)
    // "all", "weekdays", "weekend" or "" for the preset the enabled days make.
    Q_PROPERTY(QString preset READ preset NOTIFY changed)
    // {id, name, selected} per store resource; empty without resources.
    Q_PROPERTY(QVariantList resources READ resources NOTIFY changed)
    // "needsUpdate", "failed", "empty" or "rows".
    Q_PROPERTY(QString addOnState READ addOnState NOTIFY changed)
    // {id, name, price, unavailable, unknown, canUp, canDown} per add-on.
    Q_PROPERTY(QVariantList addOnRows READ addOnRows NOTIFY changed)
    Q_PROPERTY(bool canAddAddOns READ canAddAddOns NOTIFY changed)
    Q_PROPERTY(bool addOnAutoPrompt READ addOnAutoPrompt WRITE setAddOnAutoPrompt NOTIFY changed)
    Q_PROPERTY(glimmerpad::booking::ServiceDepositDraft* deposit READ deposit CONSTANT)
    Q_PROPERTY(bool depositsOn READ depositsOn NOTIFY changed)
    Q_PROPERTY(QString servicesScope READ servicesScope NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(bool unsaved READ unsaved NOTIFY changed)

public:
    // The opener's save: throws what failed.
    using Save = std::function<QCoro::Task<>(ServiceFormValues values)>;
    struct Deps {
        ScreenServices services;
        CatalogueQueries* queries = nullptr;
        resources::ResourceQueries* resources = nullptr;
        std::string primaryLocale;
        std::optional<std::string> altLocale;
        std::function<std::string()> commissionMode;
        std::function<bool()> appointmentsEnabled;
        // The store's deposit rule: switched on (false while unknown), its services scope.
        std::function<bool()> depositsOn;
        std::function<std::string()> servicesScope;
    };

    ServiceFormViewModel(std::optional<models::ServiceDto> service, std::int64_t categoryId, Deps deps, Save save,
                         QObject* parent = nullptr);
    ~ServiceFormViewModel() override;

    QString title() const;
    QString name() const { return name_; }
    void setName(const QString& v);
    QString nameAlt() const { return nameAlt_; }
    void setNameAlt(const QString& v);
    QString price() const { return price_; }
    void setPrice(const QString& v);
    QString minutes() const { return minutes_; }
    void setMinutes(const QString& v);
    QString commissionPercent() const { return percent_; }
    void setCommissionPercent(const QString& v);
    QString commissionFlat() const { return flat_; }
    void setCommissionFlat(const QString& v);
    QString commissionType() const { return commissionType_; }
    void setCommissionType(const QString& v);
    QString priceType() const { return priceType_; }
    // "open" empties the price and takes the deposit mark off.
    void setPriceType(const QString& v);
    std::int64_t categoryId() const { return categoryId_; }
    double categoryIdValue() const { return static_cast<double>(categoryId_); }
    void setCategoryIdValue(double id);
    QString nameLabel() const;
    QString nameAltLabel() const;
    bool showNameAlt() const { return altLocale_.has_value(); }
    bool commissionVisible() const;
    bool availabilityShown() const;
    QVariantList categoryEntries() const;
    QString categoryState() const;
    QString categoryError() const;
    QVariantList extras() const;
    QVariantList days() const;
    QString preset() const;
    QVariantList resources() const;
    QString addOnState() const;
    QVariantList addOnRows() const;
    bool canAddAddOns() const;
    bool addOnAutoPrompt() const { return autoPrompt_; }
    void setAddOnAutoPrompt(bool on);
    booking::ServiceDepositDraft* deposit() const { return deposit_; }
    bool depositsOn() const { return deps_.depositsOn && deps_.depositsOn(); }
    QString servicesScope() const;
    bool saving() const { return saving_; }
    // The form differs from what it opened with (or what its reads filled in since).
    bool unsaved() const { return leave_.unsaved(); }
    const std::vector<std::int64_t>& addOnIds() const { return addOnIds_; }

    Q_INVOKABLE void addExtra();
    Q_INVOKABLE void removeExtra(int index);
    Q_INVOKABLE void setExtraKind(int index, const QString& kind);
    Q_INVOKABLE void setExtraMinutes(int index, const QString& text);
    Q_INVOKABLE void setDayEnabled(int weekday, bool on);
    // Minutes since midnight.
    Q_INVOKABLE void setDayStart(int weekday, int minute);
    Q_INVOKABLE void setDayEnd(int weekday, int minute);
    // "all", "weekdays", "weekend" or "clear".
    Q_INVOKABLE void applyPreset(const QString& preset);
    Q_INVOKABLE void toggleResource(qint64 id);
    Q_INVOKABLE void moveAddOn(int index, int offset);
    Q_INVOKABLE void removeAddOn(int index);
    Q_INVOKABLE void retryAddOns();
    Q_INVOKABLE void pickAddOns();
    void setAddOnIds(std::vector<std::int64_t> ids);
    Q_INVOKABLE void save();
    // The page's back tap or Escape: asks first while the form has changes.
    Q_INVOKABLE void leave();

    // The values after the checks, or none (with the check's toast).
    std::optional<ServiceFormValues> values();
    QCoro::Task<bool> submit();
    QCoro::Task<> runPickAddOns();

signals:
    void changed();
    void finished();
    // Closes the page without an answer.
    void left();

private:
    struct Day {
        bool enabled = false;
        int start = 9 * 60;
        int end = 18 * 60;
    };
    struct Extra {
        models::ExtraTimeKind kind = models::ExtraTimeKind::processing;
        QString minutes;
    };
    void sideDataChanged();
    void toastError(const QString& text) const;
    // The fields as the page shows them.
    QVariantList draft() const;

    Deps deps_;
    Save save_;
    std::optional<models::ServiceDto> service_;
    QString primaryLocale_;
    std::optional<QString> altLocale_;
    QString name_;
    QString nameAlt_;
    QString price_;
    QString minutes_;
    QString percent_;
    QString flat_;
    QString commissionType_ = QStringLiteral("percent");
    QString priceType_ = QStringLiteral("fixed");
    std::int64_t categoryId_ = 0;
    std::vector<Extra> extras_;
    std::array<Day, 7> days_{};
    std::vector<std::int64_t> resourceIds_;
    std::vector<std::int64_t> addOnIds_;
    bool autoPrompt_ = false;
    booking::ServiceDepositDraft* deposit_ = nullptr;
    bool saving_ = false;
    FormPageLeave leave_{[this] { emit left(); }};
    bool availabilityLoaded_ = false;
    bool resourcesLoaded_ = false;
    bool addOnsLoaded_ = false;
    std::vector<std::shared_ptr<void>> watches_;
    std::shared_ptr<void> resourceWatch_;
    std::shared_ptr<void> serviceResourceWatch_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The save of the category's list behind the service form: the service row (created on the first
// attempt that gets through, updated on every later one), then its bookable windows, its resources
// and, when the values carry them and they differ from the stored links, its add-ons. Each step
// waits for the one before; the first failure is thrown and the later steps are not run.
class ServiceSaveFlow {
public:
    ServiceSaveFlow(ScreenServices services, CatalogueQueries* queries, std::optional<std::int64_t> serviceId)
        : services_(std::move(services)), queries_(queries), serviceId_(serviceId) {}
    // The service's id once it exists.
    std::optional<std::int64_t> serviceId() const { return serviceId_; }
    bool created() const { return created_; }
    static QCoro::Task<> run(std::shared_ptr<ServiceSaveFlow> flow, ServiceFormValues values);

private:
    ScreenServices services_;
    CatalogueQueries* queries_ = nullptr;
    std::optional<std::int64_t> serviceId_;
    bool created_ = false;
};

// Shows the service form as a page over `owner`'s screen, saving through a ServiceSaveFlow; on a
// save shows "Service saved". True when it closed saved.
QCoro::Task<bool> showServiceFormPage(ServiceFormViewModel::Deps deps, std::optional<models::ServiceDto> service,
                                      std::int64_t categoryId, QPointer<QObject> owner);

} // namespace glimmerpad::settings
