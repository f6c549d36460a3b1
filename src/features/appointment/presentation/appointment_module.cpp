#include "features/appointment/presentation/appointment_module.h"

#include "core/network/providers/api_client_provider.h"
#include "core/observability/obs_logger.h"
#include "features/appointment/data/appointment_queries.h"
#include "features/appointment/data/appointment_repository.h"
#include "features/appointment/data/recurring_appointment_repository.h"
#include "features/customers/data/customer_overview.h"
#include "features/customers/presentation/customer_dialog_ports.h"
#include "features/customers/presentation/customers_module.h"
#include "shared/boot/root_objects.h"

namespace glimmerpad::appointment {

namespace {

// The customer screens' hand-off, as the booking form's presets.
QCoro::Task<> bookFromCustomer(ShowBookingModal::Function open, customers::CustomerBookingRequest request) {
    BookingModalRequest presets;
    presets.mode = request.mode == customers::BookingMode::walkin ? BookingMode::walkin : BookingMode::appointment;
    presets.initialCustomer = std::move(request.customer);
    presets.initialPackageCardId = request.packageId;
    co_await open(std::move(presets));
}

} // namespace

AppointmentModule::AppointmentModule(boot::RootObjects& objects)
    : objects_(objects),
      bookingModal_("showBookingModal", [](BookingModalRequest) -> QCoro::Task<> { co_return; }),
      detail_("showApptDetailDialog", [](ApptDetailRequest) -> QCoro::Task<> { co_return; }),
      detailFromDto_("showApptDetailFromDto", [](AppointmentDto, std::optional<std::int64_t>) -> QCoro::Task<> { co_return; }),
      requestDetail_("showBookingRequestDetailDialog", [](std::int64_t) -> QCoro::Task<> { co_return; }) {}

void AppointmentModule::build(const boot::AppContext& c) {
    namespace providers = boot::providers;
    network::ApiClientProvider* api = &c.read(providers::networkProviders)->apiClientProvider();
    const AppointmentRepository::ClientSource client = [api] { return api->client(); };
    const std::shared_ptr<obs::ObsLogger> logger = c.readOr(providers::obsLogger, std::shared_ptr<obs::ObsLogger>());
    AppointmentRepository::Report report;
    if (logger)
        report = [logger](obs::ObsEventDraft draft) { logger->reportError(std::move(draft)); };
    repository_ = objects_.keep(std::make_shared<AppointmentRepository>(client, report));
    series_ = objects_.keep(std::make_shared<RecurringAppointmentRepository>(client));
    queries_ = objects_.keep(std::make_unique<AppointmentQueries>(repository_, c.read(providers::domainBus)));
    focus_ = objects_.keep(std::make_unique<AppointmentFocusNotifier>());

    customers::CustomerDialogPorts* customerDialogs = c.read(providers::customerDialogs);
    customerDialogs->setBookingForm([open = bookingModal_.reader()](customers::CustomerBookingRequest request) {
        return bookFromCustomer(open, std::move(request));
    });
    customerDialogs->setOpenAppointment(
        [open = detail_.reader()](const customers::CustomerAppointment& appointment, std::optional<std::int64_t> guest) {
            open(ApptDetailRequest{appointment.id, guest});
        });
}

void AppointmentModule::publish(boot::AppContext& c) {
    namespace providers = boot::providers;
    c.override(providers::appointmentRepository, repository_);
    c.override(providers::recurringAppointmentRepository, series_);
    c.override(providers::appointmentQueries, queries_);
    c.override(providers::appointmentFocus, focus_);
    c.override(providers::showBookingModal, bookingModal_);
    c.override(providers::showApptDetailDialog, detail_);
    c.override(providers::showApptDetailFromDto, detailFromDto_);
    c.override(providers::showBookingRequestDetailDialog, requestDetail_);
}

} // namespace glimmerpad::appointment
