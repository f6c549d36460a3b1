// The detail sheet's services card (its lines by person, folding, and the controls its status
// allows), and adding, replacing and removing a line with the checks that run before one is sent.

#include "core/booking/service_availability.h"
#include "core/utils/detach.h"
#include "core/utils/leave_overlap.h"
#include "features/appointment/data/appointment_refusal_texts.h"
#include "features/appointment/data/appt_guest_labels.h"
#include "features/appointment/presentation/appt_detail_view_model.h"
#include "features/appointment/presentation/appt_line_pick.h"
#include "shared/l10n/app_localizations.h"

#include <algorithm>

namespace glimmerpad::appointment {

namespace {

// Builds the services card as one nested map and runs the edits started from it. rebuildServices
// reads the item, the user's folding and the lock and refusal rules, and emits only when the map
// has changed. A tap repeats the checks behind its button, then starts a detached flow that picks
// or confirms, tests the technician's leave for a new or replaced line, and saves through
// saveWindowChange. Guests are indexed from 0, the booker, and line times are minutes from the
// appointment's start. The flows work on the item held when they began and test after each wait
// that the sheet is still there and open.
QString linesMonth(int month) {
    static const char* const names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // An invalid QDate reports month 0, which gives an empty string here instead of an index of
    // -1.
    return month >= 1 && month <= 12 ? QString::fromLatin1(names[month - 1]) : QString();
}

// The pointer leads into item.services, so it lasts only as long as the caller holds that item;
// the flows keep their ApptItemPtr for this.
const ApptServiceDto* lineById(const ApptItem& item, std::int64_t lineId) {
    for (const auto& line : item.services)
        if (line.id == lineId)
            return &line;
    return nullptr;
}

// No code means the action is allowed, and that stays an empty optional so callers can test it
// directly.
std::optional<QString> refusalWords(const std::optional<std::string>& code) {
    if (!code)
        return std::nullopt;
    return appointmentRefusalText(*code, activeLanguage());
}

// Describes one button of the card. A missing reason becomes an empty string, so the three keys
// are present in every control and two cards can be compared as whole maps.
QVariantMap linesControl(bool shown, const std::optional<QString>& reason, const QString& label) {
    QVariantMap c;
    c.insert(QStringLiteral("shown"), shown);
    c.insert(QStringLiteral("reason"), reason.value_or(QString()));
    c.insert(QStringLiteral("label"), label);
    return c;
}

// Finds the line by address, not by id, so the pointer must come from this same item; any other
// gives position 0. The third of four lines reads "service 3 of 4".
QString linePosition(const ApptItem& item, const ApptServiceDto* line) {
    std::size_t position = 0;
    for (std::size_t i = 0; i < item.services.size(); ++i)
        if (&item.services[i] == line)
            position = i + 1;
    return QStringLiteral("service %1 of %2").arg(position).arg(item.services.size());
}

// Shared last step of adding, replacing and removing a line, so the three have the same reason and
// success text and go through the same save.
QCoro::Task<> lineChangeFlow(QPointer<ApptDetailViewModel> self, std::function<QCoro::Task<>()> save) {
    if (!self)
        co_return;
    ApptSaveRequest request;
    request.save = std::move(save);
    request.reason = "line_change";
    request.successText = tr3("Service updated.", "服務已更新。", "服务已更新。");
    co_await self->saveWindowChange(std::move(request));
}

// False when the technician is on blocking leave during the new line (the toast says so).
QCoro::Task<bool> newLineLeaveAllowed(QPointer<ApptDetailViewModel> self, ApptLineChoice choice, std::int64_t startMinute) {
    if (!self)
        co_return false;
    const ApptDetailPorts ports = self->ports();
    // Leave that can't be read does not hold up the edit: a missing port, missing inputs or a
    // technician without an entry all let the line through.
    if (!ports.leaveInputs)
        co_return true;
    std::vector<std::int64_t> ids;
    ids.push_back(choice.staffId);
    const std::optional<StaffLeaveInputs> inputs = co_await ports.leaveInputs(ids);
    // Also true when the sheet has gone, so a true result does not mean the sheet is open. Both
    // callers test that again before they save.
    if (!inputs || !self || !self->isOpen())
        co_return true;
    const auto it = inputs->timeOffsByStaff.find(choice.staffId);
    if (it == inputs->timeOffsByStaff.end())
        co_return true;
    const QDateTime start = self->item().lineMoment(startMinute);
    // addSecs takes seconds: a 45-minute block from 10:00 adds 2700 and ends at 10:45. The block
    // length is used, not just the start, so leave that begins midway through the service is
    // tested as well.
    const QDateTime end = start.addSecs(60 * choice.blockMinutes);
    const std::optional<utils::TimeOffWindow> leave = utils::blockingLeaveOverlap(start, end, it->second);
    if (!leave)
        co_return true;
    QString staff = choice.staffName;
    if (staff.isEmpty())
        staff = tr3("That technician", "該技師", "该技师");
    const bool use24h = self->use24h();
    const auto timeLabel = [use24h](const QDateTime& t) { return formatApptTimeOfDay(t.time(), use24h); };
    const auto dateLabel = [](const QDateTime& t) { return linesMonth(t.date().month()) + QLatin1Char(' ') + QString::number(t.date().day()); };
    // The start date is passed along as the day the label is read against; the two callbacks give
    // it the sheet's own date and time formats.
    const QString span = leaveSpanLabel(*leave, start.date(), dateLabel, timeLabel);
    const QString range = timeLabel(start) + QStringLiteral(" \u2013 ") + timeLabel(end);
    self->toast(ApptToastKind::error,
                tr3(QStringLiteral("%1 is on leave %2 and can't take %3 (%4). Pick another time or technician.")
                        .arg(staff, span, choice.serviceName, range),
                    QStringLiteral("%1 在 %2 請假，不能做「%3」（%4）。請換時間或換技師。").arg(staff, span, choice.serviceName, range),
                    QStringLiteral("%1 在 %2 请假，不能做「%3」（%4）。请换时间或换技师。").arg(staff, span, choice.serviceName, range)));
    co_return false;
}

// Asks before a line starts outside opening hours. Unlike the leave check, it returns false when
// the sheet has closed, so the caller can stop on that alone.
QCoro::Task<bool> confirmOutsideHours(QPointer<ApptDetailViewModel> self, QDateTime start) {
    if (!self)
        co_return false;
    const ApptDetailPorts ports = self->ports();
    if (!ports.storeHours)
        co_return true;
    booking::StoreHours hours;
    bool known = true;
    try {
        // The read may throw. Catching it here keeps the failure from ending the whole edit.
        hours = co_await ports.storeHours();
    } catch (...) {
        known = false; // unknown hours count as open
    }
    if (!self || !self->isOpen())
        co_return false;
    // Fixed to 24-hour form because this string is for the comparison, not for display; the user's
    // clock setting must not reach it.
    const QString time = start.time().toString(QStringLiteral("HH:mm"));
    // Only the start is tested, so a line that starts in opening hours and ends after closing
    // raises no question. Without an ask port there is no way to confirm, and the line goes
    // through.
    if (!known || isWithinStoreHours(hours, start.date(), time) || !ports.ask)
        co_return true;
    const bool yes = co_await ports.ask(tr3("Outside Store Hours", "非營業時段", "非营业时段"),
                                        tr3("This service starts outside store hours. Save the new time anyway?",
                                            "這項服務的開始時間超出營業時間，仍要儲存新時間嗎？",
                                            "这项服务的开始时间超出营业时间，仍要保存新时间吗？"),
                                        tr3("Go Back", "返回修改", "返回修改"), tr3("Save Anyway", "仍然儲存", "仍然保存"), false);
    // The sheet may have closed while the question was open, so a yes alone is not enough.
    co_return yes && self && self->isOpen();
}

QCoro::Task<> addLineSave(std::shared_ptr<AppointmentRepository> repo, QPointer<ApptDetailViewModel> self, std::int64_t id,
                          std::int64_t guest, ApptLineChoice choice, std::optional<std::int64_t> offset) {
    // An empty offset is sent for an appointment whose services run in turn; a value is the line's
    // start in minutes from the appointment's start.
    co_await repo->addLine(id, guest, choice.serviceId, choice.staffId, offset);
    if (self)
        self->logAppt("appointment_line_added",
                      QStringLiteral("Added a service to guest %1 on appointment #%2").arg(guest + 1).arg(id));
}

// Adds a line after the guest's last one. The order is pick, past time, store hours, leave, save,
// so the user is asked to confirm unusual hours only for a time that has not already passed.
QCoro::Task<> addLineFlow(QPointer<ApptDetailViewModel> self, std::int64_t guest) {
    if (!self || self->busy())
        co_return;
    const ApptDetailPorts ports = self->ports();
    if (!ports.pickLine || !ports.appointments)
        co_return;
    const ApptItemPtr item = self->itemPtr();
    // The end of this guest's own lines, not of the whole appointment: a guest whose last line
    // ends at minute 75 gets the new one at 75 even if others go on longer.
    const std::int64_t startMinute = item->guestEndMinute(guest);
    const QString person = apptGuestNameAt(*item, guest, self->language());
    const QString title = tr3(QStringLiteral("Add service for %1").arg(person), QStringLiteral("為 %1 新增服務").arg(person),
                              QStringLiteral("为 %1 新增服务").arg(person));
    // The two empty values mean that no service and no technician are chosen beforehand; replacing
    // a line passes the present ones here.
    const std::optional<ApptLineChoice> choice = co_await apptPickPickableLine(self, title, item->lineMoment(startMinute), std::nullopt, std::nullopt);
    if (!choice || !self || !self->isOpen())
        co_return;
    const bool explicitTiming = item->isExplicitTiming();
    // The past and opening-hours checks are only for appointments with explicit times, where this
    // line is sent with a start of its own.
    if (explicitTiming) {
        const QDateTime start = item->lineMoment(startMinute);
        // Tested after the dialog, against the clock at that moment, since the start may have
        // passed while the user was choosing.
        if (booking::isAppointmentTimeInPast(start.date(), self->now(), start.time())) {
            self->toast(ApptToastKind::error,
                        tr3(QStringLiteral("%1 would start in the past. Move its start time to now or later.").arg(choice->serviceName),
                            QStringLiteral("「%1」的開始時間已經過了，請改成現在或之後。").arg(choice->serviceName),
                            QStringLiteral("「%1」的开始时间已经过了，请改成现在或之后。").arg(choice->serviceName)));
            co_return;
        }
        const bool inside = co_await confirmOutsideHours(self, start);
        if (!inside)
            co_return;
    }
    const bool allowed = co_await newLineLeaveAllowed(self, *choice, startMinute);
    // Needed even after a true result, because the leave check also returns true when the sheet
    // closed during its read.
    if (!allowed || !self || !self->isOpen())
        co_return;
    // Must follow the appointment's mode: sending a value for services that run in turn would give
    // this one line an explicit start.
    const std::optional<std::int64_t> offset = explicitTiming ? std::optional<std::int64_t>(startMinute) : std::nullopt;
    const std::shared_ptr<AppointmentRepository> repo = ports.appointments;
    const std::int64_t id = item->appointmentId;
    const ApptLineChoice picked = *choice;
    std::function<QCoro::Task<>()> save = [repo, self, id, guest, picked, offset] {
        return addLineSave(repo, self, id, guest, picked, offset);
    };
    co_await lineChangeFlow(self, std::move(save));
}

QCoro::Task<> replaceLineSave(std::shared_ptr<AppointmentRepository> repo, QPointer<ApptDetailViewModel> self, std::int64_t id,
                              std::int64_t lineId, std::int64_t serviceId, std::optional<std::int64_t> staffId, QString sentence) {
    co_await repo->replaceLine(id, lineId, serviceId, staffId);
    if (self)
        self->logAppt("appointment_line_replaced", sentence);
}

// Swaps the service or technician of a line at its present start. No new start is sent, so the
// past and opening-hours checks of addLineFlow are not repeated, but leave is tested because the
// technician or the length may change.
QCoro::Task<> replaceLineFlow(QPointer<ApptDetailViewModel> self, std::int64_t lineId) {
    if (!self || self->busy())
        co_return;
    const ApptDetailPorts ports = self->ports();
    const ApptItemPtr item = self->itemPtr();
    const ApptServiceDto* line = lineById(*item, lineId);
    const booking::LineSegment* segment = item->timeline().segmentOf(lineId);
    // Both are needed: the line gives the present service and technician, the timeline segment
    // gives the start used by the picker and the leave check. A line missing from either ends the
    // flow.
    if (!ports.pickLine || !ports.appointments || !line || !segment)
        co_return;
    const ApptServiceDto current = *line;
    const std::int64_t startMinute = segment->startMin;
    const QString title = tr3(QStringLiteral("Replace %1").arg(current.serviceName), QStringLiteral("更換「%1」").arg(current.serviceName),
                              QStringLiteral("更换「%1」").arg(current.serviceName));
    // An id of 0 or below stands for no technician, so the picker opens without one chosen.
    const std::optional<std::int64_t> initialStaff =
        current.staffId > 0 ? std::optional<std::int64_t>(current.staffId) : std::nullopt;
    const std::optional<ApptLineChoice> choice =
        co_await apptPickPickableLine(self, title, item->lineMoment(startMinute), current.serviceId, initialStaff);
    if (!choice || !self || !self->isOpen())
        co_return;
    const bool allowed = co_await newLineLeaveAllowed(self, *choice, startMinute);
    if (!allowed || !self || !self->isOpen())
        co_return;
    // Sent only when the technician changes. With 7 on the line, choosing 7 again sends nothing
    // and choosing 9 sends 9.
    const std::optional<std::int64_t> staff =
        choice->staffId != current.staffId ? std::optional<std::int64_t>(choice->staffId) : std::nullopt;
    // The pointer from before the dialog is still good here because item, held in this coroutine,
    // keeps the list it leads into.
    const QString sentence = QStringLiteral("Replaced %1 of guest %2 on appointment #%3")
                                 .arg(linePosition(*item, line))
                                 .arg(current.guestIndex + 1)
                                 .arg(item->appointmentId);
    const std::shared_ptr<AppointmentRepository> repo = ports.appointments;
    const std::int64_t id = item->appointmentId;
    const std::int64_t serviceId = choice->serviceId;
    std::function<QCoro::Task<>()> save = [repo, self, id, lineId, serviceId, staff, sentence] {
        return replaceLineSave(repo, self, id, lineId, serviceId, staff, sentence);
    };
    co_await lineChangeFlow(self, std::move(save));
}

QCoro::Task<> removeLineSave(std::shared_ptr<AppointmentRepository> repo, QPointer<ApptDetailViewModel> self, std::int64_t id,
                             std::int64_t lineId, QString sentence) {
    co_await repo->removeLine(id, lineId);
    if (self)
        self->logAppt("appointment_line_removed", sentence);
}

QCoro::Task<> removeLineFlow(QPointer<ApptDetailViewModel> self, std::int64_t lineId) {
    if (!self || self->busy())
        co_return;
    const ApptDetailPorts ports = self->ports();
    const ApptItemPtr item = self->itemPtr();
    const ApptServiceDto* line = lineById(*item, lineId);
    if (!ports.ask || !ports.appointments || !line)
        co_return;
    // The names are read from the item held since the flow began, so the question and the later
    // log sentence speak of the same line.
    const QString person = apptGuestNameAt(*item, line->guestIndex, self->language());
    const QString service = line->serviceName;
    const bool confirmed = co_await ports.ask(
        tr3("Remove service", "移除服務", "移除服务"),
        tr3(QStringLiteral("Remove %1 from %2? Their other services stay.").arg(service, person),
            QStringLiteral("要從 %2 移除「%1」嗎？其他服務會保留。").arg(service, person),
            QStringLiteral("要从 %2 移除「%1」吗？其他服务会保留。").arg(service, person)),
        tr3("Cancel", "取消", "取消"), tr3("Remove service", "移除服務", "移除服务"), true);
    if (!confirmed || !self || !self->isOpen())
        co_return;
    // Worked out before the save from the list that still holds the line, so removing the second
    // of three is logged as "service 2 of 3".
    const QString sentence = QStringLiteral("Removed %1 of guest %2 from appointment #%3")
                                 .arg(linePosition(*item, line))
                                 .arg(line->guestIndex + 1)
                                 .arg(item->appointmentId);
    const std::shared_ptr<AppointmentRepository> repo = ports.appointments;
    const std::int64_t id = item->appointmentId;
    std::function<QCoro::Task<>()> save = [repo, self, id, lineId, sentence] {
        return removeLineSave(repo, self, id, lineId, sentence);
    };
    co_await lineChangeFlow(self, std::move(save));
}

// Ends a detached line flow that threw: reports the failure under the given reason and frees the
// sheet for the next action if it is still open.
utils::DetachedFailure linesFailure(QPointer<ApptDetailViewModel> self, std::string reason) {
    return [self, reason](std::exception_ptr failure) {
        if (!self)
            return;
        self->reportError(reason, failure);
        if (self->isOpen())
            self->setBusy(false);
    };
}

} // namespace

// ---- the services card ----

void ApptDetailViewModel::toggleGuest(int guestIndex) {
    // An empty set is not the same as no set: once it exists, rebuildServices no longer fills it
    // from the focus. Without this step the next rebuild could open the focused guest again after
    // the user folded it.
    if (!openGuests_)
        openGuests_ = std::set<std::int64_t>();
    if (openGuests_->count(guestIndex))
        openGuests_->erase(guestIndex);
    else
        openGuests_->insert(guestIndex);
    rebuildServices();
}

// The guest the sheet was opened for, if that still makes sense. After guests are removed the
// index may belong to nobody: a focus of 3 with people 0, 1 and 2 gives no focus, and the card
// shows its plain order with nothing folded.
std::optional<std::int64_t> ApptDetailViewModel::servicesFocus() const {
    if (!servicesGrouped() || !setup_.focusGuestIndex)
        return std::nullopt;
    const std::vector<std::int64_t> people = item_->people();
    if (std::find(people.begin(), people.end(), *setup_.focusGuestIndex) == people.end())
        return std::nullopt;
    return setup_.focusGuestIndex;
}

// True for more than one person, and also for a lone placeholder booker, whose section is needed
// to offer naming or linking. Guests without services count too, through the guest list.
bool ApptDetailViewModel::servicesGrouped() const {
    if (item_->people().size() > 1)
        return true;
    if (!item_->guests.empty())
        return true;
    return item_->customerIsGuest;
}

// Looks a person up by index and returns a copy. The booker is not in guests, so a record is made
// up for index 0, but only while the booker is a placeholder. A booker who is a customer gives
// nothing, which is how such a section ends up without actions.
std::optional<ApptGuestDto> ApptDetailViewModel::guestAt(std::int64_t guestIndex) const {
    if (guestIndex == 0) {
        if (!item_->customerIsGuest)
            return std::nullopt;
        ApptGuestDto booker;
        booker.guestIndex = 0;
        booker.customerId = item_->customerId;
        booker.customerName = apptBookerLabel(*item_, language());
        booker.isGuest = item_->customerIsGuest;
        return booker;
    }
    for (const auto& g : item_->guests)
        if (g.guestIndex == guestIndex)
            return g;
    return std::nullopt;
}

// Builds the whole card anew from the present state. It holds no partial updates, so whatever
// changes the item, the lock or the folding has to lead to a call of this.
void ApptDetailViewModel::rebuildServices() {
    const ApptItem& a = *item_;
    const AppLanguage lang = language();
    const bool scheduled = isScheduled();
    const std::optional<QString> locked = timeLockedReason();
    const bool grouped = servicesGrouped();
    const std::optional<std::int64_t> focus = servicesFocus();
    // Done once, while the user has not folded anything: only the focused guest starts open. Later
    // rebuilds keep the set as the user left it.
    if (focus && !openGuests_)
        openGuests_ = std::set<std::int64_t>{*focus};
    // Segment times are offsets, so they are added to this before formatting: a start of 600
    // (10:00) with a segment from 90 to 120 shows 11:30 to 12:00.
    const int start = a.startMinuteOfDay();
    const bool use24 = use24h();
    const auto& segments = a.timeline().segments;

    // The edit also needs its hook, which stays empty until the sheet's flows are attached;
    // without it the button would do nothing.
    const bool canEdit = canEditTiming() && static_cast<bool>(hooks_.editService);
    // The added 1 is the booker, so nine guests in the list are a full group of ten. The same test
    // stands in addGuest.
    const bool guestsFull = static_cast<std::int64_t>(a.guests.size()) + 1 >= 10;
    const std::optional<QString> fullReason =
        guestsFull ? std::optional<QString>(tr3("Full: up to 10 people per group", "已滿：每組最多 10 人", "已满：每组最多 10 人"))
                   : std::nullopt;

    QVariantMap card;
    const bool offerAddGuest = scheduled;
    // Hidden only when there is nothing to show and nothing to do: no segments, a single named
    // person and no right to add a guest.
    card.insert(QStringLiteral("shown"), !(segments.empty() && !grouped && !offerAddGuest));
    card.insert(QStringLiteral("title"), tr3("Services", "服務", "服务"));
    // The card-wide button is for one person. In a group each section has its own, so one guest
    // can be reset without moving the others.
    const bool backToInTurn = canEditTiming() && a.isExplicitTiming() && a.people().size() <= 1;
    card.insert(QStringLiteral("backToInTurn"), linesControl(backToInTurn, std::nullopt, tr3("Back to in turn", "恢復依序", "恢复依序")));
    // The lock is given before the full group as the reason, since making room would not help
    // while the time is locked. The hint below shows the limit in either case.
    card.insert(QStringLiteral("addGuest"),
                linesControl(offerAddGuest, locked ? locked : fullReason, tr3("Add guest", "加一位客人", "加一位客人")));
    card.insert(QStringLiteral("capHint"), offerAddGuest && fullReason ? *fullReason : QString());
    card.insert(QStringLiteral("grouped"), grouped);

    // One row per timeline segment. The segment gives the times, the item's line gives the words,
    // and a segment without a matching line still gets a row with empty names.
    const auto rowOf = [&](const booking::LineSegment& seg) {
        QVariantMap row;
        const ApptServiceDto* line = lineById(a, seg.line.lineId);
        // Passed as a double, which holds whole numbers exactly up to 2^53; the tap methods turn
        // it back into an integer.
        row.insert(QStringLiteral("lineId"), static_cast<double>(seg.line.lineId));
        row.insert(QStringLiteral("time"), formatApptTime(start + seg.startMin, use24) + QStringLiteral(" \u2013 ") +
                                               formatApptTime(start + seg.endMin, use24));
        row.insert(QStringLiteral("text"), (line ? line->serviceName : QString()) + QStringLiteral(" \u00b7 ") +
                                               (line ? line->staffName : QString()));
        row.insert(QStringLiteral("edit"), linesControl(canEdit, std::nullopt, tr3("Edit service", "修改服務", "修改服务")));
        row.insert(QStringLiteral("replace"), linesControl(scheduled, locked, tr3("Replace service", "更換服務", "更换服务")));
        // The lock comes first; only when there is none does the line's own refusal give the
        // reason. removeLine tests the same two.
        std::optional<QString> removeReason = locked;
        if (!removeReason)
            removeReason = refusalWords(a.lineRemovalRefusal(seg.line.lineId));
        row.insert(QStringLiteral("remove"), linesControl(scheduled, removeReason, tr3("Remove service", "移除服務", "移除服务")));
        return row;
    };
    // The reason shows the lock before the guest's limit, while "cap" carries the limit on its own
    // even when the lock is the reason.
    const auto addLineOf = [&](std::int64_t g) {
        const std::optional<QString> cap = refusalWords(a.lineAddRefusal(g));
        QVariantMap c = linesControl(scheduled, locked ? locked : cap, tr3("Add service", "新增服務", "新增服务"));
        c.insert(QStringLiteral("cap"), scheduled && cap ? *cap : QString());
        return c;
    };

    QVariantList sections;
    if (grouped) {
        std::vector<std::int64_t> order = a.people();
        // Moves the focused guest to the front and keeps the others in order: people 0, 1, 2 with
        // focus 2 become 2, 0, 1.
        if (focus) {
            order.erase(std::remove(order.begin(), order.end(), *focus), order.end());
            order.insert(order.begin(), *focus);
        }
        for (const std::int64_t g : order) {
            QVariantMap section;
            section.insert(QStringLiteral("guest"), static_cast<int>(g));
            const QString name = apptGuestNameAt(a, g, lang);
            section.insert(QStringLiteral("name"), name);
            section.insert(QStringLiteral("focus"), focus && *focus == g);
            section.insert(QStringLiteral("foldable"), focus.has_value());
            // Without a focus every section is open and none can be folded. With one, the set
            // decides.
            const bool open = !focus || (openGuests_ && openGuests_->count(g));
            section.insert(QStringLiteral("open"), open);
            QVariantList rows;
            // -1 means no segment seen yet, as offsets start at 0. Segments 30 to 60 and 90 to 150
            // give 30 and 150: the folded line shows the outer range, gaps included, whatever
            // order the segments come in.
            std::int64_t first = -1, last = -1;
            int count = 0;
            for (const auto& seg : segments) {
                if (seg.line.guestIndex != g)
                    continue;
                rows.push_back(rowOf(seg));
                first = first < 0 ? seg.startMin : std::min(first, seg.startMin);
                last = std::max(last, seg.endMin);
                ++count;
            }
            section.insert(QStringLiteral("rows"), rows);
            QString folded;
            // A guest without services has first and last still at -1, so no range may be
            // formatted for them.
            if (count == 0) {
                folded = tr3(QStringLiteral("%1 \u00b7 no services").arg(name), QStringLiteral("%1 \u00b7 沒有服務").arg(name),
                             QStringLiteral("%1 \u00b7 没有服务").arg(name));
            } else {
                const QString range = formatApptTime(start + first, use24) + QStringLiteral(" \u2013 ") + formatApptTime(start + last, use24);
                const QString n = QString::number(count);
                folded = tr3(count == 1 ? QStringLiteral("%1 \u00b7 1 service \u00b7 %2").arg(name, range)
                                        : QStringLiteral("%1 \u00b7 %2 services \u00b7 %3").arg(name, n, range),
                             QStringLiteral("%1 \u00b7 %2 項服務 \u00b7 %3").arg(name, n, range),
                             QStringLiteral("%1 \u00b7 %2 项服务 \u00b7 %3").arg(name, n, range));
            }
            section.insert(QStringLiteral("folded"), folded);
            // Offered only to a guest whose lines are out of turn, so the button disappears once
            // it has done its work.
            const bool guestInTurnOffered = canEditTiming() && a.isExplicitTiming() && a.isGroup() && !a.guestIsInTurn(g);
            section.insert(QStringLiteral("inTurn"), linesControl(guestInTurnOffered, std::nullopt, tr3("Back to in turn", "恢復依序", "恢复依序")));
            QVariantList actions;
            // A booker who is a customer has no record here and gets no actions; guests in the
            // list always have one.
            if (const std::optional<ApptGuestDto> record = guestAt(g)) {
                const bool link = scheduled;
                // Filling in a name is for appointments that are no longer scheduled, where
                // linking is not offered. While scheduled, linking takes its place, so the two
                // never appear together.
                if (record->isGuest && !link && canNameGuest() && ports_.askGuestName)
                    actions.push_back(QVariantMap{{QStringLiteral("kind"), QStringLiteral("rename")},
                                                  {QStringLiteral("label"), tr3("Fill in name", "填入真名", "填入真名")}});
                if (link)
                    actions.push_back(QVariantMap{{QStringLiteral("kind"), QStringLiteral("link")},
                                                  {QStringLiteral("label"), tr3("Choose or add customer", "選擇或新增客戶", "选择或新增客户")}});
                // The booker's section has no remove action; removeGuest refuses index 0 as well.
                if (scheduled && g != 0)
                    actions.push_back(QVariantMap{{QStringLiteral("kind"), QStringLiteral("remove")},
                                                  {QStringLiteral("label"), tr3("Remove guest", "移除這位", "移除这位")}});
            }
            section.insert(QStringLiteral("actions"), actions);
            section.insert(QStringLiteral("addLine"), addLineOf(g));
            sections.push_back(section);
        }
    } else {
        // A single named person needs no heading or folding: one open section for guest 0 holds
        // all the rows, whoever a segment belongs to.
        QVariantMap section;
        section.insert(QStringLiteral("guest"), 0);
        section.insert(QStringLiteral("open"), true);
        section.insert(QStringLiteral("plain"), true);
        QVariantList rows;
        for (const auto& seg : segments)
            rows.push_back(rowOf(seg));
        section.insert(QStringLiteral("rows"), rows);
        section.insert(QStringLiteral("addLine"), addLineOf(0));
        section.insert(QStringLiteral("actions"), QVariantList());
        sections.push_back(section);
    }
    card.insert(QStringLiteral("sections"), sections);
    // Comparing the whole map avoids telling the view to redraw when nothing visible has changed.
    // This must stay after the last insert, or a change made later would be missed.
    if (card == services_)
        return;
    services_ = card;
    emit servicesChanged();
}

// ---- the card's taps ----

void ApptDetailViewModel::editService(double lineId) {
    // Editing is handed to the attached hook, which gets the view-model and the line id; nothing
    // is detached or saved here.
    if (!busy_ && canEditTiming() && hooks_.editService)
        hooks_.editService(*this, static_cast<std::int64_t>(lineId));
}

void ApptDetailViewModel::addLine(int guestIndex) {
    // The tap tests the rules again because the item or the lock may have changed since the card
    // was last built.
    if (busy_ || !isScheduled() || timeLockedReason() || item_->lineAddRefusal(guestIndex))
        return;
    utils::detach(addLineFlow(self(), guestIndex), linesFailure(self(), "line_change"));
}

void ApptDetailViewModel::replaceLine(double lineId) {
    // There is no refusal to ask for here, as replacing leaves the guest's number of lines
    // unchanged. The flow itself gives up if the id no longer matches a line.
    if (busy_ || !isScheduled() || timeLockedReason())
        return;
    utils::detach(replaceLineFlow(self(), static_cast<std::int64_t>(lineId)), linesFailure(self(), "line_change"));
}

void ApptDetailViewModel::removeLine(double lineId) {
    // Converted once, so the refusal test and the flow speak of the same line.
    const auto id = static_cast<std::int64_t>(lineId);
    if (busy_ || !isScheduled() || timeLockedReason() || item_->lineRemovalRefusal(id))
        return;
    utils::detach(removeLineFlow(self(), id), linesFailure(self(), "line_change"));
}

} // namespace glimmerpad::appointment
