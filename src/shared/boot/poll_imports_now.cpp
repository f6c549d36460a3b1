#include "shared/boot/poll_imports_now.h"

#include "core/utils/detach.h"
#include "shared/boot/app_context.h"

namespace glimmerpad::boot {

void pollImportsNow(const AppContext& context) {
    try {
        const std::function<QCoro::Task<>()> poll =
            context.readOr(providers::importPollNowFunction, std::function<QCoro::Task<>()>());
        if (poll)
            utils::detach(poll(), {});
    } catch (...) {
        // A poll that cannot start is tried again at the next start.
    }
}

} // namespace glimmerpad::boot
