#pragma once

#include "core/booking/deposit_config_rules.h"
#include "features/settings/presentation/staff_admin_services.h"
#include "features/staff/data/role_dto.h"
#include "features/staff/data/staff_dto.h"
#include "shared/ui/query.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace glimmerpad::settings {

struct CategoryDto;

// A rate as field text: a whole number without decimals (40), else the shortest text that reads
// back as the same number (12.5).
QString trimRate(double value);

// The staff form: a new member or an edited one, checked field by field, handed as a values map to
// the opener's save; it closes with the map once the save went through. It sends no request of its
// own besides reading the roles and the service categories: a PIN another member holds is refused
// by the primary on save.
class StaffFormScreenViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The staff list opens it")
    Q_PROPERTY(bool editing READ editing CONSTANT)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle CONSTANT)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString phone READ phone WRITE setPhone NOTIFY changed)
    Q_PROPERTY(QString pin READ pin WRITE setPin NOTIFY changed)
    Q_PROPERTY(QString percent READ percent WRITE setPercent NOTIFY changed)
    Q_PROPERTY(QString flat READ flat WRITE setFlat NOTIFY changed)
    Q_PROPERTY(QString hourly READ hourly WRITE setHourly NOTIFY changed)
    Q_PROPERTY(QString commissionType READ commissionType WRITE setCommissionType NOTIFY changed)
    Q_PROPERTY(QVariant roleId READ roleIdValue NOTIFY changed)
    Q_PROPERTY(bool providesServices READ providesServices WRITE setProvidesServices NOTIFY changed)
    Q_PROPERTY(bool depositRequired READ depositRequired WRITE setDepositRequired NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(bool nameMissing READ nameMissing NOTIFY changed)
    Q_PROPERTY(QString commissionError READ commissionError NOTIFY changed)
    // Why the PIN was refused (a wrong length, or another member's PIN), under its field until it changes.
    Q_PROPERTY(QString pinError READ pinError NOTIFY changed)
    Q_PROPERTY(bool commissionShown READ commissionShown NOTIFY changed)
    // "loading", "error", "ready".
    Q_PROPERTY(QString rolesState READ rolesState NOTIFY changed)
    Q_PROPERTY(QString rolesError READ rolesError NOTIFY changed)
    // {"value", "label"} per role.
    Q_PROPERTY(QVariantList roleEntries READ roleEntries NOTIFY changed)
    Q_PROPERTY(QString categoriesState READ categoriesState NOTIFY changed)
    // {"id", "name", "selected"} per active service category.
    Q_PROPERTY(QVariantList categories READ categories NOTIFY changed)
    Q_PROPERTY(bool depositCardShown READ depositCardShown NOTIFY changed)
    Q_PROPERTY(bool depositsOff READ depositsOff NOTIFY changed)
    Q_PROPERTY(QString depositScopeNote READ depositScopeNote NOTIFY changed)
    Q_PROPERTY(QString depositErrorText READ depositErrorText NOTIFY changed)

public:
    using Save = std::function<QCoro::Task<>(QVariantMap values)>;
    using CategoriesFetch = std::function<QCoro::Task<std::vector<CategoryDto>>()>;

    StaffFormScreenViewModel(StaffAdminServices services, std::optional<staff::StaffDto> member, Save save,
                             CategoriesFetch categories, QObject* parent = nullptr);
    ~StaffFormScreenViewModel() override;

    bool editing() const { return member_.has_value(); }
    QString title() const;
    QString subtitle() const { return member_ ? member_->name : QString(); }
    QString name() const { return name_; }
    void setName(const QString& v);
    QString phone() const { return phone_; }
    void setPhone(const QString& v);
    QString pin() const { return pin_; }
    void setPin(const QString& v);
    QString percent() const { return percent_; }
    void setPercent(const QString& v);
    QString flat() const { return flat_; }
    void setFlat(const QString& v);
    QString hourly() const { return hourly_; }
    void setHourly(const QString& v);
    QString commissionType() const { return commissionType_; }
    void setCommissionType(const QString& v);
    QVariant roleIdValue() const { return roleId_ ? QVariant(qint64(*roleId_)) : QVariant(); }
    Q_INVOKABLE void chooseRole(qint64 id);
    bool providesServices() const { return providesServices_; }
    void setProvidesServices(bool v);
    bool depositRequired() const { return depositRequired_; }
    void setDepositRequired(bool v);
    Q_INVOKABLE void toggleCategory(qint64 id);
    bool saving() const { return saving_; }
    bool nameMissing() const { return nameMissing_; }
    QString commissionError() const { return commissionError_; }
    QString pinError() const { return pinError_; }
    bool commissionShown() const;
    QString rolesState() const;
    QString rolesError() const;
    QVariantList roleEntries() const;
    QString categoriesState() const;
    QVariantList categories() const;
    bool depositCardShown() const;
    bool depositsOff() const;
    QString depositScopeNote() const;
    QString depositErrorText() const;

    Q_INVOKABLE void submit();
    QCoro::Task<> runSubmit();

signals:
    void changed();
    // The save went through: the form closes with its values.
    void finished(QVariantMap values);

private:
    void toastError(const QString& text) const;

    StaffAdminServices services_;
    std::optional<staff::StaffDto> member_;
    Save save_;
    QueryOf<std::vector<staff::RoleDto>>* roles_;
    QueryOf<std::vector<CategoryDto>>* categories_;
    QString name_, phone_, pin_, percent_, flat_, hourly_;
    QString commissionType_ = QStringLiteral("percent");
    std::optional<std::int64_t> roleId_;
    std::vector<std::int64_t> selected_;
    bool providesServices_ = true;
    bool depositRequired_ = false;
    bool saving_ = false;
    bool nameMissing_ = false;
    QString commissionError_;
    QString pinError_;
    std::optional<booking::DepositConfigError> depositError_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::settings
