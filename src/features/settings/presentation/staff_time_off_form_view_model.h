#pragma once

#include "features/settings/presentation/staff_admin_services.h"
#include "features/staff/data/staff_schedule_records.h"
#include "features/staff/data/time_off_type_repository.h"
#include "shared/ui/query.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace glimmerpad::settings {

// One time-off or extra-hours entry as the form hands it back.
struct TimeOffDraft {
    QDateTime start;
    QDateTime end;
    QString type;
    std::optional<QString> note;
};

// How long the form waits for the appointments an entry would fall on.
inline constexpr std::chrono::milliseconds kTimeOffConflictLimit{3000};

// The warning's text: the summary, a blank line, the first five appointments and how many more.
QString timeOffConflictMessage(const std::vector<staff::TimeOffConflict>& conflicts);
// The days a date picker offers around `value`: from the earlier of 1 January 2024 and the value,
// to 31 December five years after `today`'s year.
std::pair<QDate, QDate> timeOffPickerRange(const QDate& value, const QDate& today);
// The time picked for a day, in UTC when `current` is, otherwise in local time (at the offset the
// picked day has, whatever offset `current` was read at).
QDateTime timeOffPickedAt(const QDateTime& current, const QDate& day, const QTime& time);

// A time-off or extra-hours entry for one staff member: its type among the store's, its start and
// end, and a note. Save checks the times, warns when a blocking entry falls on booked appointments
// (a look-up of at most three seconds; a failed one warns of nothing) and closes with the draft.
class StaffTimeOffFormViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The staff schedule opens it")
    // "loading", "error", "ready".
    Q_PROPERTY(QString typesState READ typesState NOTIFY changed)
    Q_PROPERTY(QString typesError READ typesError NOTIFY changed)
    // {"title", "types": [{"name", "label", "color", "selected"}]} per group with types.
    Q_PROPERTY(QVariantList groups READ groups NOTIFY changed)
    Q_PROPERTY(bool addsHours READ addsHours NOTIFY changed)
    Q_PROPERTY(QString startText READ startText NOTIFY changed)
    Q_PROPERTY(QString endText READ endText NOTIFY changed)
    Q_PROPERTY(QString note READ note WRITE setNote NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)

public:
    StaffTimeOffFormViewModel(StaffAdminServices services, std::int64_t staffId, QDateTime start, QDateTime end,
                              QObject* parent = nullptr);
    ~StaffTimeOffFormViewModel() override;

    QString typesState() const;
    QString typesError() const;
    QVariantList groups() const;
    bool addsHours() const { return !blocks(); }
    QString startText() const;
    QString endText() const;
    QString note() const { return note_; }
    void setNote(const QString& note);
    bool busy() const { return busy_; }
    QString selectedType() const { return type_; }
    QDateTime start() const { return start_; }
    QDateTime end() const { return end_; }
    void setStart(const QDateTime& at);
    void setEnd(const QDateTime& at);

    Q_INVOKABLE void selectType(const QString& name);
    // "start" or "end": the date, then the time on the 12-hour dial.
    Q_INVOKABLE void pick(const QString& which);
    Q_INVOKABLE void submit();
    QCoro::Task<> runSubmit();

    // The draft once the form closed with one.
    const std::optional<TimeOffDraft>& draft() const { return draft_; }

signals:
    void changed();
    void finished();

private:
    bool blocks() const;
    QCoro::Task<> runPick(QString which);
    QCoro::Task<std::vector<staff::TimeOffConflict>> lookupConflicts(TimeOffDraft draft);

    StaffAdminServices services_;
    std::int64_t staffId_;
    QueryOf<std::vector<staff::TimeOffTypeDto>>* types_;
    QDateTime start_;
    QDateTime end_;
    QString type_ = QStringLiteral("leave");
    QString note_;
    bool busy_ = false;
    std::optional<TimeOffDraft> draft_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::settings
