#pragma once

#include "shared/platform/platform_registry.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QJSEngine;
class QQmlEngine;

namespace glimmerpad {

// Touch feedback for the kit. It forwards to the platform's Haptics; the desk PCs have none,
// so unless the composition root installs another, the stand-in does nothing.
class UiHaptics : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(AppHaptics)
    QML_SINGLETON

public:
    static UiHaptics& instance();
    static UiHaptics* create(QQmlEngine*, QJSEngine*);

    // nullptr restores the stand-in.
    void install(std::shared_ptr<Haptics> haptics);

    Q_INVOKABLE void selectionClick() { haptics_->selectionClick(); }
    Q_INVOKABLE void lightImpact() { haptics_->lightImpact(); }
    Q_INVOKABLE void mediumImpact() { haptics_->mediumImpact(); }
    Q_INVOKABLE void heavyImpact() { haptics_->heavyImpact(); }

private:
    UiHaptics();
    std::shared_ptr<Haptics> haptics_;
};

} // namespace glimmerpad
