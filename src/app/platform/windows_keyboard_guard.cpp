/*
 * Asks the host to hide the on-screen keyboard once no text field has focus. As an event filter on
 * the application it sees mouse presses and touch begins in a window and finds the item under
 * them; a press outside a text field takes the focus from the field and starts a burst of hide
 * attempts. Each such press and each focus change also starts the idle timer. The attempts all end
 * in closeIfIdle, which looks at the focus at that moment, so a timer that fires after a field
 * gained focus hides nothing.
 */
#include "app/platform/windows_keyboard_guard.h"

#include "app/host_bridge.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QTouchEvent>

Q_LOGGING_CATEGORY(lcKeyboard, "glimmerpad.keyboard")

namespace glimmerpad::platform {

namespace {

// The deepest visible item under a point of the window's scene.
QQuickItem* itemAt(QQuickItem* item, QPointF scenePos) {
    // Cuts off the whole subtree, so a disabled field is not hit and a press on it counts for what
    // lies behind it.
    if (!item || !item->isVisible() || !item->isEnabled())
        return nullptr;
    const QList<QQuickItem*> children = item->childItems();
    // Later siblings paint over earlier ones of equal z, so the search runs from the last.
    // Children are tried before the item's own bounds, which also finds a child reaching outside
    // its parent.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        QQuickItem* child = *it;
        if (child->z() < 0)
            continue;
        if (QQuickItem* hit = itemAt(child, scenePos))
            return hit;
    }
    const QPointF local = item->mapFromScene(scenePos);
    return item->contains(local) ? item : nullptr;
}

} // namespace

WindowsKeyboardGuard::WindowsKeyboardGuard(HostBridge& bridge, utils::TimerFactory timers, QObject* parent)
    : QObject(parent), bridge_(bridge), timers_(utils::orEventLoopTimers(std::move(timers))) {}

WindowsKeyboardGuard::~WindowsKeyboardGuard() {
    if (started_ && qGuiApp)
        qGuiApp->removeEventFilter(this);
}

void WindowsKeyboardGuard::start() {
    if (started_ || !qGuiApp)
        return;
    started_ = true;
    qGuiApp->installEventFilter(this);
    connect(qGuiApp, &QGuiApplication::focusObjectChanged, this, [this] { focusChanged(); });
}

void WindowsKeyboardGuard::setAnchor(QQuickItem* anchor) {
    if (anchor_ == anchor)
        return;
    anchor_ = anchor;
    emit anchorChanged();
}

bool WindowsKeyboardGuard::isEditable(const QObject* object) {
    for (const QObject* o = object; o; o = o->parent()) {
        if (o->inherits("QQuickTextInput") || o->inherits("QQuickTextEdit"))
            return true;
        // From the first item on, only the visual parent chain decides; QObject parents are
        // followed just to reach an item.
        if (const auto* item = qobject_cast<const QQuickItem*>(o)) {
            // Visual parents first: a text field inside a control.
            for (const QQuickItem* p = item->parentItem(); p; p = p->parentItem())
                if (p->inherits("QQuickTextInput") || p->inherits("QQuickTextEdit"))
                    return true;
            return false;
        }
    }
    return false;
}

bool WindowsKeyboardGuard::editableHasFocus() const {
    return qGuiApp && isEditable(qGuiApp->focusObject());
}

bool WindowsKeyboardGuard::eventFilter(QObject* watched, QEvent* event) {
    // Only the window's own events: an event also passes through every item on its way.
    auto* window = qobject_cast<QQuickWindow*>(watched);
    if (!window)
        return false;
    QPointF at;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        at = static_cast<QMouseEvent*>(event)->scenePosition();
        break;
    case QEvent::TouchBegin: {
        const auto* touch = static_cast<QTouchEvent*>(event);
        if (touch->points().isEmpty())
            return false;
        at = touch->points().first().scenePosition();
        break;
    }
    default:
        return false;
    }
    pointerDown(isEditable(itemAt(window->contentItem(), at)));
    return false;
}

void WindowsKeyboardGuard::pointerDown(bool hitsEditable) {
    if (!hitsEditable) {
        // If this changes the application's focus object, focusChanged runs and may hand the focus
        // to the anchor.
        if (editableHasFocus())
            if (QObject* focused = qGuiApp->focusObject())
                if (auto* item = qobject_cast<QQuickItem*>(focused))
                    item->setFocus(false);
        for (const auto delay : kBurstDelays) {
            auto timer = timers_();
            utils::Timer* raw = timer.get();
            timer->start(delay, [this, raw] {
                closeIfIdle();
                std::erase_if(bursts_, [raw](const auto& t) { return t.get() == raw; });
            });
            // bursts_ owns the timer from here; without it the timer would be destroyed at the end
            // of the loop pass, before it fired.
            bursts_.push_back(std::move(timer));
        }
    }
    armIdle();
}

void WindowsKeyboardGuard::focusChanged() {
    const bool now = editableHasFocus();
    // Acts only on the step from a text field to something else; a direct move between two fields
    // leaves both values true.
    if (editableHadFocus_ && !now) {
        // Right after this event: the focus may move on by itself meanwhile.
        QTimer::singleShot(0, this, [this] {
            // An anchor that is unset, hidden or disabled leaves the focus where it is.
            if (!editableHasFocus() && anchor_ && anchor_->isVisible() && anchor_->isEnabled())
                anchor_->forceActiveFocus();
        });
    }
    editableHadFocus_ = now;
    armIdle();
}

void WindowsKeyboardGuard::armIdle() {
    if (!idle_)
        idle_ = timers_();
    idle_->start(kIdleDelay, [this] { closeIfIdle(); });
}

void WindowsKeyboardGuard::closeIfIdle() {
    if (editableHasFocus())
        return;
    const HostBridge::Reply reply = bridge_.hideKeyboard();
    // A failed hide is only logged; with no handler on the keyboard channel this happens at each
    // attempt.
    if (reply != HostBridge::Reply::Success)
        qCWarning(lcKeyboard).noquote() << "[WindowsKeyboardGuard] hide failed:"
                                        << (reply == HostBridge::Reply::NotImplemented ? "MissingPluginException"
                                                                                       : "PlatformException");
}

} // namespace glimmerpad::platform
