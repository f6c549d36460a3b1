#pragma once

#include <QAbstractListModel>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace glimmerpad::customers {

// Rows of maps keyed by their "id", for a Repeater that should keep its delegates: a new list with
// the same ids in the same order only updates the rows that changed; any other list resets.
class KeyedRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A view-model makes it")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { RowRole = Qt::UserRole + 1 };
    explicit KeyedRowsModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override { return {{RowRole, "row"}}; }
    int count() const { return int(rows_.size()); }

    void setRows(const QVariantList& rows);

signals:
    void countChanged();

private:
    QVariantList rows_;
};

} // namespace glimmerpad::customers
