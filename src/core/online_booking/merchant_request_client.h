#pragma once

// The primary's client of the cloud's merchant requests: the pending requests of the store, and the
// result of one request. One HTTP call each on its own cloud HTTP client, every failure turned into a
// result record; it never throws and keeps no state.

#include "core/cloud/cloud_http.h"
#include "core/online_booking/merchant_request.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::online_booking {

struct MerchantRequestPage {
    bool fetched = false;          // 200 with an object holding an "items" list
    std::vector<MerchantRequest> requests;
    std::vector<InvalidMerchantRequest> invalid;
    int skipped = 0;               // items without a usable id
    bool protocolError = false;    // 200, but no "items" list
    bool unauthorized = false;     // 401
    bool networkError = false;     // no connection, or a connect, send or receive time-out
};

struct MerchantReportResult {
    std::optional<int> statusCode;
    bool alreadyResolved = false;  // 409 "already_resolved"
    bool notFound = false;         // 404 "request_not_found"
    bool networkError = false;
    std::string error; // the reply's "error", when it is an object with one
};

class MerchantRequestClient {
public:
    explicit MerchantRequestClient(std::shared_ptr<network::CloudHttpClient> http);
    virtual ~MerchantRequestClient() = default;

    // GET <endpoint>/v1/booking/merchant-requests?storeId=…
    virtual QCoro::Task<MerchantRequestPage> fetchPending(std::string endpoint, std::string storeId,
                                                          std::optional<std::string> token);
    // POST <endpoint>/v1/booking/merchant-requests/<id>/result {"storeId", "status"[, "resultCode"]}.
    virtual QCoro::Task<MerchantReportResult> report(std::string endpoint, std::string requestId,
                                                     std::optional<std::string> resultCode, std::string status,
                                                     std::string storeId, std::optional<std::string> token);

    // The id as one path segment, or none when it is no usable segment ("", "." or "..").
    static std::optional<std::string> pathSegment(const std::string& requestId);

private:
    QCoro::Task<MerchantReportResult> reportOnce(std::string url, QByteArray body, std::optional<std::string> token);
    std::shared_ptr<network::CloudHttpClient> http_;
};

} // namespace glimmerpad::online_booking
