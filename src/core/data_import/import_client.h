#pragma once

// The store's import jobs in its cloud: the list of waiting jobs, a job's payload and the post of
// its row results, all below <cloud>/v1/stores/<store id>/imports with the device's bearer token.
// Every answer becomes a result record; nothing is thrown for an answer or a network failure.

#include "core/data_import/import_types.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <string>
#include <vector>

namespace glimmerpad::network {
class CloudHttpClient;
}

namespace glimmerpad::dataimport {

class ImportClient {
public:
    explicit ImportClient(std::shared_ptr<network::CloudHttpClient> http);

    QCoro::Task<ImportPendingResult> pending(std::string endpoint, std::string storeId, std::string token);
    QCoro::Task<ImportPayloadResult> payload(std::string endpoint, std::string jobId, std::string storeId,
                                             std::string token);
    QCoro::Task<ImportPostResult> postResult(std::string endpoint, std::string jobId, std::vector<ImportRowResult> rows,
                                             std::string storeId, std::string token);

    // <endpoint without trailing "/">/v1/stores/<store id>/imports, the id percent-encoded as one
    // path segment.
    static std::string baseUrl(const std::string& endpoint, const std::string& storeId);
    // The base, then "/" and the job id percent-encoded as one segment, then the suffix.
    static std::string jobUrl(const std::string& endpoint, const std::string& storeId, const std::string& jobId,
                              const char* suffix);

private:
    std::shared_ptr<network::CloudHttpClient> http_;
};

} // namespace glimmerpad::dataimport
