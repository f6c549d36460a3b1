#pragma once

// The store's gift certificate records on the primary: the list with its filters and search, the
// lookup of a live certificate by serial, the detail with its history, and the refund of one unused
// certificate (with its preview) over the tenders that paid its sale.

#include "core/network/http/clock.h"
#include "core/network/http/router.h"
#include "core/sales/sale_session.h"
#include "core/utils/money.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace glimmerpad::db {
class AppDatabase;
struct Voucher;
}
namespace glimmerpad::obs {
class ObsLogger;
}

namespace glimmerpad::network {
class ActionTokenService;
struct RouteDeps;
}

namespace glimmerpad::stored_value {

class VoucherHandler {
public:
    // `sessions` books a refund into the cash session of its moment; `canWriteSession` tells whether
    // one could be found or opened now.
    VoucherHandler(const network::RouteDeps& deps, network::SessionSource sessions,
                   std::function<bool()> canWriteSession);
    void mount(network::Router& router);

private:
    network::HttpResponse list(network::HttpRequest& request);
    network::HttpResponse byCode(network::HttpRequest& request);
    network::HttpResponse detail(network::HttpRequest& request);
    network::HttpResponse refundPreview(network::HttpRequest& request);
    network::HttpResponse refund(network::HttpRequest& request);
    void requireRead(const network::HttpRequest& request);

    db::AppDatabase& db_;
    network::ActionTokenService& tokens_;
    std::shared_ptr<obs::ObsLogger> logger_;
    network::Clock clock_;
    network::SessionSource sessions_;
    std::function<bool()> canWriteSession_;
};

// Whether a card reversal hold may be taken for the certificate's refund: its refusal (409 with its
// JSON), or 409 "card_reversal_amount_mismatch" when `amount` is not the refund's card part.
std::optional<network::HttpResponse> certificateRefundHoldRefusal(db::AppDatabase& db,
                                                                  const std::function<bool()>& canWriteSession,
                                                                  std::int64_t voucherId, std::optional<Money> amount);

// The certificates of the ids, in the same order, each with its sale and redeeming tickets, the
// customer of the redemption, the open ticket it is staged on, its seller and whether it was refunded.
// A fixed number of reads, whatever the count.
nlohmann::ordered_json enrichedVouchers(db::AppDatabase& db, const std::vector<db::Voucher>& vouchers);
// The same list as the text of its JSON, written directly (the list of a store's certificates runs to
// tens of thousands).
std::string enrichedVouchersText(db::AppDatabase& db, const std::vector<db::Voucher>& vouchers);

} // namespace glimmerpad::stored_value
