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

// The same operations for QML, and the on-screen keyboard as the screens keep clear of it.
class TextEditing : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Whether the on-screen keyboard is up.
    Q_PROPERTY(bool keyboardVisible READ keyboardVisible NOTIFY keyboardChanged)
    // The height of the window the keyboard covers; 0 while it is down.
    Q_PROPERTY(qreal keyboardHeight READ keyboardHeight NOTIFY keyboardChanged)

public:
    explicit TextEditing(QObject* parent = nullptr);
    bool keyboardVisible() const;
    qreal keyboardHeight() const;
    Q_INVOKABLE void endTextEditing();
    Q_INVOKABLE void dismissKeyboardOnTapOutside();
    // Ends text entry, then calls the given function.
    Q_INVOKABLE void endTextEditingThen(QJSValue action);

signals:
    void keyboardChanged();
};

} // namespace glimmerpad::ui
