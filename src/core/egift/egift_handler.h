#pragma once

// The primary's /api/egift routes: look a cloud e-gift card up, take a deduction from it for a
// ticket, follow, retry, release it, mark the card payment of the rest as started, and pay a failed
// return back in cash. Money work goes to the ledger; the cloud is reached only through its client.
// A looked-up card stays on the primary for 600 s (the card number never travels back).

#include "core/egift/egift_service.h"
#include "core/network/http/clock.h"
#include "core/network/http/router.h"

#include <QCoro/QCoroTask>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace glimmerpad::network {
class ActionTokenService;
}

namespace glimmerpad::egift {

struct EgiftLookup {
    std::string cardNumber;
    std::string maskedRef;
    std::int64_t availableCents = 0;
    std::string cardStatus;
    std::chrono::system_clock::time_point expiry;
    // Never shows the card number.
    std::string toString() const { return "EgiftLookup(" + maskedRef + ", " + cardStatus + ")"; }
};

class EgiftLookupCache {
public:
    static constexpr std::size_t kCapacity = 256;
    static constexpr std::chrono::seconds kLifetime{600};

    explicit EgiftLookupCache(network::Clock clock = network::systemClock()) : clock_(std::move(clock)) {}
    std::optional<EgiftLookup> get(const std::string& lookupId);
    std::string put(const EgiftBalance& balance, const std::string& cardNumber);
    void remove(const std::string& lookupId);
    std::size_t size() const { return entries_.size(); }

private:
    void dropExpired();
    network::Clock clock_;
    std::vector<std::pair<std::string, EgiftLookup>> entries_;   // in insertion order
};

// The deduction as the routes answer it.
nlohmann::ordered_json egiftDeductionJson(const db::EgiftDeduction& row);

struct EgiftHandlerDeps {
    db::AppDatabase* database = nullptr;
    // The primary's one lookup cache, which the tender preview reads too; none: the handler's own.
    std::shared_ptr<EgiftLookupCache> cache;
    network::ActionTokenService* tokens = nullptr;
    EgiftService* service = nullptr;
    EgiftCloud* cloud = nullptr;
    // The checkout's dry run with the request and its checkout body: none when it would pass.
    std::function<std::optional<network::HttpResponse>(const network::HttpRequest&, std::int64_t,
                                                       const nlohmann::json&)>
        checkoutPreflight;
    // The business session a cash pay-out books into.
    network::SessionSource session;
    // Throws the card reversal hold's refusal while the ticket has one.
    std::function<void(db::AppDatabase&, std::int64_t)> requireNoCardReversalHold;
    network::Clock clock = network::systemClock();
};

class EgiftHandler {
public:
    explicit EgiftHandler(EgiftHandlerDeps deps);
    void mount(network::Router& router);

    EgiftLookupCache& cache() { return *cache_; }

private:
    QCoro::Task<network::HttpResponse> lookup(network::HttpRequest& request);
    QCoro::Task<network::HttpResponse> create(network::HttpRequest& request);
    QCoro::Task<network::HttpResponse> retry(network::HttpRequest& request);
    network::HttpResponse open(network::HttpRequest& request);
    network::HttpResponse cardStarted(network::HttpRequest& request);
    network::HttpResponse release(network::HttpRequest& request);
    network::HttpResponse resolveCash(network::HttpRequest& request);

    // The checks of a create up to the transaction; the lookup it uses.
    struct CreatePlan {
        std::int64_t staffId = 0;
        std::int64_t ticketId = 0;
        std::string lookupId;
        std::int64_t amountCents = 0;
        nlohmann::json checkout;
        EgiftLookup lookup;
    };
    CreatePlan planCreate(const network::HttpRequest& request, bool onboarded);
    std::optional<network::HttpResponse> createRow(const network::HttpRequest& request, const CreatePlan& plan,
                                                   std::int64_t& deductionId);
    std::int64_t tokenStaff(const network::HttpRequest& request);
    db::EgiftDeduction deductionOfPath(const network::HttpRequest& request);

    EgiftHandlerDeps deps_;
    db::AppDatabase& db_;
    std::shared_ptr<EgiftLookupCache> cache_;
};

// What a failure inside an e-gift route answers.
network::HttpResponse egiftFailureReply(const network::HttpRequest& request, std::exception_ptr failure);

} // namespace glimmerpad::egift
