#include "features/reporting/presentation/reporting_module.h"

#include "core/network/providers/api_client_provider.h"
#include "features/reporting/data/report_repository.h"
#include "features/reporting/data/report_store.h"
#include "features/reporting/presentation/report_pdf_preview.h"
#include "features/settings/data/store_info.h"
#include "features/settings/presentation/settings_module.h"
#include "core/printing/receipt_repository.h"
#include "core/printing/receipt_service.h"
#include "features/reporting/presentation/reports_screen_view_model.h"
#include "features/staff/data/staff_session_service.h"
#include "features/staff/presentation/staff_module.h"
#include "features/vouchers/presentation/vouchers_module.h"
#include "shared/boot/shell_navigation.h"
#include "shared/boot/root_objects.h"
#include "shared/boot/screen_needs.h"

#include <QPointer>

namespace glimmerpad::reporting {

namespace {

struct ReportsScreenNeeds {
    ReportsScreenPorts ports;
};

ReportsScreenNeeds gatherNeeds(const boot::ScreenScope& s) {
    namespace providers = boot::providers;
    ReportsScreenPorts p;
    p.screen = *s.context.read(providers::screenServices);
    p.store = s.context.read(providers::reportStore);
    QPointer<staff::StaffSessionService> who = s.context.read(providers::staffSessionService);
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
    p.certificates.repository = s.context.read(providers::voucherRepository);
    boot::ShellNavigation* navigation = s.navigation;
    p.certificates.go = [navigation](const QString& location, const QVariant& extra) { navigation->go(location, extra); };
    p.certificates.push = [navigation](const QString& location) { navigation->push(location); };
    p.certificates.opensRecords = [who] { return who && who->signedIn() && who->can(Permission::manageGiftCards); };
    return {std::move(p)};
}

QVariantMap makeScreen(ReportsScreenNeeds n, const boot::ScreenScope& s) {
    auto* vm = new ReportsScreenViewModel(std::move(n.ports), s.owner);
    return {{QStringLiteral("vm"), QVariant::fromValue(vm)},
            {QStringLiteral("initialSection"), s.arguments.value(QStringLiteral("section")).toString()}};
}

} // namespace

void ReportingModule::build(const boot::AppContext& c) {
    namespace providers = boot::providers;
    network::ApiClientProvider* api = &c.read(providers::networkProviders)->apiClientProvider();
    // A role or primary change builds a new API client; each read takes the one there is then.
    auto repository = [api] { return std::make_shared<ReportRepository>(api->client()); };
    store_ = objects_.keep(std::make_unique<ReportStore>(repository, c.read(providers::domainBus)));
}

void ReportingModule::publish(boot::AppContext& c) {
    c.override(boot::providers::reportStore, store_);
}

void ReportingModule::registerScreens(boot::ScreenNeedsRegistry& screens) {
    screens.add(QStringLiteral("reports"), gatherNeeds, makeScreen);
}

} // namespace glimmerpad::reporting
