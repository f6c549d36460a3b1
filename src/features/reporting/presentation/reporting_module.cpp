/*
 * Connects the reporting feature to the rest of the program. The module's build makes the shared
 * report store and the cloud gates, and publish then puts them into the context, so build has to
 * run first. The registered "reports" screen is made in two steps: gatherNeeds reads the providers
 * into ports, mostly closures that look up the current value at each call, and makeScreen turns
 * those ports into the entry view-model. The closures hold plain pointers to several provider
 * objects, which must therefore outlive the screen.
 */
#include "features/reporting/presentation/reporting_module.h"

#include "core/network/providers/api_client_provider.h"
#include "core/cloud/cloud_http.h"
#include "core/observability/obs_logger.h"
#include "core/utils/detach.h"
#include "features/cart/data/front_desk_repository.h"
#include "features/reporting/data/report_repository.h"
#include "features/reporting/data/report_store.h"
#include "features/reporting/presentation/report_pdf_preview.h"
#include "features/settings/data/settings_providers.h"
#include "features/settings/data/store_info.h"
#include "features/settings/presentation/settings_module.h"
#include "core/printing/receipt_repository.h"
#include "core/printing/receipt_service.h"
#include "features/reporting/presentation/reports_entry_view_model.h"
#include "features/reporting/presentation/reports_screen_view_model.h"
#include "features/staff/data/staff_session_service.h"
#include "features/staff/presentation/staff_module.h"
#include "features/vouchers/presentation/vouchers_module.h"
#include "shared/boot/root_dialogs.h"
#include "shared/boot/root_objects.h"
#include "shared/boot/screen_needs.h"
#include "shared/boot/session_history_factory.h"
#include "shared/boot/shell_navigation.h"

#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>

namespace glimmerpad::reporting {

namespace {

// Whether the catalogue lists a live package and a live certificate, read once for the screen when
// it first asks: none until the read answers (or when it failed). The screen's sections are decided
// again when the answer arrives.
struct CatalogueOffer {
    std::function<std::shared_ptr<network::ApiClient>()> client;
    // Empty means no answer, either because the read is still running or because it failed; false
    // means the catalogue answered and listed none.
    std::optional<bool> packages;
    std::optional<bool> certificates;
    // Set before the read starts and never cleared, so one offer reads the catalogue once, even
    // when that read fails.
    bool asked = false;
    // The QPointer turns null when its receiver is destroyed, which lets the read skip a callback
    // whose screen is gone.
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> listeners;

    // The listener is stored before the read starts, so it is told even if the read finishes
    // without waiting. One added after the read has ended is stored but not called; by then the
    // answers can be read directly.
    static void listen(const std::shared_ptr<CatalogueOffer>& offer, QObject* receiver, std::function<void()> changed) {
        offer->listeners.emplace_back(receiver, std::move(changed));
        if (offer->asked)
            return;
        offer->asked = true;
        utils::detach(read(offer), {});
    }
    // The offer is taken by value so that the coroutine holds its own share: the screen may close,
    // and drop its closures, while a request is still under way.
    static QCoro::Task<> read(std::shared_ptr<CatalogueOffer> offer) {
        checkin::FrontDeskRepository catalogue(offer->client);
        try {
            auto reading = catalogue.servicePackages();
            const std::vector<checkin::CataloguePackage> packages = co_await std::move(reading);
            offer->packages = !packages.empty();
        } catch (...) {
        }
        // A try block of its own, so a failed package read still lets the certificates be asked
        // for, and the listeners below are called whatever the outcome.
        try {
            auto reading = catalogue.hasSellableCertificates();
            const bool certificates = co_await std::move(reading);
            offer->certificates = certificates;
        } catch (...) {
        }
        // The loop runs over a copy because a callback may call listen(), and growing the vector
        // would invalidate the iteration.
        const auto calls = offer->listeners;
        for (const auto& [receiver, changed] : calls)
            if (receiver)
                changed();
    }
};

// What gatherNeeds collects from the context and makeScreen then moves into the entry's ports.
struct ReportsScreenNeeds {
    ReportsScreenPorts ports;
    std::shared_ptr<CloudReportsPort> cloud;
    // The cloud dashboard's controller; none where no web view can show it.
    std::function<CloudReportsController*(QObject* parent)> cloudScreen;
    // Whether a dialog or sheet is open on the root overlay.
    std::function<bool()> dialogsOpen;
};

ReportsScreenNeeds gatherNeeds(const boot::ScreenScope& s) {
    namespace providers = boot::providers;
    ReportsScreenPorts p;
    p.screen = *s.context.read(providers::screenServices);
    p.store = s.context.read(providers::reportStore);
    QPointer<staff::StaffSessionService> who = s.context.read(providers::staffSessionService);
    // Answers false once the session service is gone or while nobody is signed in; only then is
    // the permission itself looked at.
    p.holds = [who](Permission permission) { return who && who->signedIn() && who->can(permission); };
    p.steadyClock = steadyMilliseconds;
    settings::StoreInfoProvider* storeInfo = s.context.read(providers::storeInfo);
    p.storeName = [storeInfo] {
        return storeInfo->cached() ? QString::fromStdString(storeInfo->cached()->storeName) : QString();
    };
    printing::ReceiptServiceProvider* receipts = s.context.read(providers::receiptService);
    p.receipts = [receipts] { return receipts->service(); };
    network::ApiClientProvider* api = &s.context.read(providers::networkProviders)->apiClientProvider();
    p.receiptRepository = std::make_shared<printing::ReceiptRepository>([api] { return api->client(); });
    p.previewPdf = kitReportPdfPreview(p.screen.dialogs, p.screen.toast, {});
    settings::SettingsProviders* settings = s.context.read(providers::settingsProviders);
    // Passes a setting's value on only when its status is ready, so a value not yet loaded stays
    // "unknown" and is not mistaken for an off switch.
    const auto known = [](const settings::StoreSetting<bool>& setting) -> std::optional<bool> {
        if (setting.status() != settings::StoreSettingWatch::Status::ready)
            return std::nullopt;
        return setting.value();
    };
    p.giftCardSaleEnabled = [settings, known] { return known(settings->giftCardSaleEnabled); };
    p.loyaltyEnabled = [settings, known] { return known(settings->loyaltyEnabled); };
    // Shared by the two getters and the change hook below, and made anew for each gathering, so
    // each opened screen reads the catalogue afresh.
    auto offer = std::make_shared<CatalogueOffer>();
    offer->client = [api] { return api->client(); };
    p.catalogueHasActivePackages = [offer] { return offer->packages; };
    p.catalogueHasActiveCertificates = [offer] { return offer->certificates; };
    // Registering here is also what starts the catalogue read; the two getters above only look at
    // its result. The callback is copied into both connections and moved only in the last call, so
    // the order of these three lines matters. The connections end when the receiver is destroyed.
    p.settingsChanged = [settings, offer](QObject* receiver, std::function<void()> changed) {
        QObject::connect(&settings->giftCardSaleEnabled, &settings::StoreSettingWatch::changed, receiver, changed);
        QObject::connect(&settings->loyaltyEnabled, &settings::StoreSettingWatch::changed, receiver, changed);
        CatalogueOffer::listen(offer, receiver, std::move(changed));
    };
    boot::ShellNavigation* navigation = s.context.read(providers::shellNavigation);
    p.push = [navigation](const QString& location, const QVariant& value) { navigation->push(location, value); };
    p.makeSessionHistory = s.context.read(providers::sessionHistoryFactory);
    p.certificates.repository = s.context.read(providers::voucherRepository);
    p.certificates.go = [navigation](const QString& location, const QVariant& extra) { navigation->go(location, extra); };
    p.certificates.push = [navigation](const QString& location) { navigation->push(location); };
    p.certificates.opensRecords = [who] { return who && who->signedIn() && who->can(Permission::manageGiftCards); };
    // Where the program links no web view the gates keep the entry from ever asking for it; a host
    // asked for all the same is none, and the launch then ends as failed.
    std::function<CloudReportsController*(QObject*)> cloudScreen;
    const EmbeddedReportsHosts hosts = s.context.read(providers::embeddedReportsHosts);
    {
        CloudReportsPorts cloud;
        cloud.screen = p.screen;
        const std::shared_ptr<CloudReportsPort> port = s.context.read(providers::cloudReportsPort);
        cloud.origin = utils::parseDashboardOrigin(port->dashboardOrigin().toStdString());
        cloud.repository = s.context.read(providers::cloudReportsRepository);
        const network::CloudTlsTrust trust = s.context.read(providers::cloudTrust);
        // An empty host function gives a null host instead of being called, which would throw. The
        // trust is captured as it was when the screen's needs were gathered.
        cloud.hosts = [hosts, trust](const utils::DashboardOrigin& origin) {
            return hosts ? hosts(origin, trust) : std::shared_ptr<ReportsWebViewHost>();
        };
        cloud.staffId = [who]() -> std::optional<long long> {
            if (!who || !who->signedIn())
                return std::nullopt;
            const auto current = who->current();
            return current ? std::optional<long long>(current->staffId) : std::nullopt;
        };
        cloud.onStaffChange = [who](QObject* receiver, std::function<void()> changed) {
            if (who)
                QObject::connect(who.data(), &staff::StaffSessionService::sessionChanged, receiver, std::move(changed));
        };
        // Goes back when there is a screen to return to. With a stack of "/dashboard" and
        // "/reports" that is one step back; with "/reports" alone it goes to the dashboard, so
        // closing never leaves an empty stack.
        cloud.close = [navigation] {
            if (navigation->stackLocations().size() > 1)
                navigation->back();
            else
                navigation->go(QStringLiteral("/dashboard"));
        };
        cloudScreen = [cloud](QObject* parent) { return new CloudReportsController(cloud, parent); };
    }
    return {std::move(p), s.context.read(providers::cloudReportsPort), std::move(cloudScreen),
            s.context.read(providers::rootDialogsOpen)};
}

// The native reports behind the entry; while the cloud dashboard's gates are off, the entry shows
// them at once and asks nothing of the primary. The reports are covered by a route above them or by
// a dialog open on the root overlay.
QVariantMap makeScreen(ReportsScreenNeeds n, const boot::ScreenScope& s) {
    ReportsEntryPorts entry;
    // Copied before n.ports is moved from below; the other way round the entry would get
    // moved-from services.
    entry.screen = n.ports.screen;
    entry.cloud = std::move(n.cloud);
    entry.cloudScreen = std::move(n.cloudScreen);
    ReportsScreenPorts ports = std::move(n.ports);
    entry.nativeScreen = [ports](const QString&, QObject* parent) -> ReportsScreenViewModel* {
        return new ReportsScreenViewModel(ports, parent);
    };
    boot::ShellNavigation* navigation = s.context.read(boot::providers::shellNavigation);
    entry.covered = [navigation, dialogsOpen = std::move(n.dialogsOpen)] {
        const QStringList stack = navigation->stackLocations();
        // Only the path is compared, so "/reports?section=x" on top still counts as the reports
        // themselves. An empty stack leaves the answer to the open dialogs.
        if (!stack.isEmpty() && QUrl(stack.last()).path() != QStringLiteral("/reports"))
            return true;
        return dialogsOpen();
    };
    // A missing "section" argument becomes an empty string, which opens the top of the reports.
    auto* vm = new ReportsEntryViewModel(std::move(entry), s.arguments.value(QStringLiteral("section")).toString(), s.owner);
    return {{QStringLiteral("vm"), QVariant::fromValue(vm)}};
}

} // namespace

void ReportingModule::build(const boot::AppContext& c) {
    namespace providers = boot::providers;
    network::ApiClientProvider* api = &c.read(providers::networkProviders)->apiClientProvider();
    // A role or primary change builds a new API client; each read takes the one there is then.
    auto repository = [api] { return std::make_shared<ReportRepository>(api->client()); };
    // The root objects take ownership; store_ only borrows the pointer for publish.
    store_ = objects_.keep(std::make_unique<ReportStore>(repository, c.read(providers::domainBus)));
    CloudReportsGates::Gates gates;
#if defined(GLIMMERPAD_WEB_REPORTS) && !defined(Q_OS_WIN)
    // Without the build option, or on Windows, the gate keeps its default of false, and the mode
    // is then answered without a request.
    gates.webViewEnabled = true;
#endif
    // Supported where the program links a web view for it.
    gates.platformSupported = static_cast<bool>(c.read(providers::embeddedReportsHosts));
    // The same dashboard the primary launches into.
    gates.origin = utils::parseDashboardOrigin(qEnvironmentVariable("GLIMMERPAD_CLOUD_DASHBOARD").trimmed().toStdString());
    std::shared_ptr<obs::ObsLogger> logger = c.read(providers::obsLogger);
    // A copy for the closure below, taken before the gates are moved into the port at the end.
    auto origin = gates.origin;
    cloudRepository_ = [api, origin, logger] {
        CloudReportsRepository::Reporter report;
        // Without a logger the reporter stays an empty function.
        if (logger)
            report = [logger](obs::ObsEventDraft draft) { logger->reportError(std::move(draft)); };
        return std::make_shared<CloudReportsRepository>(api->client(), origin, std::move(report));
    };
    cloud_ = std::make_shared<CloudReportsGates>(std::move(gates), cloudRepository_);
}

// Hands out what build made; before build the store pointer is still null.
void ReportingModule::publish(boot::AppContext& c) {
    c.override(boot::providers::reportStore, store_);
    c.override(boot::providers::cloudReportsRepository, cloudRepository_);
    c.override(boot::providers::cloudReportsPort, cloud_);
}

void ReportingModule::registerScreens(boot::ScreenNeedsRegistry& screens) {
    screens.add(QStringLiteral("reports"), gatherNeeds, makeScreen);
}

} // namespace glimmerpad::reporting
