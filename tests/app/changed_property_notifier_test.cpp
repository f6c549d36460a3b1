// What the screen is told after a rebuild: the signal of each value that moved, none for a value
// that stayed, and every value already new when the first signal arrives.

#include "shared/ui/changed_property_notifier.h"

#include <QObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

class ShownFigures : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString due READ due NOTIFY dueChanged)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    // A shared signal is not this notifier's to emit.
    Q_PROPERTY(bool busy READ busy NOTIFY changed)

public:
    QString dueText = "$10.00";
    QVariantList rowList{QVariantMap{{"key", "tip"}, {"value", "$0.00"}}};
    QString due() const { return dueText; }
    QVariantList rows() const { return rowList; }
    bool busy() const { return false; }

signals:
    void dueChanged();
    void rowsChanged();
    void changed();
};

TEST(ChangedPropertyNotifier, EmitsTheSignalsOfTheValuesThatMovedOnlyAfterReadingThemAll) {
    ShownFigures figures;
    ChangedPropertyNotifier notifier(&figures);
    QSignalSpy due(&figures, &ShownFigures::dueChanged);
    QSignalSpy rows(&figures, &ShownFigures::rowsChanged);
    QSignalSpy shared(&figures, &ShownFigures::changed);

    notifier.update();
    EXPECT_EQ(due.count(), 1) << "the first update tells every value";
    EXPECT_EQ(rows.count(), 1);
    EXPECT_EQ(shared.count(), 0);

    notifier.update();
    EXPECT_EQ(due.count(), 1) << "nothing moved";
    EXPECT_EQ(rows.count(), 1);

    // An equal list built anew is no change; a new figure inside one is.
    figures.rowList = QVariantList{QVariantMap{{"key", "tip"}, {"value", "$0.00"}}};
    notifier.update();
    EXPECT_EQ(rows.count(), 1);
    figures.rowList = QVariantList{QVariantMap{{"key", "tip"}, {"value", "$1.50"}}};
    notifier.update();
    EXPECT_EQ(rows.count(), 2);
    EXPECT_EQ(due.count(), 1);

    // A listener of the first signal that reads the other value finds it new, and an update it
    // makes itself tells nothing twice.
    figures.dueText = "$12.00";
    figures.rowList.clear();
    QVariantList rowsSeenOnDue;
    QObject::connect(&figures, &ShownFigures::dueChanged, &figures, [&] {
        rowsSeenOnDue = figures.rows();
        notifier.update();
    });
    notifier.update();
    EXPECT_EQ(due.count(), 2);
    EXPECT_EQ(rows.count(), 3);
    EXPECT_TRUE(rowsSeenOnDue.isEmpty());
}

} // namespace
} // namespace glimmerpad::test

#include "changed_property_notifier_test.moc"
