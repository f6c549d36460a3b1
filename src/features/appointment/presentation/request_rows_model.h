#pragma once

// The rows of an inbox list, each a map of what its card shows under a key of its own. A new list
// updates the rows in place: a row whose key stays keeps its delegate and only its values change;
// rows that left are removed and new ones inserted where they belong.

#include <QAbstractListModel>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace glimmerpad::appointment {

class RequestRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The inbox makes its rows")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { KeyRole = Qt::UserRole + 1, RowRole };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(rows_.size()); }

    // Each row holds its "key".
    void setRows(std::vector<QVariantMap> rows);
    const std::vector<QVariantMap>& rows() const { return rows_; }
    // The row of that key, empty when there is none.
    QVariantMap row(const QString& key) const;

signals:
    void countChanged();

private:
    std::vector<QVariantMap> rows_;
};

} // namespace glimmerpad::appointment
