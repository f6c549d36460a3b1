#pragma once

#include "features/staff/data/shift_badge_rules.h"
#include "features/staff/data/staff_schedule_records.h"
#include "features/staff/presentation/staff_screen_services.h"
#include "shared/ui/query.h"

#include <QCoro/QCoroTask>
#include <QColor>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <vector>

namespace glimmerpad::staff {

class ClockPinDialogViewModel;
class ClockRosterViewModel;

// The day the shift popover shows: the staff member's weekly schedule and time off, each none when
// its read failed.
struct ShiftDayReads {
    std::optional<std::vector<WeeklyShift>> shifts;
    std::optional<std::vector<TimeOff>> timeOff;
};

// The right end of the top bar while a staff member is signed in: the cash-session pill with its
// session and clock popover, and the staff member's badge with the shift popover. One lives as long
// as the staff module that makes it; it follows whoever signs in.
class ShiftBadgeViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The staff module makes the shift badge")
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
    // The running time off's own colour, when it has one (the theme's leave colour otherwise).
    Q_PROPERTY(bool hasLeaveColor READ hasLeaveColor NOTIFY changed)
    Q_PROPERTY(QColor leaveColor READ leaveColor NOTIFY changed)
    Q_PROPERTY(QString clockedInText READ clockedInText NOTIFY staffChanged)
    Q_PROPERTY(QString actionText READ actionText NOTIFY staffChanged)
    // The session and clock popover's "Time Clock" row.
    Q_PROPERTY(bool timeClockVisible READ timeClockVisible NOTIFY staffChanged)
    Q_PROPERTY(int openClocks READ openClocks NOTIFY changed)
    Q_PROPERTY(glimmerpad::Query* cashSessionQuery READ cashSessionQuery CONSTANT)
    // The session popover's cash-session panel, none while no cash-session feature brings one.
    Q_PROPERTY(QObject* sessionPanel READ sessionPanel CONSTANT)
    Q_PROPERTY(glimmerpad::Query* shiftDayQuery READ shiftDayQuery CONSTANT)
    Q_PROPERTY(glimmerpad::Query* openClocksQuery READ openClocksQuery CONSTANT)
    // Who is clocked in (the roster under "Time Clock") and the clock PIN dialog.
    Q_PROPERTY(glimmerpad::staff::ClockRosterViewModel* roster READ roster CONSTANT)
    Q_PROPERTY(glimmerpad::staff::ClockPinDialogViewModel* clockPin READ clockPin CONSTANT)
    // Whether each popover is open on the dialog host.
    Q_PROPERTY(bool shiftPopoverOpen READ shiftPopoverOpen NOTIFY popoversChanged)
    Q_PROPERTY(bool sessionPopoverOpen READ sessionPopoverOpen NOTIFY popoversChanged)

public:
    enum class PillState { Open, Off, Unknown };
    Q_ENUM(PillState)

    explicit ShiftBadgeViewModel(StaffScreenServices services, QObject* parent = nullptr);
    ~ShiftBadgeViewModel() override;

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
    bool hasLeaveColor() const { return leave_ && leave_->color; }
    QColor leaveColor() const;
    QString clockedInText() const;
    QString actionText() const;
    bool timeClockVisible() const { return signedIn() && shiftMode(); }
    int openClocks() const;
    Query* cashSessionQuery() const { return cashSession_; }
    QObject* sessionPanel() const { return services_.sessionPanel ? services_.sessionPanel() : nullptr; }
    Query* shiftDayQuery() const { return shiftDay_; }
    Query* openClocksQuery() const { return openClocks_; }
    ClockRosterViewModel* roster() const { return roster_; }
    ClockPinDialogViewModel* clockPin() const { return clockPin_; }
    bool shiftPopoverOpen() const { return shiftPopoverOpen_; }
    bool sessionPopoverOpen() const { return sessionPopoverOpen_; }

    // Reads the current cash session again; the pill keeps its last answer while it reads and when
    // a re-read fails. Nothing is read while no cash-session service answers.
    Q_INVOKABLE void refreshSession();
    // The shift popover opens: what is kept shows at once, then the day's schedule and time off.
    Q_INVOKABLE void openShiftPopover();
    // The session and clock popover opens: the number of open clocks.
    Q_INVOKABLE void openSessionPopover();
    // A tap on the badge or the pill: its popover opens under `anchor` on the dialog host, or closes
    // when it is open. A popover closes by itself when its anchor goes.
    Q_INVOKABLE void toggleShiftPopover(QObject* anchor);
    Q_INVOKABLE void toggleSessionPopover(QObject* anchor);
    // The "Time Clock" row: who is clocked in; its "Clock In / Out" asks for a PIN, and a toggle
    // ends in its feedback toast. Each on the dialog host, one after the other.
    Q_INVOKABLE void showClockRoster();
    QCoro::Task<> clockRosterFlow();
    // "End Shift" / "End Session": signs out (and clocks out in shift mode).
    Q_INVOKABLE void endSession();
    // Left edge of a popover `width` wide under the anchor, kept 8 inside the screen.
    Q_INVOKABLE double popoverX(double anchorLeft, double anchorWidth, double width, double screenWidth) const {
        return popoverLeft(anchorLeft, anchorWidth, width, screenWidth);
    }

signals:
    // Who is signed in and how: the badge and the popovers' staff texts.
    void staffChanged();
    // The pill's state and the popovers' data.
    void changed();
    void popoversChanged();
    // The open popovers close (a second tap on their anchor).
    void closePopovers();

private:
    enum class Popover { shift, session };
    QCoro::Task<> popoverFlow(Popover which, QPointer<QObject> anchor);
    void setPopoverOpen(Popover which, bool open);
    void showDay(const ShiftDayReads& reads);
    void showKept(std::int64_t staffId);

    StaffScreenServices services_;
    QueryOf<std::optional<bool>>* cashSession_;
    QueryOf<ShiftDayReads>* shiftDay_;
    QueryOf<int>* openClocks_;
    ClockRosterViewModel* roster_;
    ClockPinDialogViewModel* clockPin_;

    bool shiftPopoverOpen_ = false;
    bool sessionPopoverOpen_ = false;
    bool rosterShown_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    QDateTime popoverNow_;
    QString todayShifts_;
    std::optional<TimeOff> leave_;
};

} // namespace glimmerpad::staff
