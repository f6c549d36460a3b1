#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace glimmerpad::boot {
class AppContext;
class ScreenNeedsRegistry;
}

namespace glimmerpad::router {

class AppRouter;

// The page host's maker of screens. For one page of the router it reads the route table's row and
// asks the screen needs registry for what the row's key names: the screen's required properties (a
// view-model, the router, the arguments), made from the container by the function the feature's
// module registered. Nothing is reached through a process-wide object: every engine's shell has its
// own factory over its own container.
class ScreenFactory : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The shell makes the screen factory")
    // The router of the pages it makes screens for: a page without a screen steps back through it.
    Q_PROPERTY(QObject* router READ router CONSTANT)

public:
    ScreenFactory(const boot::AppContext& context, const boot::ScreenNeedsRegistry& needs, AppRouter& router,
                  QObject* parent = nullptr);

    // The screen's initial properties for a page of AppRouter::pages(). What is made for it lives
    // under a holder of `owner` (the page host's loader) until settle().
    Q_INVOKABLE QVariantMap propertiesFor(const QVariantMap& page, QObject* owner);
    // Once the screen exists: what was made for pages `owner` no longer shows goes, and the newest
    // holder moves under the screen, so that it goes with the screen and after it.
    Q_INVOKABLE void settle(QObject* owner);
    // Drops everything made under `owner` (its page shows no screen any more).
    Q_INVOKABLE void release(QObject* owner);

    QObject* router() const;

private:
    const boot::AppContext& context_;
    const boot::ScreenNeedsRegistry& needs_;
    QPointer<AppRouter> router_;
};

} // namespace glimmerpad::router
