#pragma once

#include "features/staff/data/time_clock_records.h"
#include "shared/ui/query.h"
#include "shared/ui/screen_services.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace glimmerpad::staff {

// Who is clocked in right now. While the list loads or when it failed it counts as empty; the
// elapsed times are those of the moment of the last load. A clock write anywhere on this device
// reads it again.
class ClockRosterViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The shift badge owns the clock roster")
    Q_PROPERTY(glimmerpad::Query* clocksQuery READ clocksQuery CONSTANT)
    Q_PROPERTY(QString heading READ heading NOTIFY changed)
    // {"staffId", "name", "detail" (clock-in · elapsed), "isSelf"} in the primary's order.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    // The signed-in staff member, whose row is marked; 0 for nobody.
    Q_PROPERTY(qint64 currentStaffId READ currentStaffId WRITE setCurrentStaffId NOTIFY changed)

public:
    explicit ClockRosterViewModel(ScreenServices services, QObject* parent = nullptr);

    Query* clocksQuery() const { return clocks_; }
    QString heading() const;
    QVariantList rows() const;
    qint64 currentStaffId() const { return currentStaffId_; }
    void setCurrentStaffId(qint64 id);

    Q_INVOKABLE void reload() { clocks_->reload(); }

signals:
    void changed();

private:
    std::vector<ActiveClock> shown() const;

    ScreenServices services_;
    QueryOf<std::vector<ActiveClock>>* clocks_;
    QDateTime loadedAt_;
    qint64 currentStaffId_ = 0;
};

} // namespace glimmerpad::staff
