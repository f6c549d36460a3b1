/*
 * Holds keyed rows for a list view and turns each new list into single-row removals, inserts,
 * moves and value changes. setRows does this in two passes, first dropping keys that left, then
 * walking the new list from the top; data and row read the result.
 */
#include "features/appointment/presentation/request_rows_model.h"

#include <algorithm>

namespace glimmerpad::appointment {

namespace {
QString keyOf(const QVariantMap& row) { return row.value(QStringLiteral("key")).toString(); }
} // namespace

QVariant RequestRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(rows_.size()))
        return {};
    const QVariantMap& row = rows_[std::size_t(index.row())];
    if (role == KeyRole)
        return row.value(QStringLiteral("key"));
    if (role == RowRole)
        return row;
    return {};
}

QHash<int, QByteArray> RequestRowsModel::roleNames() const {
    return {{KeyRole, QByteArrayLiteral("rowKey")}, {RowRole, QByteArrayLiteral("row")}};
}

// Rows are matched by key alone, so a key must occur once in a list. With A, B, C held and C, A, D
// given, B is removed, C moves to the top, A stays and D is inserted.
void RequestRowsModel::setRows(std::vector<QVariantMap> fresh) {
    const int before = count();
    const auto inFresh = [&fresh](const QString& key) {
        return std::any_of(fresh.begin(), fresh.end(), [&key](const QVariantMap& r) { return keyOf(r) == key; });
    };
    // Rows that left, last first.
    for (int i = int(rows_.size()) - 1; i >= 0; --i)
        if (!inFresh(keyOf(rows_[std::size_t(i)]))) {
            // Going backwards keeps the indexes still to visit valid after an erase.
            beginRemoveRows({}, i, i);
            rows_.erase(rows_.begin() + i);
            endRemoveRows();
        }
    // The kept rows in their new order, new rows in their places.
    for (int i = 0; i < int(fresh.size()); ++i) {
        const QString key = keyOf(fresh[std::size_t(i)]);
        int at = -1;
        // Rows before i are already settled, so a match is at i or below it and a move only ever
        // goes up.
        for (int j = i; j < int(rows_.size()); ++j)
            if (keyOf(rows_[std::size_t(j)]) == key) {
                at = j;
                break;
            }
        if (at < 0) {
            beginInsertRows({}, i, i);
            rows_.insert(rows_.begin() + i, fresh[std::size_t(i)]);
            endInsertRows();
            continue;
        }
        if (at != i) {
            beginMoveRows({}, at, at, {}, i);
            QVariantMap moved = rows_[std::size_t(at)];
            rows_.erase(rows_.begin() + at);
            rows_.insert(rows_.begin() + i, moved);
            endMoveRows();
        }
        if (rows_[std::size_t(i)] != fresh[std::size_t(i)]) {
            rows_[std::size_t(i)] = fresh[std::size_t(i)];
            emit dataChanged(index(i), index(i), {RowRole});
        }
    }
    // Swapping one row for another leaves the count as it was and sends no signal.
    if (count() != before)
        emit countChanged();
}

QVariantMap RequestRowsModel::row(const QString& key) const {
    for (const auto& r : rows_)
        if (keyOf(r) == key)
            return r;
    return {};
}

} // namespace glimmerpad::appointment
