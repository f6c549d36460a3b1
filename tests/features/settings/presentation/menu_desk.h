#pragma once

// The menu screens' tests act as a manager at the second device: the rig's client is swapped for
// one whose action token may change settings (the rig's own may only edit tickets).

#include "screen_rig.h"

#include <chrono>

namespace glimmerpad::test {

inline void signInAsMenuManager(ScreenRig& rig, const ScreenRigOptions& options = {}) {
    using namespace std::chrono_literals;
    StoreFixture& primary = rig.demo();
    ScreenRigPrimary link{primary.pipeline, primary.fx.cert.fingerprint, {}};
    link.headers.set("Content-Type", "application/json");
    link.headers.set("Authorization", "Bearer " + primary.lanToken);
    link.headers.set("X-Action-Token",
                     primary.fx.tokens.mint({network::Permission::accessSettings}, true, 1, 43200s).token);
    rig.client = ScreenRig::connect(link, options);
    rig.client->addInterceptor(std::make_shared<data::ChangedDomainsInterceptor>(&rig.bus));
}

} // namespace glimmerpad::test
