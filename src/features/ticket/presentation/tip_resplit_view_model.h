#pragma once

// Sharing the same tip of a paid ticket among staff anew: one row per share, staff added from the
// active list or removed, and a confirm only while the shares add up to the tip to the cent.

#include "core/models/ticket_with_details.h"
#include "features/staff/data/staff_availability.h"
#include "features/staff/data/staff_dto.h"
#include "features/ticket/data/tip_allocation_repository.h"
#include "shared/ui/screen_services.h"

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <set>
#include <vector>

namespace glimmerpad::ticket {

// The tip a completed ticket may share anew; none for any other ticket or no tip.
std::optional<Money> resplitTipTotal(const models::TicketWithDetails& ticket);
// The staff who worked on the ticket: service staff, then product and package sellers.
std::set<std::int64_t> staffOnTicket(const models::TicketWithDetails& ticket);
// The operation log's sentence of a stored re-split.
QString tipResplitLogText(std::int64_t ticketId, const std::vector<TipShare>& shares);

struct TipStaffOption {
    std::int64_t id = 0;
    QString name;
    bool onTicket = false;
    bool working = false;     // on a shift now
    bool onTimeOff = false;   // on time off now, and not on the ticket
};

// One option per active staff member in list order, flagged by who works and who is on time off now;
// whoever worked on the ticket is never flagged as on time off.
std::vector<TipStaffOption> tipSplitStaffOptions(const staff::StaffWorkingSets& now, const std::vector<staff::StaffDto>& active,
                                                 const std::set<std::int64_t>& onTicket);

class TipResplitViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The tip re-split flow makes its dialog")
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QVariantList staffChoices READ staffChoices NOTIFY changed)
    Q_PROPERTY(QString totalText READ totalText NOTIFY changed)
    Q_PROPERTY(bool canConfirm READ canConfirm NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
public:
    TipResplitViewModel(Money total, std::vector<TipShare> current, std::vector<TipStaffOption> staff,
                        const ScreenServices& services = {}, QObject* parent = nullptr);

    QVariantList rows() const;
    QVariantList staffChoices() const;
    QString totalText() const;
    bool canConfirm() const;
    QVariantMap texts() const;

    Q_INVOKABLE void setAmount(int row, const QString& text);
    Q_INVOKABLE void addStaff(qint64 staffId);
    Q_INVOKABLE void removeRow(int row);
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void cancel();

    // The shares in whole cents, or none while a row does not read as money.
    std::optional<std::vector<TipShare>> shares() const;
    // The confirmed shares once closed; none when cancelled.
    const std::optional<std::vector<TipShare>>& result() const { return result_; }

signals:
    void changed();
    void closed();

private:
    struct Row {
        std::int64_t staffId = 0;
        QString name;
        QString amountText;
    };
    Money total_;
    std::vector<Row> rows_;
    std::vector<TipStaffOption> staff_;
    bool closed_ = false;
    std::optional<std::vector<TipShare>> result_;
};

} // namespace glimmerpad::ticket
