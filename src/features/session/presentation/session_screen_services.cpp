/*
 * Puts guards around the optional callbacks the cash session screens are given, so a screen need
 * not test them itself. An unset callback reads as nobody signed in, no permission, a refused
 * elevation or a dropped breadcrumb. Privileged work checks the role first and asks for a PIN only
 * when the role falls short.
 */
#include "features/session/presentation/session_screen_services.h"

#include "core/observability/obs_event.h"

namespace glimmerpad::session {

std::optional<std::int64_t> SessionScreenServices::staffId() const {
    return signedInStaff ? signedInStaff() : std::nullopt;
}

bool SessionScreenServices::can(Permission permission) const {
    return holds && holds(permission);
}

QCoro::Task<bool> SessionScreenServices::withPrivilege(Permission permission, const PrivilegedAction& action) const {
    if (can(permission)) {
        co_await action(staff::PrivilegeGrant());
        co_return true;
    }
    if (!elevate)
        co_return false;
    const std::optional<staff::PrivilegeGrant> grant = co_await elevate(permission, QString());
    if (!grant)
        co_return false;
    // The grant is ended on both ways out: before the failure goes on to the caller, and after
    // success. Without the handler, a throwing action would skip end().
    try {
        co_await action(*grant);
    } catch (...) {
        grant->end();
        throw;
    }
    grant->end();
    co_return true;
}

void SessionScreenServices::breadcrumb(const std::string& action, const std::string& screenName,
                                       const QString& sentence, std::optional<std::int64_t> amountCents) const {
    if (!userAction)
        return;
    try {
        userAction(action, screenName, sentence, amountCents);
    } catch (...) {
        // A log that fails never changes the flow.
    }
}

void SessionScreenServices::reportFailure(const std::string& type, const std::string& message,
                                          nlohmann::ordered_json context, std::exception_ptr failure) const {
    obs::ObsEventDraft draft;
    draft.type = type;
    draft.severity = obs::ObsSeverity::error;
    draft.message = message;
    draft.context = std::move(context);
    draft.error = failure;
    // Filing is a side errand, so whatever it throws is swallowed.
    try {
        screen.file(std::move(draft));
    } catch (...) {
    }
}

} // namespace glimmerpad::session
