#pragma once

#include "features/settings/presentation/staff_admin_services.h"
#include "features/staff/data/role_dto.h"
#include "features/staff/data/staff_dto.h"
#include "shared/ui/query.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <vector>

namespace glimmerpad::settings {

// The staff hub: three figures (active staff, roles, on shift now) and the tiles of the staff
// screens. The time clock tile asks for a PIN first when the role cannot manage staff.
class StaffHubScreenViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The page host makes it for its screen")
    // "—" while a list loads.
    Q_PROPERTY(QString staffFigure READ staffFigure NOTIFY changed)
    Q_PROPERTY(QString rolesFigure READ rolesFigure NOTIFY changed)
    Q_PROPERTY(QString onShiftFigure READ onShiftFigure NOTIFY changed)
    // Empty until the staff list has loaded.
    Q_PROPERTY(QString staffBadge READ staffBadge NOTIFY changed)

public:
    // How many members are available at this moment.
    using OnShiftCount = std::function<QCoro::Task<int>()>;

    StaffHubScreenViewModel(StaffAdminServices services, OnShiftCount onShift, QObject* parent = nullptr);
    ~StaffHubScreenViewModel() override;

    QString staffFigure() const;
    QString rolesFigure() const;
    QString onShiftFigure() const;
    QString staffBadge() const;

    Q_INVOKABLE void openTimeClock();
    QCoro::Task<> runOpenTimeClock();

signals:
    void changed();
    // The screen goes there.
    void openRequested(const QString& location);

private:
    StaffAdminServices services_;
    QueryOf<std::vector<staff::StaffDto>>* staff_;
    QueryOf<std::vector<staff::RoleDto>>* roles_;
    QueryOf<int>* onShift_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::settings
