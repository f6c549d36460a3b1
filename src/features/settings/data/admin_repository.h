#pragma once

// The backup page's two data tools: the wipe of this device's own store (run on this device, no
// request to any server) and the load of the demonstration data set through the primary's
// administration route, which may take minutes on a large store.

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

namespace glimmerpad::network {
class ApiClient;
}

namespace glimmerpad::settings {

class AdminRepository {
public:
    // How long the demonstration load may go without an answer.
    static constexpr std::chrono::seconds kLongOperationReceiveLimit{180};

    AdminRepository(std::function<std::shared_ptr<network::ApiClient>()> client, std::function<QCoro::Task<>()> reset)
        : client_(std::move(client)), reset_(std::move(reset)) {}

    // Deletes every row of this device's store and empties its sync outbox. Failures reach the caller.
    QCoro::Task<> resetAllData();
    // POST /api/admin/seed-demo without a body: the primary adds the demonstration data and marks
    // onboarding complete. Failures (ApiError) reach the caller.
    QCoro::Task<> seedDemoData();

private:
    std::function<std::shared_ptr<network::ApiClient>()> client_;
    std::function<QCoro::Task<>()> reset_;
};

} // namespace glimmerpad::settings
