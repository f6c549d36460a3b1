#pragma once

#include "features/settings/presentation/staff_admin_services.h"
#include "features/staff/data/role_dto.h"
#include "shared/ui/query.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <bitset>
#include <memory>
#include <optional>
#include <vector>

namespace glimmerpad::settings {

// The words of a failed role write: a role that may not manage roles, or anything else.
QString rolesActionErrorMessage(const std::exception_ptr& failure);

// The roles and what each may do: the roles on the left, the chosen one's name and its permissions
// in four groups on the right. Saving keeps permissions the screen does not show (and those this
// device does not know); a role nobody holds can be deleted, a system role cannot.
class PermissionsScreenViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The page host makes it for its screen")
    // "loading", "error", "ready".
    Q_PROPERTY(QString listState READ listState NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    // {"id", "name", "locked", "selected"} per role, in the primary's order.
    Q_PROPERTY(QVariantList roles READ roles NOTIFY changed)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY changed)
    Q_PROPERTY(bool ownerSelected READ ownerSelected NOTIFY changed)
    Q_PROPERTY(bool lockedSelected READ lockedSelected NOTIFY changed)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    // {"key", "title", "icon", "allOn", "members": [{"key", "label", "on"}]} per group.
    Q_PROPERTY(QVariantList groups READ groups NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(bool deleting READ deleting NOTIFY changed)

public:
    explicit PermissionsScreenViewModel(StaffAdminServices services, QObject* parent = nullptr);
    ~PermissionsScreenViewModel() override;

    QString listState() const;
    QString errorText() const;
    QVariantList roles() const;
    bool hasSelection() const { return selected() != nullptr; }
    bool ownerSelected() const;
    bool lockedSelected() const;
    QString name() const { return name_; }
    void setName(const QString& name);
    QVariantList groups() const;
    bool saving() const { return saving_; }
    bool deleting() const { return deleting_; }
    // The permissions the switches show for the chosen role.
    PermissionSet edited() const;

    Q_INVOKABLE void select(qint64 id);
    Q_INVOKABLE void toggle(const QString& permission, bool on);
    Q_INVOKABLE void setGroup(const QString& group, bool on);
    Q_INVOKABLE void save();
    Q_INVOKABLE void addRole();
    Q_INVOKABLE void deleteRole();

    QCoro::Task<> runSave();
    // Creates the role with the name (the dialog's answer) and selects it.
    QCoro::Task<> runAdd(QString name);
    QCoro::Task<> runDelete();

signals:
    void changed();

private:
    const staff::RoleDto* selected() const;
    void seed();
    void report(const char* action, const std::exception_ptr& failure) const;
    void toastError(const QString& text) const;
    QCoro::Task<bool> reread();

    StaffAdminServices services_;
    QueryOf<std::vector<staff::RoleDto>>* query_;
    std::optional<std::int64_t> selectedId_;
    std::optional<std::int64_t> seededId_;
    QString name_;
    std::bitset<kPermissionCount> edited_;
    bool saving_ = false;
    bool deleting_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::settings
