#pragma once

#include "features/customers/data/customer_membership_repository.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <vector>

namespace glimmerpad::customers {

// Rows of the customer directory as the table and the master panel show them. Holds the directory it
// points into, so a re-read elsewhere never leaves it pointing at nothing. Texts are made when a row
// is shown, so a list of thousands costs nothing until it scrolls.
class CustomerRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The customers screen makes its rows")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1, NameRole, InitialsRole, PhoneRole, EmailRole, LastVisitRole, NextAppointmentRole,
        SpendRole, TierNameRole, TierForegroundRole, TierBackgroundRole, IsNewRole, AlertTextRole, LastVisitAgoRole,
        PinnedRole
    };

    using QAbstractListModel::QAbstractListModel;

    void setRows(std::shared_ptr<const std::vector<CustomerMembershipDto>> directory,
                 std::vector<const CustomerMembershipDto*> rows, QDateTime now, qint64 pinnedId);
    int count() const { return static_cast<int>(rows_.size()); }
    const CustomerMembershipDto* at(int index) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    std::shared_ptr<const std::vector<CustomerMembershipDto>> directory_;
    std::vector<const CustomerMembershipDto*> rows_;
    QDateTime now_;
    qint64 pinnedId_ = -1;
};

// The tier colours: gold, silver and bronze by name, any other tier by its own colour.
struct CustomerTierStyle {
    QString foreground;
    QString chipBackground;
    QString avatarBackground;
    static CustomerTierStyle of(const models::MembershipTierDto& tier);
};

// "Last visit 3 days ago" in the active language, "No visits yet" without one.
QString customerLastVisitAgoText(std::optional<qint64> days);

// "⚠ 2 Alerts" after a name; empty for none.
QString customerAlertCountText(qint64 count);

} // namespace glimmerpad::customers
