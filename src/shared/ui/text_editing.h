#pragma once

#include <QJSValue>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace glimmerpad::ui {

// Ends text entry: takes the input focus away from whatever text field holds it, which closes
// the on-screen keyboard. Nothing happens when nothing has the focus.
void endTextEditing();
// The same, as the handler of a tap outside a text field.
inline void dismissKeyboardOnTapOutside() { endTextEditing(); }
// A callback that first ends text entry and then runs the action.
std::function<void()> endTextEditingThen(std::function<void()> action);

// The same operations for QML.
class TextEditing : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    Q_INVOKABLE void endTextEditing();
    Q_INVOKABLE void dismissKeyboardOnTapOutside();
    // Ends text entry, then calls the given function.
    Q_INVOKABLE void endTextEditingThen(QJSValue action);
};

} // namespace glimmerpad::ui
