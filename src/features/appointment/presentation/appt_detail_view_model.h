#pragma once

// The appointment detail sheet: one booked appointment as it was when the sheet opened (it is never
// read again while open), and everything that can happen to it next. One view-model, its work split
// by concern over several sources: the frame, header and resources (appt_detail_view_model.cpp), the
// footer's status actions and deposits (appt_detail_status.cpp), the services card and its lines
// (appt_detail_lines.cpp) and the guests (appt_detail_guests.cpp). Every change of lines, guests or
// timing goes through the save frame the flows attach (appt_save_frame.h).
//
// Every operation that saves something closes the sheet, toasts and tells the opener; a refused or
// failed one leaves it open with `busy` cleared. While `busy` is set every operation returns at once.
// The flows that other sources add (rescheduling, reopening, editing a line or the resources, the
// pending reschedule request) attach through `ApptDetailHooks`; the sheet only calls them.

#include "core/utils/app_language.h"
#include "features/appointment/data/appt_item.h"
#include "features/appointment/presentation/appt_detail_ports.h"
#include "features/appointment/presentation/appt_reopen_view_model.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace glimmerpad::appointment {

class ApptDetailViewModel;

// One change of the appointment's lines, guests, timing or start, as the save frame runs it.
struct ApptSaveRequest {
    std::function<QCoro::Task<>()> save; // the write
    std::string reason;                  // filed with an unexpected failure
    QString successText;
    std::function<void()> alsoNotify;    // told after the opener's onChanged
    // Replaces the conflict dialog when the primary answers with a staff conflict.
    std::function<QCoro::Task<>(std::vector<ConflictInfo>)> onStaffConflict;
    std::function<QString()> overlapStaff; // the staff a "two services at once" refusal names
    std::optional<int> successDurationMs;
    // Asked after success: a text shows as a warning toast in place of the success toast.
    std::function<std::optional<QString>()> successWarning;
};

using ApptSaveFrame = std::function<QCoro::Task<>(QPointer<ApptDetailViewModel>, ApptSaveRequest)>;

// Where the flows of other sources attach. Each is called only while the sheet offers it; an empty
// hook leaves its control out.
struct ApptDetailHooks {
    std::function<void(ApptDetailViewModel&)> reschedule;                 // the header's date and time
    std::function<void(ApptDetailViewModel&)> reopen;                     // the completed footer
    std::function<void(ApptDetailViewModel&, std::int64_t lineId)> editService; // a line's edit button
    std::function<void(ApptDetailViewModel&, std::vector<resources::ResourceDto>)> editResources;
    std::function<void(ApptDetailViewModel&)> viewRescheduleRequest;      // the pending request's notice
    ApptSaveFrame saveWindowChange; // the one save frame (attachApptSheetFlows); none: nothing is saved
};

// How the sheet opens.
struct ApptDetailSetup {
    bool use24h = false;
    std::optional<std::int64_t> focusGuestIndex;
};

class ApptDetailViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the appointment detail sheet's opener")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QVariantMap header READ header NOTIFY changed)
    Q_PROPERTY(QVariantMap body READ body NOTIFY changed)
    Q_PROPERTY(QVariantMap resources READ resourcesCard NOTIFY resourcesChanged)
    Q_PROPERTY(QVariantMap footer READ footer NOTIFY footerChanged)
    Q_PROPERTY(QVariantMap services READ servicesCard NOTIFY servicesChanged)
    // The completed footer's reopen flow, once the flows are attached; none before.
    Q_PROPERTY(glimmerpad::appointment::ApptReopenViewModel* reopenFlow READ reopenFlow NOTIFY changed)

public:
    ApptDetailViewModel(ApptItemPtr item, ApptDetailSetup setup, ApptDetailPorts ports, ApptDetailCallbacks callbacks,
                        QObject* parent = nullptr);
    ~ApptDetailViewModel() override;

    // Attaches the other sources' flows; before the sheet shows.
    void setHooks(ApptDetailHooks hooks);
    // Starts watching the store's resources.
    void start();

    QString title() const;
    bool busy() const { return busy_; }
    QVariantMap header() const { return header_; }
    QVariantMap body() const { return body_; }
    QVariantMap resourcesCard() const { return resources_; }
    QVariantMap footer() const { return footer_; }
    QVariantMap servicesCard() const { return services_; }
    ApptReopenViewModel* reopenFlow() const;

    // ---- the frame's taps ----
    Q_INVOKABLE void close();
    Q_INVOKABLE void reschedule();
    Q_INVOKABLE void editResources();
    Q_INVOKABLE void viewRescheduleRequest();
    // A tap on a control disabled for a reason: the reason as a warning toast.
    Q_INVOKABLE void explain(const QString& reason);

    // ---- the footer's taps ----
    Q_INVOKABLE void checkIn();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void noShow();
    Q_INVOKABLE void complete();
    Q_INVOKABLE void openTicket(); // a checked-in visit's ticket, on the ticket screen
    Q_INVOKABLE void restore();   // back to scheduled, at the same date and time
    Q_INVOKABLE void refundDeposit();
    Q_INVOKABLE void checkDepositRefund();
    Q_INVOKABLE void reopen();

    // ---- the services card's taps ----
    Q_INVOKABLE void toggleGuest(int guestIndex); // folds or opens a person's section
    Q_INVOKABLE void editService(double lineId);
    Q_INVOKABLE void addLine(int guestIndex);
    Q_INVOKABLE void replaceLine(double lineId);
    Q_INVOKABLE void removeLine(double lineId);
    Q_INVOKABLE void addGuest();
    Q_INVOKABLE void renameGuest(int guestIndex);
    Q_INVOKABLE void linkGuest(int guestIndex);
    Q_INVOKABLE void removeGuest(int guestIndex);
    Q_INVOKABLE void backToInTurn();
    Q_INVOKABLE void guestBackToInTurn(int guestIndex);

    // ---- what the flows read and use ----
    const ApptItem& item() const { return *item_; }
    const ApptItemPtr& itemPtr() const { return item_; }
    const ApptDetailSetup& setup() const { return setup_; }
    const ApptDetailPorts& ports() const { return ports_; }
    const ApptDetailCallbacks& callbacks() const { return callbacks_; }
    const ApptDetailHooks& hooks() const { return hooks_; }
    AppLanguage language() const;
    bool use24h() const { return setup_.use24h; }
    QDateTime now() const;
    // Still shown: false once the sheet closed or went away.
    bool isOpen() const { return open_; }
    // Follows the sheet: reads false once it is gone.
    QPointer<ApptDetailViewModel> self() { return QPointer<ApptDetailViewModel>(this); }
    void setBusy(bool busy);
    // The two deposit flows' guard (no redraw).
    bool depositBusy() const { return depositBusy_; }
    void setDepositBusy(bool busy) { depositBusy_ = busy; }
    // A refund of a kept deposit whose outcome is not known: the footer offers its check.
    bool refundUnsettled() const { return refundUnsettled_; }
    void setRefundUnsettled(bool unsettled);
    // Closes the sheet (the dialog goes; the flows see isOpen() false).
    void requestClose();
    void toast(ApptToastKind kind, const QString& text, std::optional<int> durationMs = std::nullopt) const;
    // A user action of this appointment; never fails.
    void logAppt(const std::string& action, const QString& sentence, std::optional<std::int64_t> ticketId = std::nullopt,
                 std::optional<std::int64_t> qty = std::nullopt) const;
    // An unexpected failure under its reason code.
    void reportError(const std::string& reason, std::exception_ptr failure) const;
    // The save frame the hooks name.
    QCoro::Task<> saveWindowChange(ApptSaveRequest request);

    // ---- what the sheet allows ----
    bool isScheduled() const;
    bool canEditTiming() const;   // scheduled or checked in
    bool canNameGuest() const;    // canEditTiming or completed
    // Set while an online reschedule request waits for a decision.
    std::optional<QString> timeLockedReason() const;

signals:
    void changed();
    void busyChanged();
    void resourcesChanged();
    void footerChanged();
    void servicesChanged();
    void closeRequested();

private:
    void rebuild();
    void rebuildResources();
    void rebuildFooter();
    void rebuildServices();
    bool servicesGrouped() const;
    std::optional<std::int64_t> servicesFocus() const;
    // The guest record of a person: a party guest, or the booker when a placeholder guest.
    std::optional<ApptGuestDto> guestAt(std::int64_t guestIndex) const;
    QVariantMap buildHeader() const;
    QVariantMap buildBody() const;

    ApptItemPtr item_;
    ApptDetailSetup setup_;
    ApptDetailPorts ports_;
    ApptDetailCallbacks callbacks_;
    ApptDetailHooks hooks_;
    bool busy_ = false;
    bool depositBusy_ = false;
    bool refundUnsettled_ = false;
    bool open_ = true;
    std::shared_ptr<void> resourceWatch_;
    QVariantMap header_;
    QVariantMap body_;
    QVariantMap resources_;
    QVariantMap footer_;
    QVariantMap services_;
    std::optional<std::set<std::int64_t>> openGuests_; // made on first use
};

// A new guest's services one after another from `start` (minutes after the appointment start).
std::vector<booking::LineTiming> alignedGuestTiming(std::int64_t start, const std::vector<std::int64_t>& durations);

// "Jan 5, 2027": the English month abbreviation in every language.
QString apptDetailDateText(const QDate& date);

} // namespace glimmerpad::appointment
