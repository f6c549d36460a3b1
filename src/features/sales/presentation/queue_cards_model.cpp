/*
 * Gives QML one map per card and keeps refreshes small. setCards() compares the keys position by
 * position: the same sequence updates single rows, while an added, removed or moved card resets
 * the model.
 */
#include "features/sales/presentation/queue_cards_model.h"

namespace glimmerpad::checkin {

QVariant QueueCardsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count())
        return {};
    const QVariantMap& card = cards_[static_cast<std::size_t>(index.row())];
    if (role == CardRole)
        return card;
    if (role == KeyRole)
        return card.value(QStringLiteral("key"));
    return {};
}

QHash<int, QByteArray> QueueCardsModel::roleNames() const {
    return {{CardRole, "card"}, {KeyRole, "key"}};
}

QVariantMap QueueCardsModel::get(int row) const {
    return row >= 0 && row < count() ? cards_[static_cast<std::size_t>(row)] : QVariantMap();
}

int QueueCardsModel::setCards(std::vector<QVariantMap> cards) {
    const QString key = QStringLiteral("key");
    // Equal sizes are required first, which keeps the loop from reading past the end of cards_.
    bool sameKeys = cards.size() == cards_.size();
    for (std::size_t i = 0; sameKeys && i < cards.size(); ++i)
        sameKeys = cards[i].value(key) == cards_[i].value(key);
    if (!sameKeys) {
        // Worked out before the move below takes the contents of cards.
        const bool countMoved = cards.size() != cards_.size();
        beginResetModel();
        cards_ = std::move(cards);
        endResetModel();
        if (countMoved)
            emit countChanged();
        return count();
    }
    int rebuilt = 0;
    for (std::size_t i = 0; i < cards.size(); ++i) {
        // With keys a, b, c and a change in b alone, this emits dataChanged for row 1 and the
        // method returns 1.
        if (cards[i] == cards_[i])
            continue;
        cards_[i] = std::move(cards[i]);
        const QModelIndex at = index(static_cast<int>(i));
        emit dataChanged(at, at, {CardRole});
        ++rebuilt;
    }
    return rebuilt;
}

} // namespace glimmerpad::checkin
