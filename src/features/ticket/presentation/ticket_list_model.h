#pragma once

#include "core/models/ticket_with_details.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <vector>

namespace glimmerpad::ticket {

// The cards of the ticket list. A new list with the same tickets in the same order changes rows in
// place (a poll redraws only what changed); any other list replaces the rows.
class TicketListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The ticket screen makes its rows")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1, NameRole, InitialsRole, PartySizeRole, TierNameRole, TierColorRole, NumberRole,
        StaffRole, StatusRole, StatusLabelRole, AmountRole, SelectedRole, InServiceRole, AvatarFillRole, AvatarTextRole
    };

    using QAbstractListModel::QAbstractListModel;

    void setTickets(std::vector<models::TicketWithDetails> tickets);
    void setSelected(std::int64_t ticketId);
    // Texts follow the active language: every row is read again.
    void retranslate();
    // Redraws the rows whose minutes move (in-service tickets); the rest stay as drawn.
    void tickMinute();

    int count() const { return static_cast<int>(tickets_.size()); }
    const std::vector<models::TicketWithDetails>& tickets() const { return tickets_; }
    // How many rows the last setTickets changed in place (a whole replace counts every row).
    int lastChangedRows() const { return lastChanged_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    std::vector<models::TicketWithDetails> tickets_;
    std::int64_t selected_ = -1;
    int lastChanged_ = 0;
};

} // namespace glimmerpad::ticket
