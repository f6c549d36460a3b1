/*
 * Works out what an edit of one service does to the appointment's timeline, and holds the state of
 * the dialog in which it is made. The free functions rebuild the timeline with the edit applied
 * and turn a problem into a sentence. The view model keeps the start, staff and base length, and
 * edit() expresses them as differences from the stored line. User changes run through update(),
 * which drops an outdated preview and has previewLoop fetch a new one. The staff lists stay empty
 * until loadPickerData has delivered a source, and resultOf tests the state again before it
 * accepts the dialog's answer.
 */
#include "features/appointment/presentation/appt_service_edit_view_model.h"

#include "core/booking/explicit_timing.h"
#include "core/models/extra_times.h"
#include "core/utils/detach.h"
#include "features/appointment/data/appointment_refusal_texts.h"
#include "features/appointment/data/appt_guest_labels.h"
#include "shared/l10n/app_localizations.h"

#include <QCoreApplication>
#include <QEvent>
#include <QVariantMap>

#include <algorithm>

namespace glimmerpad::appointment {

namespace {

// The pointer leads into item.services and holds only as long as that list is unchanged; null when
// the id is not there.
const ApptServiceDto* serviceEditLine(const ApptItem& item, std::int64_t lineId) {
    for (const auto& s : item.services)
        if (s.id == lineId)
            return &s;
    return nullptr;
}

// Tests the outer optional, so clearing an override counts as a timing change too.
bool editChangesTiming(const ApptLineEdit& edit) { return edit.startOffsetMin || edit.durationOverrideMin; }

// Extra times that computeApptBlock rejects with invalid_argument are left out, and the block is
// the base length alone; other exceptions pass on.
models::ApptBlock serviceEditBlock(std::int64_t base, const std::optional<QString>& extraTimesJson) {
    const std::optional<std::string> text =
        extraTimesJson ? std::optional<std::string>(extraTimesJson->toStdString()) : std::nullopt;
    try {
        return models::computeApptBlock(base, text);
    } catch (const std::invalid_argument&) {
        return models::apptBlockFromSegments(base, {});
    }
}

// moveText compares this sentence with problemText, so both sides have to get it from here.
QString beforeAppointmentText(const ApptItem& item, bool use24h) {
    return tr3(QStringLiteral("A service can't start before the appointment (%1). To start earlier, change the "
                              "appointment's date and time."),
               QStringLiteral("服務不能早於預約開始時間（%1）。如要提早，請修改預約的日期和時間。"),
               QStringLiteral("服务不能早于预约开始时间（%1）。如要提早，请修改预约的日期和时间。"))
        .arg(formatApptTime(item.startMinuteOfDay(), use24h));
}

QString timeOfConflict(const QDateTime& t, bool use24h) {
    return formatApptTime(t.time().hour() * 60 + t.time().minute(), use24h);
}

} // namespace

// The expected starts are compared as instants, so the same moment in two time zones counts as
// equal. For the length, "not set" and "set but empty" are different edits.
bool sameLineEdit(const ApptLineEdit& a, const ApptLineEdit& b) {
    const bool starts = a.expectedStart.has_value() == b.expectedStart.has_value() &&
                        (!a.expectedStart || a.expectedStart->toMSecsSinceEpoch() == b.expectedStart->toMSecsSinceEpoch());
    return a.lineId == b.lineId && a.staffId == b.staffId && a.startOffsetMin == b.startOffsetMin &&
           a.durationOverrideMin == b.durationOverrideMin && a.moveStartToFirstService == b.moveStartToFirstService && starts;
}

ApptLineEdit withStartMovedToFirstService(ApptLineEdit edit, const QDateTime& expectedStart) {
    edit.moveStartToFirstService = true;
    edit.expectedStart = expectedStart;
    return edit;
}

// Pins each line to an explicit start: the edited one to its new offset, the others to where they
// begin now. Lengthening a service therefore does not push the next one back. With services at 0
// to 30 and 30 to 60, 15 minutes more on the first gives 0 to 45 while the second still begins at
// 30, an overlap if one person does both.
booking::ServiceTimeline timelineAfterTimingEdit(const ApptItem& item, const ApptServiceDto& line, const ApptLineEdit& edit) {
    // A set override replaces the stored one even when it is empty inside. Stored 60, service base
    // 45 and a cleared override give a block built on 45.
    std::optional<std::int64_t> newBase = edit.durationOverrideMin ? *edit.durationOverrideMin : line.durationOverrideMin;
    const models::ApptBlock block = serviceEditBlock(newBase.value_or(line.serviceBaseMin), line.extraTimesJson);
    std::vector<booking::TimelineLine> copies;
    for (const auto& segment : item.timeline().segments) {
        booking::TimelineLine copy = segment.line;
        if (segment.line.lineId == line.id) {
            copy.staffId = edit.staffId.value_or(segment.line.staffId);
            copy.startOffsetMin = edit.startOffsetMin ? *edit.startOffsetMin
                                                      : segment.line.startOffsetMin.value_or(segment.startMin);
            // Both lengths come from the same recomputed block, so they match the new base and the
            // line's extra times.
            copy.totalMin = block.totalBlockMin();
            copy.strictMin = block.strictBlockMin();
        } else {
            copy.startOffsetMin = segment.line.startOffsetMin.value_or(segment.startMin);
        }
        copies.push_back(copy);
    }
    return booking::ServiceTimeline::compute(copies);
}

// No value means nothing to report, which includes a line that is not in the item. A negative
// start is answered first, before any timeline is built.
std::optional<QString> apptServiceEditProblem(const ApptItem& item, const ApptLineEdit& edit,
                                              const std::vector<staff::StaffDto>& activeStaff, bool use24h) {
    const ApptServiceDto* line = serviceEditLine(item, edit.lineId);
    if (!line)
        return std::nullopt;
    if (edit.startOffsetMin && *edit.startOffsetMin < 0)
        return beforeAppointmentText(item, use24h);
    booking::ServiceTimeline timeline;
    if (editChangesTiming(edit)) {
        timeline = timelineAfterTimingEdit(item, *line, edit);
    } else {
        // A change of staff alone keeps the timeline's own layout and only swaps the person. If
        // that is neither explicit nor a party, there is nothing to check.
        std::map<std::int64_t, std::int64_t> staff;
        if (edit.staffId)
            staff[line->id] = *edit.staffId;
        timeline = item.buildTimeline(staff);
        if (!timeline.isExplicit && !timeline.isParty())
            return std::nullopt;
    }
    const std::optional<booking::TimingProblem> problem = booking::checkExplicitTimeline(timeline);
    if (problem == booking::TimingProblem::orderTooLong)
        return tr3("This appointment would last longer than a day. Make it shorter.", "此預約會超過一天，請縮短。",
                   "此预约会超过一天，请缩短。");
    // Apart from the length of the whole order, only an overlap of one person's services gets a
    // sentence; other results count as no problem here.
    if (problem != booking::TimingProblem::sameStaffOverlap)
        return std::nullopt;
    const std::optional<std::int64_t> staffId = booking::overlappingStaffId(timeline);
    QString name;
    if (staffId) {
        for (const auto& s : activeStaff)
            if (s.id == *staffId) {
                name = s.name;
                break;
            }
        // Covers a person who is not in the active list but whose name is stored with a service of
        // this appointment. Without a name the sentence speaks of one technician.
        if (name.isEmpty())
            for (const auto& s : item.services)
                if (s.staffId == *staffId && !s.staffName.isEmpty()) {
                    name = s.staffName;
                    break;
                }
    }
    if (name.isEmpty())
        return tr3("One technician would be doing two services of this appointment at the same time.",
                   "同一位技師會在同一時間做此預約的兩項服務。", "同一位技师会在同一时间做此预约的两项服务。");
    return tr3(QStringLiteral("%1 cannot do two services at the same time"), QStringLiteral("%1 不能同時做兩個服務"),
               QStringLiteral("%1 不能同时做两个服务"))
        .arg(name);
}

// Minutes between the appointment start and its earliest service after the edit, or 0 when the
// timing is not touched. With services at 0 and 30, moving the first to 45 gives min(45, 30) = 30,
// so the gap can be smaller than the offset that was entered.
std::int64_t apptServiceEditLeadingGap(const ApptItem& item, const ApptLineEdit& edit) {
    const ApptServiceDto* line = serviceEditLine(item, edit.lineId);
    if (!line || !editChangesTiming(edit))
        return 0;
    const booking::ServiceTimeline timeline = timelineAfterTimingEdit(item, *line, edit);
    if (timeline.segments.empty())
        return 0;
    // Takes the smallest start over all segments instead of trusting the first one to be earliest.
    std::int64_t earliest = timeline.segments.front().line.startOffsetMin.value_or(timeline.segments.front().startMin);
    for (const auto& s : timeline.segments)
        earliest = std::min(earliest, s.line.startOffsetMin.value_or(s.startMin));
    return std::max<std::int64_t>(0, earliest);
}

// ---- the dialog ----

ApptServiceEditViewModel::ApptServiceEditViewModel(ApptServiceEditSetup setup, QObject* parent)
    : QObject(parent), setup_(std::move(setup)) {
    // The application object receives LanguageChange when a translator is installed, so the filter
    // sits there and the texts can be read again.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
    const ApptItem& item = *setup_.item;
    if (const ApptServiceDto* l = serviceEditLine(item, setup_.segment.line.lineId))
        line_ = *l;
    // The stored offset wins; a line without one begins where the timeline placed it.
    initialStart_ = setup_.segment.line.startOffsetMin.value_or(setup_.segment.startMin);
    start_ = initialStart_;
    lastValidStart_ = initialStart_;
    staffId_ = line_.staffId;
    base_ = line_.durationOverrideMin.value_or(line_.serviceBaseMin);
    // The part of the block beyond the line's duration, with 45 used when the line has no positive
    // duration. A total of 75 and a duration of 60 give 15. It stays fixed while base_ changes.
    extra_ = setup_.segment.line.totalMin - (line_.durationMin > 0 ? line_.durationMin : 45);
    lineMoment_ = item.lineMoment(initialStart_);
}

ApptServiceEditViewModel::~ApptServiceEditViewModel() = default;

bool ApptServiceEditViewModel::eventFilter(QObject* watched, QEvent* event) {
    // A filter on the application object sees events of other objects as well, hence the check of
    // watched.
    if (event->type() == QEvent::LanguageChange && watched == QCoreApplication::instance())
        emit changed();
    return QObject::eventFilter(watched, event);
}

// Callables and the moment are copied before the first await, because the dialog may be destroyed
// while one is running; members are touched only after alive was tested. The two loads fail
// separately: without categories the staff source is still fetched.
QCoro::Task<> ApptServiceEditViewModel::loadPickerData() {
    QPointer<ApptServiceEditViewModel> alive(this);
    auto sourceAt = setup_.staffSourceAt;
    auto categories = setup_.serviceCategories;
    const QDateTime at = lineMoment_;
    if (categories) {
        std::optional<std::map<std::int64_t, std::int64_t>> map;
        try {
            map = co_await categories();
        } catch (...) {
            map.reset();
        }
        if (!alive)
            co_return;
        categories_ = map;
    }
    if (sourceAt) {
        std::optional<staff::StaffPickerSource> source;
        try {
            source = co_await sourceAt(at);
        } catch (...) {
            source.reset();
        }
        if (!alive)
            co_return;
        source_ = source;
    }
    emit changed();
}

std::int64_t ApptServiceEditViewModel::apptStartMin() const { return setup_.item->startMinuteOfDay(); }

QString ApptServiceEditViewModel::beforeText() const { return beforeAppointmentText(*setup_.item, setup_.use24h); }

QString ApptServiceEditViewModel::serviceTitle() const {
    if (!setup_.item->isParty())
        return line_.serviceName;
    return apptGuestNameAt(*setup_.item, line_.guestIndex, activeLanguage()) + QStringLiteral(" · ") + line_.serviceName;
}

// While the start lies before the appointment, the range keeps showing the last start that was not
// negative. For an appointment at 10:00 with start_ -30, last valid start 0, base 45 and extra 15,
// it reads 10:00 to 11:00.
QString ApptServiceEditViewModel::rangeText() const {
    const std::int64_t start = apptStartMin() + (start_ < 0 ? lastValidStart_ : start_);
    return formatApptTime(start, setup_.use24h) + QStringLiteral(" – ") +
           formatApptTime(start + base_ + extra_, setup_.use24h);
}

// The line's stored name belongs to its original person, so it serves only while that person is
// selected; for anyone else missing from the active list the name is empty.
QString ApptServiceEditViewModel::staffName() const {
    if (setup_.activeStaff)
        for (const auto& s : setup_.activeStaff())
            if (s.id == staffId_)
                return s.name;
    return staffId_ == line_.staffId ? line_.staffName : QString();
}

QString ApptServiceEditViewModel::staffFieldLabel() const {
    return tr3(QStringLiteral("Staff for %1"), QStringLiteral("%1 的員工"), QStringLiteral("%1 的员工")).arg(line_.serviceName);
}

// Shows the picked start even when it is negative, unlike rangeText.
QString ApptServiceEditViewModel::startText() const { return formatApptTime(apptStartMin() + start_, setup_.use24h); }

QString ApptServiceEditViewModel::lengthText() const {
    return tr3(QStringLiteral("%1 min"), QStringLiteral("%1 分鐘"), QStringLiteral("%1 分钟")).arg(base_);
}

// Other refusals do not count, so they neither show as busy nor block canSave.
bool ApptServiceEditViewModel::previewIsStaffConflict() const {
    return preview_ && !preview_->ok && preview_->refusal && preview_->refusal->isStaffConflict();
}

// Empty while no preview is there, and also for a refusal that is not about staff.
QString ApptServiceEditViewModel::statusKind() const {
    if (!preview_)
        return {};
    if (preview_->ok)
        return QStringLiteral("free");
    if (previewIsStaffConflict())
        return QStringLiteral("busy");
    return {};
}

QString ApptServiceEditViewModel::statusText() const {
    const QString kind = statusKind();
    if (kind == QLatin1String("free")) {
        const QString name = staffName().isEmpty() ? line_.staffName : staffName();
        return tr3(QStringLiteral("%1 is free"), QStringLiteral("%1 有空"), QStringLiteral("%1 有空")).arg(name);
    }
    // "busy" implies that preview_ and its refusal are set, so both can be read without a further
    // test.
    if (kind == QLatin1String("busy")) {
        if (!preview_->refusal->conflicts.empty())
            return apptConflictText(preview_->refusal->conflicts.front(), activeLanguage(), setup_.use24h);
        return tr3("This time slot conflicts with an existing appointment", "此時段與現有預約衝突", "此时段与现有预约冲突");
    }
    return {};
}

// None when the categories could not be loaded or do not know this service.
std::optional<std::int64_t> ApptServiceEditViewModel::categoryId() const {
    if (!categories_)
        return std::nullopt;
    auto it = categories_->find(line_.serviceId);
    if (it == categories_->end())
        return std::nullopt;
    return it->second;
}

std::optional<staff::StaffPickerList> ApptServiceEditViewModel::pickerList(const std::map<std::int64_t, QString>& busyBy) const {
    if (!source_)
        return std::nullopt;
    return staff::buildStaffPickerList(source_->active, source_->all, staff::StaffPickerBasis::window, categoryId(),
                                       source_->onDuty, busyBy, staffId_);
}

// Everyone the picker could list, available or not, so that one preview tells who is busy. The
// list is built without busy labels because that is what the preview has yet to find out.
std::vector<std::int64_t> ApptServiceEditViewModel::pickerPeople() const {
    std::vector<std::int64_t> people;
    if (!setup_.canChangeStaff)
        return people;
    const std::optional<staff::StaffPickerList> list = pickerList({});
    if (!list)
        return people;
    for (const auto& e : list->available)
        people.push_back(e.staff.id);
    for (const auto& e : list->unavailable)
        people.push_back(e.staff.id);
    return people;
}

// An entry with an empty label still marks the person as busy: the key counts, not the text. With
// several conflicts the label shows the times of the first.
std::map<std::int64_t, QString> ApptServiceEditViewModel::busyLabels() const {
    std::map<std::int64_t, QString> labels;
    if (!preview_)
        return labels;
    for (const auto& [staffId, conflicts] : preview_->busyStaff) {
        if (conflicts.empty()) {
            labels[staffId] = QString();
            continue;
        }
        labels[staffId] = tr3(QStringLiteral("Busy %1–%2"), QStringLiteral("%1–%2 忙碌"), QStringLiteral("%1–%2 忙碌"))
                              .arg(timeOfConflict(conflicts.front().scheduledAt, setup_.use24h),
                                   timeOfConflict(conflicts.front().endAt, setup_.use24h));
    }
    return labels;
}

// Up to three people to switch to, offered only while the selected one is in conflict.
QVariantList ApptServiceEditViewModel::freeStaff() const {
    QVariantList out;
    if (!previewIsStaffConflict() || !setup_.canChangeStaff)
        return out;
    const std::optional<staff::StaffPickerList> list = pickerList(busyLabels());
    if (!list)
        return out;
    for (const auto& e : list->available) {
        if (out.size() >= 3)
            break;
        const std::int64_t id = e.staff.id;
        // Someone the preview was not asked about is missing from busyStaff too, so absence proves
        // free time only for those in previewPeople_.
        if (!previewPeople_.count(id) || preview_->busyStaff.count(id) || id == staffId_)
            continue;
        QVariantMap m;
        m.insert(QStringLiteral("id"), qint64(id));
        m.insert(QStringLiteral("label"),
                 tr3(QStringLiteral("%1 is free"), QStringLiteral("%1 有空"), QStringLiteral("%1 有空")).arg(e.staff.name));
        out.push_back(m);
    }
    return out;
}

QString ApptServiceEditViewModel::extraText() const {
    if (extra_ <= 0)
        return {};
    return tr3(QStringLiteral("+ %1 min processing / extra time"), QStringLiteral("+ %1 分鐘處理/額外時間"),
               QStringLiteral("+ %1 分钟处理/额外时间"))
        .arg(extra_);
}

std::optional<QString> ApptServiceEditViewModel::editProblem() const {
    const std::vector<staff::StaffDto> active = setup_.activeStaff ? setup_.activeStaff() : std::vector<staff::StaffDto>{};
    return apptServiceEditProblem(*setup_.item, edit(), active, setup_.use24h);
}

// A real problem comes before the note that a step was held at 0. That note does not block saving,
// since canSave looks at editProblem alone.
QString ApptServiceEditViewModel::problemText() const {
    if (const std::optional<QString> problem = editProblem())
        return *problem;
    if (startClamped_)
        return beforeText();
    return {};
}

// Also the gate for the "move" answer in resultOf. The line must have begun at offset 0, so that
// its picked time can stand for the new appointment start: for 10:00 and a picked 9:30, start_ is
// -30 and the text names 600 - 30 = 570, which is 9:30.
QString ApptServiceEditViewModel::moveText() const {
    // Only a picked time before the appointment: a start held at 0 by a step would "move" it to
    // where it already is.
    if (start_ >= 0 || !setup_.canChangeTime || setup_.item->status != ApptStatus::scheduled || initialStart_ != 0)
        return {};
    // The offer appears only beside the sentence it solves, not next to another problem.
    if (problemText() != beforeText())
        return {};
    return tr3(QStringLiteral("Move the whole appointment to %1"), QStringLiteral("把整個預約改到 %1"),
               QStringLiteral("把整个预约改到 %1"))
        .arg(formatApptTime(apptStartMin() + start_, setup_.use24h));
}

// A missing preview does not block saving, so the user need not wait for the reply.
bool ApptServiceEditViewModel::canSave() const { return !editProblem() && !unchanged() && !previewIsStaffConflict(); }

// Sets only what differs from the stored line; an untouched dialog gives an edit with nothing but
// the line id.
ApptLineEdit ApptServiceEditViewModel::edit() const {
    ApptLineEdit e;
    e.lineId = line_.id;
    // A length equal to the service's own base is expressed as no override. With base 45 and a
    // stored override of 60, choosing 45 sets the field to an empty inner value, which clears the
    // override, while going back to 60 leaves the field unset.
    const std::optional<std::int64_t> candidate =
        base_ == line_.serviceBaseMin ? std::nullopt : std::optional<std::int64_t>(base_);
    if (candidate != line_.durationOverrideMin)
        e.durationOverrideMin = candidate;
    if (staffId_ != line_.staffId)
        e.staffId = staffId_;
    if (start_ != initialStart_)
        e.startOffsetMin = start_;
    return e;
}

bool ApptServiceEditViewModel::unchanged() const {
    ApptLineEdit bare;
    bare.lineId = line_.id;
    return sameLineEdit(edit(), bare);
}

// Takes edit() before and after the change, so state that edit() depends on should be altered
// inside the callable; otherwise the old preview would stay beside a new edit.
template <class Change>
void ApptServiceEditViewModel::update(Change&& change) {
    const ApptLineEdit before = edit();
    change();
    if (!sameLineEdit(before, edit())) {
        // Dropped before the signal, so no listener reads a status that belongs to the former
        // edit.
        preview_.reset();
        emit changed();
        refreshPreview();
    } else {
        // Still signalled, because startClamped_ may have changed although the edit did not.
        emit changed();
    }
}

// Remembers the last start that was not negative for rangeText.
void ApptServiceEditViewModel::setStart(std::int64_t value) {
    start_ = value;
    if (value >= 0)
        lastValidStart_ = value;
}

// Steps stay within 0 to 1439 minutes after the appointment start. From 5, a step of -15 would
// give -10, so the start becomes 0 and problemText explains why it went no further.
void ApptServiceEditViewModel::stepStart(int delta) {
    if (!setup_.canChangeTime)
        return;
    update([this, delta] {
        // Has to come before setStart, which overwrites the start_ it is computed from.
        startClamped_ = start_ + delta < 0;
        setStart(std::clamp<std::int64_t>(start_ + delta, 0, 1439));
    });
}

void ApptServiceEditViewModel::stepLength(int delta) {
    if (!setup_.canChangeTime)
        return;
    update([this, delta] {
        startClamped_ = false;
        // Limits the base length to 5 to 480 minutes; the extra time comes on top.
        base_ = std::clamp<std::int64_t>(base_ + delta, 5, 480);
    });
}

void ApptServiceEditViewModel::chooseStaff(qint64 staffId) {
    if (!setup_.canChangeStaff)
        return;
    update([this, staffId] {
        startClamped_ = false;
        staffId_ = staffId;
    });
}

void ApptServiceEditViewModel::pickStart() { utils::detach(pickStartRun(), {}); }

QCoro::Task<> ApptServiceEditViewModel::pickStartRun() {
    if (!setup_.canChangeTime || !setup_.pickTime)
        co_return;
    QPointer<ApptServiceEditViewModel> alive(this);
    auto pick = setup_.pickTime;
    const std::int64_t minute = apptStartMin() + start_;
    // The picker takes a time of day, so a start past midnight is wrapped: 23:30 plus 60 minutes
    // is 1470, which gives 0:30.
    const QTime initial(int(((minute / 60) % 24 + 24) % 24), int((minute % 60 + 60) % 60));
    const bool use24h = setup_.use24h;
    const std::optional<QTime> picked = co_await pick(initial, use24h);
    if (!picked || !alive)
        co_return;
    update([this, picked] {
        startClamped_ = false;
        // Not clamped, unlike a step: 9:15 for an appointment at 10:00 gives 555 - 600 = -45. A
        // negative start is what brings up the "before the appointment" sentence and the offer to
        // move everything.
        setStart(picked->hour() * 60 + picked->minute() - apptStartMin());
    });
}

void ApptServiceEditViewModel::pickStaff() { utils::detach(pickStaffRun(), {}); }

QCoro::Task<> ApptServiceEditViewModel::pickStaffRun() {
    if (!setup_.canChangeStaff || !setup_.pickStaff)
        co_return;
    QPointer<ApptServiceEditViewModel> alive(this);
    auto pick = setup_.pickStaff;
    ApptStaffPickRequest request;
    request.title = staffFieldLabel();
    request.categoryId = categoryId();
    request.at = lineMoment_;
    request.currentStaffId = staffId_;
    // Labels come from the latest preview; without one, nobody is marked busy.
    request.busyBy = busyLabels();
    const std::optional<std::int64_t> picked = co_await pick(std::move(request));
    // Picking the same person again ends here, without a change signal.
    if (!picked || !alive || *picked == staffId_)
        co_return;
    chooseStaff(*picked);
}

// Keeps to one running loop. A call during a request only leaves a note in previewAgain_, and the
// loop decides after the reply whether to ask again.
void ApptServiceEditViewModel::refreshPreview() {
    if (previewing_) {
        previewAgain_ = true;
        return;
    }
    previewing_ = true;
    // A failed preview passes on to here: the dialog then simply has none.
    utils::detach(previewLoop(this, this), [alive = QPointer<ApptServiceEditViewModel>(this)](std::exception_ptr) {
        // Without this reset a failed request would leave previewing_ set, and later edits would
        // never start a new loop.
        if (alive)
            alive->previewing_ = false;
    });
}

// After the await, self may point to a destroyed object, so alive is tested before it is used
// again. If the length changes while a staff edit is being previewed, the reply no longer fits
// edit(), is thrown away, and the loop sends the newer edit.
QCoro::Task<> ApptServiceEditViewModel::previewLoop(ApptServiceEditViewModel* self, QPointer<ApptServiceEditViewModel> alive) {
    auto preview = self->setup_.preview;
    do {
        // Cleared before the edit is read, so a change that arrives during the request is noticed
        // afterwards.
        self->previewAgain_ = false;
        // An edit taken back to the stored values needs no request; update() has already dropped
        // the former preview.
        if (self->unchanged() || !preview) {
            self->previewing_ = false;
            co_return;
        }
        const ApptLineEdit sent = self->edit();
        const std::vector<std::int64_t> people = self->pickerPeople();
        std::optional<EditLinePreview> reply = co_await preview(sent, people);
        if (!alive)
            co_return;
        // Compares the edits instead of looking at the flag: a change that was undone during the
        // request makes the reply fit again, and no second request is sent.
        if (sameLineEdit(self->edit(), sent)) {
            self->preview_ = std::move(reply);
            // Kept together with the reply, because freeStaff must know who was asked.
            self->previewPeople_ = std::set<std::int64_t>(people.begin(), people.end());
            self->previewAgain_ = false;
            emit self->changed();
            break;
        }
    } while (self->previewAgain_);
    self->previewing_ = false;
}

// Checks the answer against the present state, so "save" or "move" gives a result only while the
// dialog would offer it. Anything else, such as a dismissed dialog, gives none, and editService
// then stops.
std::optional<ApptServiceEditResult> ApptServiceEditViewModel::resultOf(const QVariant& answer) const {
    const QString text = answer.toString();
    if (text == QLatin1String("save") && canSave()) {
        ApptServiceEditResult r;
        r.kind = ApptServiceEditResult::Kind::save;
        r.edit = edit();
        return r;
    }
    if (text == QLatin1String("move") && !moveText().isEmpty()) {
        ApptServiceEditResult r;
        r.kind = ApptServiceEditResult::Kind::moveAppointment;
        r.start = setup_.item->lineMoment(start_);
        return r;
    }
    return std::nullopt;
}

} // namespace glimmerpad::appointment
