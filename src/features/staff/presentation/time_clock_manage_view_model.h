#pragma once

#include "features/staff/data/staff_dto.h"
#include "features/staff/data/time_clock_records.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <vector>

namespace glimmerpad::network {
class ApiClient;
}

namespace glimmerpad::staff {

class TimeClockRepository;

// The time clock manager: the active staff, the chosen staff member's records over a date range,
// and adding, correcting and deleting records. Writes report through toasts and reload the list.
class TimeClockManageViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Status staffStatus READ staffStatus NOTIFY changed)
    Q_PROPERTY(QString staffError READ staffError NOTIFY changed)
    Q_PROPERTY(QVariantList staff READ staff NOTIFY changed)
    Q_PROPERTY(qint64 selectedStaffId READ selectedStaffId NOTIFY changed)
    Q_PROPERTY(QString selectedStaffName READ selectedStaffName NOTIFY changed)
    Q_PROPERTY(QDate rangeFrom READ rangeFrom NOTIFY changed)
    Q_PROPERTY(QDate rangeTo READ rangeTo NOTIFY changed)
    Q_PROPERTY(QString rangeLabel READ rangeLabel NOTIFY changed)
    Q_PROPERTY(QString paneKey READ paneKey NOTIFY changed)
    Q_PROPERTY(Status entriesStatus READ entriesStatus NOTIFY changed)
    Q_PROPERTY(QString entriesError READ entriesError NOTIFY changed)
    Q_PROPERTY(QVariantList entries READ entries NOTIFY changed)

public:
    enum class Status { Loading, Ready, Failed };
    Q_ENUM(Status)

    using Clock = std::function<QDateTime()>;
    explicit TimeClockManageViewModel(QObject* parent = nullptr);
    ~TimeClockManageViewModel() override;
    // Tests give their own client; otherwise the primary's client of StaffServices is used.
    void setClient(std::shared_ptr<network::ApiClient> client);
    void setClock(Clock clock) { clock_ = std::move(clock); }

    Status staffStatus() const { return staffStatus_; }
    QString staffError() const { return staffError_; }
    QVariantList staff() const;
    qint64 selectedStaffId() const;
    QString selectedStaffName() const;
    QDate rangeFrom() const { return from_; }
    QDate rangeTo() const { return to_; }
    // "Mar 2 – Mar 15".
    QString rangeLabel() const;
    // Staff id "|" from "|" to: a new key is a fresh list.
    QString paneKey() const;
    Status entriesStatus() const { return entriesStatus_; }
    QString entriesError() const { return entriesError_; }
    // {"id", "line", "worked", "edited", "inAt", "outAt"} per record, in the primary's order.
    QVariantList entries() const;

    // Loads the active staff (and then the records); the range starts as the last 14 days.
    Q_INVOKABLE void load();
    Q_INVOKABLE void select(qint64 staffId);
    Q_INVOKABLE void setRange(const QDate& from, const QDate& to);
    Q_INVOKABLE void refresh();
    // An invalid clock-out sends an open record.
    Q_INVOKABLE void add(const QDateTime& inAt, const QDateTime& outAt);
    Q_INVOKABLE void update(qint64 entryId, const QDateTime& inAt, const QDateTime& outAt);
    Q_INVOKABLE void remove(qint64 entryId);

signals:
    void changed();
    // A write finished (successfully or not): tests wait on it.
    void writeFinished(bool ok);

private:
    enum class WriteKind { create, update, remove };
    std::shared_ptr<TimeClockRepository> repo() const;
    QDateTime now() const { return clock_ ? clock_() : QDateTime::currentDateTime(); }
    const StaffDto* selected() const;
    QCoro::Task<> loadStaff();
    QCoro::Task<> loadEntries();
    QCoro::Task<> write(WriteKind kind, qint64 id, QDateTime inAt, QDateTime outAt);

    std::shared_ptr<TimeClockRepository> repository_;
    std::shared_ptr<network::ApiClient> staffClient_;
    Clock clock_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    Status staffStatus_ = Status::Loading;
    QString staffError_;
    std::vector<StaffDto> staff_;
    qint64 selectedId_ = 0;
    QDate from_;
    QDate to_;
    Status entriesStatus_ = Status::Loading;
    QString entriesError_;
    std::vector<TimeClockAdminEntry> entries_;
    quint64 paneGeneration_ = 0;
};

} // namespace glimmerpad::staff
