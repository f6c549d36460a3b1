/*
 * Ends text entry by stripping the active focus from the window's items one after another and then
 * hiding the input method. The free function does the work; the QML methods and the callback
 * wrapper call it before anything else, so an action passed along runs once the focus is gone. The
 * keyboard properties are read from the input method at each call and cached nowhere.
 */
#include "text_editing.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QQuickItem>
#include <QQuickWindow>

namespace glimmerpad::ui {

void endTextEditing() {
    auto* window = qobject_cast<QQuickWindow*>(QGuiApplication::focusWindow());
    if (!window)
        return;
    // Clearing an item's focus hands the active focus to its enclosing scope, which may pass it on
    // to another field; keep clearing while a text-taking item holds it (bounded by the depth).
    for (int guard = 0; guard < 64; ++guard) {
        QQuickItem* focused = window->activeFocusItem();
        if (!focused || focused == window->contentItem())
            break;
        // The first item loses its focus whatever it is; later ones only if they accept text
        // input, so a plain control that inherits the focus keeps it.
        if (!focused->flags().testFlag(QQuickItem::ItemAcceptsInputMethod) && guard > 0)
            break;
        focused->setFocus(false, Qt::OtherFocusReason);
        // Still the same item: clearing had no effect, and further rounds would only repeat it.
        if (window->activeFocusItem() == focused)
            break;
    }
    if (auto* im = QGuiApplication::inputMethod())
        im->hide();
}

std::function<void()> endTextEditingThen(std::function<void()> action) {
    return [action = std::move(action)] {
        endTextEditing();
        if (action)
            action();
    };
}

TextEditing::TextEditing(QObject* parent) : QObject(parent) {
    if (auto* im = QGuiApplication::inputMethod()) {
        connect(im, &QInputMethod::visibleChanged, this, &TextEditing::keyboardChanged);
        connect(im, &QInputMethod::keyboardRectangleChanged, this, &TextEditing::keyboardChanged);
    }
}

bool TextEditing::keyboardVisible() const {
    auto* im = QGuiApplication::inputMethod();
    return im && im->isVisible();
}

qreal TextEditing::keyboardHeight() const {
    auto* im = QGuiApplication::inputMethod();
    return im && im->isVisible() ? im->keyboardRectangle().height() : 0;
}

void TextEditing::endTextEditing() {
    ui::endTextEditing();
}

void TextEditing::dismissKeyboardOnTapOutside() {
    ui::endTextEditing();
}

void TextEditing::endTextEditingThen(QJSValue action) {
    ui::endTextEditing();
    if (action.isCallable())
        action.call();
}

} // namespace glimmerpad::ui
