/*
 * Holds the tickets of a list and serves their texts and colours to QML by role. setTickets
 * compares the new list with the old and either resets the model or reports just the rows whose
 * card changed. Selection, the minute tick and a language change leave the tickets alone and
 * merely tell the view what to read again. Texts are worded in data() at each read, which is why a
 * signal is enough to refresh them.
 */
#include "features/ticket/presentation/ticket_list_model.h"

#include "features/customers/presentation/customer_dialogs.h"

#include "core/models/ticket_staff_names.h"
#include "core/utils/money_format.h"
#include "core/utils/name_utils.h"
#include "features/ticket/presentation/ticket_screen_logic.h"
#include "shared/l10n/app_localizations.h"

namespace glimmerpad::ticket {

namespace {

// Decides whether a row is redrawn after a poll. A new role whose value can change while all of
// these stay equal needs its source compared here too, or the view keeps the old text. Of the
// customers only the first one's name counts, as data() shows no other.
bool sameCard(const models::TicketWithDetails& a, const models::TicketWithDetails& b) {
    return a.ticket.status == b.ticket.status && a.ticket.version == b.ticket.version &&
           a.ticket.displayAmount == b.ticket.displayAmount && a.ticket.updatedAt == b.ticket.updatedAt &&
           a.refundedTotal == b.refundedTotal && a.ticket.refundableRemaining == b.ticket.refundableRemaining &&
           utils::ticketStaffNameList(a) == utils::ticketStaffNameList(b) &&
           (a.customers.empty() ? QString() : a.customers.front().name) ==
               (b.customers.empty() ? QString() : b.customers.front().name);
}

} // namespace

void TicketListModel::setTickets(std::vector<models::TicketWithDetails> tickets) {
    // The sizes are compared first because std::equal with three iterators would otherwise read
    // past the end of a shorter tickets_.
    const bool sameIds = tickets.size() == tickets_.size() &&
                         std::equal(tickets.begin(), tickets.end(), tickets_.begin(),
                                    [](const auto& a, const auto& b) { return a.ticket.id == b.ticket.id; });
    if (!sameIds) {
        beginResetModel();
        tickets_ = std::move(tickets);
        endResetModel();
        lastChanged_ = count();
        // Sent for each replacement, even when a mere change of order leaves the number as it was.
        emit countChanged();
        return;
    }
    lastChanged_ = 0;
    for (std::size_t i = 0; i < tickets.size(); ++i) {
        // Compared before the move below empties the new entry. The ticket is stored even when its
        // card looks the same, so tickets() returns the latest reading.
        const bool changed = !sameCard(tickets[i], tickets_[i]);
        tickets_[i] = std::move(tickets[i]);
        if (changed) {
            ++lastChanged_;
            emit dataChanged(index(int(i)), index(int(i)));
        }
    }
}

void TicketListModel::setSelected(std::int64_t ticketId) {
    if (ticketId == selected_)
        return;
    const auto old = selected_;
    selected_ = ticketId;
    // Both the row losing the selection and the one gaining it are announced. An id that is not in
    // the list, such as the initial -1, matches no row and is kept for later lists.
    for (int i = 0; i < count(); ++i)
        if (tickets_[i].ticket.id == old || tickets_[i].ticket.id == ticketId)
            emit dataChanged(index(i), index(i), {SelectedRole});
}

void TicketListModel::retranslate() {
    // An empty list has no first or last row to name. With no roles given, the view reads all of
    // them again.
    if (count() > 0)
        emit dataChanged(index(0), index(count() - 1));
}

void TicketListModel::tickMinute() {
    for (int i = 0; i < count(); ++i)
        if (tickets_[i].isInService())
            emit dataChanged(index(i), index(i), {InServiceRole});
}

int TicketListModel::rowCount(const QModelIndex& parent) const {
    // A flat list: Qt's models report no children under a valid parent.
    return parent.isValid() ? 0 : count();
}

QVariant TicketListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count())
        return {};
    const auto& t = tickets_[index.row()];
    // Points into the stored ticket and is null for one without customers; the cases below test it
    // before use.
    const models::CustomerDto* customer = t.customers.empty() ? nullptr : &t.customers.front();
    switch (role) {
    case IdRole:
        return QVariant::fromValue<qlonglong>(t.ticket.id);
    case NameRole:
        return customer ? customer->name : tr3("Guest", "訪客", "访客");
    case InitialsRole:
        return customer ? utils::initialsOf(customer->name) : QStringLiteral("G");
    case PartySizeRole:
        return static_cast<int>(t.ticket.partySize());
    case TierNameRole:
        return customer && customer->tier ? customer->tier->name : QString();
    case TierColorRole:
        return customer && customer->tier ? customer->tier->colorHex : QString();
    case NumberRole:
        return tr3("Ticket ", "工單 ", "工单 ") + ticketNumberText(t.ticket.orderNumber, t.ticket.id, t.ticket.sessionNumber);
    case StaffRole: {
        const QStringList names = utils::ticketStaffNameList(t);
        return names.isEmpty() ? QStringLiteral("—") : names.join(QStringLiteral(", "));
    }
    case StatusRole:
        return t.ticket.status;
    case StatusLabelRole:
        return ticketShownStatusLabel(t).toUpper();
    case AmountRole:
        // Once money went back, what the customer paid net of it.
        if (!ticketRefundMark(t).isEmpty())
            return utils::formatMoneyListAmount(ticketNetPaid(t).dollars());
        return t.ticket.displayAmount ? utils::formatMoneyListAmount(t.ticket.displayAmount->dollars()) : QStringLiteral("—");
    case SelectedRole:
        return t.ticket.id == selected_;
    case InServiceRole:
        return t.isInService();
    case AvatarFillRole:
    case AvatarTextRole: {
        // The member's tier colour; the guest colours for a ticket without a customer.
        const QString initials = customer ? utils::initialsOf(customer->name) : QStringLiteral("G");
        // Both avatar roles compute the pair together and pick one half, so fill and text colour
        // come from the same tier.
        const auto [fill, text] = tierAwareAvatarColors(initials, customer ? customer->tier : std::nullopt);
        return role == AvatarFillRole ? fill : text;
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> TicketListModel::roleNames() const {
    // These names are what QML delegates bind to, so a rename must be made there as well. A role
    // missing here can't be reached by name.
    return {{IdRole, "ticketId"},       {NameRole, "customerName"}, {InitialsRole, "initials"},
            {PartySizeRole, "partySize"}, {TierNameRole, "tierName"}, {TierColorRole, "tierColor"},
            {NumberRole, "numberText"},  {StaffRole, "staffNames"},  {StatusRole, "status"},
            {StatusLabelRole, "statusLabel"}, {AmountRole, "amountText"}, {SelectedRole, "selected"},
            {InServiceRole, "inService"}, {AvatarFillRole, "avatarFill"}, {AvatarTextRole, "avatarText"}};
}

} // namespace glimmerpad::ticket
