/*
 * Keeps what the client must remember between requests: which tickets hold gift certificates, and
 * which writes are still running. The registry learns ticket ids from successful requests and
 * replies and is asked again when a write fails. SessionSafety gets beginWrite and endWrite around
 * each write; sign-out can wait on writesDone() and the idle lock asks canLock().
 */
#include "core/network/client/client_state.h"

#include <QCoroFuture>
#include <QPromise>

#include <algorithm>
#include <cctype>
#include <regex>

namespace glimmerpad::network {

// Works on an upper-cased copy, so "patch" counts as well.
bool isMutatingMethod(const std::string& method) {
    std::string m = method;
    std::transform(m.begin(), m.end(), m.begin(), [](unsigned char c) { return std::toupper(c); });
    return m == "POST" || m == "PUT" || m == "PATCH" || m == "DELETE";
}

namespace {
std::string withoutQuery(const std::string& path) { return path.substr(0, path.find('?')); }

std::optional<long long> digitsToId(const std::string& digits) {
    try {
        return std::stoll(digits);
    } catch (...) {
        return std::nullopt;   // too long for an id
    }
}

// Anything that is not an object with a whole-number id and a non-empty vouchers array is passed
// over, a failed parse included.
void addWhenCertificateTicket(CertificateTicketRegistry& registry, const nlohmann::json& element) {
    if (!element.is_object())
        return;
    const auto id = element.find("id");
    const auto vouchers = element.find("vouchers");
    if (id != element.end() && id->is_number_integer() && vouchers != element.end() && vouchers->is_array() &&
        !vouchers->empty())
        registry.add(id->get<long long>());
}
} // namespace

// "/api/tickets/42/refunds?x=1" gives 42; "/api/tickets/42x" gives none, as a slash or the end
// must follow the digits.
std::optional<long long> CertificateTicketRegistry::ticketIdOfPath(const std::string& path) {
    static const std::regex ticket(R"(^/api/tickets/(\d+)(?:/|$))");
    const std::string p = withoutQuery(path);
    std::smatch m;
    if (!std::regex_search(p, m, ticket))
        return std::nullopt;
    return digitsToId(m[1]);
}

// A voucher POST is learned from its path alone; reads are learned from the reply body.
void CertificateTicketRegistry::observe(const ApiRequest& request, const std::string& replyBody) noexcept {
    try {
        static const std::regex voucherLine(R"(^/api/tickets/(\d+)/vouchers$)");
        static const std::regex oneTicket(R"(^/api/tickets/\d+$)");
        const std::string path = withoutQuery(request.path);
        std::string method = request.method;
        std::transform(method.begin(), method.end(), method.begin(), [](unsigned char c) { return std::toupper(c); });
        std::smatch m;
        if (method == "POST" && std::regex_match(path, m, voucherLine)) {
            if (auto id = digitsToId(m[1]))
                add(*id);
            return;
        }
        if (method != "GET")
            return;
        if (path == "/api/tickets") {
            // With exceptions turned off, bad JSON gives a discarded value, which is neither array
            // nor object.
            const auto body = nlohmann::json::parse(replyBody, nullptr, false);
            if (body.is_array())
                for (const auto& element : body)
                    addWhenCertificateTicket(*this, element);
        } else if (std::regex_match(path, oneTicket)) {
            addWhenCertificateTicket(*this, nlohmann::json::parse(replyBody, nullptr, false));
        }
    } catch (...) {
    }
}

SessionSafety::SessionSafety() = default;
SessionSafety::~SessionSafety() = default;

// The set holds serials, so a retry under the same serial counts once.
void SessionSafety::beginWrite(const ApiRequest& request) {
    if (isMutatingMethod(request.method))
        writes_.insert(request.serial);
}

void SessionSafety::endWrite(const ApiRequest& request) {
    writes_.erase(request.serial);
    if (!writes_.empty())
        return;
    // The list is emptied before anyone is woken, because a woken waiter may call writesDone()
    // again and add to it.
    auto waiters = std::move(waiters_);
    waiters_.clear();
    for (auto& w : waiters) {
        w->finish();
    }
}

// The promise is shared with waiters_ and finished by the endWrite that empties the set.
QCoro::Task<> SessionSafety::writesDone() {
    if (writes_.empty())
        co_return;
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    waiters_.push_back(std::move(promise));
    co_await future;
}

// Without a busy test only open dialogs and running writes prevent the lock.
bool SessionSafety::canLock() const {
    return holds_.empty() && writes_.empty() && !(busy_ && busy_());
}

} // namespace glimmerpad::network
