/*
 * Sends a store's images, menu photos and dashboard launch requests to the cloud, and answers the
 * first two locally for demonstration. Each network method fills a CloudCall, awaits http_.send
 * and turns the CloudAnswer into a result value, so an HTTP refusal reaches the caller as data.
 * Whether an answer came at all is tested before its status or body is read. The demonstration
 * classes give the same result types, one by writing into a directory, the other from a fixed menu
 * and a counter its two methods share.
 */
#include "core/cloud/cloud_bridge_clients.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>
#include <QUuid>

#include <algorithm>

namespace glimmerpad::network {

using nlohmann::ordered_json;

namespace {

// One text part of a multipart body: delimiter line, header, empty line, value. The final CRLF is
// needed because the next delimiter must begin a line.
QByteArray formField(const QByteArray& boundary, const char* name, const std::string& value) {
    return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" +
           QByteArray::fromStdString(value) + "\r\n";
}

} // namespace

QCoro::Task<StoreMediaResult> DemoStoreMediaClient::uploadMedia(StoreMediaUpload upload) {
    StoreMediaResult result;
    // The handler names the file from the kind and the media type; only a plain name is taken.
    const QString name = QString::fromStdString(upload.fileName);
    // Lower-case letters, one dot, lower-case letters: "logo.png" passes, while "logo2.png" and
    // "a/logo.png" do not, so no separator can lead out of directory_. The directory is created
    // only after the name has passed.
    static const QRegularExpression plain(QStringLiteral("^[a-z]+\\.[a-z]+$"));
    if (!plain.match(name).hasMatch() || !QDir().mkpath(directory_)) {
        result.error = "the demonstration cloud cannot keep the image";
        co_return result;
    }
    const QString path = QDir(directory_).filePath(name);
    // The bytes go to a temporary file that commit() renames to path, so a failed or short write
    // leaves an earlier image of that name as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(upload.bytes) != upload.bytes.size() || !file.commit()) {
        result.error = "the demonstration cloud cannot keep the image";
        co_return result;
    }
    // The path is made absolute first, so the file URL also holds when directory_ is relative.
    result.url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString().toStdString();
    co_return result;
}

QCoro::Task<StoreMediaResult> StoreMediaClient::uploadMedia(StoreMediaUpload upload) {
    // A fresh UUID for each upload makes it practically impossible for the image bytes to contain
    // the boundary. Its leading dashes belong to the boundary itself; delimiter lines put two more
    // in front.
    const QByteArray boundary = "----glimmerpad" + QUuid::createUuid().toByteArray(QUuid::Id128);
    QByteArray body;
    body += formField(boundary, "storeId", upload.storeId);
    body += formField(boundary, "deviceId", upload.deviceId);
    body += formField(boundary, "kind", upload.kind);
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" +
            QByteArray::fromStdString(upload.fileName) +
            "\"\r\nContent-Type: " + QByteArray::fromStdString(upload.contentType) + "\r\n\r\n";
    body += upload.bytes;
    // The CRLF before the delimiter is not part of the file's bytes, and the two dashes after the
    // boundary mark the end of the whole body.
    body += "\r\n--" + boundary + "--\r\n";

    CloudCall call;
    call.method = "POST";
    call.url = cloudUrl(upload.endpoint, "/v1/stores/" + upload.storeId + "/media");
    call.bearer = upload.deviceToken;
    // The receiver splits the body by the boundary named here, so it must be the very one the
    // parts were built with.
    call.headers.set("Content-Type", "multipart/form-data; boundary=" + boundary.toStdString());
    call.body = std::move(body);
    call.idleLimit = idleLimit_;
    const CloudAnswer answer = co_await http_.send(std::move(call));

    StoreMediaResult result;
    if (!answer.answered()) {
        result.offline = true;
        co_return result;
    }
    result.status = answer.status;
    if (answer.status == 200) {
        // With exceptions off, text that does not parse gives a discarded value, which is no
        // object. Such a body, or one without a string url, returns status 200 with neither url
        // nor error set here.
        const auto decoded = ordered_json::parse(answer.body, nullptr, false);
        if (decoded.is_object()) {
            auto url = decoded.find("url");
            if (url != decoded.end() && url->is_string())
                result.url = url->get<std::string>();
        }
        co_return result;
    }
    // Every status but 200 comes here, other 2xx ones included; a 401 is flagged and still carries
    // the body excerpt.
    result.unauthorized = answer.status == 401;
    result.error = cloudBodyExcerpt(answer.body);
    co_return result;
}

namespace {

// Shared by analyze and status. quotaKnown decides how a 429 reads: quotaExceeded for analyze,
// unknown for status.
MenuVisionResult menuAnswer(const CloudAnswer& answer, bool quotaKnown) {
    if (!answer.answered())
        return MenuVisionFailureKind::network;
    switch (answer.status) {
    case 200: {
        // A blank body on a 200 counts as success with an empty object; parsing it would end as
        // unknown.
        if (answer.body.find_first_not_of(" \t\r\n") == std::string::npos)
            return ordered_json::object();
        auto decoded = ordered_json::parse(answer.body, nullptr, false);
        // A JSON text that itself holds the object is decoded once more.
        if (decoded.is_string())
            decoded = ordered_json::parse(decoded.get<std::string>(), nullptr, false);
        if (decoded.is_object())
            return decoded;
        // Arrays, numbers, unparsable text and a string wrapped twice end here.
        return MenuVisionFailureKind::unknown;
    }
    case 401:
        return MenuVisionFailureKind::unauthorized;
    case 403:
        return MenuVisionFailureKind::forbidden;
    case 500:
        return MenuVisionFailureKind::recognitionFailed;
    default:
        break;
    }
    if (answer.status == 429 && quotaKnown)
        return MenuVisionFailureKind::quotaExceeded;
    // A 404 gives unknown and a 503 gives network, like no answer at all; 500 was already taken
    // above as a failed recognition.
    return answer.status < 500 ? MenuVisionFailureKind::unknown : MenuVisionFailureKind::network;
}

} // namespace

QCoro::Task<MenuVisionResult> MenuVisionClient::analyze(QByteArray bytes, std::string deviceToken, std::string endpoint,
                                                        std::string mediaType, std::string storeId) {
    CloudCall call;
    call.method = "POST";
    call.url = cloudUrl(endpoint, "/v1/stores/" + storeId + "/menu-scan");
    call.bearer = deviceToken;
    call.headers.set("Content-Type", "application/json");
    // Base64 turns each 3 bytes into 4 characters, so the request is about a third larger than the
    // photo.
    const ordered_json body{{"imageBase64", bytes.toBase64().toStdString()}, {"mediaType", mediaType}};
    call.body = QByteArray::fromStdString(body.dump());
    call.idleLimit = limit_;
    // uploadMedia sets only the idle limit; here one value sets both, so the call as a whole is
    // bounded too.
    call.overallLimit = limit_;
    const auto reply = co_await http_.send(std::move(call));
    co_return menuAnswer(reply, true);
}

QCoro::Task<MenuVisionResult> MenuVisionClient::status(std::string deviceToken, std::string endpoint,
                                                       std::string storeId) {
    CloudCall call;
    // No method is set, so the default of CloudCall applies.
    call.url = cloudUrl(endpoint, "/v1/stores/" + storeId + "/menu-scan/status");
    call.bearer = deviceToken;
    call.idleLimit = limit_;
    call.overallLimit = limit_;
    const auto reply = co_await http_.send(std::move(call));
    co_return menuAnswer(reply, false);
}

QCoro::Task<CloudLaunchOutcome> DelegatedReportingClient::launch(std::string deviceToken, std::string endpoint,
                                                                 std::string locale, std::string reportView) {
    CloudCall call;
    call.method = "POST";
    call.url = cloudUrl(endpoint, "/v1/bff/integrations/pos/dashboard-launches");
    call.bearer = deviceToken;
    call.headers.set("Content-Type", "application/json");
    const ordered_json body{{"reportView", reportView}, {"locale", locale}};
    call.body = QByteArray::fromStdString(body.dump());
    call.idleLimit = idleLimit_;
    call.overallLimit = overallLimit_;
    const CloudAnswer answer = co_await http_.send(std::move(call));
    if (!answer.answered())
        co_return CloudLaunchFailure::network;
    switch (answer.status) {
    case 200: {
        const auto decoded = ordered_json::parse(answer.body, nullptr, false);
        if (!decoded.is_object())
            co_return CloudLaunchFailure::unknown;
        auto url = decoded.find("launchUrl");
        // A 200 is a success only with a non-empty launchUrl, while a missing or non-string
        // expiresAt merely leaves that member empty.
        if (url == decoded.end() || !url->is_string() || url->get<std::string>().empty())
            co_return CloudLaunchFailure::unknown;
        CloudLaunchResult result{url->get<std::string>(), std::nullopt};
        if (auto expires = decoded.find("expiresAt"); expires != decoded.end() && expires->is_string())
            result.expiresAt = expires->get<std::string>();
        co_return result;
    }
    case 400:
        co_return CloudLaunchFailure::invalidRequest;
    case 401:
        co_return CloudLaunchFailure::deviceUnauthorized;
    case 403:
        co_return CloudLaunchFailure::storeInactive;
    case 502:
    case 503:
    case 504:
        co_return CloudLaunchFailure::accountsUnavailable;
    // A 500 or 429 lands here as unknown; only 502, 503 and 504 count as the accounts service
    // being unavailable.
    default:
        co_return CloudLaunchFailure::unknown;
    }
}

// The fixed menu covers the shapes a reader must handle: a whole price, a fractional one, a null
// price with priced variants, and a null price with low confidence.
nlohmann::ordered_json DemoMenuRecognizer::menu() {
    using J = nlohmann::ordered_json;
    // Items always carry all four members; what a call leaves out becomes an empty variants array
    // or a null confidence.
    const auto item = [](const char* name, J price, J variants = J::array(), J confidence = nullptr) {
        return J{{"name", name}, {"price", std::move(price)}, {"variants", std::move(variants)}, {"confidence", std::move(confidence)}};
    };
    J nails = J::array();
    nails.push_back(item("Classic Manicure", 25));
    nails.push_back(item("Gel Manicure", nullptr,
                         J::array({J{{"name", "Short"}, {"price", 35}}, J{{"name", "Long"}, {"price", 45}}})));
    nails.push_back(item("Nail Repair", nullptr, J::array(), "low"));
    J spa = J::array();
    spa.push_back(item("Spa Pedicure", 40));
    spa.push_back(item("Paraffin Add-on", 10.5));
    return J{{"categories", J::array({J{{"name", "Nails"}, {"items", std::move(nails)}}, J{{"name", "Spa"}, {"items", std::move(spa)}}})}};
}

QCoro::Task<MenuVisionResult> DemoMenuRecognizer::analyze(QByteArray bytes, std::string, std::string, std::string,
                                                           std::string) {
    // As the store's cloud: a used-up allowance refuses before the photo is looked at, and a photo
    // that is no image fails its recognition without using a scan.
    if (used_ >= kDemoMenuScanAllowance)
        co_return MenuVisionResult(MenuVisionFailureKind::quotaExceeded);
    if (QImage::fromData(bytes).isNull())
        co_return MenuVisionResult(MenuVisionFailureKind::recognitionFailed);
    // With used_ one below the allowance this scan still goes through, and the next one is
    // refused.
    ++used_;
    co_return MenuVisionResult(menu());
}

namespace {

// Used and remaining add up to the limit until the allowance is reached; max keeps remaining from
// going below zero.
nlohmann::ordered_json demoScanStatus(int used) {
    return nlohmann::ordered_json{
        {"used", used}, {"remaining", std::max(0, kDemoMenuScanAllowance - used)}, {"limit", kDemoMenuScanAllowance}};
}

} // namespace

// Reads the counter without changing it, so asking for the status costs no scan.
QCoro::Task<MenuVisionResult> DemoMenuRecognizer::status(std::string, std::string, std::string) {
    co_return MenuVisionResult(demoScanStatus(used_));
}

} // namespace glimmerpad::network
