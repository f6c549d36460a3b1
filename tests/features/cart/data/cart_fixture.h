#pragma once

// A cart over the real primary pipeline in-process: the quote and ticket routes of a small store,
// a transport that can lose the answer of a request the primary applied, and a counter of quotes.

#include <gtest/gtest.h>

#include "core/network/client/api_client.h"
#include "core/tickets/ticket_edit_fixture.h"
#include "features/cart/data/api_cart_quote_source.h"
#include "features/cart/data/cart_notifier.h"
#include "features/cart/data/cart_ticket_writer.h"
#include "support/wait.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {

// The primary applies the request, then the answer is lost on the way back while `loseAnswer` says so.
class AnswerLosingTransport : public network::HttpTransport {
public:
    explicit AnswerLosingTransport(std::shared_ptr<network::InProcessTransport> inner) : inner_(std::move(inner)) {}
    std::function<bool(const network::ApiRequest&)> loseAnswer;
    std::vector<std::string> paths;
    std::vector<network::ApiRequest> requests;
    int count(const std::string& path) const { return static_cast<int>(std::count(paths.begin(), paths.end(), path)); }
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        paths.push_back(request.path);
        requests.push_back(request);
        auto reply = co_await inner_->send(request);
        if (loseAnswer && loseAnswer(request))
            throw network::ApiError(network::ApiErrorKind::receiveTimeout, request, std::nullopt, "receive time-out");
        co_return reply;
    }
    std::shared_ptr<network::InProcessTransport> inner_;
};

struct CartStore : TicketEditStore {
    std::shared_ptr<network::InProcessTransport> inProcess =
        std::make_shared<network::InProcessTransport>(pipeline, fx.cert.fingerprint);
    std::shared_ptr<AnswerLosingTransport> transport = std::make_shared<AnswerLosingTransport>(inProcess);
    std::shared_ptr<network::ApiClient> client = makeClient();
    std::vector<network::MoneyFailure> failures;
    std::optional<std::int64_t> appendTo;
    checkin::CartNotifier cart{{std::make_shared<checkin::ApiCartQuoteSource>(client), [this] { return appendTo; },
                                [this](const network::MoneyFailure& f) { failures.push_back(f); },
                                [] { return network::newIdempotencyKey(); }}};
    checkin::CheckInRepository checkIn{client};
    checkin::ApiCartTicketPort tickets{client};
    // Certificates are refused unless a test gives the writer a port of its own (`certificatePort`).
    struct SwitchedCertificates : checkin::CertificatePort {
        checkin::UnavailableCertificates none;
        checkin::CertificatePort* to = &none;
        QCoro::Task<std::int64_t> addVoucherLine(std::int64_t ticketId, checkin::CertificateSale sale,
                                                 checkin::WriteOptions options) override {
            return to->addVoucherLine(ticketId, std::move(sale), std::move(options));
        }
        QCoro::Task<std::optional<checkin::CartVoucher>> lookup(QString serial) override { return to->lookup(std::move(serial)); }
    } certificates;
    checkin::CartTicketWriter writer{{&cart, &checkIn, &tickets, &certificates, nullptr}};

    std::shared_ptr<network::ApiClient> makeClient() {
        network::Headers headers;
        headers.set("Authorization", "Bearer " + lanToken);
        headers.set("X-Action-Token", managerToken);
        return std::make_shared<network::ApiClient>(transport, headers);
    }
    int quotes() const { return transport->count("/api/checkout/quote"); }
    // Every request takes a few milliseconds, so changes can land while one is in flight.
    void slowRequests(std::chrono::milliseconds d = std::chrono::milliseconds(15)) {
        inProcess->sendDuration = [d](const network::ApiRequest&) { return d; };
    }
    checkin::CartService cut() const { return {cutId, "Cut", Money::fromCents(4000), "fixed", categoryId}; }
    checkin::CartProduct shampoo() const { return {shampooId, "Shampoo", Money::fromCents(1200), "fixed"}; }
    staff::StaffDto staffNamed(std::int64_t id, QString name) const {
        staff::StaffDto s;
        s.id = id;
        s.name = std::move(name);
        return s;
    }
    models::CustomerDto chloe() const {
        models::CustomerDto c;
        c.id = customerId;
        c.name = "Chloe";
        return c;
    }
};

} // namespace glimmerpad::test
