/*
 * Asks the cloud for the store's booking slug and keeps it in the app settings. A run reads the
 * endpoint, store id and token, sends one GET through the client and, if the answer holds a slug,
 * writes it through the database's run(). Any other outcome leaves the stored slug as it was. The
 * worker's shared state holds a running flag against overlapping runs and the time of the last
 * request, by which runPeriodic() holds back; there is no timer here, so the caller sets the
 * rhythm.
 */
#include "core/sync/config/cloud_config_worker.h"

#include "core/cloud/cloud_sync_config.h"
#include "core/cloud_sync/restore_in_progress.h"
#include "core/database/app_database.h"
#include "core/database/app_database_run.h"
#include "core/database/ops/app_settings_store.h"
#include "core/observability/error_summary.h"

#include <QDebug>
#include <QUrl>

#include <nlohmann/json.hpp>

namespace glimmerpad::sync {

namespace {
const db::TextSetting kBookingSlug{"booking_slug"};
} // namespace

BookingSlugClient::BookingSlugClient(std::shared_ptr<network::CloudHttpClient> http) : http_(std::move(http)) {
    if (!http_)
        http_ = std::make_shared<network::CloudHttpClient>();
}

// An empty body counts as an empty object and so gives no slug.
std::optional<std::string> BookingSlugClient::slugOf(const std::string& body) {
    nlohmann::json parsed = nlohmann::json::object();
    if (!body.empty())
        parsed = nlohmann::json::parse(body);   // a text that is not JSON throws
    // Unwraps a reply that was encoded twice: a JSON string whose text is {"slug":"abc"} parses
    // first to that string and then to the object. Only one such layer is removed.
    if (parsed.is_string() && !parsed.get<std::string>().empty())
        parsed = nlohmann::json::parse(parsed.get<std::string>());
    if (!parsed.is_object())
        return std::nullopt;
    const auto slug = parsed.find("slug");
    if (slug == parsed.end())
        return std::nullopt;
    std::string text;
    // A number is taken as its JSON text, so 42 becomes "42". Null, booleans, arrays and objects
    // leave the text empty and count as no slug.
    if (slug->is_string())
        text = slug->get<std::string>();
    else if (slug->is_number())
        text = slug->dump();
    if (text.empty())
        return std::nullopt;
    return text;
}

QCoro::Task<SlugResult> BookingSlugClient::fetch(std::string endpoint, std::string storeId, std::string token) {
    // Encoded so that the id stays one query value: "a&b" is sent as "a%26b".
    const std::string path =
        "/v1/booking/slug?storeId=" + QUrl::toPercentEncoding(QString::fromStdString(storeId)).toStdString();
    network::CloudCall call;
    call.method = "GET";
    call.url = network::cloudUrl(endpoint, path);
    call.bearer = token;
    call.headers.set("Accept", "application/json");
    call.connectLimit = std::chrono::seconds(5);
    call.idleLimit = std::chrono::seconds(8);
    network::ApiRequest described;
    described.method = "GET";
    described.path = call.url;
    SlugResult result;
    // A copy of its own keeps the HTTP client alive through the wait, even if this object goes
    // away.
    std::shared_ptr<network::CloudHttpClient> http = http_;
    try {
        const network::ApiReply answer = co_await http->exchange(std::move(call), described);
        // A status not named here leaves the result blank, the same as no answer at all.
        if (answer.status == 404)
            result.notFound = true;
        else if (answer.status == 401)
            result.unauthorized = true;
        else if (answer.status == 400)
            result.badRequest = true;
        else if (answer.status == 200)
            result.slug = slugOf(answer.body);
    } catch (const network::ApiError&) {
        // No answer: a failure without a cause.
    } catch (const nlohmann::json::exception&) {
        // A body that is not JSON: the same.
    }
    co_return result;
}

std::optional<std::string> BookingSlugStore::read(db::AppDatabase& database) {
    return db::AppSettingsStore(database).get(kBookingSlug);
}

void BookingSlugStore::write(db::AppDatabase& database, const std::string& slug) {
    db::AppSettingsStore(database).set(kBookingSlug, slug);
}

struct CloudConfigWorker::State {
    Inputs in;
    // Set only by a run that got as far as the request. A run that ends early for lack of settings
    // leaves it alone, so the next periodic call tries again.
    std::optional<std::int64_t> lastRunMs;
    bool running = false;
};

namespace {
using ConfigState = CloudConfigWorker::State;

// Clears the flag on every way out of the run, early returns and exceptions included. It holds a
// reference, so the state must outlive it; the coroutine's own shared_ptr sees to that.
struct RunMark {
    explicit RunMark(ConfigState& s) : state(s) { state.running = true; }
    ~RunMark() { state.running = false; }
    ConfigState& state;
};

void keepSlug(db::AppDatabase& database, const std::string& slug) { BookingSlugStore::write(database, slug); }

QCoro::Task<> refreshSlug(std::shared_ptr<ConfigState> s) {
    // No suspension lies between this test and the mark, so a second call on the same thread
    // cannot slip in. A restore is looked for only here, at the start.
    if (s->running || (s->in.restoreInProgress && s->in.restoreInProgress->isSet()))
        co_return;
    RunMark mark(*s);
    try {
        std::shared_ptr<network::CloudSyncConfig> config = s->in.config;
        const std::optional<std::string> endpoint = co_await config->endpoint();
        const std::optional<std::string> storeId = co_await config->storeId();
        if (!endpoint || endpoint->empty() || !storeId || storeId->empty())
            co_return;
        std::optional<std::string> token;
        if (s->in.deviceToken)
            token = co_await s->in.deviceToken();
        // The device token comes first; the configured one serves when that is missing or empty.
        if (!token || token->empty())
            token = co_await config->token();
        if (!token || token->empty())
            co_return;
        // Stamped before the request, so a failed one also counts and the next periodic try waits
        // out the period.
        s->lastRunMs = s->in.clock();
        std::shared_ptr<BookingSlugClient> client = s->in.client;
        const SlugResult result = co_await client->fetch(*endpoint, *storeId, *token);
        if (result.slug && !result.slug->empty()) {
            const std::string slug = *result.slug;
            db::AppDatabase* database = s->in.database;
            // The slug is captured by value, so the write does not depend on the result's
            // lifetime.
            auto write = [slug](db::AppDatabase& d) { keepSlug(d, slug); };
            co_await database->run(write);
        }
    } catch (const std::exception& e) {
        qDebug().noquote() << "CloudConfigWorker.runOnce error:" << e.what();
        if (s->in.report) {
            obs::ObsEventDraft draft;
            draft.type = "sync_failure";
            draft.severity = obs::ObsSeverity::warning;
            draft.message = std::string("CloudConfigWorker.runOnce failed: ") + e.what();
            draft.context["kind"] = obs::errorTypeName(e);
            // Must be taken inside the handler; outside it there is no current exception to
            // capture.
            draft.error = std::current_exception();
            s->in.report(std::move(draft));
        }
    }
}
} // namespace

CloudConfigWorker::CloudConfigWorker(Inputs inputs) : state_(std::make_shared<State>()) {
    state_->in = std::move(inputs);
    if (!state_->in.clock)
        state_->in.clock = obs::systemNowMs;
}

QCoro::Task<> CloudConfigWorker::runPeriodic() {
    std::shared_ptr<State> s = state_;
    // With a period of 60000 and a last request at 100000, a call at 159999 returns at once and
    // one at 160000 runs. Before the first request there is no wait.
    if (s->lastRunMs && s->in.clock() - *s->lastRunMs < s->in.period.count())
        co_return;
    co_await refreshSlug(s);
}

// Ignores the period, but still does nothing while another run or a restore is under way.
QCoro::Task<> CloudConfigWorker::runOnce() { return refreshSlug(state_); }

} // namespace glimmerpad::sync
