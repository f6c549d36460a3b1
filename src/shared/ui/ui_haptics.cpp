#include "shared/ui/ui_haptics.h"

#include <QJSEngine>

namespace glimmerpad {

UiHaptics::UiHaptics() : haptics_(std::make_shared<Haptics>()) {}

UiHaptics& UiHaptics::instance() {
    static UiHaptics* haptics = new UiHaptics();
    return *haptics;
}

UiHaptics* UiHaptics::create(QQmlEngine*, QJSEngine*) {
    UiHaptics* h = &instance();
    QJSEngine::setObjectOwnership(h, QJSEngine::CppOwnership);
    return h;
}

void UiHaptics::install(std::shared_ptr<Haptics> haptics) {
    haptics_ = haptics ? std::move(haptics) : std::make_shared<Haptics>();
}

} // namespace glimmerpad
