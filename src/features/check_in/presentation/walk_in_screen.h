#pragma once

// The walk-in check-in's view-model and its flows, from what the container holds.

#include "core/models/customer_package.h"
#include "features/staff/data/staff_dto.h"
#include "shared/ui/screen_services.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace glimmerpad {
class KitDialogs;
}
namespace glimmerpad::boot {
class AppContext;
}
namespace glimmerpad::customers {
class CustomerDialogPorts;
}

namespace glimmerpad::checkin {

class WalkInCheckInViewModel;

// An operation breadcrumb: a completed step told in an English sentence with the ids involved.
struct FrontDeskOperation {
    std::string action;
    std::string screen;
    QString sentence;
    std::optional<std::int64_t> ticketId;
    std::optional<std::int64_t> customerId;
    std::optional<std::int64_t> customerPackageId;
    std::optional<std::int64_t> amountCents;
    std::optional<std::int64_t> qty;
};

// What the walk-in check-in is made with.
struct WalkInCheckInPorts {
    static constexpr bool checkedPorts = true;
    std::shared_ptr<const ScreenServices> services;
    customers::CustomerDialogPorts* customerDialogs = nullptr;
    // The tab the dashboard opens on next, and the way there.
    std::optional<QString>* pendingQueueTab = nullptr;
    std::function<void(const QString& route, const QVariant& argument)> go;
    // A customer's packages for the package cards.
    std::function<QCoro::Task<std::vector<models::CustomerPackageDto>>(std::int64_t customerId)> customerPackages;
    // A user-action breadcrumb with an optional value (a tapped id), and an operation breadcrumb.
    std::function<void(const std::string& action, const std::string& screen, std::optional<std::int64_t> value)>
        userAction;
    std::function<void(const FrontDeskOperation& operation)> operation;
};

// The staff picker over a list of staff, those in `exclude` shown busy: the staff member picked;
// none when it was closed without a pick, or on "Any".
QCoro::Task<std::optional<std::int64_t>> pickStaffFromList(KitDialogs* dialogs, std::vector<staff::StaffDto> staffList,
                                                           QString title, std::optional<std::int64_t> current,
                                                           std::set<std::int64_t> exclude);

// The ports as the container holds them: the primary's package routes, the event logger's breadcrumbs.
WalkInCheckInPorts walkInCheckInPorts(const boot::AppContext& context);
WalkInCheckInViewModel* makeWalkInCheckInViewModel(const WalkInCheckInPorts& ports,
                                                   std::optional<std::int64_t> initialCustomer, QObject* owner);

} // namespace glimmerpad::checkin
