#pragma once

// A list of rows for a Repeater that keeps its delegates: a new list changes only the rows that
// differ, and inserts or removes only the rows that came or went. Each row is a map with a "key"
// that names it; a delegate reads the map as `model.line`.

#include <QAbstractListModel>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace glimmerpad::checkout {

class CheckoutRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The checkout dialog makes its rows")

public:
    enum Role { LineRole = Qt::UserRole + 1 };

    explicit CheckoutRowsModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The rows the same at the start and at the end (by key) stay and are updated in place; those
    // between are removed and the new ones inserted.
    void setRows(const QVariantList& rows);
    const QVariantList& rows() const { return rows_; }

private:
    QVariantList rows_;
};

} // namespace glimmerpad::checkout
