#pragma once

#include <QAbstractListModel>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace glimmerpad::checkin {

// The cards of one queue row. A refresh that brings the same cards in the same order touches only
// the cards whose content changed, so QML keeps every other delegate as it is.
class QueueCardsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The front desk makes its queue rows")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { CardRole = Qt::UserRole + 1, KeyRole };
    explicit QueueCardsModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(cards_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return static_cast<int>(cards_.size()); }

    // Each card holds a "key" that names it across refreshes. Answers the number of rows that
    // were rebuilt (all of them on a reset).
    int setCards(std::vector<QVariantMap> cards);
    const std::vector<QVariantMap>& cards() const { return cards_; }
    Q_INVOKABLE QVariantMap get(int row) const;

signals:
    void countChanged();

private:
    std::vector<QVariantMap> cards_;
};

} // namespace glimmerpad::checkin
