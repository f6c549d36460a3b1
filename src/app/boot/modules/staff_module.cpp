/*
 * Assembles the staff side of the top bar and the PIN screen: schedule cache, PIN prompt, session
 * model, gate, screen services and shift badge. Much of it is closures that look up the client,
 * the router or the device's role when they are called, so they follow later changes. The order
 * inside build matters, because the model and the default prompt are made over the privilege
 * dialog, and the badge over the finished services. Hooks that wait on a dialog or a store must
 * not count on their closure afterwards.
 */
#include "app/boot/modules/staff_module.h"

#include "app/boot/modules/device_module.h"
#include "app/boot/modules/network_module.h"
#include "app/boot/modules/observability_module.h"
#include "app/boot/modules/shell_module.h"
#include "app/boot/modules/sign_in_module.h"
#include "app/boot/modules/sync_module.h"
#include "app/boot/providers.h"
#include "app/boot/staff_session_wiring.h"
#include "app/router/app_router.h"
#include "core/database/app_database.h"
#include "core/database/app_database_run.h"
#include "core/database/ops/app_settings_store.h"
#include "core/device/device_role.h"
#include "core/sync/primary_locator_provider.h"
#include "features/staff/data/owner_pin_reset_service.h"
#include "features/staff/data/staff_schedule_cache.h"
#include "features/staff/data/staff_session_service.h"
#include "features/staff/presentation/owner_pin_reset_dialog_view_model.h"
#include "features/staff/presentation/privilege_dialog_view_model.h"
#include "features/staff/presentation/shift_badge_view_model.h"
#include "features/staff/presentation/staff_module.h"
#include "features/staff/presentation/staff_screen_services.h"
#include "features/staff/presentation/staff_session_model.h"
#include "shared/ui/kit_dialogs.h"
#include "shared/ui/screen_services.h"

#include <QPointer>
#include <QUrl>

namespace glimmerpad::boot {

namespace {

// Outside the coroutines: GCC 12 mishandles braced initialisers in a coroutine frame.
QVariantMap staffDialogProperties(QObject* vm) {
    return {{QStringLiteral("vm"), QVariant::fromValue(vm)}};
}

} // namespace

// Keeps pointers to the device, network and observability modules, which therefore have to outlive
// this one. The inputs come by value and their members are moved out one by one, so none of those
// may be read again further down.
void StaffModule::build(Inputs in, DeviceModule& device, NetworkModule& network, ObservabilityModule& obs,
                        SignInModule& signIn, SyncModule& sync, ShellModule& shell) {
    device_ = &device;
    session_ = &signIn.session();
    network_ = &network;
    obs_ = &obs;
    cloudTrust_ = std::move(in.cloudTrust);
    NetworkModule* n = &network;

    staff::StaffScheduleCache::Deps cacheDeps;
    cacheDeps.client = [n] { return n->client(); };
    cacheDeps.bus = &device.domainBus();
    scheduleCache_ = objects_.keep(std::make_unique<staff::StaffScheduleCache>(std::move(cacheDeps)));

    ShellModule* s = &shell;
    // Tells the dialog which route is on top: a stack of /dashboard and /staff gives /staff.
    // Without a router, or with an empty stack, it gives an empty string.
    privilegeDialog_ = objects_.keep(std::make_unique<staff::PrivilegeDialogViewModel>(signIn.session(), [s] {
        router::AppRouter* router = s->router();
        return router && !router->stackLocations().isEmpty() ? router->stackLocations().back() : QString();
    }));
    model_ = objects_.keep(std::make_unique<staff::StaffSessionModel>(signIn.session(), *privilegeDialog_));
    // Needs model_, whose hooks it fills. The hooks read services_ only when they run, so it may
    // still be null here.
    fillPinScreenHooks(device, sync, shell, std::move(in.afterSignIn));
    // A gate or prompt from the inputs stays with its owner; only the ones made here are handed to
    // the root objects.
    if (in.gate)
        gate_ = in.gate;
    else
        gate_ = objects_.keep(std::unique_ptr<router::StaffSessionGate>(std::make_unique<StaffSessionGateAdapter>(signIn.session())));
    if (in.prompt)
        prompt_ = in.prompt;
    else
        prompt_ = objects_.keep(std::unique_ptr<router::PrivilegePrompt>(std::make_unique<DialogPrivilegePrompt>(*privilegeDialog_)));

    auto services = std::make_shared<staff::StaffScreenServices>();
    services->screen = *shell.screenServices();
    services->session = &signIn.session();
    services->scheduleCache = scheduleCache_;
    services->cashSession = std::move(in.cashSession);
    services->sessionPanel = std::move(in.sessionPanel);
    // Without a primary there is nobody to reset the PIN on: the dialog says it cannot go on.
    services->ownerPinReset = [this]() -> std::shared_ptr<staff::OwnerPinResetPort> {
        // Checked here because ownerPinResetService would otherwise build a service over a null
        // client.
        if (!network_->client())
            return nullptr;
        return ownerPinResetService();
    };
    // The badge is made over these services, so they are stored and complete first.
    services_ = services;
    shiftBadge_ = objects_.keep(std::make_unique<staff::ShiftBadgeViewModel>(*services_));
}

void StaffModule::fillPinScreenHooks(DeviceModule& device, SyncModule& sync, ShellModule& shell,
                                     std::function<QCoro::Task<>()> afterSignIn) {
    staff::PinScreenHooks& h = model_->hooks();
    device::DeviceRoleNotifier* roles = &device.roles();
    device::PrimaryAddressProvider* address = &device.primaryAddress();
    ShellModule* s = &shell;
    h.isPrimary = [roles] { return roles->role() == device::DeviceRole::primary; };
    // An unknown address becomes an empty string.
    h.primaryAddress = [address] { return QString::fromStdString(address->address().value_or(std::string())); };
    // Shows the reset dialog and turns its answer into a grant. After the wait only locals are
    // read, since the closure holding this and s may be gone by then.
    h.ownerPinReset = [this, s]() -> QCoro::Task<std::optional<staff::PinResetGrant>> {
        KitDialogs* dialogs = s->kitDialogs();
        if (!dialogs)
            co_return std::nullopt;
        // The view-model has no parent here, so this coroutine removes it. The QPointer shows
        // whether it was already destroyed while the dialog was open, and deleteLater leaves the
        // deletion to the event loop, after handlers that may still be running on it.
        QPointer<staff::OwnerPinResetDialogViewModel> vm = new staff::OwnerPinResetDialogViewModel(*services_);
        const QVariant answer = co_await dialogs->showAt(
            QUrl(QStringLiteral("qrc:/Glimmerpad/features/staff/presentation/OwnerPinResetDialog.qml")),
            staffDialogProperties(vm.data()));
        if (vm)
            vm->deleteLater();
        // An answer that is not a map converts to an empty one, so a dialog closed without a
        // verified owner gives no grant. A token of abc with staffId 7 becomes the grant {abc, 7}.
        const QVariantMap verified = answer.toMap();
        if (verified.isEmpty())
            co_return std::nullopt;
        co_return staff::PinResetGrant{verified.value(QStringLiteral("token")).toString(),
                                       verified.value(QStringLiteral("staffId")).toLongLong()};
    };
    h.showResetSuccess = [this, s]() -> QCoro::Task<> {
        KitDialogs* dialogs = s->kitDialogs();
        if (!dialogs)
            co_return;
        // Handled like the view-model of the reset dialog above, but no answer is read.
        QPointer<staff::OwnerPinResetSuccessViewModel> vm = new staff::OwnerPinResetSuccessViewModel(services_->screen.timers);
        co_await dialogs->showAt(
            QUrl(QStringLiteral("qrc:/Glimmerpad/features/staff/presentation/OwnerPinResetSuccessDialog.qml")),
            staffDialogProperties(vm.data()));
        if (vm)
            vm->deleteLater();
    };
    h.afterSignIn = std::move(afterSignIn);
    h.resetPin = [this](const staff::PinResetGrant& grant, const QString& pin) -> QCoro::Task<staff::PinResetResult> {
        // The grant and the PIN arrive as references to the caller's objects, which may be gone
        // once this coroutine waits. Both are copied before the first co_await.
        const staff::PinResetGrant proof = grant;
        if (!network_->client())
            co_return staff::PinResetResult::offline; // no primary to set it on
        // The local shared pointer keeps the service alive until its answer is in.
        const std::shared_ptr<staff::OwnerPinResetService> service = ownerPinResetService();
        const QString newPin = pin;
        // Each outcome is translated to the result of the same name. There is no default branch,
        // so a compiler can warn when an outcome is added; failed leaves the switch for the return
        // below it.
        switch (co_await service->resetPin(proof.token, newPin, proof.staffId)) {
        case staff::OwnerPinResetOutcome::done:
            co_return staff::PinResetResult::done;
        case staff::OwnerPinResetOutcome::pinInUse:
            co_return staff::PinResetResult::pinInUse;
        case staff::OwnerPinResetOutcome::notAllowed:
            co_return staff::PinResetResult::notAllowed;
        case staff::OwnerPinResetOutcome::offline:
            co_return staff::PinResetResult::offline;
        case staff::OwnerPinResetOutcome::failed:
            break;
        }
        co_return staff::PinResetResult::failed;
    };
    h.report = obs_->reporter();
    // The role is switched before the address is invalidated, so an address looked up afterwards
    // is looked up under the new role. Nothing is awaited, so the reference to primary is not read
    // after a wait.
    h.becomeSecondary = [roles, address](const QString& primary) -> QCoro::Task<bool> {
        roles->switchToSecondary(primary.toStdString());
        address->invalidate();
        co_return true;
    };
    db::AppDatabase* database = &device.database();
    SyncModule* sy = &sync;
    const std::shared_ptr<bool> alive = alive_;
    // Finds a primary for the store this device belongs to, and gives its host. It captures the
    // alive flag instead of this, because the module may be destroyed while the database answers.
    h.scanForPrimary = [database, sy, alive]() -> QCoro::Task<std::optional<QString>> {
        // Copies: the hooks (and this closure) may go while the store answers.
        const std::shared_ptr<bool> still = alive;
        SyncModule* const syncModule = sy;
        const auto rows = co_await database->run(
            [](db::AppDatabase& d) { return d.select("SELECT value FROM app_settings WHERE key = 'store_id'"); });
        // The destructor of the module sets the flag to false. The sync module is not touched
        // after that, as it may be gone too.
        if (!*still)
            co_return std::nullopt;
        std::string storeId;
        // Accepts only a text value. A missing row or a value of another type leaves the id empty,
        // and then no locator is asked for.
        if (!rows.empty() && !rows.front().empty() && std::holds_alternative<std::string>(rows.front()[0]))
            storeId = std::get<std::string>(rows.front()[0]);
        const std::shared_ptr<network::PrimaryLocator> locator = storeId.empty() ? nullptr : syncModule->locator();
        if (!locator)
            co_return std::nullopt;
        // Two tries in order: scanOnly runs only when locate found nothing. The local shared
        // pointer holds the locator through both waits.
        if (const auto verified = co_await locator->locate(storeId))
            co_return QString::fromStdString(verified->host);
        if (const auto candidate = co_await locator->scanOnly(storeId))
            co_return QString::fromStdString(candidate->host);
        co_return std::nullopt;
    };
}

std::shared_ptr<staff::OwnerPinResetService> StaffModule::ownerPinResetService() const {
    // Made at the first call and reused by later ones; the member is mutable because this method
    // is const.
    if (!accounts_)
        accounts_ = std::make_shared<network::AccountsClient>(cloudTrust_);
    // The cloud address is read from the store at each call; the primary's client is the current one.
    db::AppDatabase* database = &device_->database();
    // Captures the database rather than this, so the closure does not depend on the module. A
    // setting that was never stored reads as an empty string.
    auto endpoint = [database]() -> QCoro::Task<std::string> {
        co_return co_await database->run([](db::AppDatabase& d) {
            return db::AppSettingsStore(d).get(db::TextSetting{"cloud_sync_endpoint"}).value_or(std::string());
        });
    };
    // A new service at each call, so it gets the client of that moment. The callers above check
    // first that there is one.
    return std::make_shared<staff::OwnerPinResetService>(accounts_, std::move(endpoint), network_->client(),
                                                         obs_->reporter());
}

// Has to follow build: the last line dereferences the session and the prompt.
void StaffModule::publish(AppContext& c) {
    c.override(providers::staffSession, gate_);
    c.override(providers::staffSessionModel, model_);
    c.override(providers::staffScreenServices, services_);
    c.override(providers::staffSchedule, scheduleCache_);
    c.override(providers::privilegePrompt, prompt_);
    // The elevation is made over the same prompt that is published above, so an injected prompt
    // serves both.
    c.override(providers::privilegeElevation, staff::privilegeElevation(*session_, *prompt_));
}

} // namespace glimmerpad::boot
