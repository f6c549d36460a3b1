/*
 * Holds the engine's haptics object and replaces it on request, with a default Haptics standing in
 * for null.
 */
#include "shared/ui/ui_haptics.h"

#include "shared/platform/engine_singletons.h"

#include <QQmlEngine>

namespace glimmerpad {

UiHaptics::UiHaptics(std::shared_ptr<Haptics> haptics, QObject* parent) : QObject(parent) {
    install(std::move(haptics));
}

UiHaptics* UiHaptics::create(QQmlEngine*, QJSEngine*) {
    // The engine owns what its singleton's create() answers.
    return new UiHaptics();
}

UiHaptics* UiHaptics::of(QQmlEngine& engine) {
    return engineSingleton<UiHaptics>(engine, "AppHaptics");
}

void UiHaptics::install(std::shared_ptr<Haptics> haptics) {
    // Keeps haptics_ non-null, which the click and impact methods need: they dereference it
    // unchecked.
    haptics_ = haptics ? std::move(haptics) : std::make_shared<Haptics>();
}

} // namespace glimmerpad
