/*
 * Runs a request through nested stages and finally the router. Each stage receives a Next that
 * starts the following one, so its code before co_await runs on the way in and its code after on
 * the way out; a stage that never calls Next answers alone. The log stage puts a shared holder
 * into the request context before going inward, and reads from it afterwards the error that an
 * inner serverError noted.
 */
#include "core/network/http/pipeline.h"

#include "core/network/http/server_errors.h"

#include <QDateTime>
#include <QLoggingCategory>

namespace glimmerpad::network {

Q_LOGGING_CATEGORY(lcServer, "glimmerpad.server", QtInfoMsg)

QCoro::Task<HttpResponse> Pipeline::handle(HttpRequest& request) const {
    std::optional<HttpResponse> answer;
    try {
        // The catch blocks also cover the first stage itself, which no other stage encloses.
        answer = co_await run(0, request);
    } catch (const std::exception& e) {
        answer = serverError(request, e.what());
    } catch (...) {
        answer = serverError(request, "unknown error");
    }
    co_return std::move(*answer);
}

// With two stages, run(0) and run(1) enter them and run(2) reaches the router.
QCoro::Task<HttpResponse> Pipeline::run(size_t index, HttpRequest& request) const {
    if (index == stages_.size())
        co_return co_await router_->handle(request);
    // Captures this as a plain pointer, so the pipeline must outlive the requests it is handling.
    Next next = [this, index](HttpRequest& r) { return run(index + 1, r); };
    co_return co_await stages_[index](request, std::move(next));
}

namespace {
void setCors(HttpResponse& r) {
    r.headers.set("Access-Control-Allow-Origin", "*");
    r.headers.set("Access-Control-Allow-Methods", "GET, POST, PUT, PATCH, DELETE, OPTIONS");
    r.headers.set("Access-Control-Allow-Headers", "Content-Type, Authorization");
}
} // namespace

Middleware corsMiddleware() {
    return [](HttpRequest& request, Next next) -> QCoro::Task<HttpResponse> {
        if (request.method == "OPTIONS") {
            HttpResponse r;
            r.status = 200;
            setCors(r);
            co_return r;
        }
        HttpResponse r = co_await next(request);
        // Error answers returned from further in get the headers too; without them a browser hides
        // the reply from the calling script.
        setCors(r);
        co_return r;
    };
}

Middleware requestLogMiddleware() {
    return [](HttpRequest& request, Next next) -> QCoro::Task<HttpResponse> {
        const qint64 start = QDateTime::currentMSecsSinceEpoch();
        auto holder = std::make_shared<ServerErrorHolder>();
        request.context[kObsServerError] = holder;
        std::optional<HttpResponse> answer;
        try {
            answer = co_await next(request);
        } catch (const std::exception& e) {
            answer = serverError(request, e.what());
        } catch (...) {
            answer = serverError(request, "unknown error");
        }
        // Set after the catch blocks, so answers made from an exception are marked like returned
        // ones.
        if (answer->status >= 500)
            answer->headers.set("x-obs-reported", "1");
        qCDebug(lcServer).noquote() << "[LocalServer]" << QString::fromStdString(request.method)
                                    << QString::fromStdString(request.path) << answer->status
                                    << (QDateTime::currentMSecsSinceEpoch() - start) << "ms";
        // Tests the holder, since an inner guard may already have turned the exception into an
        // answer.
        if (holder->hasError)
            qCWarning(lcServer).noquote() << "[LocalServer]" << QString::fromStdString(request.method)
                                          << QString::fromStdString(request.path) << "failed:"
                                          << QString::fromStdString(safeErrorText(holder->error));
        co_return std::move(*answer);
    };
}

} // namespace glimmerpad::network
