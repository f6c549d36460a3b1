#include "features/staff/presentation/shift_badge_view_model.h"

#include "core/data/domain_bus.h"
#include "core/utils/color_utils.h"
#include "core/utils/name_utils.h"
#include "features/staff/data/cash_session_port.h"
#include "features/staff/data/staff_schedule_cache.h"
#include "features/staff/data/staff_session_service.h"
#include "features/staff/data/time_clock_repository.h"
#include "shared/l10n/app_localizations.h"
#include "features/staff/presentation/staff_services.h"
#include "features/staff/presentation/staff_session_model.h"

namespace glimmerpad::staff {

ShiftBadgeViewModel::ShiftBadgeViewModel(QObject* parent) : QObject(parent) {
    connect(&AppLocalizations::instance(), &AppLocalizations::languageChanged, this, &ShiftBadgeViewModel::changed);
    connect(&AppLocalizations::instance(), &AppLocalizations::languageChanged, this, &ShiftBadgeViewModel::staffChanged);
    // A write that changed the cash session has the pill read it again.
    if (auto* bus = StaffServices::instance().domainBus())
        bus->subscribe(QStringLiteral("shiftBadge/%1").arg(quintptr(this)), {models::DataDomain::sessions}, this,
                       [this] { refreshSession(); });
}

ShiftBadgeViewModel::~ShiftBadgeViewModel() { *alive_ = false; }

void ShiftBadgeViewModel::setSession(StaffSessionModel* model) {
    if (model == model_)
        return;
    model_ = model;
    setSessionService(model ? &model->service() : nullptr);
    emit sessionChanged();
}

void ShiftBadgeViewModel::setSessionService(StaffSessionService* service) {
    disconnect(sessionConnection_);
    service_ = service;
    if (service)
        sessionConnection_ =
            connect(service, &StaffSessionService::sessionChanged, this, &ShiftBadgeViewModel::staffChanged);
    emit staffChanged();
}

QDateTime ShiftBadgeViewModel::now() const { return clock_ ? clock_() : QDateTime::currentDateTime(); }

std::shared_ptr<CashSessionPort> ShiftBadgeViewModel::cashSessionPort() const {
    return cashSessionSet_ ? cashSession_ : StaffServices::instance().cashSession();
}

StaffScheduleCache* ShiftBadgeViewModel::scheduleCache() const {
    return cache_ ? cache_.data() : StaffServices::instance().scheduleCache();
}

bool ShiftBadgeViewModel::signedIn() const { return service_ && service_->signedIn(); }

QString ShiftBadgeViewModel::staffName() const { return signedIn() ? service_->session()->staff().name : QString(); }

QString ShiftBadgeViewModel::initials() const { return signedIn() ? utils::initialsOf(staffName()) : QString(); }

QString ShiftBadgeViewModel::roleName() const {
    return signedIn() ? service_->session()->staff().roleName : QString();
}

bool ShiftBadgeViewModel::shiftMode() const { return signedIn() && service_->session()->shiftMode(); }

ShiftBadgeViewModel::PillState ShiftBadgeViewModel::pillState() const {
    switch (shiftPillStateOf(sessionKnowledge_)) {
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
    return tr3(QStringLiteral("No shift today"), QStringLiteral("今日無班次"),
                 QStringLiteral("今日无班次"));
}

QString ShiftBadgeViewModel::leaveColor() const {
    if (leave_ && leave_->color)
        return utils::hexToColor(*leave_->color).name();
    return QString::fromLatin1(kLeaveFallbackColor);
}

QString ShiftBadgeViewModel::clockedInText() const {
    if (!signedIn())
        return QString();
    return tr3(QStringLiteral("Clocked in at "), QStringLiteral("打卡時間 "),
                 QStringLiteral("打卡时间 ")) +
           clockTimeText(service_->session()->loginAt().toLocalTime());
}

QString ShiftBadgeViewModel::actionText() const {
    return shiftMode() ? tr3(QStringLiteral("End Shift"), QStringLiteral("結束班次"),
                               QStringLiteral("结束班次"))
                       : tr3(QStringLiteral("End Session"), QStringLiteral("結束"),
                               QStringLiteral("结束"));
}

void ShiftBadgeViewModel::refreshSession() { readSession(); }

QCoro::Task<> ShiftBadgeViewModel::readSession() {
    auto port = cashSessionPort();
    if (!port)
        co_return; // nothing answers for the cash session: no answer is at hand
    const auto alive = alive_;
    const quint64 generation = ++sessionGeneration_;
    std::optional<bool> open;
    bool failed = false;
    try {
        open = co_await port->currentSessionOpen();
    } catch (const std::exception& e) {
        failed = true;
        qDebug().noquote() << "[ShiftBadge] current cash session failed:" << e.what();
    }
    if (!*alive || generation != sessionGeneration_ || failed)
        co_return; // a failed read keeps what was known (or nothing)
    sessionKnowledge_ = CurrentSessionKnowledge{true, open};
    emit changed();
}

void ShiftBadgeViewModel::openShiftPopover() {
    if (!signedIn())
        return;
    const std::int64_t staffId = service_->session()->staff().id;
    popoverNow_ = now();
    showPopoverData(staffId);
    if (shiftMode())
        readPopover(staffId);
}

void ShiftBadgeViewModel::showPopoverData(std::int64_t staffId) {
    todayShifts_.clear();
    leave_.reset();
    if (auto* cache = scheduleCache()) {
        if (auto shifts = cache->keptWeeklySchedule(staffId))
            todayShifts_ = todayShiftsText(popoverNow_, *shifts);
        if (auto offs = cache->keptTimeOff(staffId))
            leave_ = timeOffRunningAt(popoverNow_, *offs);
    }
    emit changed();
}

QCoro::Task<> ShiftBadgeViewModel::readPopover(std::int64_t staffId) {
    QPointer<StaffScheduleCache> cache = scheduleCache();
    if (!cache)
        co_return;
    const auto alive = alive_;
    const quint64 generation = ++popoverGeneration_;
    // Each read fails on its own: no schedule reads "No shift today", no time off shows no leave.
    try {
        co_await cache->weeklySchedule(staffId);
    } catch (const std::exception& e) {
        qDebug().noquote() << "[ShiftBadge] schedule failed:" << e.what();
    }
    if (!*alive || !cache || generation != popoverGeneration_)
        co_return;
    try {
        co_await cache->timeOff(staffId);
    } catch (const std::exception& e) {
        qDebug().noquote() << "[ShiftBadge] time off failed:" << e.what();
    }
    if (!*alive || !cache || generation != popoverGeneration_)
        co_return;
    showPopoverData(staffId);
}

void ShiftBadgeViewModel::openSessionPopover() {
    refreshSession();
    if (timeClockVisible())
        readClocks();
}

QCoro::Task<> ShiftBadgeViewModel::readClocks() {
    auto repository = timeClock_;
    if (!repository)
        if (auto client = StaffServices::instance().client())
            repository = std::make_shared<TimeClockRepository>(client);
    if (!repository)
        co_return;
    const auto alive = alive_;
    try {
        const auto clocks = co_await repository->getActiveClocks();
        if (!*alive)
            co_return;
        openClocks_ = int(clocks.size());
        emit changed();
    } catch (const std::exception& e) {
        qDebug().noquote() << "[ShiftBadge] open clocks failed:" << e.what();
    }
}

void ShiftBadgeViewModel::endSession() {
    if (service_ && service_->signedIn())
        service_->logout(true);
}

} // namespace glimmerpad::staff
