#pragma once

#include "features/settings/data/service_package_definitions.h"
#include "features/settings/presentation/service_package_form_view_model.h"
#include "shared/ui/query.h"
#include "shared/ui/screen_services.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::settings {

class CatalogueQueries;

using ServicePackageList = std::vector<ServicePackageDto>;

// The store's service package definitions, or in certificate mode its gift certificate definitions,
// inactive ones included: one card each. Adding, editing and switching a definition on or off need
// the package permission (a manager's PIN otherwise); each write's reply makes the list read again.
class ServicePackagesViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The package screens' module makes it")
    Q_PROPERTY(bool certificateMode READ certificateMode CONSTANT)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString addTooltip READ addTooltip NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    // "loading", "error", "empty" or "rows".
    Q_PROPERTY(QString listState READ listState NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    // One map per definition: id, name, price (formatted), active, chips [{icon, text}].
    Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)

public:
    using Action = std::function<QCoro::Task<>()>;
    using OpenForm = std::function<QCoro::Task<bool>(std::optional<ServicePackageDto> initial, bool certificate,
                                                     ServicePackageFormViewModel::Save save, QObject* owner)>;

    struct Deps {
        ScreenServices services;
        bool certificateMode = false;
        // Runs the action under the package permission; false when the PIN was refused. Without
        // one the action runs at once.
        std::function<QCoro::Task<bool>(Action action)> withPrivilege;
        // The form page; without one nothing opens.
        OpenForm openForm;
        // A user-action breadcrumb (action, text); none: nothing is recorded.
        std::function<void(std::string action, QString text)> logStep;
    };

    explicit ServicePackagesViewModel(Deps deps, QObject* parent = nullptr);
    ~ServicePackagesViewModel() override;

    bool certificateMode() const { return deps_.certificateMode; }
    QString title() const;
    QString subtitle() const;
    QString addTooltip() const;
    QString emptyText() const;
    QString listState() const;
    QString errorText() const;
    QVariantList cards() const;
    Query* definitions() const { return definitions_; }

    Q_INVOKABLE void reload();
    Q_INVOKABLE void add();
    Q_INVOKABLE void edit(double id);
    Q_INVOKABLE void toggle(double id);

    QCoro::Task<> runAdd();
    QCoro::Task<> runEdit(std::int64_t id);
    QCoro::Task<> runToggle(std::int64_t id);
    // Saves a form's body: a create, or an update of `existingId`; true when the primary took it.
    QCoro::Task<bool> persist(models::Json body, std::int64_t existingId);

    // The summary chips of a card ({icon, text}), in the active language.
    static QVariantList summaryChips(const ServicePackageDto& definition);

signals:
    void changed();

private:
    std::optional<ServicePackageDto> definition(std::int64_t id) const;
    QCoro::Task<> openForm(std::optional<ServicePackageDto> initial);
    QCoro::Task<> confirmToggle(ServicePackageDto definition);
    QCoro::Task<bool> underPrivilege(Action action);
    void reportError(const char* action, std::exception_ptr error) const;
    QString kindWord() const;

    Deps deps_;
    QueryOf<ServicePackageList>* definitions_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::settings
