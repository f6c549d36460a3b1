#include "standin_cloud/reports/reports_module.h"

#include "core/network/crypto/crypto.h"
#include "core/network/http/json_body.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/https_listener.h"
#include "core/utils/cloud_report_links.h"
#include "standin_cloud/frame/standin_context.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <regex>
#include <sstream>
#include <vector>

namespace glimmerpad::standin {

using network::HttpError;
using network::HttpRequest;
using network::HttpResponse;
using nlohmann::json;
using nlohmann::ordered_json;

namespace {

constexpr std::chrono::seconds kCodeLifetime{120};
constexpr const char* kSessionCookie = "dashboard_session";

// One code's launch, keyed by the code in State. A used launch stays in the map with its flag set,
// so inspection can still list it and a second use is refused.
struct Launch {
    std::string storeId;
    std::string storeName;
    std::string view;
    std::string locale;
    std::string at;
    std::chrono::system_clock::time_point expires;
    bool used = false;
};

// What a page needs of its launch, copied when the session opens. An ended session stays in the
// map so that its reason can still be told.
struct Session {
    std::string storeId;
    std::string storeName;
    std::string locale;
    std::optional<std::string> ended;   // the reason, once ended
};

// 32 random bytes from the system's generator, written as 64 hex digits: the byte 0xa7 becomes
// "a7". Launch codes and session ids both come from here, and the launch page's pattern for codes
// must accept these digits.
std::string randomToken() {
    auto* random = QRandomGenerator::system();
    std::string out;
    static constexpr char kHex[] = "0123456789abcdef";
    for (int i = 0; i < 32; ++i) {
        const auto b = static_cast<unsigned>(random->bounded(256));
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return out;
}

// Whole seconds in UTC, fractions dropped: 120 seconds after the epoch gives
// "1970-01-01T00:02:00Z".
std::string timeText(std::chrono::system_clock::time_point at) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(at.time_since_epoch()).count();
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(Qt::ISODate).toStdString();
}

// Works character by character into a new string, so an ampersand it has written is not escaped
// again: "A&B" becomes "A&amp;B".
std::string htmlEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// An empty title means the view is unknown, which reportsPage turns into a 404. Any locale other
// than "zh" gets the English title.
std::string viewTitle(const std::string& view, const std::string& locale) {
    static const std::map<std::string, std::pair<const char*, const char*>> titles{
        {"overview", {"Overview", "總覽"}},   {"sales", {"Sales", "銷售"}},
        {"team", {"Team", "團隊"}},           {"operations", {"Operations", "營運"}},
        {"customers", {"Customers", "顧客"}}, {"promotions", {"Promotions & Programs", "促銷與方案"}},
        {"sessions", {"Sessions", "班次"}}};
    const auto it = titles.find(view);
    if (it == titles.end())
        return {};
    return locale == "zh" ? it->second.second : it->second.first;
}

// Splits the header at semicolons and strips the spaces before each name: in "a=1;
// dashboard_session=ab" the second pair yields "ab". The "=" is part of the comparison, so a
// longer name with the same beginning does not match. The first match wins, and no match gives an
// empty string.
std::string cookieOf(const HttpRequest& q, const std::string& name) {
    const std::string cookies = q.header("Cookie");
    std::size_t at = 0;
    while (at < cookies.size()) {
        std::size_t end = cookies.find(';', at);
        if (end == std::string::npos)
            end = cookies.size();
        std::string pair = cookies.substr(at, end - at);
        while (!pair.empty() && pair.front() == ' ')
            pair.erase(0, 1);
        if (pair.rfind(name + "=", 0) == 0)
            return pair.substr(name.size() + 1);
        at = end + 1;
    }
    return {};
}

// Gives the first value of the key as it stands, without percent-decoding. "view=" gives an empty
// value rather than nullopt, so reportsPage does not fall back to the overview for it.
std::optional<std::string> queryValueOf(const std::string& query, const std::string& key) {
    std::istringstream in(query);
    std::string pair;
    while (std::getline(in, pair, '&'))
        if (pair.rfind(key + "=", 0) == 0)
            return pair.substr(key.size() + 1);
    return std::nullopt;
}

// no-store keeps browsers from showing a stored copy after the session has ended.
HttpResponse page(int status, const std::string& html) {
    HttpResponse r;
    r.status = status;
    r.body = html;
    r.headers.set("Content-Type", "text/html; charset=utf-8");
    r.headers.set("Cache-Control", "no-store");
    r.headers.set("Referrer-Policy", "no-referrer");
    return r;
}

const char* kPageStyle =
    "<style>body{font-family:sans-serif;margin:32px;color:#1c1b22}h1{font-size:26px}"
    "p{color:#55535e}</style>";

// A page that ends at once: it shows nothing and says why.
HttpResponse endedPage(const std::string& reason) {
    // The reason goes into the script's string literal unescaped. Callers pass "unauthorized" or a
    // reason that end-session has matched against lowercase letters and underscores; a new source
    // of reasons must keep to that.
    return page(200, std::string("<!doctype html><html><head><meta charset=\"utf-8\"><title>Reports</title>") +
                         kPageStyle + "</head><body><script>console.log('dashboard:session-ended:" + reason +
                         "');</script></body></html>");
}

// A file that cannot be opened reads as empty text, which ensureListening treats like a missing
// one.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writePrivateFile(const std::filesystem::path& path, const std::string& text) {
    {
        // The inner block closes the stream, and so flushes it, before the permissions are
        // replaced.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
    }
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::replace);
}

} // namespace

// Shared by the state thread (launches, inspection) and the dashboard's own threads.
struct ReportsModule::State {
    // Guards the three containers below. Each handler that touches them locks it for itself;
    // answer must not hold it, since the mutex is not recursive.
    std::mutex mutex;
    std::map<std::string, Launch> launches;   // by code
    // The map sorts by random code, so the order of launches is kept here. Each code listed must
    // have its entry in launches.
    std::vector<std::string> launchOrder;     // codes, oldest first
    std::map<std::string, Session> sessions;  // by session id

    HttpResponse answer(const HttpRequest& q);
    HttpResponse launchPage();
    HttpResponse openSession(const HttpRequest& q);
    HttpResponse reportsPage(const HttpRequest& q);
    HttpResponse sessionState(const HttpRequest& q);
};

// Method and path must both match exactly; a GET of /session, for example, gets 404.
HttpResponse ReportsModule::State::answer(const HttpRequest& q) {
    if (q.method == "GET" && q.path == "/launch")
        return launchPage();
    if (q.method == "POST" && q.path == "/session")
        return openSession(q);
    if (q.method == "GET" && q.path == "/reports")
        return reportsPage(q);
    if (q.method == "GET" && q.path == "/session/state")
        return sessionState(q);
    return HttpResponse::error(404, "not_found");
}

// The page is the same for each launch and needs no lock: the code is checked only when the script
// posts it to /session. A missing code, a refusal and a failed request all end in the same console
// message.
HttpResponse ReportsModule::State::launchPage() {
    // The code is in the fragment, which never reaches a server: the page hands it over once and
    // takes it out of the address first.
    return page(200, std::string("<!doctype html><html><head><meta charset=\"utf-8\"><title>Reports</title>") +
                         kPageStyle + R"(</head><body><script>
(function () {
  var m = /^#code=([A-Za-z0-9._~-]+)$/.exec(location.hash);
  history.replaceState(null, '', '/launch');
  if (!m) { console.log('dashboard:session-ended:unauthorized'); return; }
  fetch('/session', {method: 'POST', credentials: 'same-origin', headers: {'Content-Type': 'application/json'},
                     body: JSON.stringify({code: m[1]})})
    .then(function (r) { return r.ok ? r.json() : Promise.reject(r.status); })
    .then(function (j) { location.replace(j.next); })
    .catch(function () { console.log('dashboard:session-ended:unauthorized'); });
})();
</script></body></html>)");
}

HttpResponse ReportsModule::State::openSession(const HttpRequest& q) {
    // With exceptions turned off, malformed JSON gives a discarded value that is not an object, so
    // it ends as an empty code and a 401.
    const json body = json::parse(q.body, nullptr, false);
    const auto code = body.is_object() && body.contains("code") && body["code"].is_string()
                          ? body["code"].get<std::string>()
                          : std::string();
    // Held from the lookup until the launch is marked used, so two simultaneous posts of one code
    // cannot both open a session.
    std::lock_guard lock(mutex);
    const auto it = launches.find(code);
    // The end check must stand before the fields are read. A code is still taken at the exact
    // moment of expiry: one made at 12:00:00 works through 12:02:00. Each kind of refusal gets the
    // same answer.
    if (code.empty() || it == launches.end() || it->second.used || std::chrono::system_clock::now() > it->second.expires)
        return HttpResponse::error(401, "unauthorized");
    it->second.used = true;
    const std::string id = randomToken();
    sessions[id] = Session{it->second.storeId, it->second.storeName, it->second.locale, std::nullopt};
    std::string next = "/reports";
    // reportsPage shows the overview when no view is given, so only other views are named: "sales"
    // gives "/reports?view=sales".
    if (it->second.view != "overview")
        next += "?view=" + it->second.view;
    HttpResponse r = HttpResponse::json(200, {{"next", next}});
    // HttpOnly hides the id from the page's scripts, whose same-origin fetches still send it.
    // Secure fits because the dashboard is served over TLS only.
    r.headers.set("Set-Cookie", std::string(kSessionCookie) + "=" + id + "; Path=/; Secure; HttpOnly; SameSite=Strict");
    r.headers.set("Cache-Control", "no-store");
    return r;
}

HttpResponse ReportsModule::State::reportsPage(const HttpRequest& q) {
    const std::string view = queryValueOf(q.query, "view").value_or("overview");
    std::lock_guard lock(mutex);
    const auto it = sessions.find(cookieOf(q, kSessionCookie));
    // The session is checked before the view, so a caller without a live session gets the ended
    // page even for an unknown view.
    if (it == sessions.end())
        return endedPage("unauthorized");
    if (it->second.ended)
        return endedPage(*it->second.ended);
    const std::string title = viewTitle(view, it->second.locale);
    if (title.empty())
        return page(404, "<!doctype html><html><body>Not found</body></html>");
    // The store's name is free text and must be escaped. The script asks for the session's state
    // again 500 ms after each answer, or 1000 ms after a failure, and stops once it has logged a
    // reason.
    return page(200, std::string("<!doctype html><html><head><meta charset=\"utf-8\"><title>") + htmlEscaped(title) +
                         "</title>" + kPageStyle + "</head><body><p id=\"store\">" +
                         htmlEscaped(it->second.storeName) + "</p><h1 id=\"view\">" + htmlEscaped(title) +
                         R"(</h1><script>
console.log('dashboard:ready');
(function poll() {
  fetch('/session/state', {credentials: 'same-origin', cache: 'no-store'})
    .then(function (r) { return r.json(); })
    .then(function (j) {
      if (j.ended) { console.log('dashboard:session-ended:' + j.ended); return; }
      setTimeout(poll, 500);
    })
    .catch(function () { setTimeout(poll, 1000); });
})();
</script></body></html>)");
}

HttpResponse ReportsModule::State::sessionState(const HttpRequest& q) {
    std::lock_guard lock(mutex);
    const auto it = sessions.find(cookieOf(q, kSessionCookie));
    if (it == sessions.end())
        return HttpResponse::json(200, {{"ended", "unauthorized"}});
    // Null while the session is live, which the page's script reads as false. Both branches are
    // wrapped in ordered_json because the conditional needs one common type.
    return HttpResponse::json(200, {{"ended", it->second.ended ? ordered_json(*it->second.ended) : ordered_json(nullptr)}});
}

ReportsModule::ReportsModule(std::uint16_t dashboardPort, bool listenAtStart)
    : wantedPort_(dashboardPort), listenAtStart_(listenAtStart), state_(std::make_shared<State>()) {}

ReportsModule::~ReportsModule() { stopListening(); }

void ReportsModule::createTables(StateDb&) {
    // Launches and sessions last as long as the program: they are kept in memory.
}

// ensureListening takes and releases listening_ itself, so it must be called before the lock here;
// calling it under the lock would deadlock.
std::string ReportsModule::certificatePath() {
    ensureListening();
    std::lock_guard lock(listening_);
    return certificatePath_;
}

std::string ReportsModule::dashboardOrigin() {
    ensureListening();
    // Port 0 means that nothing is listening, and the origin is then empty. The port is atomic, so
    // it is read here without listening_.
    const std::uint16_t port = port_.load();
    return port ? "https://127.0.0.1:" + std::to_string(port) : std::string();
}

void ReportsModule::mount(network::Router& r, StandinContext& context) {
    StandinContext* c = &context;
    r.post("/v1/bff/integrations/pos/dashboard-launches", [this, c](HttpRequest& q) {
        // The device's entry carries its store id as the second value. An unknown device and an
        // unknown store both get 401; an inactive store gets 403, all before the body is read.
        const auto device = c->deviceOf(q);
        if (!device)
            throw HttpError(401, "unauthorized");
        const auto store = c->store(device->second);
        if (!store)
            throw HttpError(401, "unauthorized");
        if (!store->active)
            throw HttpError(403, "store_inactive");
        const network::JsonBody body = network::JsonBody::parseObject(q.body, "invalid_body", "invalid_body");
        const std::string view = body.requiredText("reportView");
        const std::string locale = body.requiredText("locale");
        if (!utils::cloudReportViewFromWire(view))
            body.refuse("reportView");
        if (locale != "en" && locale != "zh")
            body.refuse("locale");
        // May start the dashboard, including making its certificate, so it runs after the checks
        // and before State's mutex is taken.
        const std::string origin = dashboardOrigin();
        if (origin.empty())
            throw HttpError(503, "dashboard_unavailable");
        const std::string code = randomToken();
        const auto expires = c->now() + kCodeLifetime;
        {
            std::lock_guard lock(state_->mutex);
            // openSession compares with the system clock, so the stored expiry is taken from that
            // clock and not from the context's.
            state_->launches[code] = Launch{store->id, store->name, view, locale, c->nowText(),
                                            std::chrono::system_clock::now() + kCodeLifetime, false};
            state_->launchOrder.push_back(code);
        }
        c->console("[stand-in cloud] reports: launch of " + view + " for store " + store->id);
        return HttpResponse::json(200, {{"launchUrl", origin + "/launch#code=" + code}, {"expiresAt", timeText(expires)}});
    });
}

void ReportsModule::mountInspection(network::Router& r, StandinContext& context) {
    StandinContext* c = &context;
    // The launches, oldest first; their codes are secrets and stay out of it.
    r.get("/standin/reports/launches", [this](HttpRequest&) {
        ordered_json list = ordered_json::array();
        std::lock_guard lock(state_->mutex);
        for (const auto& code : state_->launchOrder) {
            const Launch& l = state_->launches.at(code);
            list.push_back({{"storeId", l.storeId}, {"reportView", l.view}, {"locale", l.locale}, {"at", l.at}, {"used", l.used}});
        }
        return HttpResponse::json(200, {{"launches", std::move(list)}});
    });
    r.post("/standin/reports/<storeId>/end-session", [this, c](HttpRequest& q) {
        const std::string storeId = q.params[0];
        if (!c->store(storeId))
            throw HttpError(404, "unknown_store");
        const network::JsonBody body = network::JsonBody::parseObject(q.body, "invalid_body", "invalid_body");
        const std::string reason = body.requiredText("reason");
        // The reason is later written into a page's script, so only 1 to 40 lowercase letters or
        // underscores pass: "signed_out" does, "Signed out" does not.
        static const std::regex word("^[a-z_]{1,40}$");
        if (!std::regex_match(reason, word))
            body.refuse("reason");
        int ended = 0;
        std::lock_guard lock(state_->mutex);
        // Sessions that have already ended keep their first reason and are not counted, so a
        // repeated call answers 0.
        for (auto& [id, session] : state_->sessions)
            if (session.storeId == storeId && !session.ended) {
                session.ended = reason;
                ++ended;
            }
        return HttpResponse::json(200, {{"ended", ended}});
    });
}

void ReportsModule::startListening(StandinContext& context) {
    {
        // The lock ends with this block because ensureListening takes it again. The context is
        // stored even without listenAtStart, so that a later launch can start the dashboard; it
        // must live until stopListening clears it.
        std::lock_guard lock(listening_);
        context_ = &context;
    }
    if (listenAtStart_)
        ensureListening();
}

// Does nothing when the dashboard already listens or no context is set, so callers may call it
// each time they need the dashboard.
void ReportsModule::ensureListening() {
    std::lock_guard lock(listening_);
    if (listener_ || !context_)
        return;
    StandinContext& context = *context_;
    namespace fs = std::filesystem;
    const fs::path dir(context.dataDirectory());
    const fs::path certPath = dir / "dashboard-cert.pem";
    const fs::path keyPath = dir / "dashboard-key.pem";
    std::string cert = fs::exists(certPath) ? readFile(certPath) : std::string();
    std::string key = fs::exists(keyPath) ? readFile(keyPath) : std::string();
    // Certificate and key must belong together, so if either is missing or empty both are made
    // anew. Otherwise the stored pair is reused and the certificate stays the same across
    // restarts.
    if (cert.empty() || key.empty()) {
        const network::CertificatePems made = network::makeSelfSignedCertificate("127.0.0.1", 3650);
        cert = made.certPem;
        key = made.keyPem;
        writePrivateFile(keyPath, key);
        writePrivateFile(certPath, cert);
    }
    certificatePath_ = certPath.string();
    network::ServerLimits limits;
    limits.bodyLimit = 16 * 1024;
    // The handler holds its own share of State and does not touch the module, so a request never
    // needs listening_.
    std::shared_ptr<State> state = state_;
    listener_ = std::make_unique<network::HttpsListener>(
        limits, [state](HttpRequest request, std::function<void(HttpResponse)> reply) {
            // Turns an exception from a handler into a 500 answer instead of letting it escape
            // into the listener.
            try {
                reply(state->answer(request));
            } catch (...) {
                reply(HttpResponse::error(500, "internal"));
            }
        });
    listener_->start(cert, key, "127.0.0.1", wantedPort_);
    // Read back from the listener because a wanted port of 0 lets it choose a free one.
    port_ = listener_->port();
    context.console("[stand-in cloud] reports dashboard on https://127.0.0.1:" + std::to_string(port_.load()));
}

void ReportsModule::stopListening() {
    std::lock_guard lock(listening_);
    // Cleared even when nothing listens, so that a later dashboardOrigin or certificatePath cannot
    // start the dashboard again. A second call, such as the destructor's, finds no listener and
    // returns. State is left alone, so launches and sessions outlast a stop and a new start of the
    // same module.
    context_ = nullptr;
    if (!listener_)
        return;
    listener_->stop();
    listener_.reset();
    port_ = 0;
}

} // namespace glimmerpad::standin
