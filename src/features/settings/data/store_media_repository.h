#pragma once

// The store's two branding images as the device hands them to its primary: the primary passes an
// upload on to the store's cloud and records the address the cloud answers; a removal clears the
// recorded address. Neither request is ever kept in the emergency write buffer.

#include "core/observability/obs_event.h"

#include <QByteArray>
#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace glimmerpad::network {
class ApiClient;
}

namespace glimmerpad::settings {

// An upload the primary accepted without naming the image's address.
class StoreMediaStateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class StoreMediaRepository {
public:
    // Files an event; empty: the repository reports nothing.
    using Report = std::function<void(obs::ObsEventDraft)>;

    StoreMediaRepository(std::shared_ptr<network::ApiClient> client, Report report)
        : client_(std::move(client)), report_(std::move(report)) {}

    const std::shared_ptr<network::ApiClient>& client() const { return client_; }

    // POST /api/store-settings/media?kind=<kind> with the bytes as the body; the address the reply
    // names. A refusal by the primary is filed as an "api_failure" warning, then reaches the caller.
    QCoro::Task<std::string> upload(QByteArray bytes, std::string contentType, std::string kind);
    // DELETE /api/store-settings/media?kind=<kind>; the reply is not read.
    QCoro::Task<> remove(std::string kind);

private:
    std::shared_ptr<network::ApiClient> client_;
    Report report_;
};

} // namespace glimmerpad::settings
