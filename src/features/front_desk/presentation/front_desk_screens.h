#pragma once

// The front desk's dashboard view-model and its flows (start service, the appointment check-in),
// from what the container holds.

#include "core/models/customer_package.h"
#include "features/cart/data/front_desk_repository.h"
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
namespace glimmerpad::resources {
class ResourceRepository;
}
namespace glimmerpad::staff {
class StaffScheduleCache;
}

namespace glimmerpad::checkin {

class CartNotifier;
struct ResourceBusyNotice;
class FrontDeskViewModel;

// What the dashboard's queues, strips and their flows are made with.
struct FrontDeskScreenDeps {
    static constexpr bool checkedPorts = true;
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
    // Ends what askEditOrderItems granted; called when the dialog that asked closes.
    std::function<void()> endEditOrderItems;
    // The resource client: the resource strip's lists and the busy warning before a service starts.
    std::shared_ptr<resources::ResourceRepository> resources;
    // The requests waiting in the booking request inbox, and the inbox itself.
    std::function<QCoro::Task<PendingBookingRequests>()> pendingBookingRequests;
    std::function<void()> openBookingRequests;
};

FrontDeskViewModel* makeFrontDeskViewModel(const FrontDeskScreenDeps& deps, QObject* owner);

// The start-service dialog of a waiting ticket, as the front desk's queue opens it (the dashboard's
// waiting cards open it too).
void showStartServiceDialog(const FrontDeskScreenDeps& deps, const models::TicketWithDetails& ticket);

// "Heads up: <names> is already in use", or "… is booked for an appointment soon".
QString resourceBusyText(const ResourceBusyNotice& notice);

// One line of the package fallback notice: the service's name and why its package was not used.
QString packageFallbackLine(const QString& serviceName, const QString& reason);

} // namespace glimmerpad::checkin
