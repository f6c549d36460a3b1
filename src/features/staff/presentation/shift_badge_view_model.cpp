/*
 * Feeds the top bar's badge and pill from the staff session and three queries: the cash session,
 * the shift day and the open clocks. The constructor wires the queries to data changes, and
 * opening a popover reloads what it shows. The shift popover first shows kept data and then the
 * fetched day, both through showDay. Popovers and the clock dialogs run as coroutines on the
 * dialog host; their flags are set before the wait, so a second tap sees them open, and alive_ is
 * tested afterwards.
 */
#include "features/staff/presentation/shift_badge_view_model.h"

#include "core/network/client/api_client.h"
#include "core/utils/color_utils.h"
#include "core/utils/name_utils.h"
#include "features/staff/data/cash_session_port.h"
#include "features/staff/data/staff_schedule_cache.h"
#include "features/staff/data/staff_session_service.h"
#include "features/staff/data/time_clock_repository.h"
#include "features/staff/presentation/clock_pin_dialog_view_model.h"
#include "features/staff/presentation/clock_roster_view_model.h"
#include "features/staff/presentation/staff_refusals.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/kit_dialogs.h"

#include <QDebug>
#include <QUrl>
#include <QVariantMap>

namespace glimmerpad::staff {

namespace {

QUrl badgeDialogUrl(const char* file) {
    return QUrl(QStringLiteral("qrc:/Glimmerpad/features/staff/presentation/") + QString::fromLatin1(file));
}

// Outside the coroutines: GCC 12 mishandles braced initialisers in a coroutine frame.
QVariantMap popoverProperties(QObject* vm, QObject* anchor) {
    return {{QStringLiteral("vm"), QVariant::fromValue(vm)}, {QStringLiteral("anchorItem"), QVariant::fromValue(anchor)}};
}

QVariantMap badgeVmProperties(QObject* vm) { return {{QStringLiteral("vm"), QVariant::fromValue(vm)}}; }

// Passes on just the three keys the toast takes; a key missing from the feedback arrives as an
// invalid QVariant.
QVariantMap feedbackToastProperties(const QVariantMap& feedback) {
    return {{QStringLiteral("clockIn"), feedback.value(QStringLiteral("clockIn"))},
            {QStringLiteral("title"), feedback.value(QStringLiteral("title"))},
            {QStringLiteral("message"), feedback.value(QStringLiteral("message"))}};
}

} // namespace

ShiftBadgeViewModel::ShiftBadgeViewModel(StaffScreenServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)),
      cashSession_(new QueryOf<std::optional<bool>>(QStringLiteral("currentCashSession"), this)),
      shiftDay_(new QueryOf<ShiftDayReads>(QStringLiteral("shiftPopoverDay"), this)),
      openClocks_(new QueryOf<int>(QStringLiteral("activeClocks"), this)),
      roster_(new ClockRosterViewModel(services_.screen, this)),
      clockPin_(new ClockPinDialogViewModel(services_.screen, this)) {
    // Both signals are needed because translated texts hang on each: pillText follows changed,
    // actionText follows staffChanged.
    services_.screen.onLanguageChange(this, [this] {
        emit changed();
        emit staffChanged();
    });
    if (services_.session)
        connect(services_.session, &StaffSessionService::sessionChanged, this, &ShiftBadgeViewModel::staffChanged);

    const auto cashSession = services_.cashSession;
    cashSession_->setFetch([cashSession]() {
        // The coroutine is an inner lambda without captures. Parameters are copied into the
        // coroutine frame, whereas captures stay in the closure, which may be gone when the
        // coroutine resumes. decay_t strips the const of the captured copy. The other fetches here
        // follow the same pattern.
        return [](std::decay_t<decltype(cashSession)> cashSession) -> QCoro::Task<std::optional<bool>> {
            const std::shared_ptr<CashSessionPort> port = cashSession ? cashSession() : nullptr;
            // Throwing makes the read fail. Returning nullopt instead would count as an answer,
            // and pillState tells the two apart.
            if (!port)
                throw std::runtime_error("no cash-session service");
            co_return co_await port->currentSessionOpen();
        }(cashSession);
    });
    // A write that changed the cash session has the pill read it again.
    cashSession_->watch(services_.screen, {models::DataDomain::sessions});
    connect(cashSession_, &Query::changed, this, &ShiftBadgeViewModel::changed);

    // No fetch is set here, because it depends on who is signed in; openShiftPopover sets it at
    // each opening in shift mode.
    shiftDay_->watch(services_.screen, {models::DataDomain::staffSchedule});
    connect(shiftDay_, &Query::settled, this, [this] {
        // Without a value the popover keeps what showKept put there.
        if (shiftDay_->value())
            showDay(*shiftDay_->value());
    });

    const ScreenServices screen = services_.screen;
    openClocks_->setFetch([screen]() {
        return [](std::decay_t<decltype(screen)> screen) -> QCoro::Task<int> {
            TimeClockRepository repository(screen.requireClient());
            const auto clocks = co_await repository.getActiveClocks();
            co_return int(clocks.size());
        }(screen);
    });
    openClocks_->watch(services_.screen, {models::DataDomain::timeClock});
    openClocks_->setRefusalTexts(staffRefusalText);
    connect(openClocks_, &Query::changed, this, &ShiftBadgeViewModel::changed);
}

ShiftBadgeViewModel::~ShiftBadgeViewModel() { *alive_ = false; }

bool ShiftBadgeViewModel::signedIn() const {
    return services_.session && services_.session->signedIn();
}

QString ShiftBadgeViewModel::staffName() const {
    return signedIn() ? services_.session->session()->staff().name : QString();
}

QString ShiftBadgeViewModel::initials() const {
    return signedIn() ? utils::initialsOf(staffName()) : QString();
}

QString ShiftBadgeViewModel::roleName() const {
    return signedIn() ? services_.session->session()->staff().roleName : QString();
}

bool ShiftBadgeViewModel::shiftMode() const {
    return signedIn() && services_.session->session()->shiftMode();
}

ShiftBadgeViewModel::PillState ShiftBadgeViewModel::pillState() const {
    // The value is an optional inside an optional: the outer one says whether a read has answered,
    // the inner one is the answer. Before the first answer this gives {false, nullopt}; an open
    // session gives {true, true}.
    const auto& known = cashSession_->value();
    switch (shiftPillStateOf(CurrentSessionKnowledge{known.has_value(), known.value_or(std::nullopt)})) {
    case ShiftPillState::open:
        return PillState::Open;
    case ShiftPillState::off:
        return PillState::Off;
    default:
        return PillState::Unknown;
    }
}

QString ShiftBadgeViewModel::pillText() const {
    switch (pillState()) {
    case PillState::Open:
        return tr3(QStringLiteral("On shift"), QStringLiteral("本班營業"), QStringLiteral("本班营业"));
    case PillState::Off:
        return tr3(QStringLiteral("Off"), QStringLiteral("未開班"), QStringLiteral("未开班"));
    default:
        return QStringLiteral("—");
    }
}

QString ShiftBadgeViewModel::todayText() const {
    if (!todayShifts_.isEmpty())
        return todayShifts_;
    return tr3(QStringLiteral("No shift today"), QStringLiteral("今日無班次"), QStringLiteral("今日无班次"));
}

QColor ShiftBadgeViewModel::leaveColor() const {
    // hasLeaveColor guards both dereferences, the leave and its colour; without them the result is
    // an invalid QColor.
    return hasLeaveColor() ? QColor::fromRgb(utils::hexToColor(*leave_->color).argb()) : QColor();
}

QString ShiftBadgeViewModel::clockedInText() const {
    if (!signedIn())
        return QString();
    return tr3(QStringLiteral("Clocked in at "), QStringLiteral("打卡時間 "), QStringLiteral("打卡时间 ")) +
           clockTimeText(services_.session->session()->loginAt().toLocalTime());
}

QString ShiftBadgeViewModel::actionText() const {
    return shiftMode() ? tr3(QStringLiteral("End Shift"), QStringLiteral("結束班次"), QStringLiteral("结束班次"))
                       : tr3(QStringLiteral("End Session"), QStringLiteral("結束"), QStringLiteral("结束"));
}

int ShiftBadgeViewModel::openClocks() const {
    // Reads 0 until the first count has arrived.
    return openClocks_->value().value_or(0);
}

void ShiftBadgeViewModel::refreshSession() {
    // The service is looked up first, because without one the fetch would throw and the query
    // would turn to a failure.
    if (services_.cashSession && services_.cashSession())
        cashSession_->reload();
}

void ShiftBadgeViewModel::openShiftPopover() {
    if (!signedIn())
        return;
    const std::int64_t staffId = services_.session->session()->staff().id;
    // Set before showKept, since showDay picks today's shifts and the running leave by this time.
    // It stays fixed until the next opening, so a later re-read is judged by the same moment.
    popoverNow_ = services_.screen.now();
    showKept(staffId);
    // Outside shift mode the popover stays with the kept data and reads nothing.
    if (!shiftMode())
        return;
    // The cache can go while a read is suspended, so it is held weakly and tested again before the
    // second read.
    QPointer<StaffScheduleCache> cache = services_.scheduleCache;
    // Each read fails on its own: no schedule reads "No shift today", no time off shows no leave.
    shiftDay_->setFetch([cache, staffId]() {
        return [](std::decay_t<decltype(cache)> cache,
                  std::decay_t<decltype(staffId)> staffId) -> QCoro::Task<ShiftDayReads> {
            ShiftDayReads reads;
            if (!cache)
                co_return reads;
            try {
                reads.shifts = co_await cache->weeklySchedule(staffId);
            } catch (const std::exception& e) {
                qDebug().noquote() << "[ShiftBadge] schedule failed:" << e.what();
            }
            if (!cache)
                co_return reads;
            try {
                reads.timeOff = co_await cache->timeOff(staffId);
            } catch (const std::exception& e) {
                qDebug().noquote() << "[ShiftBadge] time off failed:" << e.what();
            }
            co_return reads;
        }(cache, staffId);
    });
    shiftDay_->reload();
}

void ShiftBadgeViewModel::showKept(std::int64_t staffId) {
    // Without a cache both reads stay empty, and showing them clears what an earlier opening,
    // perhaps for another staff member, left behind.
    ShiftDayReads kept;
    if (StaffScheduleCache* cache = services_.scheduleCache) {
        kept.shifts = cache->keptWeeklySchedule(staffId);
        kept.timeOff = cache->keptTimeOff(staffId);
    }
    showDay(kept);
}

void ShiftBadgeViewModel::showDay(const ShiftDayReads& reads) {
    // An absent schedule and a day without shifts both end as an empty text, which todayText turns
    // into "No shift today".
    todayShifts_ = reads.shifts ? todayShiftsText(popoverNow_, *reads.shifts) : QString();
    leave_ = reads.timeOff ? timeOffRunningAt(popoverNow_, *reads.timeOff) : std::nullopt;
    emit changed();
}

void ShiftBadgeViewModel::openSessionPopover() {
    refreshSession();
    // The open clocks are counted just in shift mode, the same condition that shows their row.
    if (timeClockVisible())
        openClocks_->reload();
}

void ShiftBadgeViewModel::toggleShiftPopover(QObject* anchor) {
    if (shiftPopoverOpen_) {
        // The flag is not cleared here; popoverFlow does that once the host reports the popover
        // closed.
        emit closePopovers();
        return;
    }
    openShiftPopover();
    popoverFlow(Popover::shift, anchor);
}

void ShiftBadgeViewModel::toggleSessionPopover(QObject* anchor) {
    if (sessionPopoverOpen_) {
        emit closePopovers();
        return;
    }
    openSessionPopover();
    popoverFlow(Popover::session, anchor);
}

void ShiftBadgeViewModel::setPopoverOpen(Popover which, bool open) {
    // The reference lets one body serve both flags, and popoversChanged goes out just when the
    // chosen one really changes.
    bool& flag = which == Popover::shift ? shiftPopoverOpen_ : sessionPopoverOpen_;
    if (flag == open)
        return;
    flag = open;
    emit popoversChanged();
}

QCoro::Task<> ShiftBadgeViewModel::popoverFlow(Popover which, QPointer<QObject> anchor) {
    KitDialogs* dialogs = services_.screen.dialogs;
    // Leaving before the flag is set matters: with no host or no anchor nothing would ever close
    // to reset it.
    if (!dialogs || !anchor)
        co_return;
    const auto alive = alive_;
    setPopoverOpen(which, true);
    const char* file = which == Popover::shift ? "ShiftPopover.qml" : "SessionClockPopover.qml";
    co_await dialogs->showAt(badgeDialogUrl(file), popoverProperties(this, anchor.data()));
    if (*alive)
        setPopoverOpen(which, false);
}

void ShiftBadgeViewModel::showClockRoster() {
    if (!rosterShown_)
        clockRosterFlow();
}

QCoro::Task<> ShiftBadgeViewModel::clockRosterFlow() {
    KitDialogs* dialogs = services_.screen.dialogs;
    if (!dialogs)
        co_return;
    const auto alive = alive_;
    // Stays true across the roster and the PIN dialog that may follow, so showClockRoster cannot
    // start a second flow in between.
    rosterShown_ = true;
    const QVariant toggle = co_await dialogs->showAt(badgeDialogUrl("ClockRosterModal.qml"), badgeVmProperties(roster_));
    if (!*alive)
        co_return;
    // A true result means the roster asked for a clock in or out; anything else, such as a plain
    // close, ends the flow here.
    if (!toggle.toBool()) {
        rosterShown_ = false;
        co_return;
    }
    const QVariant answer = co_await dialogs->showAt(badgeDialogUrl("ClockPinDialog.qml"), badgeVmProperties(clockPin_));
    if (!*alive)
        co_return;
    rosterShown_ = false;
    // An answer that holds no map converts to an empty one, so a PIN dialog closed without
    // feedback shows no toast.
    const QVariantMap feedback = answer.toMap();
    // The toast shows on its own; a roster opened meanwhile does not wait for it.
    if (!feedback.isEmpty())
        co_await dialogs->showAt(badgeDialogUrl("ClockFeedbackToast.qml"), feedbackToastProperties(feedback));
}

void ShiftBadgeViewModel::endSession() {
    if (services_.session && services_.session->signedIn())
        services_.session->logout(true);
}

} // namespace glimmerpad::staff
