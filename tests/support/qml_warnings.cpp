/*
 * Turns QML warnings into test failures through a process-wide Qt message handler. It filters
 * messages by severity and origin, then offers the rest to the open ExpectQmlWarning scopes, a
 * stack linked through outer_. A warning no scope claims fails the test.
 */
#include "qml_warnings.h"

#include <QtGlobal>
#include <gtest/gtest.h>

namespace glimmerpad::test {

struct QmlWarningCheck {
    static inline QtMessageHandler previous = nullptr;
    static inline ExpectQmlWarning* expected = nullptr;

    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (previous)
            previous(type, context, message);
        if (type != QtWarningMsg && type != QtCriticalMsg && type != QtFatalMsg)
            return;
        if (!isQmlWarning(QString::fromLatin1(context.category ? context.category : ""), message))
            return;
        // Innermost scope first; the first match takes the warning, so an outer scope with the
        // same pattern does not count it.
        for (ExpectQmlWarning* e = expected; e; e = e->outer_) {
            if (e->pattern_.match(message).hasMatch()) {
                ++e->seen_;
                return;
            }
        }
        ADD_FAILURE() << "QML warning: " << message.toStdString();
    }
};

bool isQmlWarning(const QString& category, const QString& message) {
    // Matches "Main.qml:12:5: TypeError" and, as the column is optional, "Main.qml:12: TypeError".
    static const QRegularExpression qmlLine(QStringLiteral(R"(\.qml:\d+(:\d+)?:?\s)"));
    // Qt's own component messages name no file: "QQmlComponent: Component is not ready" is a part of
    // a screen that was never made (a list's header or footer in a bound file).
    return category == QLatin1String("qml") || category == QLatin1String("js") ||
           category.startsWith(QLatin1String("qt.qml")) || qmlLine.match(message).hasMatch() ||
           message.startsWith(QLatin1String("QQmlComponent: "));
}

void failTestsOnQmlWarnings() {
    // Call once: a second call would get handle back as previous, and handle would call itself
    // without end.
    QmlWarningCheck::previous = qInstallMessageHandler(&QmlWarningCheck::handle);
}

ExpectQmlWarning::ExpectQmlWarning(const QString& pattern)
    : pattern_(pattern), outer_(QmlWarningCheck::expected) {
    QmlWarningCheck::expected = this;
}

ExpectQmlWarning::~ExpectQmlWarning() {
    // Scopes must close in reverse order of opening, or this restores the wrong one.
    QmlWarningCheck::expected = outer_;
    EXPECT_GT(seen_, 0) << "no QML warning matched " << pattern_.pattern().toStdString();
}

} // namespace glimmerpad::test
