// A QML warning printed during a GUI test fails it, unless the test declares that it expects it.

#include "support/qml_harness.h"
#include "support/qml_warnings.h"
#include "support/temp_dir.h"

#include <QFile>
#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

TEST(QmlWarningCheck, TellsTheWarningsOfQmlFromTheProgramsOwnMessages) {
    struct Case {
        const char* category;
        const char* message;
        bool qml;
    };
    // The qml and js rows carry plain text, so the category alone marks them. Under default the
    // text decides: a file location at its front or a QQmlComponent prefix counts, while a qrc
    // path in the middle of the program's own message does not.
    const Case cases[] = {
        {"default", "qrc:/Glimmerpad/features/x/A.qml:12: TypeError: Cannot read property 'busy' of null", true},
        {"default", "file:///tmp/B.qml:225:21: QML Repeater: Binding loop detected for property \"model\"", true},
        {"qml", "a console.warn of a screen", true},
        {"js", "a script's warning", true},
        {"default", "QQmlComponent: Component is not ready", true},
        {"default", "[KitDialogs] could not open qrc:/x", false},
        {"default", "the store answered 409", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isQmlWarning(QString::fromLatin1(c.category), QString::fromLatin1(c.message)), c.qml) << c.message;
}

TEST(QmlWarningCheck, AnExpectedWarningIsCountedAndTheTestGoesOn) {
    TempDir dir;
    QFile file(dir.file(QStringLiteral("Broken.qml")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("import QtQuick\nItem { property QtObject model: null; width: model.size }\n");
    file.close();
    // The null model's size is read on the second line of the written file, after the import,
    // hence the :2: in the pattern. The expectation stands before the load, because the warning is
    // printed while the file loads.
    ExpectQmlWarning expected(QStringLiteral("Broken\\.qml:2:.*of null"));
    QmlHarness harness;
    harness.loadUrl(QUrl::fromLocalFile(file.fileName()));
    EXPECT_EQ(expected.seen(), 1);
}

} // namespace
} // namespace glimmerpad::test
