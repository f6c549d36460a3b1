/*
 * Connects the tour feature to the rest of the app. build() reads the services, many of them
 * optional, wraps them in the callback ports of TourLauncher and HelpCenterViewModel, and creates
 * the prefs, the launcher and the help centre in that order, since each later object uses earlier
 * ones. publish() then offers the results through providers, so it has to follow build(), and
 * stop() lets go of the role subscription. A service that is absent leaves its port empty or
 * answering "no", which the receiving classes check for.
 */
#include "features/tour/presentation/tour_module.h"

#include "core/device/device_preferences.h"
#include "core/device/device_role.h"
#include "core/observability/obs_event.h"
#include "core/observability/obs_logger.h"
#include "core/utils/detach.h"
#include "features/front_desk/data/cloud_upload_notice.h"
#include "features/session/data/session_repository.h"
#include "features/tour/data/tour_prefs.h"
#include "features/tour/data/tour_sandbox_port.h"
#include "features/tour/data/tour_sandbox_provider.h"
#include "features/tour/presentation/help_center_view_model.h"
#include "features/tour/presentation/tour_launcher.h"
#include "features/tour/presentation/tour_runner.h"
#include "shared/boot/reset_welcome_prompt.h"
#include "shared/boot/root_objects.h"
#include "shared/boot/shell_navigation.h"
#include "shared/boot/staff_session_gate.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/kit_dialogs.h"
#include "shared/ui/screen_services.h"

#include <iostream>
#include <memory>
#include <utility>

namespace glimmerpad::tour {

namespace {

QUrl dialogUrl(const char* file) {
    return QUrl(QStringLiteral("qrc:/Glimmerpad/features/tour/presentation/") + QString::fromLatin1(file));
}

// A free function, so that the runner and the arguments are parameters stored in the coroutine's
// own frame; a coroutine lambda would reach its captures through the lambda object, which may be
// gone on resumption. With no runner the answer is false, and launchChain() treats the tour as
// skipped.
QCoro::Task<bool> runOn(QPointer<TourRunner> runner, TourContext context, TourDefinition definition) {
    if (!runner)
        co_return false;
    const bool reachedEnd = co_await runner->run(std::move(context), std::move(definition));
    co_return reachedEnd;
}

// Without dialogs, or with an answer that does not convert to true, the question counts as
// declined.
QCoro::Task<bool> askOn(KitDialogs* dialogs, QUrl url, QVariantMap properties) {
    if (!dialogs)
        co_return false;
    const QVariant answer = co_await dialogs->showAt(std::move(url), std::move(properties));
    co_return answer.toBool();
}

// Started detached by showStarting, because the card has to stay up while launchChain() goes on to
// start the sandbox.
QCoro::Task<> showOn(KitDialogs* dialogs, QUrl url) {
    if (dialogs)
        (void)co_await dialogs->showAt(std::move(url), QVariantMap());
}

QCoro::Task<std::optional<QString>> openSessionOf(std::shared_ptr<const ScreenServices> services) {
    // The repository is a local of the coroutine, so it outlives the request it is waiting for.
    session::SessionRepository repository(services->requireClient());
    const std::optional<session::SessionDto> current = co_await repository.fetchCurrent();
    // A session that is returned but no longer open counts as none, so goToActiveSession() answers
    // false for it.
    if (!current || !current->isOpen())
        co_return std::nullopt;
    co_return QString::number(current->id);
}

// The pointer turns null once the launcher is destroyed; a prompt asked for after that does
// nothing.
QCoro::Task<> welcomeOn(QPointer<TourLauncher> launcher) {
    if (launcher)
        co_await launcher->maybePromptWelcomeTour();
}

// What the help centre's start does not catch: printed and filed as a "crash" event, as every
// uncaught failure is.
utils::DetachedFailure uncaughtTourFailure(std::shared_ptr<const ScreenServices> services) {
    // Captures the services by shared pointer, since the failure may arrive long after the tour
    // was started.
    return [services](std::exception_ptr error) {
        const std::string text = obs::failureText(error);
        std::cerr << "Uncaught zone error: " << text << std::endl;
        obs::ObsEventDraft draft;
        draft.type = "crash";
        draft.severity = obs::ObsSeverity::fatal;
        draft.message = text;
        draft.error = error;
        services->file(std::move(draft));
    };
}

} // namespace

void TourModule::build(const boot::AppContext& c) {
    const std::shared_ptr<const ScreenServices> services = c.read(boot::providers::screenServices);
    device::DevicePreferences* preferences = c.read(boot::providers::sharedPreferences);
    // objects_ takes the ownership; prefs_ is a plain pointer to the kept object, used below and
    // in publish().
    prefs_ = objects_.keep(std::make_unique<TourPrefs>(*preferences));
    KitDialogs* dialogs = c.readOr(boot::providers::kitDialogs, static_cast<KitDialogs*>(nullptr));
    const auto logger = c.readOr(boot::providers::obsLogger, std::shared_ptr<obs::ObsLogger>());
    router::StaffSessionGate* staff = c.readOr(boot::providers::staffSession, static_cast<router::StaffSessionGate*>(nullptr));
    boot::ShellNavigation* navigation =
        c.readOr(boot::providers::shellNavigation, static_cast<boot::ShellNavigation*>(nullptr));
    TourSandboxPort* sandbox = c.readOr(boot::providers::tourSandbox, static_cast<TourSandboxPort*>(nullptr));
    const QPointer<TourRunner> runner = c.readOr(boot::providers::tourRunner, QPointer<TourRunner>());

    // A context supplied by the app keeps its own functions, and only a missing go or
    // openSessionId is filled in. mounted is not: with an empty context isMounted() stays false,
    // and launchTourFromIndex() returns at once.
    TourContext root = c.readOr(boot::providers::tourRootContext, TourContext());
    if (!root.go && navigation)
        root.go = [navigation](const QString& route, const QVariantMap& extra) {
            // An empty map is passed as an invalid QVariant, so a route without extra data arrives
            // as one with no data at all.
            navigation->go(route, extra.isEmpty() ? QVariant() : QVariant(extra));
        };
    if (!root.openSessionId)
        root.openSessionId = [services] { return openSessionOf(services); };

    TourLauncher::Ports ports;
    // A null sandbox makes launchChain() take its failure path, with the breadcrumb and the
    // message to the user.
    ports.sandbox = [sandbox] { return sandbox; };
    ports.run = [runner](TourContext context, TourDefinition definition) {
        return runOn(runner, std::move(context), std::move(definition));
    };
    ports.prefs = prefs_;
    // Without a session gate nobody counts as signed in, so the welcome offer is not made.
    ports.signedIn = [staff] { return staff && staff->signedIn(); };
    ports.showStarting = [dialogs] { utils::detach(showOn(dialogs, dialogUrl("TourStartingDialog.qml")), {}); };
    ports.welcome = [dialogs] { return askOn(dialogs, dialogUrl("WelcomeTourDialog.qml"), QVariantMap()); };
    ports.chapterComplete = [dialogs](bool hasNext) {
        QVariantMap properties;
        properties.insert(QStringLiteral("hasNext"), hasNext);
        return askOn(dialogs, dialogUrl("ChapterCompleteDialog.qml"), properties);
    };
    const QPointer<AppToast> toast = services->toast;
    ports.snackBar = [toast](const QString& text) {
        if (toast)
            toast->error(text);
    };
    // Left empty when there is no logger; crumb() tests the port before calling it.
    if (logger)
        ports.breadcrumb = [logger](const std::string& kind, const nlohmann::ordered_json& data) {
            logger->breadcrumb(kind, data);
        };
    ports.report = [services](obs::ObsEventDraft draft) { services->file(std::move(draft)); };
    ports.timers = services->timers;
    // The lambda copies root, so go and openSessionId must be filled in before this point; a later
    // change to root would not reach the launcher.
    launcher_ = objects_.keep(std::make_unique<TourLauncher>([root] { return root; }, std::move(ports)));

    device::DeviceRoleNotifier* roles = c.readOr(boot::providers::deviceRole, static_cast<device::DeviceRoleNotifier*>(nullptr));
    HelpCenterViewModel::Ports help;
    // Without a role notifier the device does not count as primary, and load() then neither asks
    // for the account status nor shows the notice.
    help.isPrimary = [roles] { return roles && roles->role() == device::DeviceRole::primary; };
    const boot::CloudAccount account = c.readOr(boot::providers::cloudAccount, boot::CloudAccount{});
    help.account = std::make_shared<checkin::PublishedCloudAccount>(account);
    if (navigation)
        help.go = [navigation](const QString& location) { navigation->go(location); };
    // Without dialogs the port stays empty, and showHelpCenter() returns before it reloads
    // anything.
    if (dialogs)
        help.show = [dialogs](QUrl url, QVariantMap properties) {
            return dialogs->showAt(std::move(url), std::move(properties));
        };
    // Taken after launcher_ is set, and guarded, as the help centre may ask for a tour when the
    // launcher is already gone.
    const QPointer<TourLauncher> launcher = launcher_;
    // Detached because a tap has nobody to await the tour; what launchChain() rethrows after its
    // cleanup ends up in uncaughtTourFailure().
    help.startTour = [launcher, services](int index) {
        if (launcher)
            utils::detach(launcher->launchTourFromIndex(index), uncaughtTourFailure(services));
    };
    help_ = objects_.keep(std::make_unique<HelpCenterViewModel>(prefs_, std::move(help)));
    HelpCenterViewModel* vm = help_;
    // The titles and questions are translated when they are read, so telling QML to read them
    // again is all a language change needs.
    services->onLanguageChange(vm, [vm] { emit vm->changed(); });
    if (roles)
        roleWatch_ = roles->onChanged([vm = QPointer<HelpCenterViewModel>(vm)](device::DeviceRole) {
            if (vm)
                vm->reload();
        });
    // The account block goes once cloud upload is enabled.
    if (account.onUserStatusChanged)
        account.onUserStatusChanged(vm, [vm] { vm->reload(); });
}

void TourModule::publish(boot::AppContext& c) {
    c.override(boot::providers::tourPrefsStore, prefs_);
    // The published functions can be kept and called by others for longer than the objects live,
    // so they hold guarded pointers and do nothing once these are null.
    QPointer<TourPrefs> prefs(prefs_);
    c.override(boot::providers::resetWelcomePrompt, std::function<void()>([prefs] {
                   if (prefs)
                       prefs->resetWelcomePrompt();
               }));
    const QPointer<TourLauncher> launcher = launcher_;
    c.override(boot::providers::welcomeTourPrompt, std::function<QCoro::Task<>()>([launcher] { return welcomeOn(launcher); }));
    // Published as a plain QObject pointer, so a reader of this provider does not need the view
    // model's type.
    c.override(boot::providers::shellTours, static_cast<QObject*>(help_));
}

void TourModule::stop() {
    // Only the subscription is replaced, by an empty one; the prefs, the launcher and the help
    // centre remain with objects_.
    roleWatch_ = device::Subscription();
}

} // namespace glimmerpad::tour
