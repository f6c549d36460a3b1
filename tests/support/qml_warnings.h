#pragma once

#include <QRegularExpression>
#include <QString>

namespace glimmerpad::test {

// A warning a QML file prints (a failed binding, a type error, a binding loop, console.warn) fails
// the test it is printed in. The GUI test programs' main installs the check.
void failTestsOnQmlWarnings();

// Whether a message is such a warning: it comes from QML or JavaScript, or names a .qml file and line.
bool isQmlWarning(const QString& category, const QString& message);

// A test that expects a QML warning declares it for a scope: a warning matching the pattern is
// allowed there, and the scope fails the test when none came.
class ExpectQmlWarning {
public:
    explicit ExpectQmlWarning(const QString& pattern);
    ~ExpectQmlWarning();
    ExpectQmlWarning(const ExpectQmlWarning&) = delete;
    ExpectQmlWarning& operator=(const ExpectQmlWarning&) = delete;

    int seen() const { return seen_; }

private:
    friend struct QmlWarningCheck;
    QRegularExpression pattern_;
    int seen_ = 0;
    ExpectQmlWarning* outer_ = nullptr;
};

} // namespace glimmerpad::test
