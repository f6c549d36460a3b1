/*
 * Collects the store id, device token and cloud address, and only then asks for the certificate
 * and sends its fingerprint to the cloud. A missing or empty value ends the attempt quietly with
 * false.
 */
#include "core/sync/primary_claim.h"

#include "core/observability/error_summary.h"

#include <QDebug>

namespace glimmerpad::sync {

QCoro::Task<bool> PrimaryClaim::publish() {
    // The copy lives in the coroutine, so the callbacks and the accounts client outlast this
    // object across the awaits; certificates and secrets are plain pointers and must outlive the
    // call.
    const Inputs in = in_;
    const std::optional<std::string> storeId = co_await in.storeId();
    if (!storeId || storeId->empty())
        co_return false;
    const std::optional<std::string> token = in.secrets->deviceToken();
    if (!token || token->empty())
        co_return false;
    const std::optional<std::string> endpoint = co_await in.endpoint();
    if (!endpoint || endpoint->empty())
        co_return false;
    const network::DeviceCert cert = in.certificates->ensureCert();
    try {
        const bool taken = co_await in.accounts->claimPrimaryCert(cert.fingerprint, *token, *endpoint, *storeId);
        // A plain false is passed on without an event; only an exception is reported.
        co_return taken;
    } catch (const std::exception& e) {
        qDebug().noquote() << "[PrimaryClaim] publish failed:" << e.what();
        if (in.report) {
            obs::ObsEventDraft draft;
            draft.type = "emergency_switch";
            draft.severity = obs::ObsSeverity::error;
            draft.message = std::string("primary-cert claim publish failed: ") + e.what();
            draft.context["kind"] = obs::errorTypeName(e);
            draft.error = std::current_exception();
            in.report(std::move(draft));
        }
    }
    co_return false;
}

} // namespace glimmerpad::sync
