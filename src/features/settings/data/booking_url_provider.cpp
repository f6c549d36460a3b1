/*
 * Builds the booking page address from two requests in sequence, slug then settings, and shares
 * one read between callers that ask at the same time. read() answers from the cache, else joins or
 * starts runRead(), which awaits fetch(), stores the outcome and wakes the waiters. A generation
 * number keeps a read begun before invalidate() from filling the cache afterwards, and a shared
 * flag tells resumed coroutines whether the provider still exists.
 */
#include "features/settings/data/booking_url_provider.h"

#include "core/network/client/api_client.h"
#include "core/observability/error_summary.h"
#include "core/observability/obs_event.h"
#include "core/utils/booking_url.h"
#include "core/utils/detach.h"

#include <QDebug>

#ifndef GLIMMERPAD_BOOKING_PAGE_HOST
#define GLIMMERPAD_BOOKING_PAGE_HOST ""
#endif

namespace glimmerpad::settings {

namespace {

std::optional<std::string> memberText(const network::ApiReply& reply, const char* key) {
    if (reply.body.empty())
        return std::nullopt;
    const nlohmann::json body = reply.json();
    if (!body.is_object())
        return std::nullopt;
    const auto it = body.find(key);
    if (it == body.end() || it->is_null())
        return std::nullopt;
    // Other kinds come back as their JSON text, so the number 42 gives "42".
    return it->is_string() ? it->get<std::string>() : it->dump();
}

obs::ObsEventDraft bookingUrlFailed(const std::exception_ptr& failure) {
    obs::ObsEventDraft draft;
    draft.type = "error";
    draft.severity = obs::ObsSeverity::error;
    draft.message = "booking url: fetch failed (" + obs::errorTypeName(failure) + ")";
    draft.context = nlohmann::ordered_json::object();
    draft.context["reason"] = "booking_url_fetch_failed";
    draft.error = failure;
    return draft;
}

} // namespace

std::string defaultBookingPageHost() { return GLIMMERPAD_BOOKING_PAGE_HOST; }

QCoro::Task<std::optional<std::string>> BookingUrlProvider::fetch(Deps deps) {
    const std::shared_ptr<network::ApiClient> client = deps.client ? deps.client() : nullptr;
    if (!client)
        throw network::ApiError(network::ApiErrorKind::connectionError, network::ApiRequest{}, std::nullopt, "no primary");
    const network::ApiReply slugReply = co_await client->get("/api/booking-slug");
    const std::optional<std::string> slug = memberText(slugReply, "slug");
    if (!slug || slug->empty())
        co_return std::nullopt;
    const network::ApiReply settingsReply = co_await client->get("/api/settings");
    std::string base = memberText(settingsReply, "booking_page_base_url").value_or(std::string());
    if (base.empty())
        base = deps.defaultHost;
    const std::optional<QString> url = utils::buildBookingUrl(QString::fromStdString(base), QString::fromStdString(*slug));
    if (!url)
        co_return std::nullopt;
    co_return url->toStdString();
}

QCoro::Task<> BookingUrlProvider::runRead(BookingUrlProvider* self, std::shared_ptr<bool> alive, std::uint64_t generation,
                                          SharedOutcome outcome) {
    // Copied before the first suspension, because the provider may be destroyed during the
    // requests; self is used again only after the flag is checked.
    const Deps deps = self->deps_;
    std::optional<std::string> url;
    try {
        url = co_await fetch(deps);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        qDebug().noquote() << "[bookingUrlProvider] fetch failed:" << QString::fromStdString(obs::failureText(failure));
        if (deps.report)
            deps.report(bookingUrlFailed(failure));
    }
    // A failure is cached too: cached_ then holds an inner none, so later reads give none without
    // a request until invalidate().
    if (*alive && self->generation_ == generation) {
        self->cached_ = url;
        self->reading_.reset();
    }
    outcome.finish(nullptr);
}

QCoro::Task<std::optional<std::string>> BookingUrlProvider::read() {
    const std::shared_ptr<bool> alive = alive_;
    if (cached_) {
        const std::optional<std::string> copy = *cached_;
        co_return copy;
    }
    std::optional<SharedOutcome> current = reading_;
    if (!current) {
        const SharedOutcome started;
        current = started;
        // Set before runRead() starts. Without a client that coroutine finishes without suspending
        // and clears reading_, so setting it afterwards would leave a finished read in place.
        reading_ = started;
        utils::detach(runRead(this, alive_, generation_, started), {});
    }
    auto wait = current->wait();
    co_await wait;
    // A caller whose read was overtaken by invalidate() gets none, unless a newer read has filled
    // the cache meanwhile.
    if (!*alive || !cached_)
        co_return std::nullopt;
    const std::optional<std::string> copy = *cached_;
    co_return copy;
}

void BookingUrlProvider::invalidate() {
    ++generation_;
    cached_.reset();
    reading_.reset();
}

} // namespace glimmerpad::settings
