/*
 * Creates the waitlist repository, publishes it and registers the page that uses it. The page's
 * needs are read from the context when requested, so the repository must be published by then; the
 * view model is then made from those needs.
 */
#include "features/waitlist/presentation/waitlist_module.h"

#include "features/waitlist/data/waitlist_repository.h"
#include "features/waitlist/presentation/waitlist_screen_view_model.h"
#include "shared/boot/root_objects.h"
#include "shared/boot/screen_needs.h"
#include "shared/ui/screen_services.h"

namespace glimmerpad::waitlist {

namespace {

struct WaitlistScreenNeeds {
    static constexpr bool checkedPorts = true;
    std::shared_ptr<const ScreenServices> services;
    std::shared_ptr<WaitlistRepository> repository;
};

WaitlistScreenNeeds waitlistScreenNeeds(const boot::ScreenScope& s) {
    return {s.context.read(boot::providers::screenServices), s.context.read(boot::providers::waitlistRepository)};
}

// The view model is handed over as a raw pointer under "vm"; its QObject parent, the scope's
// owner, deletes it. Its constructor already starts the first load.
QVariantMap makeWaitlistScreen(WaitlistScreenNeeds n, const boot::ScreenScope& s) {
    return {{QStringLiteral("vm"),
             QVariant::fromValue(new WaitlistScreenViewModel(n.services, n.repository, s.owner))}};
}

} // namespace

void WaitlistModule::build(const boot::AppContext& c) {
    const std::shared_ptr<const ScreenServices> services = c.read(boot::providers::screenServices);
    // The client is fetched through the callback, so building the module does not need one yet.
    repository_ = objects_.keep(std::make_shared<WaitlistRepository>([services] { return services->requireClient(); }));
}

void WaitlistModule::publish(boot::AppContext& c) {
    c.override(boot::providers::waitlistRepository, repository_);
}

void WaitlistModule::registerScreens(boot::ScreenNeedsRegistry& screens) {
    screens.add(QStringLiteral("waitlist"), waitlistScreenNeeds, makeWaitlistScreen);
}

} // namespace glimmerpad::waitlist
