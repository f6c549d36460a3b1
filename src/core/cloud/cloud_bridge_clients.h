#pragma once

// The cloud calls behind the primary's bridges: store media upload, menu recognition and the web
// report launch. Each answers a result; none throws for an answer or a network failure.

#include "core/cloud/cloud_http.h"

#include <QByteArray>
#include <QString>
#include <QCoro/QCoroTask>

#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <variant>

namespace glimmerpad::network {

struct StoreMediaResult {
    std::optional<std::string> url;
    bool offline = false;
    bool unauthorized = false;
    std::optional<int> status;
    std::optional<std::string> error; // the cloud's answer text, shortened
};

struct StoreMediaUpload {
    QByteArray bytes;
    std::string contentType;
    std::string deviceId;
    std::optional<std::string> deviceToken;
    std::string endpoint;
    std::string fileName;
    std::string kind;
    std::string storeId;
};

// Where the media bridge hands a store image: the store's cloud, or the demonstration cloud.
class StoreMediaUploader {
public:
    virtual ~StoreMediaUploader() = default;
    virtual QCoro::Task<StoreMediaResult> uploadMedia(StoreMediaUpload upload) = 0;
};

class StoreMediaClient final : public StoreMediaUploader {
public:
    explicit StoreMediaClient(std::chrono::milliseconds idleLimit = std::chrono::seconds(25)) : idleLimit_(idleLimit) {}
    // A multipart POST to <endpoint>/v1/stores/<store id>/media.
    QCoro::Task<StoreMediaResult> uploadMedia(StoreMediaUpload upload) override;

private:
    CloudHttpClient http_;
    std::chrono::milliseconds idleLimit_;
};

// The demonstration cloud of a store that has none: keeps each image as a file of `directory` (its
// upload's file name, "logo.png" or "cover.jpg", replacing the one before) and answers that file's
// address. A file it cannot write is answered upload_failed.
class DemoStoreMediaClient final : public StoreMediaUploader {
public:
    explicit DemoStoreMediaClient(QString directory) : directory_(std::move(directory)) {}
    QCoro::Task<StoreMediaResult> uploadMedia(StoreMediaUpload upload) override;

private:
    QString directory_;
};

enum class MenuVisionFailureKind { unauthorized, forbidden, quotaExceeded, recognitionFailed, network, unknown };
using MenuVisionResult = std::variant<nlohmann::ordered_json, MenuVisionFailureKind>;

// Where the menu scan bridge hands a menu photo: the store's cloud, or the demonstration cloud.
class MenuRecognizer {
public:
    virtual ~MenuRecognizer() = default;
    virtual QCoro::Task<MenuVisionResult> analyze(QByteArray bytes, std::string deviceToken, std::string endpoint,
                                                  std::string mediaType, std::string storeId) = 0;
    virtual QCoro::Task<MenuVisionResult> status(std::string deviceToken, std::string endpoint, std::string storeId) = 0;
};

class MenuVisionClient final : public MenuRecognizer {
public:
    explicit MenuVisionClient(std::chrono::milliseconds limit = std::chrono::seconds(115)) : limit_(limit) {}
    QCoro::Task<MenuVisionResult> analyze(QByteArray bytes, std::string deviceToken, std::string endpoint,
                                          std::string mediaType, std::string storeId) override;
    QCoro::Task<MenuVisionResult> status(std::string deviceToken, std::string endpoint, std::string storeId) override;

private:
    CloudHttpClient http_;
    std::chrono::milliseconds limit_;
};

// The scans the demonstration cloud allows a store.
inline constexpr int kDemoMenuScanAllowance = 20;

// The demonstration cloud's menu recognition: for any photo that decodes as an image, a small fixed
// salon menu of two categories (one item with variants, one without a price and marked low
// confidence), nothing recognised from the photo itself; a photo that does not decode fails as the
// cloud's recognition does. It allows kDemoMenuScanAllowance scans, which its status counts, and
// refuses the next as over the quota. Nothing leaves the machine.
class DemoMenuRecognizer final : public MenuRecognizer {
public:
    QCoro::Task<MenuVisionResult> analyze(QByteArray bytes, std::string deviceToken, std::string endpoint,
                                          std::string mediaType, std::string storeId) override;
    QCoro::Task<MenuVisionResult> status(std::string deviceToken, std::string endpoint, std::string storeId) override;
    static nlohmann::ordered_json menu();

private:
    int used_ = 0;
};

enum class CloudLaunchFailure {
    invalidRequest,
    deviceUnauthorized,
    storeInactive,
    accountsUnavailable,
    network,
    unknown
};
struct CloudLaunchResult {
    std::string launchUrl;
    std::optional<std::string> expiresAt;
};
using CloudLaunchOutcome = std::variant<CloudLaunchResult, CloudLaunchFailure>;

class DelegatedReportingClient {
public:
    explicit DelegatedReportingClient(std::chrono::milliseconds idleLimit = std::chrono::seconds(12),
                                      std::chrono::milliseconds overallLimit = std::chrono::seconds(14))
        : idleLimit_(idleLimit), overallLimit_(overallLimit) {}
    QCoro::Task<CloudLaunchOutcome> launch(std::string deviceToken, std::string endpoint, std::string locale,
                                           std::string reportView);

private:
    CloudHttpClient http_;
    std::chrono::milliseconds idleLimit_;
    std::chrono::milliseconds overallLimit_;
};

} // namespace glimmerpad::network
