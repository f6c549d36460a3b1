#pragma once

// The routes of the per-ticket card reversal hold: a device takes it before its terminal gives card
// money back, drops it when it gives up, and a manager clears one whose device is gone once the
// terminal's batch shows no reversal. The list feeds every device's Refund and Void gates.

#include "core/network/http/clock.h"
#include "core/network/http/router.h"

#include "core/utils/money.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace glimmerpad::db {
class AppDatabase;
}
namespace glimmerpad::obs {
class ObsLogger;
}

namespace glimmerpad::network {

class ActionTokenService;
struct RouteDeps;

// Whether a hold may be taken for the refund of the certificate with this card part: none when it
// may, else the reply (the certificate's refusal, or 409 "card_reversal_amount_mismatch").
using CertificateRefundHoldCheck =
    std::function<std::optional<HttpResponse>(db::AppDatabase&, std::int64_t voucherId, std::optional<Money> amount)>;

class CardReversalHoldHandler {
public:
    CardReversalHoldHandler(const RouteDeps& deps, CertificateRefundHoldCheck certificateRefunds);
    void mount(Router& router);

private:
    HttpResponse acquire(HttpRequest& request);
    HttpResponse release(HttpRequest& request);
    HttpResponse clear(HttpRequest& request);
    HttpResponse list(HttpRequest& request);

    db::AppDatabase& db_;
    ActionTokenService& tokens_;
    std::shared_ptr<obs::ObsLogger> logger_;
    Clock clock_;
    CertificateRefundHoldCheck certificateRefunds_;
};

} // namespace glimmerpad::network
