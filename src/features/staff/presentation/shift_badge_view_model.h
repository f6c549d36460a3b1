#pragma once

#include "features/staff/data/shift_badge_rules.h"
#include "features/staff/data/staff_schedule_cache.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace glimmerpad::staff {

class CashSessionPort;
class StaffSessionModel;
class StaffSessionService;
class TimeClockRepository;

// The right end of the top bar while a staff member is signed in: the cash-session pill with its
// session and clock popover, and the staff member's badge with the shift popover.
class ShiftBadgeViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(glimmerpad::staff::StaffSessionModel* session READ session WRITE setSession NOTIFY sessionChanged)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY staffChanged)
    Q_PROPERTY(QString staffName READ staffName NOTIFY staffChanged)
    Q_PROPERTY(QString initials READ initials NOTIFY staffChanged)
    Q_PROPERTY(QString roleName READ roleName NOTIFY staffChanged)
    Q_PROPERTY(bool shiftMode READ shiftMode NOTIFY staffChanged)
    Q_PROPERTY(PillState pillState READ pillState NOTIFY changed)
    Q_PROPERTY(QString pillText READ pillText NOTIFY changed)
    // The shift popover, as of its last opening.
    Q_PROPERTY(QString todayText READ todayText NOTIFY changed)
    Q_PROPERTY(bool hasShiftToday READ hasShiftToday NOTIFY changed)
    Q_PROPERTY(bool onLeave READ onLeave NOTIFY changed)
    Q_PROPERTY(QString leaveColor READ leaveColor NOTIFY changed)
    Q_PROPERTY(QString clockedInText READ clockedInText NOTIFY staffChanged)
    Q_PROPERTY(QString actionText READ actionText NOTIFY staffChanged)
    // The session and clock popover's "Time Clock" row.
    Q_PROPERTY(bool timeClockVisible READ timeClockVisible NOTIFY staffChanged)
    Q_PROPERTY(int openClocks READ openClocks NOTIFY changed)

public:
    enum class PillState { Open, Off, Unknown };
    Q_ENUM(PillState)
    // When no time off carries a colour of its own.
    static constexpr const char* kLeaveFallbackColor = "#E8833A";

    using Clock = std::function<QDateTime()>;
    explicit ShiftBadgeViewModel(QObject* parent = nullptr);
    ~ShiftBadgeViewModel() override;

    StaffSessionModel* session() const { return model_; }
    void setSession(StaffSessionModel* model);
    // Tests give the session service, the schedule reads, the cash session, the clock repository
    // and the clock; otherwise StaffServices and the system clock are used.
    void setSessionService(StaffSessionService* service);
    void setScheduleCache(StaffScheduleCache* cache) { cache_ = cache; }
    void setCashSession(std::shared_ptr<CashSessionPort> port) {
        cashSession_ = std::move(port);
        cashSessionSet_ = true;
    }
    void setTimeClock(std::shared_ptr<TimeClockRepository> repository) { timeClock_ = std::move(repository); }
    void setClock(Clock clock) { clock_ = std::move(clock); }

    bool signedIn() const;
    QString staffName() const;
    QString initials() const;
    QString roleName() const;
    bool shiftMode() const;
    PillState pillState() const;
    QString pillText() const;
    QString todayText() const;
    bool hasShiftToday() const { return !todayShifts_.isEmpty(); }
    bool onLeave() const { return leave_.has_value(); }
    QString leaveColor() const;
    QString clockedInText() const;
    QString actionText() const;
    bool timeClockVisible() const { return signedIn() && shiftMode(); }
    int openClocks() const { return openClocks_; }

    // Reads the current cash session again; the pill keeps its last answer while it reads and when
    // a re-read fails.
    Q_INVOKABLE void refreshSession();
    // The shift popover opens: what is kept shows at once, then the day's schedule and time off.
    Q_INVOKABLE void openShiftPopover();
    // The session and clock popover opens: the number of open clocks.
    Q_INVOKABLE void openSessionPopover();
    // "End Shift" / "End Session": signs out (and clocks out in shift mode).
    Q_INVOKABLE void endSession();
    // Left edge of a popover `width` wide under the anchor, kept 8 inside the screen.
    Q_INVOKABLE double popoverX(double anchorLeft, double anchorWidth, double width, double screenWidth) const {
        return popoverLeft(anchorLeft, anchorWidth, width, screenWidth);
    }

signals:
    void sessionChanged();
    // Who is signed in and how: the badge and the popovers' staff texts.
    void staffChanged();
    // The pill's state and the popovers' data.
    void changed();

private:
    QDateTime now() const;
    std::shared_ptr<CashSessionPort> cashSessionPort() const;
    StaffScheduleCache* scheduleCache() const;
    void showPopoverData(std::int64_t staffId);
    QCoro::Task<> readSession();
    QCoro::Task<> readPopover(std::int64_t staffId);
    QCoro::Task<> readClocks();

    QPointer<StaffSessionModel> model_;
    QPointer<StaffSessionService> service_;
    QMetaObject::Connection sessionConnection_;
    QPointer<StaffScheduleCache> cache_;
    std::shared_ptr<CashSessionPort> cashSession_;
    bool cashSessionSet_ = false;
    std::shared_ptr<TimeClockRepository> timeClock_;
    Clock clock_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    CurrentSessionKnowledge sessionKnowledge_;
    quint64 sessionGeneration_ = 0;
    QDateTime popoverNow_;
    QString todayShifts_;
    std::optional<TimeOff> leave_;
    quint64 popoverGeneration_ = 0;
    int openClocks_ = 0;
};

} // namespace glimmerpad::staff
