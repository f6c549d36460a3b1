/*
 * Loads a small QML form and checks that both TextEditing helpers take the focus from a text
 * input, and that the one given an action runs it on each call, whether or not a field had the
 * focus.
 */
#include "qml_harness.h"
#include "wait.h"

#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using glimmerpad::test::QmlHarness;

TEST(TextEditing, EndingEditingTakesTheFocusFromTheFieldThenRunsTheAction) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("Form.qml")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"(import QtQuick
import Glimmerpad
Item {
    property int actions: 0
    TextInput { objectName: "field"; width: 200; height: 40; text: "Amy" }
    function finish() { TextEditing.endTextEditingThen(function() { actions += 1 }) }
    function tapOutside() { TextEditing.dismissKeyboardOnTapOutside() }
}
)");
    file.close();
    QmlHarness harness(QSize(400, 200));
    ASSERT_TRUE(harness.loadUrl(QUrl::fromLocalFile(file.fileName())));
    // Active focus in Qt Quick goes together with the window's own focus, so the window is made
    // active before the field asks for it.
    harness.view().requestActivate();
    ASSERT_TRUE(glimmerpad::test::waitUntil([&] { return harness.view().isActive(); }));

    QQuickItem* field = harness.findItem(QStringLiteral("field"));
    ASSERT_NE(field, nullptr);

    field->forceActiveFocus();
    ASSERT_TRUE(field->hasActiveFocus());
    // The form lives on this thread, so the call has finished when invokeMethod returns and the
    // focus can be checked at once.
    QMetaObject::invokeMethod(harness.root(), "tapOutside");
    EXPECT_FALSE(field->hasActiveFocus()) << "a tap outside ends editing";

    // With nothing focused, ending again changes nothing and the action still runs once.
    QMetaObject::invokeMethod(harness.root(), "finish");
    QMetaObject::invokeMethod(harness.root(), "finish");
    EXPECT_EQ(harness.root()->property("actions").toInt(), 2);

    field->forceActiveFocus();
    QMetaObject::invokeMethod(harness.root(), "finish");
    EXPECT_FALSE(field->hasActiveFocus());
    // Two calls without focus and one with it make three.
    EXPECT_EQ(harness.root()->property("actions").toInt(), 3);
}
