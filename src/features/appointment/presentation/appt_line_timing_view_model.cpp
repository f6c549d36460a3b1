/*
 * Holds a proposed timing as two numbers, the start as minutes after the booking's start and the
 * length without extra time, and derives every text and the saved answer from them. Steps and the
 * time picker change these numbers and emit changed, upon which QML reads the texts again. A
 * proposal is judged by one check, which both canSave and saveAnswer use. The answer leaves as a
 * QVariant map and is turned back into a timing by timingOfAnswer.
 */
#include "features/appointment/presentation/appt_line_timing_view_model.h"

#include "core/utils/detach.h"
#include "features/appointment/data/appt_item.h"
#include "shared/l10n/app_localizations.h"

#include <QCoreApplication>
#include <QEvent>
#include <QVariantMap>

#include <algorithm>

namespace glimmerpad::appointment {

ApptLineTimingViewModel::ApptLineTimingViewModel(LineTimingDialogSetup setup, QObject* parent)
    : QObject(parent), setup_(std::move(setup)) {
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
    start_ = setup_.initialTiming.startOffsetMin;
    base_ = setup_.initialTiming.durationOverrideMin.value_or(setup_.baseMinutes);
}

// A running pickStartRun holds its own reference to this flag and learns from it that the view
// model is gone.
ApptLineTimingViewModel::~ApptLineTimingViewModel() { *alive_ = false; }

std::int64_t ApptLineTimingViewModel::orderStartMin() const {
    return setup_.orderStart.time().hour() * 60 + setup_.orderStart.time().minute();
}

QString ApptLineTimingViewModel::at(std::int64_t minuteOfDay) const { return formatApptTime(minuteOfDay, setup_.use24h); }

booking::LineTiming ApptLineTimingViewModel::candidate() const {
    booking::LineTiming t;
    t.startOffsetMin = start_;
    // The override is set only when the length differs from the service's own, so stepping back to
    // that length gives a timing without one.
    if (base_ != setup_.baseMinutes)
        t.durationOverrideMin = base_;
    return t;
}

QString ApptLineTimingViewModel::beforeText() const {
    return tr3("A service can't start before the appointment (%1). To start earlier, change the appointment's date and time.",
               "服務不能早於預約開始時間（%1）。如要提早，請修改預約的日期和時間。",
               "服务不能早于预约开始时间（%1）。如要提早，请修改预约的日期和时间。")
        .arg(at(orderStartMin()));
}

std::optional<QString> ApptLineTimingViewModel::blockingProblem() const {
    // Tested before the caller's function, which therefore never sees a negative start.
    if (start_ < 0)
        return beforeText();
    return setup_.problemFor ? setup_.problemFor(candidate()) : std::nullopt;
}

QString ApptLineTimingViewModel::problemText() const {
    if (const auto problem = blockingProblem())
        return *problem;
    // The note about the booking's start can show while saving is still allowed: the step was
    // stopped at 0, which is a valid start.
    return hitOrderStart_ ? beforeText() : QString();
}

QString ApptLineTimingViewModel::rangeText() const {
    const std::int64_t from = orderStartMin() + start_;
    // The end includes the extra time. Example: booking at 14:00 (840), start 30, length 45, extra
    // 15 gives 870 to 930, so 14:30 to 15:30.
    return at(from) + QStringLiteral(" – ") + at(from + base_ + setup_.extraTimeMinutes);
}

QString ApptLineTimingViewModel::startText() const { return at(orderStartMin() + start_); }

QString ApptLineTimingViewModel::lengthText() const { return tr3("%1 min", "%1 分鐘", "%1 分钟").arg(base_); }

QString ApptLineTimingViewModel::extraText() const {
    if (setup_.extraTimeMinutes <= 0)
        return {};
    return tr3("+ %1 min processing / extra time", "+ %1 分鐘處理/額外時間", "+ %1 分钟处理/额外时间").arg(setup_.extraTimeMinutes);
}

void ApptLineTimingViewModel::stepStart(int delta) {
    // Must be worked out before the clamp hides it: from 5, a step of -10 sets the flag and leaves
    // the start at 0.
    hitOrderStart_ = start_ + delta < 0;
    start_ = std::clamp<std::int64_t>(start_ + delta, 0, 1439);
    emit changed();
}

void ApptLineTimingViewModel::stepLength(int delta) {
    hitOrderStart_ = false;
    base_ = std::clamp<std::int64_t>(base_ + delta, booking::kMinLineOverrideMinutes, booking::kMaxLineOverrideMinutes);
    emit changed();
}

void ApptLineTimingViewModel::pickStart() { utils::detach(pickStartRun(), {}); }

QCoro::Task<> ApptLineTimingViewModel::pickStartRun() {
    if (!setup_.pickTime)
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    const std::int64_t m = orderStartMin() + start_;
    // Wraps a start past midnight into a valid clock time: 23:30 (1410) plus 60 is 1470, shown as
    // 00:30. Adding 24 and 60 before the second modulo keeps both parts from being negative.
    const QTime initial(int(((m / 60) % 24 + 24) % 24), int((m % 60 + 60) % 60));
    const std::optional<QTime> picked = co_await setup_.pickTime(initial);
    if (!*alive || !picked)
        co_return;
    hitOrderStart_ = false;
    // Not clamped, unlike a step: with a booking at 14:00, picking 13:45 stores -15, which shows
    // the problem text and blocks Save.
    start_ = picked->hour() * 60 + picked->minute() - orderStartMin();
    emit changed();
}

std::optional<booking::LineTiming> ApptLineTimingViewModel::saved() const {
    const booking::LineTiming c = candidate();
    if (c == setup_.initialTiming)
        return std::nullopt;
    return c;
}

QVariant ApptLineTimingViewModel::saveAnswer() const {
    if (blockingProblem())
        return {};
    const auto result = saved();
    // The marker tells an unchanged timing from a blocked one, which returns an invalid QVariant;
    // timingOfAnswer reads both as none.
    if (!result)
        return QVariantMap{{"unchanged", true}};
    QVariantMap m{{"startOffsetMin", QVariant::fromValue(result->startOffsetMin)}};
    if (result->durationOverrideMin)
        m["durationOverrideMin"] = QVariant::fromValue(*result->durationOverrideMin);
    return m;
}

std::optional<booking::LineTiming> ApptLineTimingViewModel::timingOfAnswer(const QVariant& answer) {
    const QVariantMap m = answer.toMap();
    if (!m.contains("startOffsetMin"))
        return std::nullopt;
    booking::LineTiming t;
    t.startOffsetMin = m.value("startOffsetMin").toLongLong();
    if (m.contains("durationOverrideMin"))
        t.durationOverrideMin = m.value("durationOverrideMin").toLongLong();
    return t;
}

bool ApptLineTimingViewModel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::LanguageChange && watched == QCoreApplication::instance())
        emit changed();
    return QObject::eventFilter(watched, event);
}

} // namespace glimmerpad::appointment
