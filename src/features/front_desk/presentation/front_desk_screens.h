#pragma once

// Builds the front desk's view-models and their flows from what the container holds; the page host
// calls it for "/check-in" and "/sales".

#include "core/models/customer_package.h"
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
class CartPanelViewModel;
struct GiftCardPromoRule;
class ResourceAvailabilitySource;
struct ResourceBusyNotice;
class CataloguePanelViewModel;
class FrontDeskViewModel;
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

struct FrontDeskScreenDeps {
    std::shared_ptr<const ScreenServices> services;
    CartNotifier* cart = nullptr;
    // The cart panel whose customer picker a package sale opens when the cart has no customer.
    CartPanelViewModel* cartPanel = nullptr;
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
    // The gift card sale; the front desk's own flow (promotion, amount, batch) when none.
    std::function<void()> sellGiftCard;
    // The active gift card promotion rules; a sale without promotion when none.
    std::function<QCoro::Task<std::vector<GiftCardPromoRule>>()> promoRules;
    // The user-action breadcrumb: action, screen, sentence (English), customer id, amount in cents.
    std::function<void(const std::string& action, const std::string& screen, const QString& sentence,
                       std::optional<std::int64_t> customerId, std::optional<std::int64_t> amountCents)>
        breadcrumb;
    // A user-action breadcrumb with an optional value (a tapped id), and an operation breadcrumb.
    std::function<void(const std::string& action, const std::string& screen, std::optional<std::int64_t> value)>
        userAction;
    std::function<void(const FrontDeskOperation& operation)> operation;
    // Busy resources before a service starts; the primary's availability route when none.
    std::shared_ptr<ResourceAvailabilitySource> resourceAvailability;
    // A customer's packages for the walk-in's package cards; the primary's package routes when none.
    std::function<QCoro::Task<std::vector<models::CustomerPackageDto>>(std::int64_t customerId)> customerPackages;
};

FrontDeskViewModel* makeFrontDeskViewModel(const FrontDeskScreenDeps& deps, QObject* owner);
CataloguePanelViewModel* makeCataloguePanelViewModel(const FrontDeskScreenDeps& deps, QObject* owner);
WalkInCheckInViewModel* makeWalkInCheckInViewModel(const FrontDeskScreenDeps& deps,
                                                   std::optional<std::int64_t> initialCustomer, QObject* owner);

// The data domains the front desk re-reads after a write of its own.
void invalidateDashboardQueues(const ScreenServices& services);

// "Heads up: <names> is already in use", or "… is booked for an appointment soon".
QString resourceBusyText(const ResourceBusyNotice& notice);

// The breadcrumb sentence of a gift card sale: one card, or several of one face value.
QString giftCardsAddedSentence(int count, Money faceValue);

// One line of the package fallback notice: the service's name and why its package was not used.
QString packageFallbackLine(const QString& serviceName, const QString& reason);

} // namespace glimmerpad::checkin
