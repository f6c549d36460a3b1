/*
 * Holds the editable state of one weekday's shift as minutes since midnight: a start, an end and a
 * list of breaks. The constructor derives these from the stored work segments, and the edits
 * change them without checking how they fit together. Saving turns them back into segments, and
 * either stores a result and emits finished, or keeps an error code that the next edit of a time
 * or break clears. A view reads its texts and lists again after each changed signal and takes the
 * result after finished.
 */
#include "features/settings/presentation/shift_editor_view_model.h"

#include "core/utils/time_format.h"
#include "features/settings/presentation/store_info_editors.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/kit_dialogs.h"

#include <QTime>

#include <algorithm>

namespace glimmerpad::settings {

namespace {

QString shiftTimeText(int minutes) { return utils::formatTimeOfDay12h(minutes / 60, minutes % 60); }

} // namespace

// A code not matched above the last return gets the zero-minute text, so a new code needs its own
// branch.
QString shiftSegmentsErrorText(const std::string& code) {
    if (code == "endBeforeStart")
        return tr3("End time must be after start time", "結束時間必須晚於開始時間", "结束时间必须晚于开始时间");
    if (code == "breakOutsideShift")
        return tr3("Break must be within the shift window", "休息時段需在班次內", "休息时段需在班次内");
    if (code == "breakOverlap")
        return tr3("Breaks cannot overlap", "休息時段不可重疊", "休息时段不可重叠");
    return tr3("Break leaves a zero-minute work segment", "休息切到無工作時段", "休息切到无工作时段");
}

ShiftEditorViewModel::ShiftEditorViewModel(int weekday, std::vector<staff::WeeklyShift> rows, KitDialogs* dialogs,
                                           QObject* parent)
    : QObject(parent), weekday_(weekday), editing_(!rows.empty()), applyDays_({weekday}), dialogs_(dialogs) {
    // The shift's start comes from the first row and its end from the last, so the order matters:
    // rows 780-1080 and 540-720 sort to start 540 and end 1080.
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.startMinute < b.startMinute; });
    if (!rows.empty()) {
        start_ = rows.front().startMinute;
        end_ = rows.back().endMinute;
        breaks_ = staff::breaksFromSegments(rows);
    }
}

ShiftEditorViewModel::~ShiftEditorViewModel() {
    *alive_ = false;
}

QString ShiftEditorViewModel::title() const {
    return editing_ ? tr3("Edit shift", "編輯班次", "编辑班次") : tr3("Add shift", "新增班次", "新增班次");
}

QString ShiftEditorViewModel::startText() const { return shiftTimeText(start_); }

QString ShiftEditorViewModel::endText() const { return shiftTimeText(end_); }

QVariantList ShiftEditorViewModel::breaks() const {
    QVariantList out;
    for (std::size_t i = 0; i < breaks_.size(); ++i) {
        QVariantMap b;
        // The number is the position in the list, so removing the first break turns "Break 2" into
        // "Break 1".
        b.insert(QStringLiteral("label"), tr3("Break ", "休息 ", "休息 ") + QString::number(i + 1));
        b.insert(QStringLiteral("startText"), shiftTimeText(breaks_[i].startMinute));
        b.insert(QStringLiteral("endText"), shiftTimeText(breaks_[i].endMinute));
        out.append(b);
    }
    return out;
}

QVariantList ShiftEditorViewModel::days() const {
    QVariantList out;
    for (int d : {7, 1, 2, 3, 4, 5, 6}) {
        QVariantMap day;
        day.insert(QStringLiteral("weekday"), d);
        day.insert(QStringLiteral("label"), weekdayShortLabel(d));
        day.insert(QStringLiteral("selected"), std::find(applyDays_.begin(), applyDays_.end(), d) != applyDays_.end());
        out.append(day);
    }
    return out;
}

QString ShiftEditorViewModel::errorText() const { return errorCode_ ? shiftSegmentsErrorText(*errorCode_) : QString(); }

void ShiftEditorViewModel::setStart(int minute) {
    start_ = minute;
    errorCode_.reset();
    emit changed();
}

void ShiftEditorViewModel::setEnd(int minute) {
    end_ = minute;
    errorCode_.reset();
    emit changed();
}

void ShiftEditorViewModel::setBreak(int index, int startMinute, int endMinute) {
    if (index < 0 || index >= static_cast<int>(breaks_.size()))
        return;
    breaks_[static_cast<std::size_t>(index)] = staff::BreakWindow{startMinute, endMinute};
    errorCode_.reset();
    emit changed();
}

void ShiftEditorViewModel::addBreak() {
    // The new break is 720 to 780, whatever the shift's hours or the other breaks; conflicts come
    // up only on save.
    breaks_.push_back(staff::BreakWindow{12 * 60, 13 * 60});
    errorCode_.reset();
    emit changed();
}

void ShiftEditorViewModel::removeBreak(int index) {
    if (index < 0 || index >= static_cast<int>(breaks_.size()))
        return;
    breaks_.erase(breaks_.begin() + index);
    errorCode_.reset();
    emit changed();
}

// The last weekday chosen cannot be let go.
void ShiftEditorViewModel::toggleDay(int weekday) {
    const auto it = std::find(applyDays_.begin(), applyDays_.end(), weekday);
    if (it == applyDays_.end())
        applyDays_.push_back(weekday);
    else if (applyDays_.size() > 1)
        applyDays_.erase(it);
    // Emitted even when the last day was kept, so a view that already flipped its mark reads the
    // true state again.
    emit changed();
}

void ShiftEditorViewModel::pick(const QString& which, int index) { runPick(which, index); }

// The name is taken by value because the coroutine outlives the call that started it.
QCoro::Task<> ShiftEditorViewModel::runPick(QString which, int index) {
    if (!dialogs_)
        co_return;
    const bool breakTime = which.startsWith(u"break");
    if (breakTime && (index < 0 || index >= static_cast<int>(breaks_.size())))
        co_return;
    const int current = which == u"start"        ? start_
                        : which == u"end"        ? end_
                        : which == u"breakStart" ? breaks_[static_cast<std::size_t>(index)].startMinute
                                                 : breaks_[static_cast<std::size_t>(index)].endMinute;
    // The destructor sets this shared flag to false. The coroutine's own copy stays readable after
    // the view model is gone, so it is checked before any member is touched again.
    const auto alive = alive_;
    // QTime accepts hours 0 to 23 only, so an end of 1440 opens the picker at 0:00.
    const std::optional<QTime> picked =
        co_await dialogs_->pickTime(QTime((current / 60) % 24, current % 60), KitDialogs::Clock::Force12Hour);
    if (!picked || !*alive)
        co_return;
    const int minute = picked->hour() * 60 + picked->minute();
    if (which == u"start")
        setStart(minute);
    else if (which == u"end")
        setEnd(minute);
    else if (index < static_cast<int>(breaks_.size())) {
        // The list may have changed while the dialog was open, so the index is checked again and
        // the break read afresh; the edge not picked keeps its current value.
        const staff::BreakWindow b = breaks_[static_cast<std::size_t>(index)];
        setBreak(index, which == u"breakStart" ? minute : b.startMinute, which == u"breakStart" ? b.endMinute : minute);
    }
}

void ShiftEditorViewModel::save() {
    try {
        ShiftEditResult r;
        // Throws ShiftSegmentsError when the times do not fit, before result_ is assigned, so a
        // failed save leaves result_ as it was and the editor open for correction.
        r.segments = staff::computeSegments(weekday_, start_, end_, breaks_);
        r.applyDays = applyDays_;
        result_ = std::move(r);
    } catch (const staff::ShiftSegmentsError& e) {
        errorCode_ = e.code();
        emit changed();
        return;
    }
    emit finished();
}

// Skips the segment check, so a shift can be cleared even while the edited times are invalid. The
// clearing covers every chosen day, not just the one the editor was opened for.
void ShiftEditorViewModel::remove() {
    ShiftEditResult r;
    r.cleared = true;
    r.applyDays = applyDays_;
    result_ = std::move(r);
    emit finished();
}

} // namespace glimmerpad::settings
