/*
 * Wires the front desk into the app: its screen, the cloud account notice, the busy staff read for
 * the booking form and the check-in steps of the appointment sheet. build creates the notice and
 * its watches, and publish then offers it to the shell, so build has to run first. registerScreens
 * adds the screen in two parts, one that collects what it needs from the app context and one that
 * makes its objects. Many closures here capture plain pointers read from the context, so those
 * objects must outlive the screens and ports that hold the closures.
 */
#include "features/front_desk/presentation/front_desk_module.h"

#include "core/device/device_role.h"
#include "core/observability/capture/obs_user_action.h"
#include "core/observability/obs_logger.h"
#include "core/utils/detach.h"
#include "features/appointment/data/booking_request_queries.h"
#include "features/appointment/presentation/appointment_module.h"
#include "features/booking/presentation/booking_module.h"
#include "features/cart/data/front_desk_repository.h"
#include "features/front_desk/data/front_desk_status.h"
#include "features/front_desk/data/queue_card_figures.h"
#include "features/cart/data/cart_notifier.h"
#include "features/cart/presentation/cart_module.h"
#include "features/cart/presentation/desk_dialogs.h"
#include "features/customers/presentation/customers_module.h"
#include "features/front_desk/data/cloud_upload_notice.h"
#include "features/front_desk/presentation/appt_detail_check_in_steps.h"
#include "features/front_desk/presentation/cloud_upload_banner_view_model.h"
#include "features/front_desk/presentation/front_desk_view_model.h"
#include "features/resources/presentation/resources_module.h"
#include "features/sales/presentation/catalogue_panel_screen.h"
#include "features/staff/data/staff_schedule_cache.h"
#include "features/staff/data/staff_session_service.h"
#include "features/staff/presentation/staff_module.h"
#include "shared/boot/root_objects.h"
#include "shared/boot/screen_needs.h"
#include "shared/boot/shell_navigation.h"
#include "shared/boot/staff_session_gate.h"

namespace glimmerpad::checkin {

namespace {

// Reassigning staff without the right asks for a PIN of someone who holds it; the elevation lasts
// while the start-service dialog is open.
QCoro::Task<bool> askDeskEditOrderItems(staff::PrivilegeElevation elevate,
                                        std::shared_ptr<std::vector<staff::PrivilegeGrant>> grants) {
    const std::optional<staff::PrivilegeGrant> grant = co_await elevate(Permission::editOrderItems, QString());
    // No grant means the prompt brought nobody with the right; nothing is stored, so there is
    // nothing to end later.
    if (!grant)
        co_return false;
    // The grant is kept instead of ended here, as the elevation has to cover the reassignments
    // that follow. `grants` is shared with endEditOrderItems, which ends it.
    grants->push_back(*grant);
    co_return true;
}

// The staff busy on an open ticket now, whom the booking form's walk-in staff picker leaves out.
QCoro::Task<std::set<std::int64_t>> bookingBusyStaffNow(std::shared_ptr<const ScreenServices> services,
                                                        staff::StaffScheduleCache* schedule) {
    std::set<std::int64_t> busy;
    try {
        // The repository lives in this coroutine's frame and gets its client through the function,
        // so `services` is captured by value to stay alive with it.
        FrontDeskRepository repo([services] { return services->requireClient(); });
        const auto staffList = co_await repo.activeStaff();
        const auto desk = co_await repo.settings();
        const auto tickets = co_await repo.activeTickets();
        const auto session = co_await repo.currentSessionId();
        // Without a schedule the leave list stays empty, and the statuses come from the session
        // and the tickets alone.
        staff::OnDutyStaffIds duty;
        if (schedule)
            duty = co_await schedule->onDutyStaffIds();
        // Only tickets passing inServiceTickets count as work in hand; a waiting ticket does not
        // make its staff busy here.
        const auto statuses = deriveStaffStatuses(staffList, session, inServiceTickets(tickets), duty.onLeaveNow);
        // The set is filled in the last step, so a failure in an earlier read leaves it empty
        // rather than half done.
        busy = busyStaffIdsToExclude(desk.allowBookingDuringProcessing, services->now(), statuses);
    } catch (...) {
        // Nobody is left out: the primary checks the staff member itself.
    }
    co_return busy;
}

// Reads everything from the context up front, so that makeFrontDeskScreen works from these values
// and the scope's owner and router.
FrontDeskScreenNeeds frontDeskScreenNeeds(const boot::ScreenScope& s) {
    return {frontDeskScreenDeps(s.context), cataloguePanelPorts(s.context), s.context.read(boot::providers::cartPanel)};
}

// The view model and the catalogue are made for `s.owner`, while the cart panel comes ready from
// the needs. The keys are the names the values are handed over under, so renaming one means
// changing its reader too.
QVariantMap makeFrontDeskScreen(FrontDeskScreenNeeds n, const boot::ScreenScope& s) {
    return {{QStringLiteral("vm"), QVariant::fromValue(makeFrontDeskViewModel(n.desk, s.owner))},
            {QStringLiteral("catalogue"), cataloguePanelValue(n.catalogue, s.owner)},
            {QStringLiteral("cart"), cartPanelValue(n.cartPanel)},
            {QStringLiteral("router"), QVariant::fromValue(s.router)}};
}

// What waits in the booking request inbox; a list that cannot be read counts 0.
QCoro::Task<PendingBookingRequests> deskPendingRequests(appointment::BookingRequestQueries* queries) {
    PendingBookingRequests out;
    // Each list has its own try, so one failing does not lose the other: if the bookings cannot be
    // read and three reschedules wait, the result is 0 and 3.
    try {
        const appointment::BookingRequestList requests =
            co_await queries->lists().read(appointment::BookingRequestQueries::pendingKey());
        out.bookings = int(requests.size());
    } catch (...) {
    }
    try {
        const appointment::CustomerRescheduleList reschedules =
            co_await queries->reschedules().read(appointment::BookingRequestQueries::pendingKey());
        out.reschedules = int(reschedules.size());
    } catch (...) {
    }
    co_return out;
}

} // namespace

// Collects the view model's dependencies and wraps the app's services in small functions, so the
// view model does not deal with the context or the gate directly.
FrontDeskScreenDeps frontDeskScreenDeps(const boot::AppContext& c) {
    namespace providers = boot::providers;
    FrontDeskScreenDeps d;
    d.services = c.read(providers::screenServices);
    d.cart = c.read(providers::cart);
    d.pendingQueueTab = c.read(providers::pendingQueueTab);
    d.schedule = c.read(providers::staffSchedule);
    d.customerDialogs = c.read(providers::customerDialogs);
    boot::ShellNavigation* navigation = c.read(providers::shellNavigation);
    d.go = [navigation](const QString& route, const QVariant& argument) { navigation->go(route, argument); };
    d.resetCartForNewSale = c.read(providers::resetCartForNewSale);
    router::StaffSessionGate* gate = c.read(providers::staffSession);
    // Asks the gate at each call and not once here, so a right gained through the PIN prompt
    // counts at the next check.
    d.canEditOrderItems = [gate] { return gate->canWithElevation(Permission::editOrderItems); };
    const staff::PrivilegeElevation elevate = c.read(providers::privilegeElevation);
    // One list per call of this function, shared by the asking and the ending closure. Ending the
    // grants of one screen therefore leaves those of another alone.
    auto grants = std::make_shared<std::vector<staff::PrivilegeGrant>>();
    d.askEditOrderItems = [elevate, grants] { return askDeskEditOrderItems(elevate, grants); };
    d.endEditOrderItems = [grants] {
        for (const auto& g : *grants)
            g.end();
        // Clearing after ending means a second call ends nothing twice, and with no grants the
        // call does nothing.
        grants->clear();
    };
    d.resources = c.read(providers::resourceRepository);
    appointment::BookingRequestQueries* requests = c.read(providers::bookingRequestQueries);
    d.pendingBookingRequests = [requests] { return deskPendingRequests(requests); };
    const appointment::ShowBookingRequests inbox = c.read(providers::showBookingRequestsSheet);
    // Opening the inbox is a task nobody waits for here; detach lets it run on by itself.
    d.openBookingRequests = [inbox] { utils::detach(inbox(), {}); };
    return d;
}

void FrontDeskModule::build(const boot::AppContext& c) {
    namespace providers = boot::providers;
    device::DeviceRoleNotifier* roles = c.read(providers::deviceRole);
    const std::shared_ptr<const ScreenServices> screens = c.read(providers::screenServices);
    // Build order matters below: the notice reads its status from its constructor, so its role
    // check, account and dismissal flag are all filled in before it is made.
    const std::shared_ptr<obs::ObsLogger> logger = c.read(providers::obsLogger);
    // The cloud account the notice asks to activate, as the settings feature publishes it.
    const boot::CloudAccount account = c.readOr(providers::cloudAccount, boot::CloudAccount{});
    CloudUploadBannerViewModel::Deps notice;
    // Read from the notifier at each load, so a reload after a role change sees the new role.
    notice.isPrimary = [roles] { return roles->role() == device::DeviceRole::primary; };
    notice.account = std::make_shared<PublishedCloudAccount>(account);
    notice.dismissal = std::make_shared<StoredCloudUploadDismissal>(c.read(providers::cloudUploadBannerDismissed));
    // The closure owns the action recorder, which therefore lives as long as the notice's
    // dependencies.
    notice.userAction = [actions = obs::ObsUserAction(logger)](const std::string& action, const std::string& screen) {
        actions.userAction(action, screen);
    };
    // `objects_` owns the notice; `cloudNotice_` is only a pointer to it, used by publish.
    cloudNotice_ = objects_.keep(std::make_unique<CloudUploadBannerViewModel>(screens, std::move(notice)));
    CloudUploadBannerViewModel* cloudNotice = cloudNotice_;
    // The subscription is held in `roleWatch_`. A device that becomes a secondary hides the notice
    // through this reload, and one that becomes a primary reads the status.
    roleWatch_ = roles->onChanged([cloudNotice](device::DeviceRole) { cloudNotice->reload(); });
    // Cloud upload enabled from the settings: the notice reads the status again.
    if (account.onUserStatusChanged)
        account.onUserStatusChanged(cloudNotice, [cloudNotice] { cloudNotice->reload(); });
    // The appointment detail sheet checks in with the desk's price prompts and package notice.
    KitDialogs* dialogs = c.readOr(providers::kitDialogs, static_cast<KitDialogs*>(nullptr));
    // Hands over a function that completes a set of ports, so the appointment feature gets these
    // steps without including the front desk. A null `dialogs` is allowed: the prompts then give
    // no amount and show nothing.
    c.read(providers::apptDetailCheckInPorts).fill([dialogs](appointment::ApptDetailPorts& p) {
        checkin::fillApptDetailCheckInSteps(p, dialogs);
    });
}

void FrontDeskModule::publish(boot::AppContext& c) {
    const std::shared_ptr<const ScreenServices> services = c.read(boot::providers::screenServices);
    staff::StaffScheduleCache* schedule = c.read(boot::providers::staffSchedule);
    // The closure holds the services by shared pointer but the schedule by plain pointer, and
    // reads afresh at each call, so the picker sees the tickets as they are then.
    c.override(boot::providers::bookingBusyStaffNow,
               booking::BookingBusyStaffNow([services, schedule] { return bookingBusyStaffNow(services, schedule); }));
    // Passes the pointer as it is now, so the notice must already have been built. The shell gets
    // it as a plain QObject and needs no front desk type.
    c.override(boot::providers::shellCloudBanner, static_cast<QObject*>(cloudNotice_));
}

void FrontDeskModule::registerScreens(boot::ScreenNeedsRegistry& screens) {
    // The name is the key the screen is found under; the two functions are run when the screen is
    // wanted, not here.
    screens.add(QStringLiteral("frontDesk"), frontDeskScreenNeeds, makeFrontDeskScreen);
}

void FrontDeskModule::stop() {
    // Gives up the role subscription, so a role change during shutdown no longer starts a read.
    // The notice itself stays with `objects_`.
    roleWatch_.reset();
}

} // namespace glimmerpad::checkin
