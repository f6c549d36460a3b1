/*
 * Sends a branding image to the primary or clears it there, one request per call, both addressed
 * by the kind in the query string. An upload can fail in two ways: a request error is logged,
 * reported if a reporter is set, and passed on, while a successful reply without a text url throws
 * StoreMediaStateError and is not reported. Nothing is cached between calls.
 */
#include "features/settings/data/store_media_repository.h"

#include "core/models/json_read.h"
#include "core/network/client/api_client.h"
#include "core/observability/error_summary.h"

#include <QDebug>
#include <QUrl>

namespace glimmerpad::settings {

namespace {

// The kind is percent-encoded so it stays one query value: "a&b" is sent as "a%26b" and cannot
// start a second parameter.
std::string mediaPath(const std::string& kind) {
    return "/api/store-settings/media?kind=" + QUrl::toPercentEncoding(QString::fromStdString(kind)).toStdString();
}

} // namespace

QCoro::Task<std::string> StoreMediaRepository::upload(QByteArray bytes, std::string contentType, std::string kind) {
    network::ApiRequest request = network::ApiClient::make("POST", mediaPath(kind), std::nullopt);
    request.headers.set("content-type", contentType);
    request.headers.set("content-length", std::to_string(bytes.size()));
    request.rawBody = bytes.toStdString();
    request.setFlag("noEmergencyBuffer");
    // This copy lives in the coroutine frame and keeps the client alive while the reply is
    // awaited.
    const std::shared_ptr<network::ApiClient> client = client_;
    network::ApiReply reply;
    try {
        reply = co_await client->send(std::move(request));
    } catch (const network::ApiError& e) {
        const int status = e.reply ? e.reply->status : 0;
        qDebug().noquote() << "[StoreMedia] upload kind=" + QString::fromStdString(kind) +
                                  " FAILED status=" + (e.reply ? QString::number(status) : QString()) +
                                  " body=" + (e.reply ? QString::fromStdString(e.reply->body) : QString());
        if (report_) {
            obs::ObsEventDraft draft;
            draft.type = "api_failure";
            draft.severity = obs::ObsSeverity::warning;
            draft.message = "store media upload failed: kind=" + kind + " (" + obs::errorTypeName(e) + ")";
            draft.context["kind"] = kind;
            // A failure without a reply is filed with a null status, not 0.
            draft.context["statusCode"] = e.reply ? models::Json(status) : models::Json(nullptr);
            draft.error = std::current_exception();
            report_(std::move(draft));
        }
        throw;
    }
    // Unparsable text, a missing url and a url of another type all end in the same exception.
    const auto body = models::JsonDocument::tryParse(reply.body);
    const auto url = body ? body->root().find("url") : std::nullopt;
    if (!url || !url->isText())
        throw StoreMediaStateError("upload returned no url");
    co_return std::string(url->asText());
}

QCoro::Task<> StoreMediaRepository::remove(std::string kind) {
    network::ApiRequest request = network::ApiClient::make("DELETE", mediaPath(kind), std::nullopt);
    request.setFlag("noEmergencyBuffer");
    const std::shared_ptr<network::ApiClient> client = client_;
    co_await client->send(std::move(request));
}

} // namespace glimmerpad::settings
