/*
 * Creates the staff feature's long-lived objects, hands them to the rest of the program through
 * the app context and registers three screens. build has to come first: it reads what other
 * modules provide, makes the models in dependency order and fills the PIN screen's hooks. publish
 * then puts those objects into the context, and the screen factories read the services and the
 * session model back from a context when a screen is made. The hooks run later, on demand; several
 * are coroutines that show a dialog, reset a PIN or look for the store's primary.
 */
#include "features/staff/presentation/staff_module.h"
#include "shared/boot/become_secondary.h"

#include "core/device/device_role.h"
#include "core/network/lan/primary_discovery.h"
#include "features/staff/data/owner_pin_reset_service.h"
#include "features/staff/data/staff_schedule_cache.h"
#include "features/staff/data/staff_session_service.h"
#include "features/staff/presentation/owner_pin_reset_dialog_view_model.h"
#include "features/staff/presentation/pin_screen_view_model.h"
#include "features/staff/presentation/privilege_dialog_view_model.h"
#include "features/staff/presentation/shift_badge_view_model.h"
#include "features/staff/presentation/staff_screen_services.h"
#include "features/staff/presentation/staff_session_model.h"
#include "features/staff/presentation/time_clock_manage_view_model.h"
#include "shared/boot/root_objects.h"
#include "shared/boot/screen_needs.h"
#include "shared/boot/shell_navigation.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/kit_dialogs.h"
#include "shared/ui/screen_services.h"

#include <QPointer>
#include <QUrl>

namespace glimmerpad::staff {

namespace {

// Outside the coroutines: GCC 12 mishandles braced initialisers in a coroutine frame.
QVariantMap staffDialogProperties(QObject* vm) {
    // The outer braces make the map and the inner ones its single entry; the dialog finds its
    // view-model under "vm".
    return {{QStringLiteral("vm"), QVariant::fromValue(vm)}};
}

// Gives the host of this store's primary, or nothing. It is a free function with by-value
// parameters, so its coroutine frame holds what it needs and does not reach into the module.
QCoro::Task<std::optional<QString>> scanForStorePrimary(boot::AppSettingReader settings,
                                                        std::function<std::shared_ptr<network::PrimaryLocator>()> locators,
                                                        std::shared_ptr<bool> alive) {
    const std::optional<std::string> stored = co_await settings("store_id");
    // The module may have been destroyed while the setting was read; the scan then ends before it
    // asks for a locator.
    if (!*alive)
        co_return std::nullopt;
    const std::string storeId = stored.value_or(std::string());
    // A missing setting and an empty one both end as an empty id, and without an id no locator is
    // requested, as there is no store to look for.
    const std::shared_ptr<network::PrimaryLocator> locator = storeId.empty() ? nullptr : locators();
    if (!locator)
        co_return std::nullopt;
    // locate is tried first and its host wins; scanOnly runs just when locate found nothing. The
    // local shared_ptr keeps the locator alive across both waits.
    if (const auto verified = co_await locator->locate(storeId))
        co_return QString::fromStdString(verified->host);
    if (const auto candidate = co_await locator->scanOnly(storeId))
        co_return QString::fromStdString(candidate->host);
    co_return std::nullopt;
}

// The PIN screen, the page behind the privilege dialog and the time clock manager read the staff
// session and every screen's services.
struct StaffScreenNeeds {
    std::shared_ptr<const ScreenServices> services;
    // Not owned here: the root objects keep the model that build made.
    StaffSessionModel* staff = nullptr;
};

// Runs when a screen's needs are gathered, so it gets what the context holds then. The three
// screens share it, even where one uses just part of the result.
StaffScreenNeeds staffScreenNeeds(const boot::ScreenScope& s) {
    return {s.context.read(boot::providers::screenServices), s.context.read(boot::providers::staffSessionModel)};
}

QVariantMap makePinScreen(StaffScreenNeeds n, const boot::ScreenScope& s) {
    // Nothing here deletes the view-model; it is handed s.owner for that lifetime.
    auto* vm = new PinScreenViewModel(n.staff, n.services->localizations, s.owner);
    return {{QStringLiteral("vm"), QVariant::fromValue(vm)}, {QStringLiteral("router"), QVariant::fromValue(s.router)}};
}

// This page has no view-model of its own: it works on the shared session model directly, with the
// arguments of the location that led to it.
QVariantMap makePrivilegeRequiredScreen(StaffScreenNeeds n, const boot::ScreenScope& s) {
    return {{QStringLiteral("router"), QVariant::fromValue(s.router)},
            {QStringLiteral("arguments"), s.arguments},
            {QStringLiteral("staff"), QVariant::fromValue(n.staff)}};
}

QVariantMap makeTimeClockManageScreen(StaffScreenNeeds n, const boot::ScreenScope& s) {
    auto* vm = new TimeClockManageViewModel(*n.services, s.owner);
    return {{QStringLiteral("vm"), QVariant::fromValue(vm)}};
}

} // namespace

StaffModule::StaffModule(boot::RootObjects& objects)
    : objects_(objects), cashSession_("cashSession", [] { return std::shared_ptr<CashSessionPort>(); }),
      sessionPanel_("sessionPanel", [] { return static_cast<QObject*>(nullptr); }) {}

// The flag itself outlives the module, because a waiting scan holds a shared copy and can still
// read it after this.
StaffModule::~StaffModule() {
    *alive_ = false;
}

// The order matters: the session model takes a reference to the privilege dialog, the hooks live
// in the session model, and the shift badge takes a reference to the services. Moving a step above
// the one it depends on would dereference a null pointer.
void StaffModule::build(const boot::AppContext& c) {
    namespace providers = boot::providers;
    session_ = c.read(providers::staffSessionService);
    const std::shared_ptr<const ScreenServices> screens = c.read(providers::screenServices);
    // A function, not a client: calling it gives the current primary's client, or null when there
    // is none.
    client_ = screens->client;
    report_ = screens->report;
    dialogs_ = c.read(providers::kitDialogs);
    settings_ = c.read(providers::appSetting);
    accounts_ = c.read(providers::accountsClient);
    cloudEndpoint_ = c.read(providers::cloudEndpoint);

    StaffScheduleCache::Deps cacheDeps;
    cacheDeps.client = client_;
    cacheDeps.bus = c.read(providers::domainBus);
    // keep takes over the ownership and gives back a plain pointer, so the raw pointer members set
    // this way must not be deleted by the module.
    scheduleCache_ = objects_.keep(std::make_unique<StaffScheduleCache>(std::move(cacheDeps)));

    // The privilege dialog binds an elevation to the location on show.
    boot::ShellNavigation* navigation = c.read(providers::shellNavigation);
    // The location is read when the dialog asks, not now. With "/a" below "/b" on the stack it
    // gives "/b"; an empty stack gives an empty string.
    privilegeDialog_ = objects_.keep(std::make_unique<PrivilegeDialogViewModel>(*session_, [navigation] {
        const QStringList stack = navigation->stackLocations();
        return stack.isEmpty() ? QString() : stack.back();
    }));
    model_ = objects_.keep(std::make_unique<StaffSessionModel>(*session_, *privilegeDialog_));
    // The hooks read services_ when they run, so they can be filled here although services_ is set
    // further down.
    fillPinScreenHooks(c);
    // A test's stand-in prompt is published before the features build; the device's own otherwise.
    prompt_ = c.readOr(providers::privilegePrompt, static_cast<router::PrivilegePrompt*>(nullptr));
    if (!prompt_) {
        prompt_ = objects_.keep(
            std::unique_ptr<router::PrivilegePrompt>(std::make_unique<DialogPrivilegePrompt>(*privilegeDialog_)));
        // Remembered for publish, which must leave a prompt that was already in the context as it
        // is.
        ownPrompt_ = true;
    }

    auto services = std::make_shared<StaffScreenServices>();
    services->screen = *screens;
    services->session = session_;
    services->scheduleCache = scheduleCache_;
    // Readers are handed out here because the slots are filled by a module that is built later.
    services->cashSession = cashSession_.reader();
    services->sessionPanel = sessionPanel_.reader();
    // Without a primary there is nobody to reset the PIN on: the dialog says it cannot go on.
    services->ownerPinReset = [this]() -> std::shared_ptr<OwnerPinResetPort> {
        if (!client_())
            return nullptr;
        return ownerPinResetService();
    };
    // From here on the services are reachable through a pointer to const, so later changes have to
    // go through the functions and readers inside them.
    services_ = services;
    shiftBadge_ = objects_.keep(std::make_unique<ShiftBadgeViewModel>(*services_));
}

void StaffModule::fillPinScreenHooks(const boot::AppContext& c) {
    namespace providers = boot::providers;
    // A reference into the model, so the assignments below change the model's own hooks, not a
    // copy.
    PinScreenHooks& h = model_->hooks();
    device::DeviceRoleNotifier* roles = c.read(providers::deviceRole);
    device::PrimaryAddressProvider* address = c.read(providers::primaryDeviceIp);
    // The role and the address are asked at each call, so a change after start-up is seen without
    // filling the hooks again. A missing address becomes an empty string.
    h.isPrimary = [roles] { return roles->role() == device::DeviceRole::primary; };
    h.primaryAddress = [address] { return QString::fromStdString(address->address().value_or(std::string())); };
    KitDialogs* dialogs = dialogs_;
    h.ownerPinReset = [this, dialogs] {
        // The inner lambda captures nothing and takes its values as parameters. Captures would
        // live in the closure, which can go while the coroutine is suspended; parameters are
        // copied into the coroutine frame.
        return [](StaffModule* self, KitDialogs* dialogs) -> QCoro::Task<std::optional<PinResetGrant>> {
            // The view-model has no parent, so it is deleted after the dialog closes. The QPointer
            // turns null if something else deletes it during the wait, which prevents a second
            // deletion.
            QPointer<OwnerPinResetDialogViewModel> vm = new OwnerPinResetDialogViewModel(*self->services_);
            const QVariant answer = co_await dialogs->showAt(
                QUrl(QStringLiteral("qrc:/Glimmerpad/features/staff/presentation/OwnerPinResetDialog.qml")),
                staffDialogProperties(vm.data()));
            if (vm)
                vm->deleteLater();
            // A dialog closed without a map as its answer gives an empty one here, which means no
            // grant. Otherwise the token and the staff id travel together, since resetPin needs
            // both.
            const QVariantMap verified = answer.toMap();
            if (verified.isEmpty())
                co_return std::nullopt;
            co_return PinResetGrant{verified.value(QStringLiteral("token")).toString(),
                                    verified.value(QStringLiteral("staffId")).toLongLong()};
        }(this, dialogs);
    };
    h.showResetSuccess = [this, dialogs] {
        // Same form as the hook above, but the answer is ignored: the caller just waits until the
        // dialog has closed.
        return [](StaffModule* self, KitDialogs* dialogs) -> QCoro::Task<> {
            QPointer<OwnerPinResetSuccessViewModel> vm =
                new OwnerPinResetSuccessViewModel(self->services_->screen.timers);
            co_await dialogs->showAt(
                QUrl(QStringLiteral("qrc:/Glimmerpad/features/staff/presentation/OwnerPinResetSuccessDialog.qml")),
                staffDialogProperties(vm.data()));
            if (vm)
                vm->deleteLater();
        }(this, dialogs);
    };
    h.afterSignIn = c.read(providers::afterSignIn);
    h.resetPin = [this](const PinResetGrant& grant, const QString& pin) {
        // The hook receives references that may end with the caller's statement, so the grant and
        // the PIN are taken by value before the first wait.
        return [](StaffModule* self, PinResetGrant proof, QString newPin) -> QCoro::Task<PinResetResult> {
            if (!self->client_())
                co_return PinResetResult::offline; // no primary to set it on
            // Held in a local so that the service lives until the awaited reset has finished.
            const std::shared_ptr<OwnerPinResetService> service = self->ownerPinResetService();
            switch (co_await service->resetPin(proof.token, newPin, proof.staffId)) {
            case OwnerPinResetOutcome::done:
                co_return PinResetResult::done;
            case OwnerPinResetOutcome::pinInUse:
                co_return PinResetResult::pinInUse;
            case OwnerPinResetOutcome::notAllowed:
                co_return PinResetResult::notAllowed;
            case OwnerPinResetOutcome::offline:
                co_return PinResetResult::offline;
            case OwnerPinResetOutcome::failed:
                // Leaves the switch for the return below, which also catches a value outside the
                // listed cases.
                break;
            }
            co_return PinResetResult::failed;
        }(this, grant, pin);
    };
    h.report = report_;
    // The repair switches the role through the device role controller, which asks the address first.
    const std::function<QCoro::Task<bool>(std::string)> becomeSecondary = c.read(providers::becomeSecondary);
    h.becomeSecondary = [becomeSecondary](const QString& primary) { return becomeSecondary(primary.toStdString()); };
    const boot::AppSettingReader settings = settings_;
    const auto locators = c.read(providers::primaryLocator);
    const std::shared_ptr<bool> alive = alive_;
    // The hooks (and this closure) may go while the store answers: the scan holds its own copies.
    h.scanForPrimary = [settings, locators, alive] { return scanForStorePrimary(settings, locators, alive); };
}

// Passes client_() on unchecked; both callers in this module test it for null first.
std::shared_ptr<OwnerPinResetService> StaffModule::ownerPinResetService() const {
    // The cloud address is read at each call; the primary's client is the current one.
    return std::make_shared<OwnerPinResetService>(accounts_, cloudEndpoint_, client_(), report_);
}

// Must follow build, since the pointers published here are null until then.
void StaffModule::publish(boot::AppContext& c) {
    namespace providers = boot::providers;
    c.override(providers::staffSessionModel, model_);
    c.override(providers::staffScreenServices, services_);
    c.override(providers::staffSchedule, scheduleCache_);
    if (ownPrompt_)
        c.override(providers::privilegePrompt, prompt_);
    // Uses whichever prompt build settled on, its own or the one found in the context.
    c.override(providers::privilegeElevation, privilegeElevation(*session_, *prompt_));
    // The published function can be called after the badge is gone; it then does nothing.
    QPointer<ShiftBadgeViewModel> badge = shiftBadge_;
    c.override(providers::sessionPillHears, std::function<void(bool)>([badge](bool open) {
        if (!badge)
            return;
        const auto shown = badge->pillState();
        // Reads the session again just when the badge disagrees. Hearing true while it shows Open
        // does nothing; hearing false while it shows Open refreshes it, and Unknown refreshes it
        // for either value.
        if (shown == ShiftBadgeViewModel::PillState::Unknown || open != (shown == ShiftBadgeViewModel::PillState::Open))
            badge->refreshSession();
    }));
    StaffSessionModel* model = model_;
    c.override(providers::pinScreensOpen, std::function<int()>([model] { return model->pinScreensOpen(); }));
    c.override(providers::cashSessionSlot, cashSession_);
    c.override(providers::sessionPanelSlot, sessionPanel_);
    // What the shell shows of the staff session above every screen, and in the top bar.
    c.override(providers::shellStaffSession, static_cast<QObject*>(model_));
    c.override(providers::shellShiftBadge, static_cast<QObject*>(shiftBadge_));
}

// Ties a screen name to the function that gathers its needs and the one that turns them into QML
// properties. Both are called when the screen is made, not here.
void StaffModule::registerScreens(boot::ScreenNeedsRegistry& screens) {
    // The PIN screen: its view-model over the staff session, and the router it leaves through.
    screens.add(QStringLiteral("pinScreen"), staffScreenNeeds, makePinScreen);
    // The page behind the privilege dialog: the router, the location's arguments, the staff session.
    screens.add(QStringLiteral("privilegeRequired"), staffScreenNeeds, makePrivilegeRequiredScreen);
    screens.add(QStringLiteral("timeClockManage"), staffScreenNeeds, makeTimeClockManageScreen);
}

} // namespace glimmerpad::staff
