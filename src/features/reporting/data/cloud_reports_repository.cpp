/*
 * Asks the primary for a web address that opens the cloud reports, and separately whether cloud
 * mode is on. A launch races the request against an overall time limit, then sorts the outcome
 * into a checked address or one of the named failures, which fail() reports and throws. The
 * cloud-mode query throws nothing of the kind: whatever goes wrong there counts as off.
 */
#include "features/reporting/data/cloud_reports_repository.h"

#include "core/models/json_view.h"
#include "core/network/client/api_client.h"
#include "core/network/http/api_error.h"
#include "core/observability/error_summary.h"
#include "core/utils/detach.h"

#include <QFuture>
#include <QPromise>
#include <QCoro/QCoroFuture>

#include <array>

namespace glimmerpad::reporting {

namespace {

// Indexed by the enum's numeric value in cloudReportsFailureName(), so the order must follow the
// declaration of CloudReportsFailure, and a new failure needs its name at the matching place.
constexpr std::array<const char*, 8> kFailureNames{"deviceUnauthorized", "storeInactive",   "unavailable",
                                                   "network",            "primaryOutdated", "notAvailable",
                                                   "launchFailed",       "webSessionBusy"};

// The answer's "code" when it is an object whose "code" is text.
std::string codeOf(const std::string& body) {
    const auto document = models::JsonDocument::tryParse(body);
    if (!document || !document->root().isObject())
        return {};
    const auto code = document->root().find("code");
    // A missing or non-text code gives an empty string, which failureOf() treats like an unknown
    // code.
    return code && code->isText() ? std::string(code->asText()) : std::string();
}

// The status is looked at first and the code only for 409 and 503. So 409 with "session_busy"
// gives webSessionBusy, 404 gives primaryOutdated whatever its code, and 409 with an unknown code
// or a plain 500 falls through to launchFailed.
CloudReportsFailure failureOf(int status, const std::string& code) {
    switch (status) {
    case 404:
        return CloudReportsFailure::primaryOutdated;
    case 409:
        if (code == "device_unauthorized")
            return CloudReportsFailure::deviceUnauthorized;
        if (code == "store_inactive")
            return CloudReportsFailure::storeInactive;
        if (code == "session_busy")
            return CloudReportsFailure::webSessionBusy;
        if (code == "not_onboarded" || code == "cloud_reports_unavailable")
            return CloudReportsFailure::notAvailable;
        break;
    case 503:
        if (code == "network")
            return CloudReportsFailure::network;
        if (code == "accounts_unavailable")
            return CloudReportsFailure::unavailable;
        break;
    default:
        break;
    }
    return CloudReportsFailure::launchFailed;
}

nlohmann::ordered_json launchBody(utils::CloudReportView view, const std::string& locale) {
    return {{"reportView", utils::cloudReportViewWire(view)}, {"locale", locale}};
}

// What became of the launch request: the primary's answer, or none (unreachable, or too late).
struct LaunchExchange {
    // A default-made exchange therefore means no answer; the time limit settles the race with one,
    // and launch() reads it as a network failure.
    bool answered = false;
    int status = 0;
    std::string body;
    static LaunchExchange answer(int status, std::string body) {
        LaunchExchange e;
        e.answered = true;
        e.status = status;
        e.body = std::move(body);
        return e;
    }
};

// The first of the answer and the overall limit settles the launch; the other is dropped.
struct LaunchRace {
    QPromise<LaunchExchange> promise;
    bool settled = false;
    // The flag lets a single result into the promise, so launch() reads the winner's. It is a
    // plain bool, so both contenders must run on the same thread.
    void settle(LaunchExchange outcome) {
        if (settled)
            return;
        settled = true;
        promise.addResult(std::move(outcome));
        promise.finish();
    }
};

// Client, request and race are taken by value, so the coroutine owns what it needs even after
// launch() has given up on it.
QCoro::Task<> exchangeInto(std::shared_ptr<network::ApiClient> client, network::ApiRequest request,
                           std::shared_ptr<LaunchRace> race) {
    // Stays unanswered if the send throws without a usable reply. An ApiError carrying a 409
    // becomes an answer; one with no reply does not.
    LaunchExchange outcome;
    try {
        network::ApiReply reply = co_await client->send(std::move(request));
        outcome = LaunchExchange::answer(reply.status, std::move(reply.body));
    } catch (const network::ApiError& e) {
        // The primary's refusals are answers to read; only a reply-less failure is the network.
        if (e.reply && e.reply->status > 0 && e.reply->status < 600)
            outcome = LaunchExchange::answer(e.reply->status, e.reply->body);
    } catch (...) {
    }
    // Reached on every path, since both catches fall through to it; otherwise launch() would sit
    // out the whole limit after a failure.
    race->settle(std::move(outcome));
}

obs::ObsEventDraft modeFailure(std::exception_ptr error) {
    // Taken before error is moved into the draft below.
    const std::string kind = obs::errorTypeName(error);
    obs::ObsEventDraft draft;
    draft.type = "sync_failure";
    draft.severity = obs::ObsSeverity::warning;
    draft.message = "CloudReportsRepository cloud-mode failed: " + kind;
    draft.context = {{"op", "cloud-mode"}, {"failure", kind}};
    draft.error = std::move(error);
    return draft;
}

} // namespace

const char* cloudReportsFailureName(CloudReportsFailure failure) {
    // There is no bounds check, so the value must be a declared enumerator.
    return kFailureNames[static_cast<std::size_t>(failure)];
}

CloudReportsLaunchException::CloudReportsLaunchException(CloudReportsFailure failure)
    : std::runtime_error(std::string("CloudReportsLaunchException(CloudReportsFailure.") +
                         cloudReportsFailureName(failure) + ")"),
      failure_(failure) {}

CloudReportsRepository::CloudReportsRepository(std::shared_ptr<network::ApiClient> client,
                                               std::optional<utils::DashboardOrigin> origin, Reporter report,
                                               utils::TimerFactory timers)
    : client_(std::move(client)), origin_(std::move(origin)), report_(std::move(report)),
      timers_(utils::orEventLoopTimers(std::move(timers))) {}

// Never returns: it throws even when there is no reporter. launch() relies on this and carries on
// after each check without a return.
void CloudReportsRepository::fail(CloudReportsFailure failure) const {
    if (report_) {
        obs::ObsEventDraft draft;
        draft.type = "sync_failure";
        draft.severity = obs::ObsSeverity::warning;
        draft.message = std::string("CloudReportsRepository web-launch failed: ") + cloudReportsFailureName(failure);
        draft.context = {{"op", "web-launch"}, {"failure", cloudReportsFailureName(failure)}};
        report_(std::move(draft));
    }
    throw CloudReportsLaunchException(failure);
}

QCoro::Task<CloudLaunch> CloudReportsRepository::launch(utils::CloudReportView view, std::string locale) {
    network::ApiRequest request = network::ApiClient::make("POST", "/api/reports/web-launch", launchBody(view, locale));
    // A launch address is good for one use and a short while: never kept for a replay.
    request.setFlag("noEmergencyBuffer");
    request.receiveTimeout = std::chrono::milliseconds(kLaunchReceiveLimit);
    // Shared by the timer and the detached request, because the request may outlive this call and
    // still settle the race.
    auto race = std::make_shared<LaunchRace>();
    race->promise.start();
    // A request the primary holds past the limit is left to its own time-outs; its late answer is dropped.
    const std::unique_ptr<utils::Timer> limit = timers_();
    // The callback holds the race and not this, so it touches nothing of the repository.
    limit->start(std::chrono::milliseconds(kLaunchLimit), [race] { race->settle(LaunchExchange()); });
    // The empty reporter loses nothing, as exchangeInto() catches its own exceptions and passes
    // the outcome on through the race.
    utils::detach(exchangeInto(client_, std::move(request), race), {});
    QFuture<LaunchExchange> settled = race->promise.future();
    co_await settled;
    limit->stop();
    const LaunchExchange outcome = settled.result();
    if (!outcome.answered)
        fail(CloudReportsFailure::network);
    const int status = outcome.status;
    const std::string& body = outcome.body;
    // Any status but 200 is a failure, other 2xx ones included; those end as launchFailed.
    if (status != 200)
        fail(failureOf(status, codeOf(body)));
    const auto document = models::JsonDocument::tryParse(body);
    std::optional<QUrl> url;
    // The address is taken only if it passes validatedLaunchUri() against the configured origin.
    // With no origin, a body that isn't an object or a launchUrl that isn't text, url stays empty
    // and the launch fails below.
    if (document && document->root().isObject() && origin_)
        if (const auto launchUrl = document->root().find("launchUrl"); launchUrl && launchUrl->isText())
            url = utils::validatedLaunchUri(std::string(launchUrl->asText()), *origin_);
    if (!url)
        fail(CloudReportsFailure::launchFailed);
    co_return CloudLaunch{*url};
}

QCoro::Task<bool> CloudReportsRepository::fetchCloudMode(bool report) {
    // The local copy keeps the client alive across the wait.
    const std::shared_ptr<network::ApiClient> client = client_;
    try {
        network::ApiReply reply = co_await client->get("/api/reports/cloud-mode");
        if (reply.status != 200)
            co_return false;
        const auto document = models::JsonDocument::tryParse(reply.body);
        if (!document || !document->root().isObject())
            co_return false;
        const auto cloud = document->root().find("cloud");
        // Only a real boolean true counts; the text "true" or the number 1 gives false.
        co_return cloud && cloud->isBoolean() && cloud->asBool();
    } catch (...) {
        // Only exceptions are reported, and only if the caller asked. A status other than 200 or
        // an unreadable body gives false without a report.
        if (report && report_)
            report_(modeFailure(std::current_exception()));
    }
    co_return false;
}

} // namespace glimmerpad::reporting
