#pragma once

// The primary's client of the cloud's booking outbox: a page of booking intents after a cursor, the
// acknowledgement of the intents up to a seq, and the store's refusal of a booking. One HTTP call
// each, classified into a result record; it keeps no state and never retries, and reports nothing
// itself (its callers do). Pages are read through the JSON reading rules: a body that decodes to
// something other than an object, "items" that is not a list or an item of the wrong shape throws
// models::JsonDecodeError to the caller.

#include "core/cloud/cloud_http.h"
#include "core/models/json_view.h"

#include <nlohmann/json.hpp>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::online_booking {

// One booking intent of the outbox.
struct BookingOutboxItem {
    std::int64_t seq = 0;
    std::string intent;
    std::string bookingId;
    // An empty object when the wire member is absent or null.
    nlohmann::ordered_json payload = nlohmann::ordered_json::object();

    // "seq" (a number, truncated toward zero), "intent" and "bookingId" (texts) are required;
    // "payload" is an object, null or absent. Anything else throws models::JsonDecodeError.
    static BookingOutboxItem fromJson(models::JsonView item);
};

struct BookingOutboxPage {
    bool ok = false;
    std::vector<BookingOutboxItem> items;
    std::optional<std::int64_t> nextCursor;
    bool unauthorized = false; // 401
    bool badRequest = false;   // 400
    bool networkError = false; // no connection, or a connect, send or receive time-out
    // None of the four: an unclassified failure.
};

struct BookingRejectResult {
    std::optional<int> statusCode;
    bool ok = false;
    std::optional<std::string> outcome;
    bool networkError = false;
    // The cloud will not take this refusal soon: try it again only slowly.
    bool slowRetry() const {
        return statusCode && (*statusCode == 404 || *statusCode == 409 || *statusCode == 410 || *statusCode == 422);
    }
};

class BookingOutboxClient {
public:
    explicit BookingOutboxClient(network::CloudTlsTrust trust = {});
    virtual ~BookingOutboxClient() = default;

    // GET <endpoint>/v1/booking/outbox?storeId=…[&cursor=…].
    virtual QCoro::Task<BookingOutboxPage> fetchOutbox(std::string endpoint, std::string storeId,
                                                       std::optional<std::int64_t> cursor,
                                                       std::optional<std::string> token);
    // POST <endpoint>/v1/booking/outbox/ack {"storeId", "cursor"}: true only for a 200 whose body has
    // "ok": true.
    virtual QCoro::Task<bool> ackOutbox(std::string endpoint, std::string storeId, std::int64_t cursor,
                                        std::optional<std::string> token);
    // POST <endpoint>/v1/booking/reject {"storeId", "cloudBookingId"[, "scope"][, "requestedStart"]};
    // never throws.
    virtual QCoro::Task<BookingRejectResult> reject(std::string endpoint, std::string storeId,
                                                    std::string cloudBookingId, std::optional<std::string> scope,
                                                    std::optional<std::int64_t> requestedStartMs,
                                                    std::optional<std::string> token);

    // The body of a reject call, as sent.
    static QByteArray rejectBody(const std::string& storeId, const std::string& cloudBookingId,
                                 const std::optional<std::string>& scope,
                                 const std::optional<std::int64_t>& requestedStartMs);

private:
    std::shared_ptr<network::CloudHttpClient> http_;
};

} // namespace glimmerpad::online_booking
