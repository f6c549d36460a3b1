#pragma once

// The service edit dialog: one line of a booked appointment gets another staff member, another
// start inside the appointment or another length. After every change that changes the edit it asks
// the primary for a preview (one at a time; a reply for an edit that is no longer current is
// dropped), checks the edit locally, and closes with the edit to save or with a request to move the
// whole appointment to an earlier start. It writes nothing itself.

#include "features/appointment/data/appointment_dto.h"
#include "features/appointment/data/appointment_repository.h"
#include "features/appointment/data/appt_item.h"
#include "features/appointment/presentation/appt_sheet_core.h"
#include "features/staff/data/staff_availability.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTime>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace glimmerpad::appointment {

// Every field equal (the expected start by instant).
bool sameLineEdit(const ApptLineEdit& a, const ApptLineEdit& b);
ApptLineEdit withStartMovedToFirstService(ApptLineEdit edit, const QDateTime& expectedStart);

// The local problem of an edit: a start before the appointment, an appointment longer than a day,
// one technician on two overlapping services; none when the line is not the item's.
std::optional<QString> apptServiceEditProblem(const ApptItem& item, const ApptLineEdit& edit,
                                              const std::vector<staff::StaffDto>& activeStaff, bool use24h);
// Minutes from the appointment start to its earliest service once the edit is applied; 0 when the
// edit changes neither start nor length.
std::int64_t apptServiceEditLeadingGap(const ApptItem& item, const ApptLineEdit& edit);
// The appointment's timeline with the edit applied to the line and every line pinned where it is.
booking::ServiceTimeline timelineAfterTimingEdit(const ApptItem& item, const ApptServiceDto& line, const ApptLineEdit& edit);

struct ApptServiceEditResult {
    enum class Kind { save, moveAppointment };
    Kind kind = Kind::save;
    ApptLineEdit edit;  // save
    QDateTime start;    // moveAppointment
};

struct ApptServiceEditSetup {
    ApptItemPtr item;
    booking::LineSegment segment;
    bool use24h = false;
    bool isDark = false;
    bool canChangeStaff = true; // scheduled; a checked-in appointment keeps its staff
    bool canChangeTime = true;  // no online reschedule request pending
    std::function<QCoro::Task<std::optional<EditLinePreview>>(ApptLineEdit, std::vector<std::int64_t>)> preview;
    std::function<QCoro::Task<staff::StaffPickerSource>(QDateTime)> staffSourceAt;
    std::function<QCoro::Task<std::map<std::int64_t, std::int64_t>>()> serviceCategories;
    std::function<std::vector<staff::StaffDto>()> activeStaff;
    std::function<QCoro::Task<std::optional<QTime>>(QTime, bool use24h)> pickTime;
    std::function<QCoro::Task<std::optional<std::int64_t>>(ApptStaffPickRequest)> pickStaff;
};

class ApptServiceEditViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened by the appointment detail")
    Q_PROPERTY(QString serviceTitle READ serviceTitle NOTIFY changed)
    Q_PROPERTY(QString rangeText READ rangeText NOTIFY changed)
    Q_PROPERTY(QString staffName READ staffName NOTIFY changed)
    Q_PROPERTY(QString staffFieldLabel READ staffFieldLabel NOTIFY changed)
    Q_PROPERTY(bool canChangeStaff READ canChangeStaff CONSTANT)
    Q_PROPERTY(bool canChangeTime READ canChangeTime CONSTANT)
    Q_PROPERTY(QString startText READ startText NOTIFY changed)
    Q_PROPERTY(QString lengthText READ lengthText NOTIFY changed)
    Q_PROPERTY(QString statusKind READ statusKind NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(QVariantList freeStaff READ freeStaff NOTIFY changed)
    Q_PROPERTY(QString extraText READ extraText NOTIFY changed)
    Q_PROPERTY(bool showAutoNote READ showAutoNote CONSTANT)
    Q_PROPERTY(QString problemText READ problemText NOTIFY changed)
    Q_PROPERTY(QString moveText READ moveText NOTIFY changed)
    Q_PROPERTY(bool canSave READ canSave NOTIFY changed)

public:
    explicit ApptServiceEditViewModel(ApptServiceEditSetup setup, QObject* parent = nullptr);
    ~ApptServiceEditViewModel() override;

    QString serviceTitle() const;
    QString rangeText() const;
    QString staffName() const;
    QString staffFieldLabel() const;
    bool canChangeStaff() const { return setup_.canChangeStaff; }
    bool canChangeTime() const { return setup_.canChangeTime; }
    QString startText() const;
    QString lengthText() const;
    QString statusKind() const; // "", "free" or "busy"
    QString statusText() const;
    QVariantList freeStaff() const; // [{id, label}]
    QString extraText() const;
    bool showAutoNote() const { return !setup_.item->isExplicitTiming(); }
    QString problemText() const;
    QString moveText() const; // "" when the move is not offered
    bool canSave() const;

    // The edit as the dialog stands now.
    ApptLineEdit edit() const;
    bool unchanged() const;
    std::int64_t start() const { return start_; }
    std::int64_t length() const { return base_; }
    bool previewing() const { return previewing_; }
    const std::optional<EditLinePreview>& preview() const { return preview_; }
    // Staff source and categories read (the dialog loads them when it opens).
    QCoro::Task<> loadPickerData();

    Q_INVOKABLE void stepStart(int delta);
    Q_INVOKABLE void stepLength(int delta);
    Q_INVOKABLE void pickStart();
    Q_INVOKABLE void pickStaff();
    Q_INVOKABLE void chooseStaff(qint64 staffId);
    QCoro::Task<> pickStartRun();
    QCoro::Task<> pickStaffRun();
    // "save" or "move" as the dialog answers them; none otherwise.
    std::optional<ApptServiceEditResult> resultOf(const QVariant& answer) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void changed();

private:
    template <class Change>
    void update(Change&& change);
    void setStart(std::int64_t value);
    void refreshPreview();
    static QCoro::Task<> previewLoop(ApptServiceEditViewModel* self, QPointer<ApptServiceEditViewModel> alive);
    std::vector<std::int64_t> pickerPeople() const;
    std::optional<staff::StaffPickerList> pickerList(const std::map<std::int64_t, QString>& busyBy) const;
    std::map<std::int64_t, QString> busyLabels() const;
    std::optional<std::int64_t> categoryId() const;
    const ApptServiceDto& line() const { return line_; }
    std::int64_t apptStartMin() const;
    QString beforeText() const;
    std::optional<QString> editProblem() const;
    bool previewIsStaffConflict() const;

    ApptServiceEditSetup setup_;
    ApptServiceDto line_;
    std::int64_t initialStart_ = 0;
    std::int64_t start_ = 0;
    std::int64_t lastValidStart_ = 0;
    std::int64_t staffId_ = 0;
    std::int64_t base_ = 0;
    std::int64_t extra_ = 0;
    QDateTime lineMoment_;
    bool startClamped_ = false;
    std::optional<EditLinePreview> preview_;
    std::set<std::int64_t> previewPeople_;
    bool previewing_ = false;
    bool previewAgain_ = false;
    std::optional<staff::StaffPickerSource> source_;
    std::optional<std::map<std::int64_t, std::int64_t>> categories_;
};

} // namespace glimmerpad::appointment
