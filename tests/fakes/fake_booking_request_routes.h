#pragma once

// The booking request routes, scripted for the device's tests that need answers a store would not
// give on its own (refusals in a chosen order, odd shapes). A test fills the lists with the primary's
// JSON objects and reads what the device decided. They answer in front of the in-process primary
// (`FakeBookingRequestFront`, a transport: the primary serves these routes itself), which answers
// everything else, the customer reschedules among it. Path ids are decoded as the primary's routes
// decode them.

#include "core/network/client/api_client.h"
#include "core/network/http/http_types.h"
#include "core/network/http/router.h"
#include "core/network/server/request_values.h"

#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <deque>
#include <utility>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::test {

struct FakeBookingRequestState {
    std::vector<nlohmann::ordered_json> pending;
    std::vector<nlohmann::ordered_json> closed;
    // Every request the routes took, as "<METHOD> <path>", and the decisions with their bodies.
    std::vector<std::string> requests;
    struct Decision {
        std::string what;      // "accept" or "reject"
        std::string requestId; // as decoded from the path
        std::string body;
    };
    std::vector<Decision> bookingDecisions;
    // What the next decisions answer instead of deciding, first first: a status and its JSON body.
    std::deque<std::pair<int, nlohmann::ordered_json>> bookingRefusals;
    // The appointment an accepted new booking made; a reschedule answers the appointment it moved.
    std::int64_t madeAppointmentId = 0;
};

class FakeBookingRequestRoutes {
public:
    explicit FakeBookingRequestRoutes(std::shared_ptr<FakeBookingRequestState> state) : state_(std::move(state)) {}

    // The booking request routes (on the router of FakeBookingRequestFront).
    void mountBookingRequests(network::Router& r) {
        const auto state = state_;
        r.get("/api/booking-requests", [state](network::HttpRequest& q) {
            state->requests.push_back("GET " + q.path);
            const std::string status = network::queryValue(q, "status").value_or("pending");
            const auto& list = status == "closed" ? state->closed : state->pending;
            return network::HttpResponse::json(200, nlohmann::ordered_json(list));
        });
        r.get("/api/booking-requests/<id>", [state](network::HttpRequest& q) {
            state->requests.push_back("GET " + q.path);
            const auto id = network::parseDecimal(q.params.at(0));
            if (!id)
                return network::HttpResponse::error(400, "invalid_id");
            for (const auto* list : {&state->pending, &state->closed})
                for (const auto& request : *list)
                    if (request.value("id", std::int64_t{0}) == *id)
                        return network::HttpResponse::json(200, request);
            return network::HttpResponse::text(404, "");
        });
        for (const char* what : {"accept", "reject"}) {
            r.post(std::string("/api/booking-requests/<id>/") + what, [state, what](network::HttpRequest& q) {
                state->requests.push_back("POST " + q.path);
                const auto id = network::parseDecimal(q.params.at(0));
                if (!id)
                    return network::HttpResponse::error(400, "invalid_id");
                for (auto it = state->pending.begin(); it != state->pending.end(); ++it)
                    if (it->value("id", std::int64_t{0}) == *id) {
                        state->bookingDecisions.push_back({what, q.params.at(0), q.body});
                        if (!state->bookingRefusals.empty()) {
                            auto [status, body] = state->bookingRefusals.front();
                            state->bookingRefusals.pop_front();
                            return network::HttpResponse::json(status, body);
                        }
                        nlohmann::ordered_json reply = {{"ok", true}};
                        if (std::string(what) == "accept") {
                            const auto& moved = (*it)["appointmentId"];
                            reply = {{"appointmentId", moved.is_number_integer() ? moved.get<std::int64_t>()
                                                                                 : state->madeAppointmentId}};
                        }
                        auto decided = *it;
                        decided["status"] = std::string(what) == "accept" ? "accepted" : "rejected";
                        state->pending.erase(it);
                        state->closed.insert(state->closed.begin(), decided);
                        return decidedReply(reply);
                    }
                return network::HttpResponse::error(409, "not_pending");
            });
        }
    }

private:
    // A decision writes the request and its appointment, which the primary's reply names.
    static network::HttpResponse decidedReply(const nlohmann::ordered_json& body) {
        auto response = network::HttpResponse::json(200, body);
        response.headers.set("X-Changed-Domains", "appointments,bookingRequests");
        return response;
    }

    std::shared_ptr<FakeBookingRequestState> state_;
};

// A transport in front of the primary's that answers the booking request routes from the scripted
// state and sends everything else on.
class FakeBookingRequestFront : public network::HttpTransport {
public:
    FakeBookingRequestFront(std::shared_ptr<FakeBookingRequestState> state, std::shared_ptr<network::HttpTransport> inner)
        : inner_(std::move(inner)) {
        FakeBookingRequestRoutes(std::move(state)).mountBookingRequests(*router_);
    }

    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        if (request.path.rfind("/api/booking-requests", 0) != 0) {
            const auto inner = inner_;
            co_return co_await inner->send(request);
        }
        network::HttpRequest q;
        q.method = request.method;
        const std::size_t mark = request.path.find('?');
        q.path = request.path.substr(0, mark);
        if (mark != std::string::npos)
            q.query = request.path.substr(mark + 1);
        if (request.queryParameters.is_object() && !request.queryParameters.empty()) {
            QUrlQuery query(QString::fromStdString(q.query));
            for (auto it = request.queryParameters.begin(); it != request.queryParameters.end(); ++it)
                query.addQueryItem(QString::fromStdString(it.key()),
                                   QString::fromStdString(it.value().is_string() ? it.value().get<std::string>()
                                                                                 : it.value().dump()));
            q.query = query.toString(QUrl::FullyEncoded).toStdString();
        }
        q.headers = request.headers;
        if (request.rawBody)
            q.body = *request.rawBody;
        else if (request.body)
            q.body = request.body->dump();
        const auto router = router_;
        const network::HttpResponse r = co_await router->handle(q);
        network::ApiReply reply;
        reply.status = r.status;
        reply.headers = r.headers;
        reply.body = r.body;
        co_return reply;
    }
    void close() override { inner_->close(); }

private:
    std::shared_ptr<network::Router> router_ = std::make_shared<network::Router>();
    std::shared_ptr<network::HttpTransport> inner_;
};

} // namespace glimmerpad::test
