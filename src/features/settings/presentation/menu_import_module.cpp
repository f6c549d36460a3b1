/*
 * Registers the "menuAiImport" screen: build() copies the screen services out of the app context,
 * and the factory later makes a view model from them and hands it to QML with the router.
 */
#include "features/settings/presentation/menu_import_module.h"

#include "features/settings/presentation/menu_ai_import_view_model.h"
#include "shared/boot/screen_needs.h"

namespace glimmerpad::settings {

namespace {

struct MenuImportNeeds {
    ScreenServices services;
};

} // namespace

void MenuImportModule::build(const boot::AppContext& c) {
    services_ = *c.read(boot::providers::screenServices);
}

void MenuImportModule::registerScreens(boot::ScreenNeedsRegistry& screens) {
    // Captures this and copies services_ when called, so the module must outlive the registry's
    // use.
    const auto needs = [this](const boot::ScreenScope&) { return MenuImportNeeds{services_}; };
    screens.add(QStringLiteral("menuAiImport"), needs, [](MenuImportNeeds n, const boot::ScreenScope& s) {
        MenuAiImportViewModel::Deps deps;
        deps.services = n.services;
        auto* vm = new MenuAiImportViewModel(std::move(deps), s.owner);
        return QVariantMap{{QStringLiteral("vm"), QVariant::fromValue(vm)},
                           {QStringLiteral("router"), QVariant::fromValue(s.router)}};
    });
}

} // namespace glimmerpad::settings
