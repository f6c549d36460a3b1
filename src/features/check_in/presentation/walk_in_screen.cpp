/*
 * Connects the walk-in check-in view-model to the running app. The container's services are first
 * gathered into ports, then the ports are turned into the view-model's Deps, and the view-model is
 * built from those. The callbacks hold their own copies of the shared services, because they run
 * long after the function that made them has returned. Staff picking and package loading are
 * coroutines that the callbacks start on demand.
 */
#include "features/check_in/presentation/walk_in_screen.h"

#include "core/network/client/api_client.h"
#include "core/observability/capture/obs_user_action.h"
#include "core/observability/obs_logger.h"
#include "features/cart/data/check_in_repository.h"
#include "features/cart/data/front_desk_repository.h"
#include "features/cart/presentation/cart_module.h"
#include "features/check_in/presentation/walk_in_check_in_view_model.h"
#include "features/customers/data/customer_package_repository.h"
#include "features/customers/data/customer_spend_repository.h"
#include "features/customers/presentation/customers_module.h"
#include "features/staff/presentation/staff_picker.h"
#include "features/staff/presentation/staff_picker_dialogs.h"
#include "shared/boot/shell_navigation.h"
#include "shared/ui/kit_dialogs.h"

namespace glimmerpad::checkin {

// Parameters are taken by value because the coroutine suspends while the dialog is open, and its
// frame then owns them. Only the dialogs pointer is borrowed.
QCoro::Task<std::optional<std::int64_t>> pickStaffFromList(KitDialogs* dialogs, std::vector<staff::StaffDto> staffList,
                                                            QString title, std::optional<std::int64_t> current,
                                                            std::set<std::int64_t> exclude) {
    // Without dialogs the answer is the same as for no pick, and no picker model is created.
    if (!dialogs)
        co_return std::nullopt;
    auto* vm = new StaffPickerViewModel();
    vm->setTitle(title);
    StaffPickerList list;
    for (const auto& s : staffList) {
        StaffPickerEntry e;
        e.staffId = s.id;
        e.name = s.name;
        e.roleName = s.roleName;
        // An empty name gives empty initials, as left(1) does not read past the end; "anna" gives
        // "A".
        e.initials = s.name.left(1).toUpper();
        // Tested before the exclusion, so the current member is never listed as busy. With staff
        // 1, 2 and 3, current 2 and 3 excluded, 2 becomes current, 1 available and 3 unavailable.
        if (current && *current == s.id) {
            list.current = e;
            continue;
        }
        if (exclude.count(s.id)) {
            e.reason = StaffPickerReason::busy;
            list.unavailable.push_back(e);
        } else {
            list.available.push_back(e);
        }
    }
    vm->setList(std::move(list));
    const auto picked = co_await StaffPickerDialogs(*dialogs).showStaffPicker(vm);
    // The model has no parent, so it is released here, ahead of both returns. Deferring to the
    // event loop lets handlers still running on it finish first.
    vm->deleteLater();
    // The result has two layers: no answer at all, or an answer without an id. Both become an
    // empty result, while an answer holding 7 returns 7.
    if (!picked || !*picked)
        co_return std::nullopt;
    co_return **picked;
}

namespace {

// The repository lives in the coroutine frame, so it outlasts the await. A failed load passes to
// the awaiting caller as an exception, not as an empty list.
QCoro::Task<std::vector<models::CustomerPackageDto>> walkInPackages(std::shared_ptr<const ScreenServices> services,
                                                                    std::int64_t customerId) {
    customers::CustomerPackageRepository repository(services->requireClient());
    std::vector<models::CustomerPackageDto> out;
    for (const auto& p : co_await repository.forCustomer(customerId))
        out.push_back(p.forSale());
    co_return out;
}

} // namespace

WalkInCheckInPorts walkInCheckInPorts(const boot::AppContext& c) {
    namespace providers = boot::providers;
    WalkInCheckInPorts p;
    p.services = c.read(providers::screenServices);
    p.customerDialogs = c.read(providers::customerDialogs);
    p.pendingQueueTab = c.read(providers::pendingQueueTab);
    boot::ShellNavigation* navigation = c.read(providers::shellNavigation);
    // Captures the bare pointer, so the navigation object must outlive each copy of this callback.
    p.go = [navigation](const QString& route, const QVariant& argument) { navigation->go(route, argument); };
    // A separate copy lets the lambda share ownership without referring to the local p.
    const auto services = p.services;
    p.customerPackages = [services](std::int64_t customerId) { return walkInPackages(services, customerId); };
    const std::shared_ptr<obs::ObsLogger> logger = c.read(providers::obsLogger);
    const obs::ObsUserAction actions(logger);
    p.userAction = [actions](const std::string& action, const std::string& screen, std::optional<std::int64_t> value) {
        // Ids are logged as text: 42 becomes "42", and no value stays empty.
        actions.userAction(action, screen, value ? std::optional<std::string>(std::to_string(*value)) : std::nullopt);
    };
    p.operation = [actions](const FrontDeskOperation& op) {
        obs::OperationRefs refs;
        refs.ticketId = op.ticketId;
        refs.customerId = op.customerId;
        refs.customerPackageId = op.customerPackageId;
        refs.amountCents = op.amountCents;
        refs.qty = op.qty;
        actions.operation(op.action, op.screen, op.sentence.toStdString(), refs);
    };
    return p;
}

// The ports' services must not be null, since their dialogs pointer is read while building.
WalkInCheckInViewModel* makeWalkInCheckInViewModel(const WalkInCheckInPorts& deps,
                                                   std::optional<std::int64_t> initialCustomer, QObject* owner) {
    auto services = deps.services;
    WalkInCheckInViewModel::Deps d;
    d.repository = std::make_shared<FrontDeskRepository>([services] { return services->requireClient(); });
    d.checkIn = std::make_shared<CheckInRepository>(ClientSource([services] { return services->requireClient(); }));
    d.newKey = [] { return network::newIdempotencyKey(); };
    d.customerDialogs = deps.customerDialogs;
    d.pendingQueueTab = deps.pendingQueueTab;
    d.go = deps.go;
    d.initialCustomer = initialCustomer;
    d.packages = deps.customerPackages;
    // With this fallback the loader is always set, so showPackages() depends on the chosen
    // customer alone for view-models made here.
    if (!d.packages)
        d.packages = [services](std::int64_t customerId) { return walkInPackages(services, customerId); };
    if (const auto userAction = deps.userAction)
        d.userAction = [userAction](const std::string& action, std::optional<std::int64_t> value) {
            userAction(action, "checkin", value);
        };
    if (const auto operation = deps.operation)
        d.step = [operation](const WalkInStep& step) {
            // Filled by position, so the order must match the struct's fields. The last five share
            // one type, and a swap would still compile. The empty seventh is amountCents; a qty of
            // 2 goes in the eighth.
            operation(FrontDeskOperation{step.action, "checkin", step.sentence, step.ticketId, step.customerId,
                                         step.customerPackageId, std::nullopt, step.qty});
        };
    d.spendSummary = [services](std::int64_t customerId) {
        // The inner lambda captures nothing and takes parameters, which are copied into the
        // coroutine frame. Captures would stay in the closure, which may be gone when the
        // coroutine resumes.
        return [](std::decay_t<decltype(services)> services,
                  std::int64_t customerId) -> QCoro::Task<models::CustomerSpendSummaryDto> {
            customers::CustomerSpendRepository repository(services->requireClient());
            co_return co_await repository.spendSummary(customerId);
        }(services, std::move(customerId));
    };
    auto repo = d.repository;
    KitDialogs* dialogs = services->dialogs;
    d.pickStaff = [dialogs, repo](QString title, std::optional<std::int64_t> current) {
        return [](std::decay_t<decltype(dialogs)> dialogs, std::decay_t<decltype(repo)> repo, QString title,
                  std::optional<std::int64_t> current) -> QCoro::Task<std::optional<std::int64_t>> {
            // Asked for at each pick, so the picker does not depend on a list loaded when the
            // screen opened.
            const auto staffList = co_await repo->activeStaff();
            std::set<std::int64_t> noneExcluded;
            co_return co_await pickStaffFromList(dialogs, staffList, std::move(title), current,
                                                 std::move(noneExcluded));
        }(dialogs, repo, std::move(title), std::move(current));
    };
    // d is moved from here, which is why pickStaff captured repo, a separate shared pointer, and
    // not d.
    return new WalkInCheckInViewModel(deps.services, std::move(d), owner);
}

} // namespace glimmerpad::checkin
