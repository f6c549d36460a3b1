#pragma once

// The registration of this device's push token with the store's cloud: POST /v1/push/register,
// with the device token in the Authorization header only.

#include <QCoro/QCoroTask>

#include <memory>
#include <string>

namespace glimmerpad::network {
class CloudHttpClient;
}

namespace glimmerpad::push {

// At most one flag is set; none for any other answer or for no answer.
struct PushRegisterResult {
    bool registered = false;
    bool unauthorized = false;
    bool badRequest = false;
};

struct PushRegistration {
    std::string deviceId;
    std::string endpoint;
    std::string pushToken;
    std::string storeId;
    std::string deviceToken;
};

class PushRegisterClient {
public:
    explicit PushRegisterClient(std::shared_ptr<network::CloudHttpClient> http) : http_(std::move(http)) {}

    // A call the cloud could not be reached for, or answered with 500 or above, throws.
    QCoro::Task<PushRegisterResult> registerToken(PushRegistration registration);

private:
    std::shared_ptr<network::CloudHttpClient> http_;
};

} // namespace glimmerpad::push
