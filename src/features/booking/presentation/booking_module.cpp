/*
 * Connects the booking screens to the rest of the program by turning repositories, the staff
 * schedule and the kit dialogs into plain functions that view-models can call. `build` gathers one
 * wiring from the app context and fills two slots with it: the one that opens the booking form and
 * the one that gives the appointment detail its dialogs and deposit steps. `publish` separately
 * overrides the online deposit dialogs. A dialog step creates a view-model, shows a QML file,
 * waits for the answer and maps a dismissed dialog to an empty optional. The coroutines take the
 * wiring by value, so their copy stays valid while they wait.
 */
#include "features/booking/presentation/booking_module.h"

#include "core/observability/capture/obs_user_action.h"
#include "core/observability/obs_logger.h"
#include "core/utils/detach.h"
#include "features/appointment/data/appointment_repository.h"
#include "features/appointment/data/recurring_appointment_repository.h"
#include "features/appointment/presentation/appointment_module.h"
#include "features/appointment/presentation/appt_detail_ports.h"
#include "features/appointment/presentation/appt_line_dialogs.h"
#include "features/appointment/presentation/appt_line_pick.h"
#include "features/booking/presentation/deposit_refund.h"
#include "features/booking/presentation/deposit_refund_check.h"
#include "features/booking/presentation/booking_form_view_model.h"
#include "features/booking/presentation/booking_service_picker_view_model.h"
#include "features/card_transactions/presentation/card_transactions_module.h"
#include "features/checkout/presentation/checkout_module.h"
#include "features/customers/data/customer_repository.h"
#include "features/customers/presentation/customer_dialog_ports.h"
#include "features/customers/presentation/customer_dialogs.h"
#include "features/customers/presentation/customer_quick_add.h"
#include "features/customers/presentation/customers_module.h"
#include "features/resources/presentation/resources_module.h"
#include "features/staff/presentation/staff_module.h"
#include "features/staff/presentation/staff_picker.h"
#include "features/staff/presentation/staff_picker_dialogs.h"
#include "shared/boot/app_context.h"
#include "shared/boot/root_objects.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/kit_dialogs.h"
#include "shared/ui/screen_services.h"

#include <QPointer>
#include <QVariantMap>

namespace glimmerpad::booking {

namespace {

// The path is relative to the module's resource root, so it may also name another feature's
// dialog: "features/booking/presentation/BookingModal.qml" becomes
// "qrc:/Glimmerpad/features/booking/presentation/BookingModal.qml".
QUrl bookingUrl(const char* path) { return QUrl(QStringLiteral("qrc:/Glimmerpad/") + QString::fromLatin1(path)); }

using Services = std::shared_ptr<const ScreenServices>;

using Wiring = BookingWiring;

// Runs beside the open picker and hands its result to the view-model. The weak pointer matters
// because the picker can be dismissed, and its view-model deleted, before the catalogue answers.
QCoro::Task<> loadPickable(Wiring w, QPointer<BookingServicePickerViewModel> vm) {
    std::exception_ptr failure;
    std::vector<models::ServiceDto> list;
    // A catalogue that was never wired throws here on purpose: it then takes the same road as a
    // failed read, and the picker shows its failed state instead of waiting for a list.
    try {
        if (!w.settings.pickableServices)
            throw std::runtime_error("the catalogue is not available");
        list = co_await w.settings.pickableServices();
    } catch (...) {
        failure = std::current_exception();
    }
    // Checked after the wait and before either outcome is delivered, which is why the failure is
    // stored above instead of being reported inside the catch.
    if (!vm)
        co_return;
    if (failure)
        vm->setFailed();
    else
        vm->setServices(std::move(list));
}

// Empty means that nothing was confirmed: there are no dialogs, the picker was dismissed, or its
// view-model is gone. A confirmed pick returns the list the view-model holds.
QCoro::Task<std::optional<std::vector<models::ServiceDto>>> pickServices(Wiring w, std::optional<ServicePickLimit> limit,
                                                                         std::optional<QString> title = std::nullopt) {
    if (!w.dialogs)
        co_return std::nullopt;
    QPointer<BookingServicePickerViewModel> vm = new BookingServicePickerViewModel(limit);
    // The view-model is also the context object, so the connection ends with it. The toast is
    // looked up when a refusal arrives, not when the picker opens.
    QObject::connect(vm, &BookingServicePickerViewModel::refused, vm, [services = w.services](const QString& message) {
        if (services->toast)
            services->toast->error(message);
    });
    // Not awaited, so the dialog can open while the catalogue is still loading. The error handler
    // can stay empty because the loader turns a failed read into the picker's failed state itself.
    utils::detach(loadPickable(w, vm), {});
    QVariantMap properties;
    properties.insert(QStringLiteral("vm"), QVariant::fromValue(vm.data()));
    if (title)
        properties.insert(QStringLiteral("title"), *title);
    const QUrl url = bookingUrl("features/booking/presentation/BookingServicePicker.qml");
    const QVariant answer = co_await w.dialogs->showAt(url, properties);
    std::optional<std::vector<models::ServiceDto>> chosen;
    // Only a valid, true answer counts as confirmed. The choice has to be copied out before the
    // view-model is released below, and the pointer is tested again because the dialog was open
    // for an unknown time.
    if (vm && answer.isValid() && answer.toBool())
        chosen = vm->chosen();
    if (vm)
        vm->deleteLater();
    co_return chosen;
}

// `title` in place of "Assign Staff"; without `offerUnassigned` a staff member must be picked.
QCoro::Task<std::optional<std::optional<std::int64_t>>> pickStaff(Wiring w, StaffPickRequest request,
                                                                  std::optional<QString> title = std::nullopt,
                                                                  bool offerUnassigned = true) {
    // The two optionals answer different questions: an empty outer one means no choice was made,
    // as here where the picker cannot be shown, while an empty inner one means a choice without a
    // staff member.
    if (!w.dialogs || !w.schedule)
        co_return std::nullopt;
    auto* vm = new StaffPickerViewModel();
    vm->setTitle(title.value_or(tr3("Assign Staff", "指派服務員", "指派服务员")));
    if (offerUnassigned)
        vm->setAnyLabel(tr3("Unassigned", "未指派", "未指派"));
    vm->setCategory(request.categoryId);
    vm->setCurrentStaffId(request.currentStaffId);
    vm->setShowBusy(request.showBusy);
    // The roster is read before the dialog opens. If that fails, the picker is still shown, with
    // the failure text in place of the list, so the user learns why there is nobody to pick.
    try {
        // The key is derived from the requested time, so the people offered are those of the
        // appointment's moment and not of the present one.
        const staff::StaffPickerSource source = co_await w.schedule->staffPickerSource(staff::staffPickerSourceKey(request.at));
        // The current staff member is handed to the list as well as to the view-model, and the
        // excluded ids come straight from the request.
        const staff::StaffPickerList list =
            staff::buildStaffPickerList(source.active, source.all, staff::StaffPickerBasis::window, request.categoryId,
                                        source.onDuty, {}, request.currentStaffId, request.excludeIds);
        vm->setList(staffPickerListOf(list));
    } catch (...) {
        vm->setLoadFailed(QString::fromStdString(obs::failureText(std::current_exception())));
    }
    const auto picked = co_await StaffPickerDialogs(*w.dialogs).showStaffPicker(vm);
    vm->deleteLater();
    co_return picked;
}

// Borrows the front desk's amount dialog with the service name as its subtitle. The answer is a
// count of cents: 1250 becomes an amount of 12.50.
QCoro::Task<std::optional<Money>> enterAmount(Wiring w, QString serviceName) {
    if (!w.dialogs)
        co_return std::nullopt;
    QVariantMap properties;
    properties.insert(QStringLiteral("title"), tr3("Enter Amount", "輸入金額", "输入金额"));
    properties.insert(QStringLiteral("subtitle"), serviceName);
    const QUrl url = bookingUrl("features/front_desk/presentation/FrontDeskAmountDialog.qml");
    const QVariant answer = co_await w.dialogs->showAt(url, properties);
    // A cancelled dialog has to stay apart from a typed zero: an invalid or null answer returns
    // empty, whereas 0 passes this test and becomes a price of 0.
    if (!answer.isValid() || answer.isNull())
        co_return std::nullopt;
    co_return Money::fromCents(static_cast<std::int64_t>(answer.toDouble()));
}

// Translates the form's request into the setup of the appointment feature's timing dialog, so both
// places edit a line's timing in the same dialog. `problemFor` travels along, which lets the
// dialog put a candidate timing to the form's own check.
QCoro::Task<std::optional<LineTiming>> editTiming(Wiring w, LineTimingRequest request) {
    if (!w.dialogs)
        co_return std::nullopt;
    appointment::LineTimingDialogSetup setup;
    setup.serviceName = request.serviceName;
    setup.baseMinutes = request.baseMinutes;
    setup.extraTimeMinutes = request.extraTimeMinutes;
    setup.initialTiming = request.initialTiming;
    setup.orderStart = request.orderStart;
    setup.use24h = request.use24h;
    setup.problemFor = request.problemFor;
    // The raw pointer is copied into a local so that the time picker below captures just the
    // dialogs and the clock, not the whole wiring.
    KitDialogs* dialogs = w.dialogs;
    // The clock is forced to the format named in the request, so the nested time picker agrees
    // with the times the timing dialog shows.
    const KitDialogs::Clock clock = request.use24h ? KitDialogs::Clock::Force24Hour : KitDialogs::Clock::Force12Hour;
    setup.pickTime = [dialogs, clock](QTime initial) { return dialogs->pickTime(initial, clock); };
    co_return co_await appointment::showApptLineTimingDialog(w.dialogs, std::move(setup));
}

// The callers pass the refusal before the consent, while `confirmSettings` takes them the other
// way round; swapping them at this call would invert the buttons. Without dialogs the answer is
// no, so a question that could not be put never counts as agreement.
QCoro::Task<bool> ask(Wiring w, QString title, QString text, QString no, QString yes) {
    if (!w.dialogs)
        co_return false;
    co_return co_await w.dialogs->confirmSettings(title, text, yes, no, false, QStringLiteral("warning"));
}

QCoro::Task<std::optional<QDate>> pickDate(Wiring w, QDate initial, QDate first, QDate last) {
    if (!w.dialogs)
        co_return std::nullopt;
    co_return co_await w.dialogs->pickDate(initial, first, last);
}

QCoro::Task<std::optional<QTime>> pickTime(Wiring w, QTime initial) {
    if (!w.dialogs)
        co_return std::nullopt;
    co_return co_await w.dialogs->pickTime(initial);
}

// Returns just the new customer's id. Both sets of dialogs are needed; if one is missing, the
// result is the same as when the user gives up adding.
QCoro::Task<std::optional<std::int64_t>> addCustomer(Wiring w) {
    if (!w.dialogs || !w.customerDialogs)
        co_return std::nullopt;
    const std::optional<customers::QuickAddedCustomer> added =
        co_await customers::quickAddCustomer(*w.customerDialogs, *w.dialogs, std::nullopt);
    if (!added)
        co_return std::nullopt;
    co_return added->id;
}

// The repository is a local of the coroutine and therefore lives until the search has answered.
QCoro::Task<std::vector<models::CustomerDto>> customerList(Wiring w) {
    customers::CustomerRepository repo(w.services->requireClient());
    co_return co_await repo.search(QString());
}

// True lets the caller go on with this customer. Without the customer dialogs there is nobody to
// show alerts, so the step passes instead of blocking the pick.
QCoro::Task<bool> customerAlerts(Wiring w, models::CustomerDto customer) {
    if (!w.customerDialogs)
        co_return true;
    // Has to come before the chain: the chain itself is given just the id, while the customer's
    // data is handed to the ports here.
    w.customerDialogs->remember(customer);
    co_return co_await glimmerpad::runCustomerAlertChain(customer.id, w.customerDialogs->alertPorts());
}

// Needs a schedule and does not test for one. The callers see to that: the form's port is set only
// with a schedule, `activeStaffName` tests first, and `pickLineStaff` gets here only after a pick
// that required one.
QCoro::Task<std::vector<staff::StaffDto>> activeStaff(Wiring w) {
    const staff::StaffPickerSource source = co_await w.schedule->staffPickerSource(QStringLiteral("now"));
    co_return source.active;
}

// Like `activeStaff`, relies on the port being left unset when there is no schedule.
QCoro::Task<staff::OnDutyStaffIds> onDutyAt(Wiring w, QDateTime at) {
    co_return co_await w.schedule->onDutyStaffIdsAt(staff::staffPickerSourceKey(at));
}

// Uses the same key as `pickStaff`, so for one moment the form's own staff logic and the picker
// ask the schedule for the same roster.
QCoro::Task<staff::StaffPickerSource> staffSourceAt(Wiring w, QDateTime at) {
    co_return co_await w.schedule->staffPickerSource(staff::staffPickerSourceKey(at));
}

QCoro::Task<std::vector<customers::CustomerPackageDto>> packages(Wiring w, std::int64_t customerId) {
    customers::CustomerPackageRepository repo(w.services->requireClient());
    co_return co_await repo.forCustomer(customerId);
}

} // namespace

// Carries the opening request over into the form's own type. Optional presets that were not given
// stay empty, and a mode other than walk-in opens the form as an appointment.
BookingFormPresets bookingFormPresets(const appointment::BookingModalRequest& request) {
    BookingFormPresets presets;
    presets.mode = request.mode == appointment::BookingMode::walkin ? FormMode::walkin : FormMode::appointment;
    presets.initialCustomer = request.initialCustomer;
    presets.initialDate = request.initialDate;
    presets.initialTime = request.initialTime;
    presets.initialStaffId = request.initialStaffId;
    presets.initialPackageCardId = request.initialPackageCardId;
    return presets;
}

// The lambdas hold copies of what they need, because the ports outlive the reference passed in.
// Most of them are plain lambdas that call a coroutine taking its arguments by value. Keep it that
// way: a lambda that is itself a coroutine reaches its captures through the lambda object, which
// may be gone by the time the wait ends.
BookingFormPorts bookingFormPorts(const BookingWiring& w) {
    BookingFormPorts p;
    p.pickServices = [w](std::optional<ServicePickLimit> limit) { return pickServices(w, std::move(limit)); };
    p.pickCustomer = w.settings.pickCustomer;
    p.addCustomer = [w] { return addCustomer(w); };
    p.customerAlerts = [w](models::CustomerDto c) { return customerAlerts(w, std::move(c)); };
    p.pickStaff = [w](StaffPickRequest r) { return pickStaff(w, std::move(r)); };
    p.enterAmount = [w](QString name) { return enterAmount(w, std::move(name)); };
    p.editTiming = [w](LineTimingRequest r) { return editTiming(w, std::move(r)); };
    p.ask = [w](QString t, QString x, QString n, QString y) { return ask(w, t, x, n, y); };
    p.pickDate = [w](QDate i, QDate f, QDate l) { return pickDate(w, i, f, l); };
    p.pickTime = [w](QTime i) { return pickTime(w, i); };
    // Reads the toast at each call and stays silent while there is none, so a form step can report
    // its outcome without testing for a screen.
    p.toast = [services = w.services](ToastKind kind, QString text) {
        if (!services->toast)
            return;
        switch (kind) {
        case ToastKind::success: services->toast->success(text, 4000); break;
        case ToastKind::warning: services->toast->warning(text); break;
        case ToastKind::error: services->toast->error(text); break;
        }
    };
    p.customers = [w] { return customerList(w); };
    // Without a schedule these three ports stay unset, since the functions behind them use the
    // schedule without a test of their own.
    if (w.schedule) {
        p.activeStaff = [w] { return activeStaff(w); };
        p.onDutyAt = [w](QDateTime at) { return onDutyAt(w, at); };
        p.staffSourceAt = [w](QDateTime at) { return staffSourceAt(w, at); };
    }
    // The client and timers are read from the services at the call, not at wiring time, so a later
    // change of client is picked up.
    p.leaveInputs = [services = w.services](std::vector<std::int64_t> ids) {
        return appointment::readStaffLeaveInputs(services->client, std::move(ids), services->timers);
    };
    p.serviceHours = w.settings.serviceHours;
    p.activeServices = w.settings.activeServices;
    p.packages = [w](std::int64_t id) { return packages(w, id); };
    p.busyStaffNow = w.settings.busyStaffNow;
    // The resource feature is optional: without its repository the four ports stay unset. The
    // lambdas share ownership of the repository, so it lives at least as long as the ports.
    if (w.resources) {
        auto r = w.resources;
        p.serviceResources = [r](std::int64_t id) { return r->fetchForService(id); };
        p.allResources = [r] { return r->fetchAll(); };
        p.resourcesInUse = [r] { return r->fetchActiveTicketAssignments(); };
        p.busyResources = [r](std::int64_t id) { return r->fetchBusyResources(id); };
    }
    p.createAppointment = [r = w.appointments](appointment::NewAppointment b) { return r->create(std::move(b)); };
    p.createSeries = [r = w.series](appointment::NewSeries s) { return r->createSeries(std::move(s)); };
    p.createTicket = w.settings.createTicket;
    p.clock = [services = w.services] { return services->now(); };
    p.isOpenAt = w.settings.isOpenAt;
    p.use24h = w.settings.use24h;
    p.report = [services = w.services](obs::ObsEventDraft draft) { services->file(std::move(draft)); };
    // The action recorder is built once and kept inside the lambda. The form's actions are filed
    // under "dashboard", with the ids turned into operation references.
    if (w.logger)
        p.recordAction = [actions = obs::ObsUserAction(w.logger)](std::string action, QString sentence,
                                                                   nlohmann::ordered_json ids) {
            actions.operation(action, "dashboard", sentence.toStdString(), obs::OperationRefs::fromJson(ids));
        };
    if (w.appointments)
        p.customerRisk = [r = w.appointments](std::int64_t customerId) { return r->fetchCustomerRisk(customerId); };
    return p;
}

namespace {

// Lives as long as the form is on screen: it creates the view-model, hands it to the dialog and
// waits until the dialog is gone. The view-model has no parent, so releasing it is this function's
// job.
QCoro::Task<> openForm(Wiring w, appointment::BookingModalRequest request) {
    if (!w.dialogs)
        co_return;
    QPointer<BookingFormViewModel> vm = new BookingFormViewModel(bookingFormPorts(w), bookingFormPresets(request));
    QVariantMap properties;
    properties.insert(QStringLiteral("vm"), QVariant::fromValue(vm.data()));
    const QUrl url = bookingUrl("features/booking/presentation/BookingModal.qml");
    co_await w.dialogs->showAt(url, properties);
    if (vm) {
        // Closing comes before the release. It marks the form as no longer open, so steps still
        // waiting for an answer stop at their next check instead of working on a form that is
        // going away.
        vm->close();
        vm->deleteLater();
    }
}

// The detail sheet's deposit questions: keep, refund all or part of an open deposit before a cancel
// or a no-show; refund part of a kept online deposit.
QCoro::Task<std::optional<std::int64_t>> askApptDepositRefund(KitDialogs* dialogs, std::int64_t cents, QString status,
                                                              appointment::ApptDepositKind kind) {
    if (!dialogs)
        co_return std::nullopt;
    QPointer<DepositRefundDialogModel> model = new DepositRefundDialogModel();
    // Two wordings are passed on: a no-show keeps its own, and other kinds are shown as a
    // cancellation.
    model->setKind(kind == appointment::ApptDepositKind::noShow ? DepositRefundDialogModel::NoShow
                                                                 : DepositRefundDialogModel::Cancel);
    model->setRemainingCents(static_cast<int>(cents));
    model->setDepositStatus(status);
    QVariantMap properties;
    properties.insert(QStringLiteral("vm"), QVariant::fromValue(model.data()));
    const QVariant answer = co_await dialogs->showAt(bookingUrl("features/booking/presentation/DepositRefundDialog.qml"), properties);
    if (model)
        model->deleteLater();
    // A dismissed dialog yields no amount, and the caller can tell that from an answer of 0 cents,
    // which is valid and is returned as 0.
    if (!answer.isValid() || answer.isNull())
        co_return std::nullopt;
    co_return answer.toLongLong();
}

// Declared ahead of its definition further down, because the kept-deposit question below needs it.
// Both unnamed namespace blocks are the same namespace within one source file, so this is the same
// function.
QCoro::Task<std::optional<std::int64_t>> askOnlineDepositRefund(KitDialogs* dialogs, card_transactions::OnlineDepositRefundAsk ask);

// The sheet's refund of a kept deposit: the refund dialog in its kept form, with nothing to keep.
QCoro::Task<std::optional<std::int64_t>> askApptKeptDepositRefund(KitDialogs* dialogs, std::int64_t cents) {
    // Fields not set here keep the defaults of the request type. This is not a coroutine: it
    // returns the other function's task, which is sound because the request is passed by value and
    // does not point at this local.
    card_transactions::OnlineDepositRefundAsk ask;
    ask.keptKind = true;
    ask.refundableCents = cents;
    return askOnlineDepositRefund(dialogs, ask);
}

// The staff picker of the sheet's line dialogs: a technician must be picked, none is "unassigned".
QCoro::Task<std::optional<appointment::ApptPickedStaff>> pickLineStaff(Wiring w, QString title,
                                                                       std::optional<std::int64_t> categoryId, QDateTime at,
                                                                       std::optional<std::int64_t> current) {
    StaffPickRequest request;
    // A line without a category is passed on as category 0, because the pick request has no
    // optional for it.
    request.categoryId = categoryId.value_or(0);
    request.at = at;
    request.currentStaffId = current;
    const std::optional<std::optional<std::int64_t>> staff = co_await pickStaff(w, request, title, false);
    // Both ways of having no technician, a dismissed picker and an empty choice, end as no pick.
    // Past this point the double dereference below is valid.
    if (!staff || !*staff)
        co_return std::nullopt;
    appointment::ApptPickedStaff picked;
    picked.id = **staff;
    // The picker returns just an id, so the name is looked up in a second read. A failure there
    // must not lose a pick already made, and an id absent from the active list likewise leaves the
    // name as it was created.
    try {
        const std::vector<staff::StaffDto> active = co_await activeStaff(w);
        for (const auto& s : active)
            if (s.id == picked.id)
                picked.name = s.name;
    } catch (...) {
        // The field then reads "That technician".
    }
    co_return picked;
}

// Empty if there is no schedule or the person is not among the active staff. A failed read is not
// caught here and reaches the caller.
QCoro::Task<std::optional<QString>> activeStaffName(Wiring w, std::int64_t staffId) {
    if (!w.schedule)
        co_return std::nullopt;
    const std::vector<staff::StaffDto> active = co_await activeStaff(w);
    for (const auto& s : active)
        if (s.id == staffId)
            co_return s.name;
    co_return std::nullopt;
}

// The sheet's line dialogs over the catalogue, the staff picker and the staff schedule.
appointment::ApptLineDialogPorts lineDialogPorts(const Wiring& w) {
    appointment::ApptLineDialogPorts p;
    p.services = w.settings.pickableServices;
    p.pickStaff = [w](QString title, std::optional<std::int64_t> category, QDateTime at, std::optional<std::int64_t> current) {
        return pickLineStaff(w, std::move(title), category, std::move(at), current);
    };
    // Unset without a schedule. The captured pointer is weak: it does not keep the schedule alive
    // and turns null once the schedule is destroyed.
    if (w.schedule) {
        const QPointer<staff::StaffScheduleCache> schedule = w.schedule;
        p.staffStillPickable = [schedule](std::int64_t staffId, std::optional<std::int64_t> category, QDateTime at) {
            return appointment::apptStaffStillPickable(schedule, staffId, category, std::move(at));
        };
    }
    // Set even without a schedule, unlike the port above, because `activeStaffName` tests for one
    // and answers with nothing.
    p.staffName = [w](std::int64_t staffId) { return activeStaffName(w, staffId); };
    p.pickCustomer = w.settings.pickCustomer;
    p.toastError = [services = w.services](QString text) {
        if (services && services->toast)
            services->toast->error(text);
    };
    return p;
}

// Adapts the detail sheet's permission ports to the shared deposit check. `elevate` is called
// without a test, so this may only be wired where that port is set, as
// `fillApptDetailBookingPorts` does.
QCoro::Task<bool> checkApptDepositRefund(Services services, appointment::ApptDetailPorts ports, QString bookingId) {
    DepositRefundCheckPorts check;
    // An unset permission port counts as not holding the permission.
    check.canRefundOrder = [holds = ports.holds] { return holds && holds(Permission::refundOrder); };
    check.elevate = [elevate = ports.elevate] { return elevate(Permission::refundOrder); };
    // In this wiring the check is told that its screen is always there and gets a refresh that
    // does nothing; the online deposit screens pass real functions for both.
    check.mounted = [] { return true; };
    check.refreshDepositViews = [] {};
    check.report = [services](obs::ObsEventDraft draft) { services->file(std::move(draft)); };
    check.toast = services->toast;
    const std::shared_ptr<network::ApiClient> client = services->requireClient();
    // Moves the ports filled so far through the helper and takes back the result, so the fields
    // above must be set before this line.
    check = withOnlineDeposits(std::move(check), std::make_shared<card_transactions::OnlineDepositsRepository>(client));
    co_return co_await checkDepositRefund(std::move(check), std::move(bookingId));
}

// The sheet's refund of a kept deposit, by the booking's cloud id; the sheet reads its failures as
// online deposit failures.
QCoro::Task<> refundKeptDepositByBooking(Services services, QString bookingId, std::int64_t refundCents) {
    const std::shared_ptr<network::ApiClient> client = services->requireClient();
    card_transactions::OnlineDepositsRepository repository(client);
    // Only the repository's deposit exception is translated, with its error carried over. Other
    // exceptions, such as one from a failed connection of another type, pass through unchanged.
    try {
        co_await repository.byBookingRefund(std::move(bookingId), refundCents);
    } catch (const card_transactions::OnlineDepositException& e) {
        throw appointment::OnlineDepositFailure(e.error);
    }
}

} // namespace

// Adds the booking side to ports that someone else has begun to fill. `holds` and `elevate` must
// already be in place, because they are read and copied here and a value set afterwards would not
// reach the deposit check.
void fillApptDetailBookingPorts(const BookingWiring& w, appointment::ApptDetailPorts& p) {
    KitDialogs* dialogs = w.dialogs;
    const Services services = w.services;
    // Built once and copied into both line dialogs, so picking a line and adding a guest share the
    // same catalogue, staff picker and name lookup.
    const appointment::ApptLineDialogPorts lines = lineDialogPorts(w);
    p.pickLine = [dialogs, lines](QString title, QDateTime at, std::optional<std::int64_t> current, std::optional<std::int64_t> staff) {
        return appointment::showApptLineDialog(dialogs, lines, std::move(title), std::move(at), current, staff);
    };
    p.pickGuest = [dialogs, lines](std::int64_t guestNumber, QDateTime at) {
        return appointment::showApptAddGuestDialog(dialogs, lines, guestNumber, std::move(at));
    };
    if (w.schedule) {
        const QPointer<staff::StaffScheduleCache> schedule = w.schedule;
        p.staffStillPickable = [schedule](std::int64_t staffId, std::optional<std::int64_t> category, QDateTime at) {
            return appointment::apptStaffStillPickable(schedule, staffId, category, std::move(at));
        };
    }
    p.pickCustomer = w.settings.pickCustomer;
    p.askDepositRefund = [dialogs](std::int64_t cents, QString status, appointment::ApptDepositKind kind) {
        return askApptDepositRefund(dialogs, cents, std::move(status), kind);
    };
    p.askKeptDepositRefund = [dialogs](std::int64_t cents) { return askApptKeptDepositRefund(dialogs, cents); };
    if (services)
        p.refundKeptDeposit = [services](QString bookingId, std::int64_t refundCents) {
            return refundKeptDepositByBooking(services, std::move(bookingId), refundCents);
        };
    // Comes last because it copies the whole set of ports as it stands now. The copy is needed
    // since the reference is not valid for later calls. Without `elevate` the port stays unset.
    if (services && p.elevate)
        p.checkDepositRefund = [services, p](QString bookingId) { return checkApptDepositRefund(services, p, std::move(bookingId)); };
}

namespace {

// What the booking form reads, from the features that publish it.
BookingSettingsReads bookingSettingsReads(const boot::AppContext& c) {
    namespace providers = boot::providers;
    // The service and store-hours bundles are each read once and split into flat fields, which the
    // form's ports and the line dialogs then copy one by one.
    BookingSettingsReads reads;
    const BookingServiceReads services = c.read(providers::bookingServiceReads);
    reads.pickableServices = services.pickableServices;
    reads.activeServices = services.activeServices;
    reads.serviceHours = services.serviceHours;
    const BookingStoreHours hours = c.read(providers::bookingStoreHours);
    reads.isOpenAt = hours.isOpenAt;
    reads.use24h = hours.use24h;
    reads.createTicket = c.read(providers::bookingWalkInTicket);
    reads.busyStaffNow = c.read(providers::bookingBusyStaffNow);
    reads.pickCustomer = c.read(providers::checkoutCustomerPicker).reader();
    return reads;
}

} // namespace

namespace {

// Serves two callers: the online deposit screens, which pass a complete request, and the detail
// sheet's kept deposit, which sets just the kind and the refundable amount. The result is in
// cents, and empty when the dialog is dismissed.
QCoro::Task<std::optional<std::int64_t>> askOnlineDepositRefund(KitDialogs* dialogs, card_transactions::OnlineDepositRefundAsk ask) {
    if (!dialogs)
        co_return std::nullopt;
    QPointer<OnlineDepositRefundDialogModel> model = new OnlineDepositRefundDialogModel();
    model->setKeepAllowed(ask.keepAllowed);
    model->setKeptKind(ask.keptKind);
    model->setRefundableCents(static_cast<int>(ask.refundableCents));
    model->setBookingLive(ask.bookingLive);
    model->setRefundedCents(static_cast<int>(ask.refundedCents));
    model->setStartOnKeep(ask.startOnKeep);
    QVariantMap properties;
    properties.insert(QStringLiteral("vm"), QVariant::fromValue(model.data()));
    const QVariant answer =
        co_await dialogs->showAt(bookingUrl("features/booking/presentation/OnlineDepositRefundDialog.qml"), properties);
    if (model)
        model->deleteLater();
    if (!answer.isValid() || answer.isNull())
        co_return std::nullopt;
    co_return answer.toLongLong();
}

// A PIN for refunding, kept in `grant` until the check that asked for it ends.
QCoro::Task<bool> elevateForCheck(staff::PrivilegeElevation elevate,
                                  std::shared_ptr<std::optional<staff::PrivilegeGrant>> grant) {
    // No way to ask for a PIN counts as a refusal. A refusal, here or at the prompt, leaves a
    // grant obtained earlier in the same check untouched.
    if (!elevate)
        co_return false;
    std::optional<staff::PrivilegeGrant> granted = co_await elevate(Permission::refundOrder, QString());
    if (!granted)
        co_return false;
    // At most one grant is held at a time. If the check asks twice, the first grant is ended
    // before the second replaces it; otherwise nothing would be left to end the first.
    if (*grant)
        (*grant)->end();
    *grant = std::move(granted);
    co_return true;
}

// Runs the deposit check with a temporary permission that lasts no longer than the check itself,
// however it ends.
QCoro::Task<bool> checkOnlineDepositRefund(Services services, QPointer<staff::StaffSessionService> who,
                                           staff::PrivilegeElevation elevate, QString bookingId,
                                           std::optional<std::int64_t> proofTicketId, std::function<bool()> shown,
                                           std::function<void()> refreshDepositViews) {
    // Shared because the `elevate` port, copied along with the check's ports, stores the grant,
    // while this function has to find and end it afterwards.
    auto grant = std::make_shared<std::optional<staff::PrivilegeGrant>>();
    DepositRefundCheckPorts check;
    // Evaluated afresh at each call: a destroyed session, a sign-out or a withdrawn permission
    // during the check turns the answer to no.
    check.canRefundOrder = [who] { return who && who->signedIn() && who->can(Permission::refundOrder); };
    check.elevate = [elevate, grant] { return elevateForCheck(elevate, grant); };
    check.mounted = std::move(shown);
    check.refreshDepositViews = std::move(refreshDepositViews);
    check.report = [services](obs::ObsEventDraft draft) { services->file(std::move(draft)); };
    check.toast = services->toast;
    std::exception_ptr failure;
    bool result = false;
    // The client lookup is inside the block too, so its failure takes the same way out. The
    // exception is held back until the grant has been ended: with a PIN given and the check then
    // throwing, the grant ends first and the caller still receives the original exception.
    try {
        check = withOnlineDeposits(std::move(check),
                                   std::make_shared<card_transactions::OnlineDepositsRepository>(services->requireClient()));
        result = co_await checkDepositRefund(std::move(check), std::move(bookingId), proofTicketId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (*grant)
        (*grant)->end();
    if (failure)
        std::rethrow_exception(failure);
    co_return result;
}

} // namespace

// Bundles what the online deposit screens need from booking. Without services the deposit check
// stays unset, while the refund question remains available and answers with nothing if there are
// no dialogs.
card_transactions::OnlineDepositDialogs onlineDepositDialogs(KitDialogs* dialogs, std::shared_ptr<const ScreenServices> services,
                                                             QPointer<staff::StaffSessionService> who,
                                                             staff::PrivilegeElevation elevate) {
    card_transactions::OnlineDepositDialogs d;
    d.askRefundCents = [dialogs](card_transactions::OnlineDepositRefundAsk ask) {
        return askOnlineDepositRefund(dialogs, ask);
    };
    if (services)
        d.checkDepositRefund = [services, who, elevate](QString bookingId, std::optional<std::int64_t> proofTicketId,
                                                        std::function<bool()> shown, std::function<void()> refresh) {
            return checkOnlineDepositRefund(services, who, elevate, std::move(bookingId), proofTicketId, std::move(shown),
                                            std::move(refresh));
        };
    d.billErrorText = [](const card_transactions::DepositBillRefundException& e) { return billDepositErrorText(e); };
    return d;
}

// The four values are read and copied into the bundle now, so their providers must already hold
// what the deposit screens are meant to use.
void BookingModule::publish(boot::AppContext& c) {
    namespace providers = boot::providers;
    c.override(providers::onlineDepositDialogs,
               onlineDepositDialogs(c.read(providers::kitDialogs), c.read(providers::screenServices),
                                    c.read(providers::staffSessionService), c.read(providers::privilegeElevation)));
}

// Collects the wiring in a local and copies it into the two filled functions, which therefore stay
// usable after this returns.
void BookingModule::build(const boot::AppContext& c) {
    namespace providers = boot::providers;
    Wiring w;
    w.services = c.read(providers::screenServices);
    w.dialogs = c.read(providers::kitDialogs);
    w.appointments = c.read(providers::appointmentRepository);
    w.series = c.read(providers::recurringAppointmentRepository);
    // Resources, customer dialogs and the logger are optional and fall back to null. The effects
    // show up further on: resource ports and action recording stay unset, adding a customer yields
    // nothing, and customer alerts let the pick pass.
    w.resources = c.readOr(providers::resourceRepository, std::shared_ptr<resources::ResourceRepository>());
    w.schedule = c.read(providers::staffSchedule);
    w.settings = bookingSettingsReads(c);
    w.customerDialogs = c.readOr(providers::customerDialogs, static_cast<customers::CustomerDialogPorts*>(nullptr));
    w.logger = c.readOr(providers::obsLogger, std::shared_ptr<obs::ObsLogger>());
    (void)objects_;
    c.read(providers::apptDetailDepositPorts).fill([w](appointment::ApptDetailPorts& p) { fillApptDetailBookingPorts(w, p); });
    // The task ends when the form is gone, so whoever opens the form through this slot can wait
    // for it to close.
    c.read(providers::showBookingModal).fill([w](appointment::BookingModalRequest request) { return openForm(w, std::move(request)); });
}

} // namespace glimmerpad::booking
