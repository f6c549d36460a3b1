/*
 * Runs the appointment book: it keeps the shown view, its anchor day and the filters, and turns
 * cached bookings into input for the day, week or month view. A navigation step sets the anchor or
 * view, calls watchRange so the cache follows, and then rebuild, which derives everything shown
 * from the stored state and emits stateChanged. Roster, store hours and shifts come from detached
 * coroutines that hold the model weakly and check it again after waiting. Shifts are read only
 * once the roster has answered, since the columns decide whose shifts are needed.
 */
#include "features/appointment/presentation/appointment_screen_view_model.h"

#include "features/appointment/presentation/calendar_navigation.h"
#include "shared/ui/kit_dialogs.h"

#include "core/booking/service_availability.h"
#include "core/observability/obs_event.h"
#include "core/utils/detach.h"
#include "core/utils/name_utils.h"
#include "features/staff/data/staff_schedule_repository.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/failure_text.h"
#include "features/appointment/data/appointment_refusal_texts.h"

#include <QDebug>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace glimmerpad::appointment {

namespace {

constexpr std::chrono::seconds kScreenRefreshPeriod{5};

QDateTime screenMidnight(const QDate& day) { return QDateTime(day, QTime(0, 0), Qt::LocalTime); }

std::vector<ApptItemPtr> screenItemsOf(const AppointmentList& list) {
    std::vector<ApptItemPtr> items;
    items.reserve(list.size());
    for (const AppointmentDto& dto : list)
        items.push_back(ApptItem::fromDto(dto));
    return items;
}

} // namespace

// Names the cached window for a view, running from local midnight to local midnight. Days are
// added to the date before midnight is taken, so a day with a clock change still ends at the right
// point. A week runs seven days from the given start, so the anchor must already be its first day.
// A month is widened to the whole month: 15 March gives 1 March to 1 April.
QString apptRangeKeyFor(CalView view, const QDate& start) {
    switch (view) {
    case CalView::day:
        return appointmentWindowKey(screenMidnight(start), screenMidnight(start.addDays(1)));
    case CalView::week:
        return appointmentWindowKey(screenMidnight(start), screenMidnight(start.addDays(7)));
    case CalView::month: {
        const QDate first = QDate(start.year(), start.month(), 1);
        return appointmentWindowKey(screenMidnight(first), screenMidnight(first.addMonths(1)));
    }
    }
    return {};
}

// Used both for stepping and for choosing the neighbours that watchRange loads ahead, so that a
// step lands on a range already being watched.
QDate apptNeighbourStart(CalView view, const QDate& start, int delta) { return apptStepAnchor(view, start, delta); }

// Without a status filter cancelled bookings are left out; with one, only an exact match of the
// status text passes. An empty staff filter lets everyone through. Otherwise one matching service
// line is enough to keep the whole booking: with lines for staff 3 and 7 and a filter of 7, the
// item stays complete. A booking without service lines does not pass a staff filter.
std::vector<ApptItemPtr> apptFilterItems(const std::vector<ApptItemPtr>& items, const std::optional<QString>& statusFilter,
                                         const std::set<std::int64_t>& staffFilter) {
    std::vector<ApptItemPtr> out;
    for (const ApptItemPtr& item : items) {
        const QString wire = QString::fromLatin1(apptStatusWire(item->status));
        if (statusFilter ? wire != *statusFilter : item->status == ApptStatus::cancelled)
            continue;
        if (!staffFilter.empty() &&
            std::none_of(item->services.begin(), item->services.end(),
                         [&](const ApptServiceDto& line) { return staffFilter.count(line.staffId) != 0; }))
            continue;
        out.push_back(item);
    }
    return out;
}

// The three sub-views are created in the initialiser list because the body sets callbacks on them
// and ends in rebuild, which draws into one of them.
AppointmentScreenViewModel::AppointmentScreenViewModel(AppointmentScreenPorts ports, std::optional<QDateTime> initialDate,
                                                       QObject* parent)
    : QObject(parent), ports_(std::move(ports)), dayView_(new ApptDayViewModel(ports_.screen.timers, this)),
      weekView_(new ApptWeekViewModel(this)), monthView_(new ApptMonthViewModel(this)) {
    // A missing or invalid opening date falls back to today. A valid one is converted to local
    // time first, as the calendar's days are local days.
    anchor_ = initialDate && initialDate->isValid() ? initialDate->toLocalTime().date() : todayDate();
    slotMinutes_ = ports_.slotMinutes ? ports_.slotMinutes() : 30;
    use24h_ = ports_.use24h ? ports_.use24h() : false;

    dayView_->setOnOpen([this](const ApptItemPtr& item, std::optional<std::int64_t> guest) { showDetail(item, guest); });
    dayView_->setOnEmptyCell([this](std::int64_t staffId, const QDateTime& at) { newFromEmptyCell(staffId, at); });
    dayView_->setOnNewForStaff([this](std::int64_t staffId) { newForStaff(staffId); });
    // The view took the request over: forgotten here without rebuilding.
    dayView_->setOnFocusShown([this] { focus_.reset(); });
    weekView_->setOnOpen([this](const ApptItemPtr& item) { showDetail(item, std::nullopt); });
    weekView_->setOnJumpToDay([this](const QDate& day) { jumpToDay(day); });
    monthView_->setOnOpen([this](const ApptItemPtr& item) { showDetail(item, std::nullopt); });
    monthView_->setOnJumpToDay([this](const QDate& day) { jumpToDay(day); });

    if (ports_.requests) {
        pending_ = new PendingRequestCount(*ports_.requests, this);
        connect(pending_, &PendingRequestCount::changed, this, &AppointmentScreenViewModel::stateChanged);
    }
    if (ports_.focus) {
        connect(ports_.focus, &AppointmentFocusNotifier::changed, this, &AppointmentScreenViewModel::onFocusChanged);
        // A request made before this screen existed has already sent its signal, so the current
        // one is picked up by hand. This comes before the first watch and rebuild, so the screen
        // opens straight on the requested day.
        if (const auto request = ports_.focus->current())
            takeFocus(request);
    }
    // When a focus request was taken above, its range is already watched and this call returns at
    // once.
    watchRange();
    startRefresh();
    const QPointer<AppointmentScreenViewModel> self(this);
    utils::detach(loadRoster(self), failureFiler());
    utils::detach(loadStoreHours(self), failureFiler());
    rebuild();
}

AppointmentScreenViewModel::~AppointmentScreenViewModel() { stopRefresh(); }

// The report function is copied into the result and the model is not captured, because a detached
// task can fail after the screen has closed.
utils::DetachedFailure AppointmentScreenViewModel::failureFiler() const {
    const auto report = ports_.screen.report;
    return [report](std::exception_ptr failure) {
        if (!report)
            return;
        obs::ObsEventDraft draft;
        draft.type = "ui_failure";
        draft.severity = obs::ObsSeverity::warning;
        draft.message = "appointment screen action failed";
        draft.context["reason"] = "appointment_screen";
        draft.error = failure;
        report(std::move(draft));
    };
}

// ---- reads ----

QCoro::Task<> AppointmentScreenViewModel::loadRoster(QPointer<AppointmentScreenViewModel> self) {
    if (!self)
        co_return;
    // With no roster source the roster counts as answered; otherwise the day view and the shift
    // read would wait for it without end.
    if (!self->ports_.roster) {
        self->rosterAnswered_ = true;
        self->rebuild();
        co_return;
    }
    // The function is copied to a local, so it survives if the model, and the ports in it, are
    // destroyed during the wait.
    auto read = self->ports_.roster;
    std::vector<staff::StaffDto> staff;
    std::exception_ptr failure;
    try {
        staff = co_await read();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Set after a failure too, because readSchedules and staffSettled both wait for this flag. The
    // exception is kept aside until the state is updated and drawn, and is then thrown on to the
    // failure filer.
    self->rosterAnswered_ = true;
    if (failure) {
        // The columns of the shown bookings stay; the failure is filed as before.
        self->rebuild();
        std::rethrow_exception(failure);
    }
    std::vector<StaffColumn> roster;
    // Only staff who provide services get a roster column; others can still appear through the
    // bookings they are on.
    for (const staff::StaffDto& s : staff)
        if (s.providesServices)
            roster.push_back({s.id, s.name, utils::initialsOf(s.name)});
    self->roster_ = std::move(roster);
    self->rebuild();
}

QCoro::Task<> AppointmentScreenViewModel::loadStoreHours(QPointer<AppointmentScreenViewModel> self) {
    if (!self || !self->ports_.storeHours)
        co_return;
    auto read = self->ports_.storeHours;
    // A failure here leaves the coroutine at once and goes to the failure filer, with the stored
    // hours left as they were.
    booking::StoreHours hours = co_await read();
    if (!self)
        co_return;
    self->storeHours_ = std::move(hours);
    self->rebuild();
}

QCoro::Task<> AppointmentScreenViewModel::loadSchedules(QPointer<AppointmentScreenViewModel> self, QString key) {
    // The model is used unchecked up to the first wait, as readSchedules passes a live one and the
    // task starts running straight away. Both functions are copied because the second is called
    // after a wait, when the model may be gone.
    auto read = self->ports_.schedules;
    auto readClocks = self->ports_.clockedIn;
    std::vector<staff::StaffScheduleBundle> bundles;
    bool ok = true;
    try {
        bundles = co_await read(key);
    } catch (...) {
        ok = false;
    }
    // Who is clocked in now is read with each read of the shifts, before either is shown.
    std::optional<std::map<std::int64_t, QDateTime>> clocked;
    // Empty means that no clock answer came, and the known times are kept. An answer with nobody
    // in it replaces them.
    if (ok && readClocks) {
        try {
            clocked = co_await readClocks();
        } catch (...) {
            clocked.reset(); // the shifts alone decide
        }
    }
    if (!self)
        co_return;
    if (clocked)
        self->clockedIn_ = std::move(*clocked);
    // Cleared before rebuild, which calls readSchedules again. If the columns changed during this
    // read, that call can now start one for the new staff.
    self->bundlesLoading_ = false;
    self->schedulesAnswered_ = true;
    if (ok && self->bundlesKey_ == key)
        self->bundles_ = std::move(bundles);
    self->rebuild();
}

// Asks for the shifts of the current columns unless a read is running or the same staff were
// already asked for. This makes it cheap to call from every rebuild.
void AppointmentScreenViewModel::readSchedules() {
    // The columns are the roster's once it answered: no read for the bookings' staff alone first.
    if (!ports_.schedules || bundlesLoading_ || !rosterAnswered_)
        return;
    std::vector<std::int64_t> ids;
    for (const StaffColumn& c : columns_)
        ids.push_back(c.id);
    const QString key = staff::staffScheduleBundleKey(ids);
    if (key == bundlesKey_)
        return;
    // The key and the loading flag are set before the task starts. The task may finish without
    // waiting and come back here through rebuild, where the stored key stops a second read; a flag
    // set afterwards would never be cleared.
    bundlesKey_ = key;
    bundlesLoading_ = true;
    utils::detach(loadSchedules(QPointer<AppointmentScreenViewModel>(this), key), failureFiler());
}

void AppointmentScreenViewModel::watchRange() {
    if (!ports_.queries)
        return;
    auto& cache = ports_.queries->window();
    const QString key = rangeKey();
    // An unchanged range keeps its watches, so calls that do not move the calendar cost nothing.
    if (watch_ && watch_->key() == key)
        return;
    // The new range is watched before the neighbour watches are replaced. After a step the old
    // neighbour watch still covers it at this moment, so it is never without a watch. The
    // neighbours have no callback, as they are only loaded ahead.
    watch_ = cache.watch(key, [this, key] { onRangeSettled(key); });
    previousWatch_ = cache.watch(apptRangeKeyFor(view_, apptNeighbourStart(view_, anchor_, -1)));
    nextWatch_ = cache.watch(apptRangeKeyFor(view_, apptNeighbourStart(view_, anchor_, +1)));
    // A range that is already cached is shown at once and does not wait for the next answer.
    if (cache.value(key))
        onRangeSettled(key);
}

void AppointmentScreenViewModel::onRangeSettled(const QString& key) {
    // An answer for a range the user has since left is ignored; the callback carries the key it
    // was made for.
    if (key != rangeKey())
        return;
    auto& cache = ports_.queries->window();
    // Value and failure are looked at separately, because a failed refresh can leave an earlier
    // list in the cache. Items and their key change together, which lets body tell whether the
    // items belong to the shown range.
    if (const std::optional<AppointmentList> list = cache.value(key)) {
        items_ = screenItemsOf(*list);
        itemsKey_ = key;
    }
    if (const std::exception_ptr failure = cache.failure(key)) {
        errorText_ = appointmentErrorMessage(failure, activeLanguage(), use24h_);
        // With bookings of this range on screen, a failed refresh is only logged, at most once a
        // minute. If every five second tick failed, the first would be logged, the next eleven
        // skipped, and the one at 60 seconds logged. A negative stamp lets the first failure
        // through.
        if (itemsKey_ == key) {
            const qint64 at = ports_.screen.now().toMSecsSinceEpoch();
            if (lastSilentErrorMs_ < 0 || at - lastSilentErrorMs_ >= 60000) {
                lastSilentErrorMs_ = at;
                qDebug().noquote() << "[appointments] auto-refresh silent error: " + errorText_;
            }
        }
    }
    rebuild();
}

// ---- state ----

QString AppointmentScreenViewModel::dateLabel() const { return apptDateLabel(view_, anchor_); }

QVariantList AppointmentScreenViewModel::selectedStaffIds() const {
    QVariantList ids;
    for (std::int64_t id : selected_)
        ids.push_back(qint64(id));
    return ids;
}

QVariantList AppointmentScreenViewModel::staffEntries() const {
    QVariantList out;
    for (const StaffColumn& c : columns_)
        out.push_back(QVariantMap{{QStringLiteral("id"), qint64(c.id)},
                                  {QStringLiteral("name"), c.name},
                                  {QStringLiteral("initials"), c.initials}});
    return out;
}

// The roster must have answered, and the shifts too, unless there is no source for them or no
// column that could need one.
bool AppointmentScreenViewModel::staffSettled() const {
    return rosterAnswered_ && (schedulesAnswered_ || !ports_.schedules || columns_.empty());
}

// Bookings already held for the range win over a failure, so a failed refresh does not replace
// them with an error. The day view also waits for its staff. The error shows only while no read is
// running, so a retry appears as loading.
QString AppointmentScreenViewModel::body() const {
    if (itemsKey_ == rangeKey() && (view_ != CalView::day || staffSettled()))
        return QStringLiteral("view");
    if (ports_.queries && ports_.queries->window().failure(rangeKey()) && !ports_.queries->window().loading(rangeKey()))
        return QStringLiteral("error");
    return QStringLiteral("loading");
}

// Collects those on shift and, for today, those clocked in who have a column. If that finds
// nobody, all columns are taken. Orphaned staff and staff with bookings that day are added after
// this test, so they cannot prevent the fallback. For example, a shift for 2 and a booking with 5
// give 2 and 5; with nobody on shift, columns 1, 2 and 3 are all chosen.
std::set<std::int64_t> AppointmentScreenViewModel::shiftSelectionFor(const QDate& day) const {
    std::set<std::int64_t> ids;
    for (std::int64_t id : staffOnShiftFor(bundles_, day))
        ids.insert(id);
    // Those clocked in work today, with or without a shift.
    if (day == todayDate())
        for (const auto& [id, at] : clockedIn_)
            if (std::any_of(columns_.begin(), columns_.end(), [id = id](const StaffColumn& c) { return c.id == id; }))
                ids.insert(id);
    if (ids.empty())
        for (const StaffColumn& c : columns_)
            ids.insert(c.id);
    ids.insert(orphaned_.begin(), orphaned_.end());
    for (std::int64_t id : staffWithAppointmentsOn(items_, day))
        ids.insert(id);
    return ids;
}

// Recomputes everything shown from the stored state. The order matters: columns decide whose
// shifts to read, shifts and bookings decide the selection, and the selection decides the filtered
// items.
void AppointmentScreenViewModel::rebuild() {
    const std::vector<StaffColumn> columns = calendarStaffColumns(roster_, items_);
    if (columns != columns_) {
        columns_ = columns;
        orphaned_ = orphanedStaffIds(roster_, columns_);
    }
    readSchedules();

    // Each newly shown day starts limited to the staff on shift, once the schedules are there. It
    // is taken before the columns are first drawn, so they do not change under a finger.
    if (view_ == CalView::day && !bundles_.empty() && shiftAppliedDay_ != anchor_ && itemsKey_ == rangeKey()) {
        selected_ = shiftSelectionFor(anchor_);
        shiftAppliedDay_ = anchor_;
        // Staff already booked are marked as seen because the selection just made includes them.
        // Only bookings that arrive later then count as new.
        bookedSeen_.clear();
        for (std::int64_t id : staffWithAppointmentsOn(items_, anchor_))
            bookedSeen_.insert(id);
    }

    // A member who gains a booking on the shown day (booked here or on another device) joins the
    // columns shown, once: one the user hides afterwards stays hidden.
    if (view_ == CalView::day && shiftAppliedDay_ == anchor_ && !selected_.empty())
        for (std::int64_t id : staffWithAppointmentsOn(items_, anchor_))
            if (bookedSeen_.insert(id).second)
                selected_.insert(id);

    filtered_ = apptFilterItems(items_, statusFilter_, selected_);
    // The same items without the staff filter, kept beside the filtered list.
    statusFiltered_ = apptFilterItems(items_, statusFilter_, {});

    if (view_ == CalView::day) {
        ApptDayInputs in;
        in.day = anchor_;
        in.items = filtered_;
        in.staffFilter = selected_;
        // No columns until the staff and their shifts are read: none to tap, none to move later.
        if (staffSettled())
            in.columns = columns_;
        for (const staff::StaffScheduleBundle& b : bundles_)
            in.schedules[b.staffId] = b;
        in.clockedIn = clockedIn_;
        in.storeHours = storeHours_;
        in.orphaned = std::set<std::int64_t>(orphaned_.begin(), orphaned_.end());
        in.slotMinutes = slotMinutes_;
        in.use24h = use24h_;
        in.now = ports_.screen.now();
        in.focus = focus_;
        dayView_->show(std::move(in));
    } else if (view_ == CalView::week) {
        weekView_->show(anchor_, filtered_, storeHours_, ports_.screen.now(), slotMinutes_, use24h_);
    } else {
        monthView_->show(anchor_, filtered_, storeHours_, todayDate(), use24h_);
    }
    emit stateChanged();
}

// Slot length and clock format are stored copies, so they have to be fetched again here before
// rebuild can pass them on.
void AppointmentScreenViewModel::settingsChanged() {
    slotMinutes_ = ports_.slotMinutes ? ports_.slotMinutes() : 30;
    use24h_ = ports_.use24h ? ports_.use24h() : false;
    rebuild();
}

void AppointmentScreenViewModel::restartFade() {
    // Raised before the signal, so a handler that reads the serial sees the new number.
    ++fadeSerial_;
    emit fadeRequested();
}

// ---- refresh ----

void AppointmentScreenViewModel::startRefresh() {
    refreshTimer_ = ports_.screen.makeTimer();
    refreshTimer_->start(kScreenRefreshPeriod, [this] { onRefreshTick(); }, true);
}

void AppointmentScreenViewModel::stopRefresh() {
    // The timer may already be gone, for instance when switching from week to month, so stopping
    // twice has to work.
    if (refreshTimer_)
        refreshTimer_->stop();
    refreshTimer_.reset();
}

// Does nothing outside the day view. While a read of the range is still running the tick is
// skipped, so slow answers do not pile up requests.
void AppointmentScreenViewModel::onRefreshTick() {
    if (view_ != CalView::day || !ports_.queries)
        return;
    auto& cache = ports_.queries->window();
    const QString key = rangeKey();
    if (cache.loading(key))
        return;
    cache.refresh(key);
}

// ---- focus ----

void AppointmentScreenViewModel::onFocusChanged() {
    const auto request = ports_.focus->current();
    // A request that is already held is not applied again, which avoids a second fade and a second
    // reset of the filters.
    if (!request || request == focus_)
        return;
    restartFade();
    takeFocus(request);
    rebuild();
}

// Moves to the day view on the request's local date. The status filter is dropped because it could
// hide the booking, and the applied day is forgotten so that rebuild selects the columns afresh,
// including those with bookings. Callers run rebuild afterwards.
void AppointmentScreenViewModel::takeFocus(std::shared_ptr<const ApptFocusRequest> request) {
    focus_ = request;
    view_ = CalView::day;
    anchor_ = request->start.toLocalTime().date();
    statusFilter_.reset();
    shiftAppliedDay_.reset();
    watchRange();
    QPointer<AppointmentScreenViewModel> self(this);
    // Cleared on the next turn of the event loop, since this can run inside the notifier's own
    // changed signal. The shared pointer keeps the request alive until then.
    QTimer::singleShot(0, this, [self, request] {
        if (self && self->ports_.focus)
            self->ports_.focus->clear(request);
    });
}

// ---- navigation ----

void AppointmentScreenViewModel::previous() {
    // The anchor changes first because watchRange builds its key from it, and rebuild comes last
    // so that it can use items the cache already had. The other navigation methods keep the same
    // order.
    anchor_ = apptNeighbourStart(view_, anchor_, -1);
    watchRange();
    rebuild();
}

void AppointmentScreenViewModel::next() {
    anchor_ = apptNeighbourStart(view_, anchor_, +1);
    watchRange();
    rebuild();
}

void AppointmentScreenViewModel::today() {
    restartFade();
    const QDate now = todayDate();
    anchor_ = apptTodayAnchor(view_, now);
    watchRange();
    rebuild();
}

void AppointmentScreenViewModel::jumpToDay(const QDate& day) {
    if (!day.isValid())
        return;
    restartFade();
    anchor_ = day;
    view_ = CalView::day;
    watchRange();
    rebuild();
}

void AppointmentScreenViewModel::pickDate(const QDate& date) {
    if (!date.isValid())
        return;
    restartFade();
    // The picked date is turned into an anchor that suits the current view, because the range key
    // counts on the week's anchor being its first day.
    anchor_ = apptPickedAnchor(view_, date);
    watchRange();
    rebuild();
}

void AppointmentScreenViewModel::switchView(int view) {
    // An index out of range is pulled to the nearest view before the cast, so 7 is taken as 2 and
    // -1 as 0.
    const CalView to = static_cast<CalView>(std::clamp(view, 0, 2));
    if (to == view_)
        return;
    restartFade();
    // Worked out from both the old and the new view, so it has to happen before the view is
    // replaced.
    anchor_ = apptSwitchAnchor(view_, to, anchor_, todayDate());
    view_ = to;
    watchRange();
    if (view_ == CalView::day)
        startRefresh();
    else
        stopRefresh();
    rebuild();
}

void AppointmentScreenViewModel::toggleStaff(qint64 staffId) {
    std::set<std::int64_t> next = selected_;
    // Erase returns zero when the member was not selected, and only then is it added. Removing the
    // last one leaves an empty selection, which lets everyone's bookings through again.
    if (!next.erase(staffId))
        next.insert(staffId);
    selected_ = std::move(next);
    rebuild();
}

void AppointmentScreenViewModel::chooseOnShift() {
    selected_ = shiftSelectionFor(anchor_);
    rebuild();
}

void AppointmentScreenViewModel::clearStaff() {
    // Empty means no staff filter. The day stays marked as applied, so the rebuild does not put
    // the shift selection back.
    selected_.clear();
    rebuild();
}

void AppointmentScreenViewModel::toggleResources() {
    showResources_ = !showResources_;
    rebuild();
}

void AppointmentScreenViewModel::chooseStatus(const QVariant& status) {
    // An invalid, null or empty value removes the filter, which brings back the default of all
    // bookings except cancelled ones.
    const QString text = status.isValid() && !status.isNull() ? status.toString() : QString();
    if (text.isEmpty())
        statusFilter_.reset();
    else
        statusFilter_ = text;
    rebuild();
}

void AppointmentScreenViewModel::showDatePicker() {
    KitDialogs* dialogs = ports_.screen.dialogs;
    if (!dialogs)
        return;
    utils::detach(pickAndShow(QPointer<AppointmentScreenViewModel>(this), dialogs), failureFiler());
}

QCoro::Task<> AppointmentScreenViewModel::pickAndShow(QPointer<AppointmentScreenViewModel> self, KitDialogs* dialogs) {
    // What the picker needs is read from the model before the wait, because the screen may close
    // while the dialog is open. Afterwards the model is checked again, and a dialog that returns
    // no date changes nothing.
    const QDate today = self->todayDate();
    const ApptPickerBounds bounds = apptPickerBounds(today);
    const CalView view = self->view_;
    const QDate current = self->anchor_;
    std::optional<QDate> picked;
    if (view == CalView::month) {
        auto asked = dialogs->pickMonth(bounds.first, current, bounds.last, today);
        picked = co_await std::move(asked);
    } else {
        auto asked = dialogs->pickCalendarDate(view == CalView::week, bounds.first, current, bounds.last, today);
        picked = co_await std::move(asked);
    }
    if (self && picked)
        self->pickDate(*picked);
}

void AppointmentScreenViewModel::openInbox() {
    if (ports_.openInbox)
        utils::detach(ports_.openInbox(), failureFiler());
}

// ---- work on appointments ----

void AppointmentScreenViewModel::showDetail(const ApptItemPtr& item, std::optional<std::int64_t> guestIndex) {
    if (!ports_.openDetail || !item)
        return;
    // The item goes along with its id, so the opener can show it without reading the appointment
    // again.
    utils::detach(ports_.openDetail(ApptDetailRequest{item->appointmentId, guestIndex, item}), failureFiler());
}

void AppointmentScreenViewModel::openBooking(BookingModalRequest request) {
    if (!ports_.openBooking)
        return;
    // Whatever the caller set, bookings started from the calendar open as appointments and never
    // as walk-in tickets.
    request.mode = BookingMode::appointment;
    utils::detach(ports_.openBooking(std::move(request)), failureFiler());
}

void AppointmentScreenViewModel::newAppointment() {
    BookingModalRequest request;
    // The day view offers its own day, but not one before today: seen on the 10th, the 3rd becomes
    // the 10th while the 12th stays. Week and month have no single chosen day and offer today.
    if (view_ == CalView::day)
        request.initialDate = anchor_ < todayDate() ? todayDate() : anchor_;
    else
        request.initialDate = todayDate();
    openBooking(std::move(request));
}

void AppointmentScreenViewModel::newForStaff(std::int64_t staffId) {
    BookingModalRequest request;
    request.initialDate = anchor_ < todayDate() ? todayDate() : anchor_;
    request.initialStaffId = staffId;
    openBooking(std::move(request));
}

void AppointmentScreenViewModel::newFromEmptyCell(std::int64_t staffId, const QDateTime& at) {
    // The tapped time is checked before the form opens, so a past cell gives a message and no
    // form.
    if (booking::isAppointmentTimeInPast(at.date(), ports_.screen.now(), at.time())) {
        if (ports_.screen.toast)
            ports_.screen.toast->error(tr3("Appointment time cannot be in the past", "預約時間不可早於現在", "预约时间不可早于现在"));
        return;
    }
    BookingModalRequest request;
    request.initialDate = at.date();
    request.initialStaffId = staffId;
    // Only hour and minute are passed on; seconds are dropped.
    request.initialTime = QTime(at.time().hour(), at.time().minute());
    openBooking(std::move(request));
}

// Changes a booking's status and returns the ticket id from the reply, if there is one. It needs
// the query object to be present, as the repository is reached through it. A failure is thrown on
// to the caller.
QCoro::Task<std::optional<std::int64_t>> AppointmentScreenViewModel::updateStatus(std::int64_t appointmentId, QString status,
                                                                                   std::optional<QString> cancelReason,
                                                                                   std::optional<std::int64_t> depositRefundCents) {
    QPointer<AppointmentScreenViewModel> self(this);
    AppointmentRepository& repository = ports_.queries->repository();
    const StatusChange change =
        co_await repository.updateStatus(appointmentId, std::move(status), std::move(cancelReason), depositRefundCents);
    // What changed is read again because the primary's reply names it.
    if (self && !change.resourceConflicts.empty() && self->ports_.screen.toast)
        self->ports_.screen.toast->warning(
            tr3("A required resource is fully booked at this time", "此時段所需資源已被預約滿", "此时段所需资源已被预约满"));
    co_return change.ticketId;
}

} // namespace glimmerpad::appointment
