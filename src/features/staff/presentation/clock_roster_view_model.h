#pragma once

#include "features/staff/data/time_clock_records.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <vector>

namespace glimmerpad::staff {

class TimeClockRepository;

// Who is clocked in right now. While the list loads or when it failed it counts as empty; the
// elapsed times are those of the moment of the last load.
class ClockRosterViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString heading READ heading NOTIFY changed)
    // {"staffId", "name", "detail" (clock-in · elapsed), "isSelf"} in the primary's order.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    // The signed-in staff member, whose row is marked; 0 for nobody.
    Q_PROPERTY(qint64 currentStaffId READ currentStaffId WRITE setCurrentStaffId NOTIFY changed)

public:
    using Clock = std::function<QDateTime()>;
    explicit ClockRosterViewModel(QObject* parent = nullptr);
    ~ClockRosterViewModel() override;
    void setRepository(std::shared_ptr<TimeClockRepository> repository) { repository_ = std::move(repository); }
    void setClock(Clock clock) { clock_ = std::move(clock); }

    QString heading() const;
    QVariantList rows() const;
    qint64 currentStaffId() const { return currentStaffId_; }
    void setCurrentStaffId(qint64 id);

    Q_INVOKABLE void reload();

signals:
    void changed();
    void loaded();

private:
    QCoro::Task<> load();

    std::shared_ptr<TimeClockRepository> repository_;
    Clock clock_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::vector<ActiveClock> clocks_;
    QDateTime loadedAt_;
    qint64 currentStaffId_ = 0;
    quint64 generation_ = 0;
};

} // namespace glimmerpad::staff
