#pragma once

#include "features/staff/data/staff_dto.h"
#include "features/staff/data/time_clock_records.h"
#include "features/staff/presentation/time_clock_entry_form_view_model.h"
#include "shared/ui/query.h"
#include "shared/ui/screen_services.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

namespace glimmerpad::staff {

// The time clock manager: the active staff, the chosen staff member's records over a date range,
// and adding, correcting and deleting records. Writes report through toasts; the records are read
// again when a write announces the time clock, wherever it was made.
class TimeClockManageViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The page host makes it for its screen")
    Q_PROPERTY(glimmerpad::Query* staffQuery READ staffQuery CONSTANT)
    Q_PROPERTY(glimmerpad::Query* entriesQuery READ entriesQuery CONSTANT)
    Q_PROPERTY(QVariantList staff READ staff NOTIFY changed)
    Q_PROPERTY(qint64 selectedStaffId READ selectedStaffId NOTIFY changed)
    Q_PROPERTY(QString selectedStaffName READ selectedStaffName NOTIFY changed)
    Q_PROPERTY(QDate rangeFrom READ rangeFrom NOTIFY changed)
    Q_PROPERTY(QDate rangeTo READ rangeTo NOTIFY changed)
    Q_PROPERTY(QString rangeLabel READ rangeLabel NOTIFY changed)
    Q_PROPERTY(QString paneKey READ paneKey NOTIFY changed)
    Q_PROPERTY(QVariantList entries READ entries NOTIFY changed)
    // The form that adds or corrects a record, and whether it is showing.
    Q_PROPERTY(glimmerpad::staff::TimeClockEntryFormViewModel* form READ form CONSTANT)
    Q_PROPERTY(bool formOpen READ formOpen NOTIFY changed)

public:
    // The first day the range picker offers.
    static QDate firstSelectableDay() { return QDate(2024, 1, 1); }

    explicit TimeClockManageViewModel(ScreenServices services, QObject* parent = nullptr);
    ~TimeClockManageViewModel() override;

    Query* staffQuery() const { return staffQuery_; }
    Query* entriesQuery() const { return entriesQuery_; }
    QVariantList staff() const;
    qint64 selectedStaffId() const;
    QString selectedStaffName() const;
    QDate rangeFrom() const { return from_; }
    QDate rangeTo() const { return to_; }
    // "Mar 2 – Mar 15": the design's fixed English pattern in every language.
    QString rangeLabel() const;
    // Staff id "|" from "|" to: a new key is a fresh list.
    QString paneKey() const;
    // {"id", "line", "worked", "edited", "inAt", "outAt"} per record, in the primary's order.
    QVariantList entries() const;
    TimeClockEntryFormViewModel* form() const { return form_; }
    bool formOpen() const { return formOpen_; }

    // Loads the active staff (and then the records); the range starts as the last 14 days.
    Q_INVOKABLE void load();
    Q_INVOKABLE void select(qint64 staffId);
    // The kit's date range picker, from the first selectable day to today; a picked range applies.
    Q_INVOKABLE void pickRange();
    Q_INVOKABLE void setRange(const QDate& from, const QDate& to);
    // The form, empty or with a record's times; saving it writes the record.
    Q_INVOKABLE void openNew();
    Q_INVOKABLE void openEdit(qint64 entryId);
    Q_INVOKABLE void closeForm();
    // Asks the settings confirmation ("Delete entry?"); a confirmed one deletes the record.
    Q_INVOKABLE void askDelete(qint64 entryId);

    // The writes themselves. An invalid clock-out sends an open record. True when it went through.
    QCoro::Task<bool> add(QDateTime inAt, QDateTime outAt);
    QCoro::Task<bool> update(qint64 entryId, QDateTime inAt, QDateTime outAt);
    QCoro::Task<bool> remove(qint64 entryId);

signals:
    void changed();

private:
    enum class WriteKind { create, update, remove };
    const StaffDto* selected() const;
    void showEntries();
    QCoro::Task<bool> write(WriteKind kind, qint64 id, QDateTime inAt, QDateTime outAt);
    QCoro::Task<> runPickRange();
    QCoro::Task<> runAskDelete(qint64 entryId);

    ScreenServices services_;
    QueryOf<std::vector<StaffDto>>* staffQuery_;
    QueryOf<std::vector<TimeClockAdminEntry>>* entriesQuery_;
    TimeClockEntryFormViewModel* form_;
    bool formOpen_ = false;
    std::optional<qint64> editingId_;
    qint64 selectedId_ = 0;
    QDate from_;
    QDate to_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::staff
