/*
 * Each row's whole map goes out under one role. setRows compares the new list with the stored one
 * twice: by id at each position to choose between a reset and an update, then by full equality to
 * find the changed rows.
 */
#include "features/customers/presentation/keyed_rows_model.h"

#include <QVariantMap>

namespace glimmerpad::customers {

QVariant KeyedRowsModel::data(const QModelIndex& index, int role) const {
    if (role != RowRole || !index.isValid() || index.row() >= int(rows_.size()))
        return {};
    return rows_[index.row()];
}

void KeyedRowsModel::setRows(const QVariantList& rows) {
    bool sameKeys = rows.size() == rows_.size();
    for (qsizetype i = 0; sameKeys && i < rows.size(); ++i)
        sameKeys = rows[i].toMap().value(QStringLiteral("id")) == rows_[i].toMap().value(QStringLiteral("id"));
    if (!sameKeys) {
        const bool countMoves = rows.size() != rows_.size();
        beginResetModel();
        rows_ = rows;
        endResetModel();
        // Emitted after endResetModel, so a listener reads the new count from a settled model; a
        // same-length reorder resets without it.
        if (countMoves)
            emit countChanged();
        return;
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows[i] == rows_[i])
            continue;
        rows_[i] = rows[i];
        const QModelIndex at = index(int(i));
        emit dataChanged(at, at, {RowRole});
    }
}

} // namespace glimmerpad::customers
