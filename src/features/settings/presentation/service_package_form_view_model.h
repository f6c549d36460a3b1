#pragma once

#include "core/models/json_read.h"
#include "features/settings/data/service_package_definitions.h"
#include "features/settings/presentation/settings_form_frame.h"
#include "shared/ui/screen_services.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace glimmerpad::settings {

class CatalogueQueries;

// The form of one package or gift certificate definition: its type (fixed once it exists), names,
// price and the figures of its type, what it applies to and the seller's commission. A certificate
// is always one session of one chosen service, so its form hides the type, sessions and validity.
// Save checks the entries and hands the request body to the list's save; the page stays open, with
// every value, until the primary took it.
class ServicePackageFormViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The package list makes it for its page")
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(bool certificate READ certificate CONSTANT)
    Q_PROPERTY(bool editing READ editing CONSTANT)
    Q_PROPERTY(QString type READ type WRITE setType NOTIFY changed)
    Q_PROPERTY(QString typeLabel READ typeLabel NOTIFY changed)
    Q_PROPERTY(QString typeExplanation READ typeExplanation NOTIFY changed)
    Q_PROPERTY(QString commissionType READ commissionType WRITE setCommissionType NOTIFY changed)
    Q_PROPERTY(QString scope READ scope WRITE setScope NOTIFY changed)
    Q_PROPERTY(bool allowProducts READ allowProducts WRITE setAllowProducts NOTIFY changed)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString nameAlt READ nameAlt WRITE setNameAlt NOTIFY changed)
    Q_PROPERTY(QString price READ price WRITE setPrice NOTIFY changed)
    Q_PROPERTY(QString sessions READ sessions WRITE setSessions NOTIFY changed)
    Q_PROPERTY(QString validDays READ validDays WRITE setValidDays NOTIFY changed)
    Q_PROPERTY(QString redemptionBase READ redemptionBase WRITE setRedemptionBase NOTIFY changed)
    Q_PROPERTY(QString commissionPercent READ commissionPercent WRITE setCommissionPercent NOTIFY changed)
    Q_PROPERTY(QString commissionFlat READ commissionFlat WRITE setCommissionFlat NOTIFY changed)
    Q_PROPERTY(QString faceValue READ faceValue WRITE setFaceValue NOTIFY changed)
    Q_PROPERTY(QString dailyLimit READ dailyLimit WRITE setDailyLimit NOTIFY changed)
    Q_PROPERTY(QString weeklyLimit READ weeklyLimit WRITE setWeeklyLimit NOTIFY changed)
    Q_PROPERTY(QString nameLabel READ nameLabel NOTIFY changed)
    Q_PROPERTY(QString nameAltLabel READ nameAltLabel NOTIFY changed)
    Q_PROPERTY(bool showNameAlt READ showNameAlt CONSTANT)
    // "Bonus: $20.00" or empty; the face value warning; the redemption base hint.
    Q_PROPERTY(QString bonusText READ bonusText NOTIFY changed)
    Q_PROPERTY(bool faceValueBelowPrice READ faceValueBelowPrice NOTIFY changed)
    Q_PROPERTY(QString redemptionHint READ redemptionHint NOTIFY changed)
    // The active services {value, label} and the service categories {id, label, selected}, each with
    // its state ("loading", "error", "ready") and the error's words.
    Q_PROPERTY(double serviceId READ serviceIdValue WRITE setServiceIdValue NOTIFY changed)
    Q_PROPERTY(QVariantList serviceEntries READ serviceEntries NOTIFY changed)
    Q_PROPERTY(QString serviceState READ serviceState NOTIFY changed)
    Q_PROPERTY(QString serviceError READ serviceError NOTIFY changed)
    Q_PROPERTY(QVariantList categoryChips READ categoryChips NOTIFY changed)
    Q_PROPERTY(QString categoryState READ categoryState NOTIFY changed)
    Q_PROPERTY(QString categoryError READ categoryError NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(bool unsaved READ unsaved NOTIFY changed)

public:
    // True once the primary has taken the body.
    using Save = std::function<QCoro::Task<bool>(models::Json body)>;

    ServicePackageFormViewModel(std::optional<ServicePackageDto> initial, bool certificate, ScreenServices services,
                                CatalogueQueries* queries, std::string primaryLocale,
                                std::optional<std::string> altLocale, Save save, QObject* parent = nullptr);

    QString title() const;
    QString subtitle() const;
    bool certificate() const { return certificate_; }
    bool editing() const { return editing_; }
    QString type() const { return type_; }
    // Only while adding a package.
    void setType(const QString& type);
    QString typeLabel() const { return packageTypeLabel(type_); }
    QString typeExplanation() const;
    QString commissionType() const { return commissionType_; }
    void setCommissionType(const QString& type);
    QString scope() const { return scope_; }
    // "all", "service" or "categories"; leaving a scope forgets what was chosen under it.
    void setScope(const QString& scope);
    bool allowProducts() const { return allowProducts_; }
    void setAllowProducts(bool on);
    QString name() const { return name_; }
    void setName(const QString& v);
    QString nameAlt() const { return nameAlt_; }
    void setNameAlt(const QString& v);
    QString price() const { return price_; }
    // The money fields keep the leading amount (two decimals at most).
    void setPrice(const QString& v);
    QString sessions() const { return sessions_; }
    // The whole-number fields keep digits only.
    void setSessions(const QString& v);
    QString validDays() const { return validDays_; }
    void setValidDays(const QString& v);
    QString redemptionBase() const { return redemptionBase_; }
    void setRedemptionBase(const QString& v);
    QString commissionPercent() const { return commissionPercent_; }
    // The commission fields keep digits and points.
    void setCommissionPercent(const QString& v);
    QString commissionFlat() const { return commissionFlat_; }
    void setCommissionFlat(const QString& v);
    QString faceValue() const { return faceValue_; }
    void setFaceValue(const QString& v);
    QString dailyLimit() const { return dailyLimit_; }
    void setDailyLimit(const QString& v);
    QString weeklyLimit() const { return weeklyLimit_; }
    void setWeeklyLimit(const QString& v);
    QString nameLabel() const;
    QString nameAltLabel() const;
    bool showNameAlt() const { return altLocale_.has_value(); }
    QString bonusText() const;
    bool faceValueBelowPrice() const;
    QString redemptionHint() const;
    double serviceIdValue() const { return serviceId_ ? static_cast<double>(*serviceId_) : 0.0; }
    void setServiceIdValue(double id);
    QVariantList serviceEntries() const;
    QString serviceState() const;
    QString serviceError() const;
    QVariantList categoryChips() const;
    QString categoryState() const;
    QString categoryError() const;
    Q_INVOKABLE void toggleCategory(double id);
    bool saving() const { return pageSave_.saving(); }
    // The form differs from what it opened with.
    bool unsaved() const { return pageSave_.unsaved(); }

    // The request body of the entries, or the words of the first check they fail.
    std::variant<models::Json, QString> evaluate() const;
    Q_INVOKABLE void save();
    // The page's back tap or Escape: asks first while the form has changes.
    Q_INVOKABLE void leave();
    QCoro::Task<bool> submit();

    static QString packageTypeLabel(const QString& type);

signals:
    void changed();
    void finished();
    // Closes the page without an answer.
    void left();

private:
    void watchScopeReads();
    // The fields as the page shows them.
    QVariantList draft() const;

    ScreenServices services_;
    CatalogueQueries* queries_ = nullptr;
    std::shared_ptr<void> servicesWatch_;
    std::shared_ptr<void> categoriesWatch_;
    std::optional<ServicePackageDto> initial_;
    bool certificate_ = false;
    bool editing_ = false;
    QString primaryLocale_;
    std::optional<QString> altLocale_;
    Save save_;
    QString type_ = QStringLiteral("sessions");
    QString commissionType_ = QStringLiteral("percent");
    QString scope_ = QStringLiteral("all");
    bool allowProducts_ = false;
    std::optional<std::int64_t> serviceId_;
    std::vector<std::int64_t> categoryIds_;
    QString name_;
    QString nameAlt_;
    QString price_;
    QString sessions_;
    QString validDays_;
    QString redemptionBase_;
    QString commissionPercent_;
    QString commissionFlat_;
    QString faceValue_;
    QString dailyLimit_;
    QString weeklyLimit_;
    FormPageSave pageSave_{[this] { emit changed(); }, [this] { emit finished(); }, [this] { emit left(); }};
};

// Shows the form as a page over `owner`'s screen; `save` sends what it returns. True when it closed
// saved.
QCoro::Task<bool> showServicePackageFormPage(ScreenServices services, CatalogueQueries* queries,
                                             std::string primaryLocale, std::optional<std::string> altLocale,
                                             std::optional<ServicePackageDto> initial, bool certificate,
                                             ServicePackageFormViewModel::Save save, QPointer<QObject> owner);

} // namespace glimmerpad::settings
