#pragma once

#include "core/network/http/json_body.h"
#include "core/network/http/router.h"
#include "core/sales/cart_pricing.h"
#include "core/sales/checkout_pricing_sources.h"
#include "core/sales/ticket_vouchers.h"

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

class ActionTokenService;
struct RouteDeps;

// POST /api/checkout/quote and POST /api/checkout/tender-preview: the live price of a stored ticket or
// of a cart, and what a proposed set of tender legs would do to it. Both only read; they price through
// the same rules as the checkout, so a quote of an unchanged ticket is what the checkout charges.
class CheckoutQuoteHandler {
public:
    // Adds to the quote of a saved ticket what its checkout would refuse of its certificates.
    using CertificateQuoteIssues =
        std::function<void(db::AppDatabase&, std::int64_t ticketId, nlohmann::ordered_json& reply)>;
    // The available cents of an active looked-up e-gift card, by its lookup id; none otherwise.
    using EgiftLookupBalance = std::function<std::optional<std::int64_t>(const std::string& lookupId)>;

    // `depositRefundUnderWay`: a quote whose deposit credit waits on a refund of it says so.
    CheckoutQuoteHandler(const RouteDeps& deps, CertificateQuoteIssues certificateIssues,
                         std::shared_ptr<TicketVoucherService> vouchers, EgiftLookupBalance egiftLookups = {},
                         DepositRefundUnderWay depositRefundUnderWay = {});
    void mount(Router& router);

    struct Source {
        PricingBuckets buckets;
        std::optional<std::int64_t> collectedTicketId;
        std::optional<std::int64_t> customerId;
        std::optional<nlohmann::ordered_json> linePrices; // carts only
        std::optional<CommissionInputs> commission;       // carts only
        nlohmann::ordered_json redemptions;               // carts only: certificates redeemed on new lines
        std::vector<SaleServiceRedemption> serviceRedemptions;
        std::vector<pricing::RedeemedPrice> redeemedPrices;
        bool sellsCertificate = false;
        bool mixesCertificate = false;
        CertificateTicketShape certificateShape;
        bool certificateChecked = false; // an editable sale that sells certificates
        std::optional<std::int64_t> savedTicketId; // the quote of a stored ticket
    };

private:
    HttpResponse quote(HttpRequest& request);
    HttpResponse tenderPreview(HttpRequest& request);

    std::variant<HttpResponse, Source> sourceFromBody(const HttpRequest& request, const JsonBody& body,
                                                      bool keepTicket);
    std::variant<HttpResponse, std::pair<pricing::CheckoutQuote, CollectedAmounts>>
    priceFromBody(const JsonBody& body, const Source& source);
    std::optional<HttpResponse> certificateRefusal(const JsonBody& body, const Source& source,
                                                   const pricing::CheckoutQuote& quote);
    std::int64_t nowSeconds() const;

    CertificateQuoteIssues certificateIssues_;
    std::shared_ptr<TicketVoucherService> vouchers_;
    EgiftLookupBalance egiftLookups_;
    DepositRefundUnderWay depositRefundUnderWay_;
    db::AppDatabase& db_;
    ActionTokenService& tokens_;
    std::function<std::chrono::system_clock::time_point()> clock_;
};

} // namespace glimmerpad::network
