#pragma once

#include "features/settings/presentation/settings_form_frame.h"
#include "features/settings/presentation/staff_admin_services.h"
#include "features/staff/data/staff_dto.h"
#include "shared/ui/query.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <vector>

namespace glimmerpad::settings {

// The role a member's card shows: its label, icon and accent, by the role's name.
struct StaffRoleLook {
    QString label;
    QString icon;
    QString accent; // "#RRGGBB"
};
StaffRoleLook staffRoleLook(const QString& roleName, bool dark);

// The staff list: every member as a card in the store's order (deactivated ones on request), adding
// and editing through the staff form, deactivating (with the appointments nobody could take) and
// reactivating, and a reorder mode that holds one PIN grant while it lasts and saves the order one
// request at a time.
class StaffScreenViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The page host makes it for its screen")
    Q_PROPERTY(glimmerpad::Query* staffQuery READ staffQuery CONSTANT)
    // "loading", "error", "empty", "rows".
    Q_PROPERTY(QString listState READ listState NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(bool showDeactivated READ showDeactivated WRITE setShowDeactivated NOTIFY changed)
    Q_PROPERTY(bool reorderMode READ reorderMode NOTIFY changed)
    Q_PROPERTY(bool reorderChipShown READ reorderChipShown NOTIFY changed)
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY changed)

public:
    explicit StaffScreenViewModel(StaffAdminServices services, QObject* parent = nullptr);
    ~StaffScreenViewModel() override;

    Query* staffQuery() const { return query_; }
    QString listState() const;
    QString errorText() const;
    // {"id", "name", "initial", "roleLabel", "roleIcon", "accent", "commissionText" (empty: no
    // chip), "hasPhone", "active", "owner"} per card, in the order shown.
    QVariantList rows() const;
    bool showDeactivated() const { return showDeactivated_; }
    void setShowDeactivated(bool show);
    bool reorderMode() const { return reorderMode_; }
    bool reorderChipShown() const;
    bool dark() const { return dark_; }
    void setDark(bool dark);

    Q_INVOKABLE void toggleReorder();
    Q_INVOKABLE void moveRow(int from, int to);
    Q_INVOKABLE void add();
    Q_INVOKABLE void edit(qint64 id);
    Q_INVOKABLE void deactivate(qint64 id);
    Q_INVOKABLE void reactivate(qint64 id);

    // The flows behind the taps, for the tests.
    QCoro::Task<> runToggleReorder();
    QCoro::Task<> runOpenForm(std::optional<qint64> id);
    QCoro::Task<> runDeactivate(qint64 id);
    QCoro::Task<> runReactivate(qint64 id);
    bool savingOrder() const { return orderSave_.saving(); }
    bool holdsReorderGrant() const { return reorderGrant_.has_value(); }

signals:
    void changed();

private:
    const std::vector<staff::StaffDto>* list() const;
    const staff::StaffDto* find(qint64 id) const;
    void endReorderGrant();
    // Writes the order under the reorder grant; true once the primary took it.
    QCoro::Task<bool> sendOrder(std::vector<qint64> order);
    // A save of the order failed: the list reads again and the reorder mode ends.
    void orderFailed();
    void report(const char* operation, const std::exception_ptr& failure) const;
    void toastError(const QString& text) const;
    void toastSuccess(const QString& text) const;
    void invalidate(const data::DataDomainSet& domains) const;

    StaffAdminServices services_;
    QueryOf<std::vector<staff::StaffDto>>* query_;
    bool showDeactivated_ = false;
    bool reorderMode_ = false;
    bool dark_ = false;
    std::optional<staff::PrivilegeGrant> reorderGrant_;
    ListOrderSave orderSave_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::settings
