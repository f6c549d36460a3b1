#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>

#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace glimmerpad::network {
struct ApiReply;
class CloudHttpClient;
}

namespace glimmerpad::obs {

struct ObsEventsResult {
    bool ok = false;
    std::set<std::string> rejectedIds;
    std::optional<int> retryAfterSeconds;
};

struct ObsBundleResult {
    bool ok = false;
    std::optional<std::string> bundleId;
    bool alreadyUploaded = false;   // the cloud had this command's bundle already (409)
};

struct ObsCommand {
    std::string commandId;
    std::string type;
    nlohmann::ordered_json params = nlohmann::ordered_json::object();

    // The well-formed commands of a decoded "commands" value; anything else gives none.
    static std::vector<ObsCommand> listFrom(const nlohmann::ordered_json& value);
};

struct ObsCommandAck {
    std::string commandId;
    std::string status;
    std::optional<std::string> error;
};

// The cloud side of diagnostics: event batches, log bundles, remote commands, over the one cloud
// HTTP client (the device token goes only to https, or plain http to this machine's loopback).
// Answers below 500 become result values; a refused address, network failures and answers of 500 or
// more throw network::ApiError (pollCommands swallows them). Its own traffic is never logged as
// events, so a failing upload cannot feed itself.
class ObsClient {
public:
    struct Limits {
        std::chrono::milliseconds connect{8000};
        std::chrono::milliseconds transfer{25000};
    };

    ObsClient() : ObsClient(Limits()) {}
    explicit ObsClient(Limits limits);
    ~ObsClient();

    QCoro::Task<ObsEventsResult> logEvents(std::string batchId, std::string sourceDeviceId, std::string token,
                                           std::string endpoint, std::vector<nlohmann::ordered_json> events,
                                           std::string storeId);
    QCoro::Task<ObsBundleResult> logBundle(std::string commandId, std::string deviceId, std::string token,
                                           std::string endpoint, std::optional<std::int64_t> fromTs,
                                           std::optional<std::int64_t> toTs, QByteArray gzip, std::string storeId);
    QCoro::Task<std::vector<ObsCommand>> pollCommands(std::string token, std::string endpoint, std::string storeId);
    QCoro::Task<bool> ackCommands(std::vector<ObsCommandAck> acks, std::string token, std::string endpoint,
                                  std::string storeId);

private:
    QCoro::Task<network::ApiReply> post(std::string endpoint, std::string path, std::string token, QByteArray body,
                                        QByteArray contentType);

    Limits limits_;
    std::unique_ptr<network::CloudHttpClient> http_;
};

} // namespace glimmerpad::obs
