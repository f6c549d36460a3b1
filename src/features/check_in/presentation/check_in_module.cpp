/*
 * Connects check-in to the rest of the app: it registers how the walk-in screen is built and
 * publishes a function that opens a ticket for the booking form. The screen is built in two steps,
 * with the ports taken from the context first and the view-model made from them next. The ticket
 * function makes its own repository for each call and shares only the screen services.
 */
#include "features/check_in/presentation/check_in_module.h"

#include "features/booking/presentation/booking_module.h"
#include "features/cart/data/check_in_repository.h"
#include "features/check_in/presentation/walk_in_check_in_view_model.h"
#include "shared/boot/app_context.h"
#include "shared/boot/screen_needs.h"
#include "shared/ui/screen_services.h"

namespace glimmerpad::checkin {

namespace {

WalkInScreenNeeds walkInScreenNeeds(const boot::ScreenScope& s) {
    return {walkInCheckInPorts(s.context)};
}

QVariantMap makeWalkInScreen(WalkInScreenNeeds n, const boot::ScreenScope& s) {
    const QVariant id = s.arguments.value(QStringLiteral("customerId"));
    // A missing or null argument means nobody is preselected. Anything else goes through
    // toLongLong(), which gives 0 for a value it cannot convert.
    const std::optional<std::int64_t> initial =
        id.isValid() && !id.isNull() ? std::optional<std::int64_t>(id.toLongLong()) : std::nullopt;
    return {{QStringLiteral("vm"), QVariant::fromValue(makeWalkInCheckInViewModel(n.walkIn, initial, s.owner))},
            {QStringLiteral("router"), QVariant::fromValue(s.router)}};
}

// The booking form's walk-in: a ticket of the chosen services, opened under the form's key.
QCoro::Task<std::int64_t> bookingWalkInTicket(std::shared_ptr<const ScreenServices> services,
                                              std::optional<std::int64_t> customerId,
                                              std::vector<booking::WalkInService> lines, std::optional<QString> notes,
                                              std::string key) {
    std::vector<ServiceSelection> selections;
    // Lines keep the order the form gave them, and price, custom price and package are passed on
    // unchanged.
    for (const auto& l : lines) {
        ServiceSelection s;
        s.serviceId = l.serviceId;
        s.serviceName = l.serviceName;
        s.price = l.price;
        s.staffId = l.staffId;
        s.customerPackageId = l.customerPackageId;
        s.resourceId = l.resourceId;
        s.customPrice = l.customPrice;
        selections.push_back(std::move(s));
    }
    // The repository lives in the coroutine frame, so it lasts through the wait below. Its client
    // callback holds the services by shared pointer for the same reason.
    CheckInRepository repo([services] { return services->requireClient(); });
    WriteOptions options;
    // No key is made here: a repeated call counts as the same request only if the form passes the
    // same key again.
    options.idempotencyKey = std::move(key);
    std::vector<ProductSelection> products;
    const TicketCreateResult created =
        co_await repo.createTicket(customerId, std::move(selections), std::move(products), std::move(notes), std::move(options));
    co_return created.id;
}

} // namespace

void CheckInModule::publish(boot::AppContext& c) {
    // Read once at publish time, so the screen services must be available from the context by
    // then.
    const std::shared_ptr<const ScreenServices> services = c.read(boot::providers::screenServices);
    c.override(boot::providers::bookingWalkInTicket,
               booking::BookingWalkInTicket([services](std::optional<std::int64_t> customerId,
                                                       std::vector<booking::WalkInService> lines,
                                                       std::optional<QString> notes, std::string key) {
                   // The work is in a free coroutine that takes its arguments by value. They are
                   // then kept in its frame, and the ticket call does not depend on this lambda's
                   // captures after the first wait.
                   return bookingWalkInTicket(services, customerId, std::move(lines), std::move(notes), std::move(key));
               }));
}

void CheckInModule::registerScreens(boot::ScreenNeedsRegistry& screens) {
    screens.add(QStringLiteral("walkIn"), walkInScreenNeeds, makeWalkInScreen);
}

} // namespace glimmerpad::checkin
