#pragma once

#include "features/front_desk/data/start_service_flow.h"
#include "features/staff/data/staff_dto.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <set>

namespace glimmerpad::checkin {

// The start-service dialog: whose ticket, how long they waited, its lines with their staff, and
// the start of the chosen line. Closes itself after a start.
class StartServiceDialogViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The front desk opens it")
    Q_PROPERTY(QString customerName READ customerName CONSTANT)
    Q_PROPERTY(QString waited READ waited NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(bool selectable READ selectable CONSTANT)
    Q_PROPERTY(bool canStart READ canStart NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
public:
    struct Deps {
        StartServicePorts ports;
        std::vector<staff::StaffDto> staff; // active staff, in the primary's order
        std::set<std::int64_t> busy;        // busy staff to keep out of the picker
        std::set<std::int64_t> scheduledToday;
        bool dutyKnown = false;
        std::function<QDateTime()> clock;
        // Opens the staff picker for a line; none when cancelled, else the staff id.
        std::function<QCoro::Task<std::optional<std::int64_t>>(QString title, std::optional<std::int64_t> current,
                                                                std::set<std::int64_t> exclude)>
            pickStaff;
        std::function<void(const QString&)> errorToast;
        std::function<void(const std::string& reason, std::exception_ptr)> report;
    };

    StartServiceDialogViewModel(models::TicketWithDetails ticket, Deps deps, QObject* parent = nullptr);

    QString customerName() const { return ticket_.displayName(); }
    QString waited() const;
    QVariantList rows() const;
    bool selectable() const { return ticket_.services.size() > 1; }
    bool canStart() const;
    bool busy() const { return busy_; }

    Q_INVOKABLE void selectLine(qint64 lineId);
    Q_INVOKABLE void pickStaffFor(qint64 lineId);
    Q_INVOKABLE void start();
    Q_INVOKABLE void dismiss();

    void setStaffFor(std::int64_t lineId, std::int64_t staffId);
    QCoro::Task<StartServiceResult> runStart();

signals:
    void changed();
    void finished(); // the dialog closes

private:
    QCoro::Task<> pickFlow(std::int64_t lineId);
    QString staffName(std::optional<std::int64_t> id, const models::TicketServiceDto& line) const;

    models::TicketWithDetails ticket_;
    Deps deps_;
    std::int64_t selected_ = 0;
    std::vector<std::pair<std::int64_t, std::int64_t>> choices_;
    bool busy_ = false;
    bool shown_ = true;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::checkin
