// The summary's rows as the screen's Repeater sees them: after any new list the model holds exactly
// that list, a changed figure is one row changed in place, and only rows that came or went are
// inserted or removed.

#include "features/checkout/presentation/checkout_rows_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using checkout::CheckoutRowsModel;

// "key=value" rows.
QVariantList rowsOf(const QStringList& rows) {
    // Each row becomes a map with a key and a value, the shape a row has when the model hands it
    // out again.
    QVariantList out;
    // The split is at the first equals sign only, so "benefits=After benefits" gives the key
    // "benefits" and the rest of the text as its value.
    for (const QString& r : rows)
        out.push_back(QVariantMap{{"key", r.section('=', 0, 0)}, {"value", r.section('=', 1)}});
    return out;
}

// Reads the rows back through rowCount() and data() with LineRole, as a view does, and joins them
// again as "key=value" so they compare directly with the list that was set.
QStringList rowsShown(const CheckoutRowsModel& model) {
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i) {
        const QVariantMap m = model.data(model.index(i), CheckoutRowsModel::LineRole).toMap();
        out << m.value("key").toString() + "=" + m.value("value").toString();
    }
    return out;
}

TEST(CheckoutRowsModel, HoldsEachNewListAndMovesOnlyTheRowsThatChanged) {
    struct Case {
        const char* name;
        QStringList before, after;
        // These count signals, not rows: "every row new" swaps two rows for three, yet expects one
        // removal and one insertion, because neighbouring rows travel together.
        int changed, inserted, removed;
    };
    // In "a row between", subtotal and tax stay as they are, discount comes in between them (one
    // insertion) and due goes from $11 to $9 (one change). Rows are matched by key, so tax moving
    // down a place counts as nothing.
    const std::vector<Case> cases = {
        {"a figure", {"subtotal=$10", "tip=$0", "due=$10"}, {"subtotal=$12", "tip=$0", "due=$12"}, 2, 0, 0},
        {"nothing", {"subtotal=$10", "due=$10"}, {"subtotal=$10", "due=$10"}, 0, 0, 0},
        {"a row between", {"subtotal=$10", "tax=$1", "due=$11"}, {"subtotal=$10", "discount=-$2", "tax=$1", "due=$9"}, 1, 1, 0},
        {"a row gone", {"subtotal=$10", "discount=-$2", "tax=$1", "due=$9"}, {"subtotal=$10", "tax=$1", "due=$11"}, 1, 0, 1},
        {"a row before the tip", {"subtotal=…", "tip=…", "due=…"}, {"subtotal=…", "points=-$1", "tip=…", "due=…"}, 0, 1, 0},
        {"every row new", {"a=1", "b=2"}, {"c=3", "d=4", "e=5"}, 0, 1, 1},
        {"from none", {}, {"subtotal=$10", "due=$10"}, 0, 1, 0},
        {"to none", {"subtotal=$10", "due=$10"}, {}, 0, 0, 1},
        {"at the end", {"subtotal=$10", "due=$10"}, {"subtotal=$10", "due=$10", "benefits=After benefits"}, 0, 1, 0},
    };
    for (const auto& c : cases) {
        CheckoutRowsModel model;
        // Attached while the model is empty, so it checks the signals and indexes of both
        // setRows() calls; in Fatal mode a broken model contract aborts the run.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        model.setRows(rowsOf(c.before));
        // The spies start after the first list is in, so only the step from before to after is
        // counted.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        model.setRows(rowsOf(c.after));
        EXPECT_EQ(rowsShown(model), c.after) << c.name;
        EXPECT_EQ(changed.count(), c.changed) << c.name;
        EXPECT_EQ(inserted.count(), c.inserted) << c.name;
        EXPECT_EQ(removed.count(), c.removed) << c.name;
        // A reset would also end with the right rows, but it would make the Repeater rebuild all
        // of its items.
        EXPECT_EQ(reset.count(), 0) << c.name;
    }
}

} // namespace
} // namespace glimmerpad::test
