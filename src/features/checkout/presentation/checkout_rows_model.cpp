/*
 * Compares the old and new lists by key from both ends, so that one setRows call costs at most one
 * removal and one insertion in the middle. A keyed row that moves is therefore removed and
 * inserted again, not moved.
 */
#include "features/checkout/presentation/checkout_rows_model.h"

#include <QVariantMap>

namespace glimmerpad::checkout {

namespace {

// Only the key counts; other changed values still mean the same row. Two rows without a key match
// as well, since both lookups give an invalid QVariant.
bool sameRow(const QVariant& a, const QVariant& b) {
    return a.toMap().value(QStringLiteral("key")) == b.toMap().value(QStringLiteral("key"));
}

} // namespace

int CheckoutRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant CheckoutRowsModel::data(const QModelIndex& index, int role) const {
    if (role != LineRole || !index.isValid() || index.row() >= rows_.size())
        return {};
    return rows_.at(index.row());
}

QHash<int, QByteArray> CheckoutRowsModel::roleNames() const {
    return {{LineRole, "line"}};
}

void CheckoutRowsModel::setRows(const QVariantList& rows) {
    const qsizetype oldCount = rows_.size();
    const qsizetype newCount = rows.size();
    qsizetype head = 0;
    while (head < oldCount && head < newCount && sameRow(rows_.at(head), rows.at(head)))
        ++head;
    // The tail stops where the head ended, so no row is counted twice: keys a,a becoming a give
    // head 1, tail 0 and one removal.
    qsizetype tail = 0;
    while (tail < oldCount - head && tail < newCount - head &&
           sameRow(rows_.at(oldCount - 1 - tail), rows.at(newCount - 1 - tail)))
        ++tail;

    // The rows kept are updated where they changed, before the middle moves.
    const auto update = [&](qsizetype oldRow, qsizetype newRow) {
        if (rows_.at(oldRow) == rows.at(newRow))
            return;
        rows_[oldRow] = rows.at(newRow);
        const QModelIndex at = index(static_cast<int>(oldRow));
        emit dataChanged(at, at, {LineRole});
    };
    for (qsizetype i = 0; i < head; ++i)
        update(i, i);
    for (qsizetype i = 0; i < tail; ++i)
        update(oldCount - 1 - i, newCount - 1 - i);

    // Keys a,b,c becoming a,x,y,c give head 1 and tail 1: row 1 is removed, then rows 1 to 2 are
    // inserted.
    if (const qsizetype removed = oldCount - head - tail; removed > 0) {
        beginRemoveRows({}, static_cast<int>(head), static_cast<int>(head + removed - 1));
        rows_.remove(head, removed);
        endRemoveRows();
    }
    if (const qsizetype added = newCount - head - tail; added > 0) {
        beginInsertRows({}, static_cast<int>(head), static_cast<int>(head + added - 1));
        for (qsizetype i = 0; i < added; ++i)
            rows_.insert(head + i, rows.at(head + i));
        endInsertRows();
    }
}

} // namespace glimmerpad::checkout
