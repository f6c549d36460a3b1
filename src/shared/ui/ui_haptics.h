#pragma once

#include "shared/platform/platform_registry.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QJSEngine;
class QQmlEngine;

namespace glimmerpad {

// Touch feedback for the kit, one per QML engine (its QML singleton AppHaptics, owned by the
// engine). It forwards to the platform's Haptics; the desk PCs have none, so unless another is
// installed, the stand-in does nothing.
class UiHaptics : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(AppHaptics)
    QML_SINGLETON

public:
    // `haptics` none: the stand-in.
    explicit UiHaptics(std::shared_ptr<Haptics> haptics = nullptr, QObject* parent = nullptr);
    static UiHaptics* create(QQmlEngine* qmlEngine, QJSEngine* jsEngine);
    // The engine's own (made when first asked for).
    static UiHaptics* of(QQmlEngine& engine);

    // nullptr restores the stand-in.
    void install(std::shared_ptr<Haptics> haptics);

    Q_INVOKABLE void selectionClick() { haptics_->selectionClick(); }
    Q_INVOKABLE void lightImpact() { haptics_->lightImpact(); }
    Q_INVOKABLE void mediumImpact() { haptics_->mediumImpact(); }
    Q_INVOKABLE void heavyImpact() { haptics_->heavyImpact(); }

private:
    std::shared_ptr<Haptics> haptics_;
};

} // namespace glimmerpad
