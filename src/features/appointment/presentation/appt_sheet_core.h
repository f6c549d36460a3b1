#pragma once

// What the appointment detail sheet's flows share: the appointment as the sheet opened it, the
// clock setting, the opener's callbacks, the one busy flag, whether the sheet is still open, and
// everything the flows reach outside the sheet (dialogs, reads, the appointment client, toasts,
// the event logger). The detail sheet's view-model owns one; the flows that save something, ask
// something or move the appointment take it by a guarded pointer and stop quietly once it is gone
// or closed. Tests fill the ports with fakes.

#include "core/booking/store_hours.h"
#include "core/observability/obs_event.h"
#include "core/utils/leave_overlap.h"
#include "features/appointment/data/appointment_dto.h"
#include "features/appointment/data/appt_item.h"
#include "features/appointment/data/calendar_staff.h"
#include "features/resources/data/resource_repository.h"
#include "features/staff/data/staff_schedule_cache.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTime>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace glimmerpad::appointment {

class AppointmentRepository;
struct ApptServiceEditSetup;
struct ApptServiceEditResult;

enum class SheetToast { success, warning, error };

// What the user chose in the conflict dialog; no choice is "OK" or a tap outside.
struct ApptConflictChoice {
    enum class Kind { useTime, pickAnother, pickStaff };
    Kind kind = Kind::pickAnother;
    QDateTime start; // useTime only

    static ApptConflictChoice useTime(QDateTime start) { return {Kind::useTime, std::move(start)}; }
    static ApptConflictChoice pickAnother() { return {Kind::pickAnother, {}}; }
    static ApptConflictChoice pickStaff() { return {Kind::pickStaff, {}}; }
    bool operator==(const ApptConflictChoice& other) const {
        return kind == other.kind && (kind != Kind::useTime || start == other.start);
    }
};

// The conflict dialog as the sheet opens it.
struct ApptConflictRequest {
    std::vector<ConflictInfo> conflicts;
    std::vector<QString> roomNames;
    std::vector<QDateTime> suggestions; // at most three, ascending
    std::optional<QString> message;
    bool canPickStaff = false;
    bool use24h = false;
    bool isDark = false;
};

// The staff picker for one line, judged at the line's moment (window basis).
struct ApptStaffPickRequest {
    QString title;
    std::optional<std::int64_t> categoryId;
    QDateTime at;
    std::optional<std::int64_t> currentStaffId;
    std::set<std::int64_t> excludeIds;
    std::map<std::int64_t, QString> busyBy; // staff id -> "Busy 2:00 PM–3:00 PM"
};

struct ApptSheetPorts {
    // ---- dialogs: none when dismissed ----
    std::function<QCoro::Task<std::optional<ApptConflictChoice>>(ApptConflictRequest)> showConflict;
    // The chosen resource ids in the order they were chosen, or none ("Cancel", a tap outside).
    std::function<QCoro::Task<std::optional<std::vector<std::int64_t>>>(std::vector<resources::ResourceDto>,
                                                                        std::vector<std::int64_t> selected, bool isDark)>
        pickResources;
    // A question with a "no" and a "yes" button that a tap outside does not answer: true only for "yes".
    std::function<QCoro::Task<bool>(QString title, QString text, QString no, QString yes)> ask;
    std::function<QCoro::Task<std::optional<QDate>>(QDate initial, QDate first, QDate last)> pickDate;
    std::function<QCoro::Task<std::optional<QTime>>(QTime initial, bool use24h)> pickTime;
    std::function<QCoro::Task<std::optional<std::int64_t>>(ApptStaffPickRequest)> pickStaff;
    std::function<QCoro::Task<std::optional<ApptServiceEditResult>>(std::shared_ptr<ApptServiceEditSetup>)> editService;
    // The reopen confirmation: true only for its "Reopen" button.
    std::function<QCoro::Task<bool>(ReopenPreview, bool isGroup)> confirmReopen;
    // Whether the signed-in staff may void tickets, and the privilege dialog when not.
    std::function<bool()> canVoidTicket;
    std::function<QCoro::Task<bool>()> elevateVoidTicket;
    // The customer's online reschedule request; finishes when its dialog closed.
    std::function<QCoro::Task<>(std::int64_t requestId)> viewRequest;
    std::function<void(SheetToast, QString, std::optional<int> durationMs)> toast;

    // ---- reads ----
    // Within 3 s, else none (the guards then pass).
    std::function<QCoro::Task<std::optional<StaffLeaveInputs>>(std::vector<std::int64_t>)> leaveInputs;
    // Within 3 s; none: every moment counts as open.
    std::function<QCoro::Task<std::optional<booking::StoreHours>>()> storeHours;
    std::function<QCoro::Task<std::map<std::int64_t, std::int64_t>>()> serviceCategories;
    std::function<QCoro::Task<staff::StaffPickerSource>(QDateTime)> staffSourceAt;
    // The current values of the shared lists, empty while they load.
    std::function<std::vector<resources::ResourceDto>()> knownResources;
    std::function<std::vector<staff::StaffDto>()> activeStaff;
    std::shared_ptr<AppointmentRepository> repository;

    // ---- the surroundings ----
    std::function<QDateTime()> clock; // the system's local time when empty
    std::function<void(obs::ObsEventDraft)> report;
    // A user action: code, English sentence, further data (ids, quantity).
    std::function<void(std::string, QString, nlohmann::ordered_json)> recordAction;
};

// What the opener hears after a save; it reads the appointments again.
struct ApptSheetCallbacks {
    std::function<void()> onChanged;
    std::function<void()> onStaffChanged;
    std::function<void()> onResourcesChanged;
};

class ApptSheetCore : public QObject {
    Q_OBJECT

public:
    ApptSheetCore(ApptItemPtr item, ApptSheetPorts ports, ApptSheetCallbacks callbacks, bool use24h, bool isDark,
                  QObject* parent = nullptr);

    const ApptItem& item() const { return *item_; }
    ApptItemPtr itemPtr() const { return item_; }
    const ApptSheetPorts& ports() const { return ports_; }
    const ApptSheetCallbacks& callbacks() const { return callbacks_; }
    bool use24h() const { return use24h_; }
    bool isDark() const { return isDark_; }
    QDateTime now() const { return ports_.clock ? ports_.clock() : QDateTime::currentDateTime(); }

    bool busy() const { return busy_; }
    void setBusy(bool busy);
    // False once the sheet closed (and for ever after).
    bool isOpen() const { return open_; }
    void close();

    void toast(SheetToast kind, const QString& text, std::optional<int> durationMs = std::nullopt) const;
    // An unexpected failure, filed under the flow's reason.
    void reportError(const std::string& reason, const std::exception_ptr& failure) const;
    void logAppt(const std::string& action, const QString& sentence, nlohmann::ordered_json extra = nlohmann::ordered_json::object()) const;

    // The names of the ids that the resource list knows, in the given order.
    std::vector<QString> roomNames(const std::vector<std::int64_t>& resourceIds) const;
    // The active staff member's name, else the line's staff name.
    QString staffNameOf(std::int64_t staffId, const ApptServiceDto& line) const;
    const ApptServiceDto* lineById(std::int64_t lineId) const;

signals:
    void busyChanged();
    // The sheet is to close; its view-model closes the dialog.
    void closed();

private:
    ApptItemPtr item_;
    ApptSheetPorts ports_;
    ApptSheetCallbacks callbacks_;
    bool use24h_ = false;
    bool isDark_ = false;
    bool busy_ = false;
    bool open_ = true;
};

using SheetRef = QPointer<ApptSheetCore>;
// The sheet is still there and open.
inline bool sheetOpen(const SheetRef& sheet) { return sheet && sheet->isOpen(); }

// "Jan 5, 9:30 AM": the English month abbreviation, the day and the time label.
QString apptSlotLabel(const QDateTime& moment, bool use24h);
// The moment's time of day is outside the store's hours of its date.
bool rescheduleOutsideStoreHours(const booking::StoreHours& hours, const QDateTime& moment);

// The checks every change of a time shares.
// "Amy is on leave 1:00 PM – 5:00 PM and can't take Cut (2:00 PM – 3:00 PM). …"
QString staffOnLeaveText(const QString& staffName, const QString& serviceName, const utils::TimeOffWindow& leave,
                         const QDateTime& start, const QDateTime& end, bool use24h);
void toastStaffOnLeave(const ApptSheetCore& sheet, const QString& staffName, const QString& serviceName,
                       const utils::TimeOffWindow& leave, const QDateTime& start, const QDateTime& end);
// The store's hours, or open at every moment when they cannot be read.
QCoro::Task<booking::StoreHours> sheetStoreHours(SheetRef sheet);
// True when the start is inside the store's hours or the user chose "Save Anyway"; false once the
// sheet closed.
QCoro::Task<bool> confirmOutsideHours(SheetRef sheet, QDateTime start);

} // namespace glimmerpad::appointment
