/*
 * Gives an appointment detail sheet its editing flows. The sheet's own ports, the dialogs, the
 * screen services and the staff schedule are first turned into one set of ports. A core built on
 * them becomes the sheet's child, mirrors its busy and closing state, and is driven through hooks
 * set on the sheet. The flows started from those hooks as detached coroutines report a failure on
 * the core and clear its busy flag. The core and its reopen view-model are found again by object
 * name, so those names must match between attaching and looking up.
 */
#include "features/appointment/presentation/appt_detail_flows.h"

#include "core/observability/obs_event.h"
#include "core/utils/detach.h"
#include "features/appointment/data/appointment_repository.h"
#include "features/appointment/presentation/appt_reopen_view_model.h"
#include "features/appointment/presentation/appt_reschedule.h"
#include "features/appointment/presentation/appt_save_frame.h"
#include "features/appointment/presentation/appt_service_edit_saving.h"
#include "features/appointment/presentation/appt_sheet_dialogs.h"
#include "features/staff/data/staff_availability.h"
#include "features/staff/data/staff_schedule_cache.h"
#include "features/staff/presentation/staff_picker.h"
#include "features/staff/presentation/staff_picker_dialogs.h"
#include "shared/ui/kit_dialogs.h"
#include "shared/ui/screen_services.h"

#include <chrono>
#include <coroutine>

namespace glimmerpad::appointment {

namespace {

constexpr std::chrono::milliseconds kSheetReadLimit{3000};

// A read that may take too long: whichever comes first, its answer or the limit.
struct HoursRace {
    // Empty after settling means that the read failed or the limit passed; the two can't be told
    // apart.
    std::optional<booking::StoreHours> result;
    bool settled = false;
    // Null until something suspends on the race; a race settled before that resumes nobody.
    std::coroutine_handle<> waiter;
    std::unique_ptr<utils::Timer> limit;
    // The first call wins. If the read answers after 1 s, the timer is stopped; if the limit fires
    // at 3 s, an answer at 5 s is dropped. The flag and the result are set before the waiter
    // resumes, because it runs inside this call and reads the result at once. The handle is
    // cleared as it is resumed, so it can't be resumed twice.
    void settle(std::optional<booking::StoreHours> value) {
        if (settled)
            return;
        settled = true;
        result = std::move(value);
        if (limit)
            limit->stop();
        if (waiter)
            std::exchange(waiter, {}).resume();
    }
};
struct HoursRaceSettled {
    std::shared_ptr<HoursRace> race;
    bool await_ready() const noexcept { return race->settled; }
    void await_suspend(std::coroutine_handle<> h) noexcept { race->waiter = h; }
    void await_resume() const noexcept {}
};

// Takes both arguments by value so that they live in this coroutine's frame: a lambda coroutine
// reads its captures from the function object, which must outlast the read.
QCoro::Task<> readHoursInto(std::shared_ptr<HoursRace> race, std::function<QCoro::Task<booking::StoreHours>()> read) {
    std::optional<booking::StoreHours> hours;
    try {
        hours = co_await read();
    } catch (...) {
        // A failed read settles the race as empty at once instead of leaving the waiter to sit out
        // the limit.
        hours.reset();
    }
    race->settle(std::move(hours));
}

QCoro::Task<std::optional<booking::StoreHours>> storeHoursWithin(std::function<QCoro::Task<booking::StoreHours>()> read,
                                                                 utils::TimerFactory timers) {
    auto race = std::make_shared<HoursRace>();
    race->limit = utils::orEventLoopTimers(std::move(timers))();
    // The race owns the timer, and the timer holds this callback; a strong pointer here would be a
    // cycle that keeps both alive.
    const std::weak_ptr<HoursRace> weak = race;
    race->limit->start(kSheetReadLimit, [weak] {
        if (const auto r = weak.lock())
            r->settle(std::nullopt);
    });
    // The read may finish before this call returns; the race is then already settled and the await
    // below doesn't suspend. A read slower than the limit isn't cancelled: it runs on and keeps
    // the race alive through its own pointer.
    utils::detach(readHoursInto(race, std::move(read)), {});
    HoursRaceSettled settled{race};
    co_await settled;
    std::optional<booking::StoreHours> result = race->result;
    co_return result;
}

// Empty when there are no dialogs or no schedule, when the picker's view-model is gone, or when
// the picker ends without a staff member. Callers can't tell these cases apart.
QCoro::Task<std::optional<std::int64_t>> pickSheetStaff(KitDialogs* dialogs, staff::StaffScheduleCache* schedule,
                                                        ApptStaffPickRequest request) {
    if (!dialogs || !schedule)
        co_return std::nullopt;
    // Made without a parent, so it is released by the deleteLater below. The guarded pointer is
    // tested again after each await, since the object may be destroyed meanwhile.
    QPointer<StaffPickerViewModel> vm = new StaffPickerViewModel();
    vm->setTitle(request.title);
    // No category is passed on as 0.
    vm->setCategory(request.categoryId.value_or(0));
    vm->setCurrentStaffId(request.currentStaffId);
    try {
        const staff::StaffPickerSource source = co_await schedule->staffPickerSource(staff::staffPickerSourceKey(request.at));
        const staff::StaffPickerList list =
            staff::buildStaffPickerList(source.active, source.all, staff::StaffPickerBasis::window, request.categoryId,
                                        source.onDuty, request.busyBy, request.currentStaffId, request.excludeIds);
        if (vm)
            vm->setList(staffPickerListOf(list));
    } catch (...) {
        // A failed load is shown in the picker, which still opens, rather than ending the flow
        // with an exception.
        if (vm)
            vm->setLoadFailed(QString::fromStdString(obs::failureText(std::current_exception())));
    }
    if (!vm)
        co_return std::nullopt;
    const std::optional<std::optional<std::int64_t>> picked = co_await StaffPickerDialogs(*dialogs).showStaffPicker(vm);
    if (vm)
        vm->deleteLater();
    if (!picked || !*picked)
        co_return std::nullopt;
    co_return **picked;
}

QCoro::Task<std::vector<staff::StaffDto>> loadActiveStaff(staff::StaffScheduleCache* schedule) {
    const staff::StaffPickerSource source = co_await schedule->staffPickerSource(QStringLiteral("now"));
    co_return source.active;
}

// The shared list is replaced in one step after the read, so its readers see either the old list
// or the whole new one; a read that throws leaves it as it was.
QCoro::Task<> keepActiveStaff(QPointer<staff::StaffScheduleCache> schedule, std::shared_ptr<std::vector<staff::StaffDto>> into) {
    if (!schedule)
        co_return;
    std::vector<staff::StaffDto> active = co_await loadActiveStaff(schedule.data());
    *into = std::move(active);
}

ApptToastKind apptToastOf(SheetToast kind) {
    switch (kind) {
    case SheetToast::success: return ApptToastKind::success;
    case SheetToast::warning: return ApptToastKind::warning;
    case SheetToast::error: return ApptToastKind::error;
    }
    // Reached only by a value outside the three enumerators, which is shown as an error.
    return ApptToastKind::error;
}

// A flow's failure that nothing else caught: filed, the sheet free again; nothing reaches Qt.
utils::DetachedFailure sheetFailure(SheetRef core, std::string reason) {
    return [core, reason](std::exception_ptr failure) {
        if (!core)
            return;
        core->reportError(reason, failure);
        core->setBusy(false);
    };
}

WindowChange windowChangeOf(ApptSaveRequest request) {
    WindowChange change;
    change.save = std::move(request.save);
    change.reason = std::move(request.reason);
    change.successText = std::move(request.successText);
    change.alsoNotify = std::move(request.alsoNotify);
    change.onStaffConflict = std::move(request.onStaffConflict);
    change.overlapStaff = std::move(request.overlapStaff);
    change.successDurationMs = request.successDurationMs;
    change.successWarning = std::move(request.successWarning);
    return change;
}

} // namespace

// A port whose source is absent stays an empty function; without dialogs, none of the dialog ports
// is set. The dialogs and the schedule are captured as plain pointers, so both must outlive the
// returned ports.
ApptSheetPorts apptSheetFlowPorts(const ApptDetailViewModel& sheet, const ApptSheetFlowWiring& w) {
    ApptSheetPorts p;
    const ApptDetailPorts& own = sheet.ports();
    p.repository = own.appointments;
    if (own.toast)
        p.toast = [toast = own.toast](SheetToast kind, QString text, std::optional<int> ms) { toast(apptToastOf(kind), text, ms); };
    p.report = own.report;
    p.recordAction = own.recordAction;
    p.clock = own.clock;
    // Resources that aren't known yet come out as an empty list, the same as having none.
    if (own.resources)
        p.knownResources = [read = own.resources] { return read().value_or(std::vector<resources::ResourceDto>()); };
    if (own.holds)
        p.canVoidTicket = [holds = own.holds] { return holds(Permission::voidTicket); };
    if (own.elevate)
        p.elevateVoidTicket = [elevate = own.elevate] { return elevate(Permission::voidTicket); };

    if (KitDialogs* dialogs = w.dialogs) {
        p.showConflict = [dialogs](ApptConflictRequest r) { return showApptConflictDialog(dialogs, std::move(r)); };
        p.pickResources = [dialogs](std::vector<resources::ResourceDto> list, std::vector<std::int64_t> selected, bool) {
            return showApptResourceEditor(dialogs, std::move(list), std::move(selected));
        };
        // The port takes the "no" text before the "yes" text, while the dialog takes them the
        // other way round.
        p.ask = [dialogs](QString title, QString text, QString no, QString yes) {
            return dialogs->confirmSettings(title, text, yes, no, false, QStringLiteral("warning"));
        };
        p.pickDate = [dialogs](QDate initial, QDate first, QDate last) { return dialogs->pickDate(initial, first, last); };
        p.pickTime = [dialogs](QTime initial, bool use24h) {
            return dialogs->pickTime(initial, use24h ? KitDialogs::Clock::Force24Hour : KitDialogs::Clock::Force12Hour);
        };
        p.pickStaff = [dialogs, schedule = w.schedule](ApptStaffPickRequest r) { return pickSheetStaff(dialogs, schedule, std::move(r)); };
        p.editService = [dialogs](std::shared_ptr<ApptServiceEditSetup> setup) { return showApptServiceEdit(dialogs, std::move(setup)); };
        p.confirmReopen = [dialogs](ReopenPreview preview, bool isGroup) {
            return showApptReopenConfirm(dialogs, std::move(preview), isGroup);
        };
    }
    p.viewRequest = w.viewRequest;
    // The ports hold the services by shared pointer, so the client and the timers last as long as
    // the ports do.
    if (const std::shared_ptr<const ScreenServices> services = w.services) {
        p.leaveInputs = [services](std::vector<std::int64_t> ids) {
            return readStaffLeaveInputs(services->client, std::move(ids), services->timers);
        };
        // Needs the services as well, for the timer behind the limit; a reader wired without them
        // leaves the port unset.
        if (w.storeHours)
            p.storeHours = [read = w.storeHours, services] { return storeHoursWithin(read, services->timers); };
    }
    if (staff::StaffScheduleCache* schedule = w.schedule) {
        p.serviceCategories = [schedule] { return schedule->serviceCategoryMap(); };
        p.staffSourceAt = [schedule](QDateTime at) { return schedule->staffPickerSource(staff::staffPickerSourceKey(at)); };
    }
    return p;
}

// Null until the flows have been attached to this sheet.
ApptSheetCore* apptSheetCoreOf(const ApptDetailViewModel& sheet) {
    return sheet.findChild<ApptSheetCore*>(QStringLiteral("apptSheetCore"), Qt::FindDirectChildrenOnly);
}

ApptReopenViewModel* apptReopenOf(const ApptDetailViewModel& sheet) {
    ApptSheetCore* core = apptSheetCoreOf(sheet);
    return core ? core->findChild<ApptReopenViewModel*>(QStringLiteral("apptReopen"), Qt::FindDirectChildrenOnly) : nullptr;
}

// Call once per sheet: a second call would add another core under the same object name and
// redirect the hooks to it. The sheet owns the returned core, and the core owns the reopen
// view-model.
ApptSheetCore* attachApptSheetFlows(ApptDetailViewModel& sheet, ApptSheetPorts ports) {
    const ApptDetailCallbacks& own = sheet.callbacks();
    ApptSheetCallbacks callbacks;
    callbacks.onChanged = own.onChanged;
    callbacks.onStaffChanged = own.onStaffChanged;
    callbacks.onResourcesChanged = own.onResourcesChanged;
    auto* core = new ApptSheetCore(sheet.itemPtr(), std::move(ports), std::move(callbacks), sheet.use24h(), false, &sheet);
    core->setObjectName(QStringLiteral("apptSheetCore"));
    ApptDetailViewModel* vm = &sheet;
    // One busy flag and one closing, whichever side sets them.
    QObject::connect(core, &ApptSheetCore::busyChanged, vm, [vm, core] { vm->setBusy(core->busy()); });
    // The busy connections feed each other, as do the closing ones below, so each setter must stay
    // silent when nothing changes, or the signals would go round without end.
    QObject::connect(vm, &ApptDetailViewModel::busyChanged, core, [vm, core] { core->setBusy(vm->busy()); });
    QObject::connect(core, &ApptSheetCore::closed, vm, [vm] { vm->requestClose(); });
    QObject::connect(vm, &ApptDetailViewModel::closeRequested, core, [core] { core->close(); });
    auto* reopen = new ApptReopenViewModel(SheetRef(core), core);
    reopen->setObjectName(QStringLiteral("apptReopen"));

    const SheetRef ref(core);
    // Starts from the hooks the sheet already has, so those not assigned below are kept.
    ApptDetailHooks hooks = sheet.hooks();
    hooks.reschedule = [ref](ApptDetailViewModel&) { utils::detach(reschedule(ref), sheetFailure(ref, "reschedule")); };
    hooks.reopen = [reopen = QPointer<ApptReopenViewModel>(reopen)](ApptDetailViewModel&) {
        if (reopen)
            reopen->reopen();
    };
    // The line is looked up when the hook runs, in the appointment as it then stands; a line with
    // no segment does nothing.
    hooks.editService = [ref](ApptDetailViewModel& vm, std::int64_t lineId) {
        if (const booking::LineSegment* segment = vm.item().timeline().segmentOf(lineId))
            utils::detach(editService(ref, *segment), sheetFailure(ref, "service_edit"));
    };
    hooks.editResources = [ref](ApptDetailViewModel&, std::vector<resources::ResourceDto> list) {
        utils::detach(editResources(ref, std::move(list)), sheetFailure(ref, "resources_save"));
    };
    hooks.viewRescheduleRequest = [ref](ApptDetailViewModel&) {
        utils::detach(viewRescheduleRequest(ref), sheetFailure(ref, "view_reschedule_request"));
    };
    // Handed back to the caller instead of being detached, so the failure handler used by the
    // other hooks isn't involved.
    hooks.saveWindowChange = [ref](QPointer<ApptDetailViewModel>, ApptSaveRequest request) {
        return saveWindowChange(ref, windowChangeOf(std::move(request)));
    };
    sheet.setHooks(std::move(hooks));
    return core;
}

void attachApptSheetFlows(ApptDetailViewModel& sheet, ApptSheetFlowWiring wiring) {
    ApptSheetPorts ports = apptSheetFlowPorts(sheet, wiring);
    // The active staff as last read, for the names the flows show.
    auto active = std::make_shared<std::vector<staff::StaffDto>>();
    // The read runs in the background and the port copies the list at each call: flows see an
    // empty list until the read is done and the staff from then on. Without a schedule the port
    // stays unset.
    if (wiring.schedule) {
        utils::detach(keepActiveStaff(QPointer<staff::StaffScheduleCache>(wiring.schedule), active), {});
        ports.activeStaff = [active] { return *active; };
    }
    attachApptSheetFlows(sheet, std::move(ports));
}

} // namespace glimmerpad::appointment

namespace glimmerpad::appointment {

ApptReopenViewModel* ApptDetailViewModel::reopenFlow() const { return apptReopenOf(*this); }

} // namespace glimmerpad::appointment
