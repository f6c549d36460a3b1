#pragma once

// Builds the front desk's view-models and their flows from what the container holds; the page host
// calls it for "/check-in" and "/sales".

#include "shared/ui/screen_services.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace glimmerpad::customers {
class CustomerDialogPorts;
}
namespace glimmerpad::staff {
class StaffScheduleCache;
}

namespace glimmerpad::checkin {

class CartNotifier;
class CataloguePanelViewModel;
class FrontDeskViewModel;
class WalkInCheckInViewModel;

struct FrontDeskScreenDeps {
    std::shared_ptr<const ScreenServices> services;
    CartNotifier* cart = nullptr;
    std::optional<QString>* pendingQueueTab = nullptr;
    QPointer<staff::StaffScheduleCache> schedule;
    customers::CustomerDialogPorts* customerDialogs = nullptr;
    std::function<void(const QString& route, const QVariant& argument)> go;
    std::function<void()> resetCartForNewSale;
    // The signed-in staff member may edit order items (elevation included).
    std::function<bool()> canEditOrderItems;
    // The privilege dialog for editOrderItems; refused when none.
    std::function<QCoro::Task<bool>()> askEditOrderItems;
    std::function<void()> sellGiftCard;
};

FrontDeskViewModel* makeFrontDeskViewModel(const FrontDeskScreenDeps& deps, QObject* owner);
CataloguePanelViewModel* makeCataloguePanelViewModel(const FrontDeskScreenDeps& deps, QObject* owner);
WalkInCheckInViewModel* makeWalkInCheckInViewModel(const FrontDeskScreenDeps& deps,
                                                   std::optional<std::int64_t> initialCustomer, QObject* owner);

// The data domains the front desk re-reads after a write of its own.
void invalidateDashboardQueues(const ScreenServices& services);

// One line of the package fallback notice: the service's name and why its package was not used.
QString packageFallbackLine(const QString& serviceName, const QString& reason);

} // namespace glimmerpad::checkin
