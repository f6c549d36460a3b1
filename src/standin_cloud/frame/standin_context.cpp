#include "standin_cloud/frame/standin_context.h"

#include "core/network/http/json_body.h"
#include "core/network/http/server_errors.h"
#include "standin_cloud/frame/state_db.h"

#include <openssl/rand.h>
#include <openssl/sha.h>

#include <ctime>
#include <stdexcept>

namespace glimmerpad::standin {

using network::HttpError;
using network::HttpRequest;

namespace {

std::string hexOf(const unsigned char* bytes, std::size_t n) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(digits[bytes[i] >> 4]);
        out.push_back(digits[bytes[i] & 0x0f]);
    }
    return out;
}

std::string randomBytes(std::size_t n) {
    std::string bytes(n, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(n)) != 1)
        throw std::runtime_error("stand-in: no random bytes");
    return bytes;
}

std::string randomHex(std::size_t bytes) {
    const std::string raw = randomBytes(bytes);
    return hexOf(reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
}

// A store's short code: six letters and digits that cannot be mistaken for one another.
std::string randomStoreCode() {
    static constexpr char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    const std::string raw = randomBytes(6);
    std::string code;
    for (unsigned char c : raw)
        code.push_back(alphabet[c % (sizeof(alphabet) - 1)]);
    return code;
}

std::optional<std::string> bearerOf(const HttpRequest& request) {
    const std::string header = request.header("Authorization");
    static constexpr std::string_view prefix = "Bearer ";
    if (header.size() <= prefix.size() || header.compare(0, prefix.size(), prefix) != 0)
        return std::nullopt;
    return header.substr(prefix.size());
}

StoreRow storeOf(const DbRow& row) {
    return StoreRow{textOf(row[0]), textOf(row[1]), textOf(row[2]), intOf(row[3]) != 0, intOf(row[4]) != 0};
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string percentDecoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out.push_back(' ');
        } else if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// The value of one parameter of a header ("boundary", "name"), without its quotes.
std::optional<std::string> headerParameter(const std::string& header, const std::string& key) {
    std::size_t at = 0;
    while ((at = header.find(';', at)) != std::string::npos) {
        ++at;
        while (at < header.size() && header[at] == ' ')
            ++at;
        if (header.compare(at, key.size() + 1, key + "=") != 0)
            continue;
        std::size_t start = at + key.size() + 1;
        if (start < header.size() && header[start] == '"') {
            const std::size_t end = header.find('"', start + 1);
            if (end == std::string::npos)
                return std::nullopt;
            return header.substr(start + 1, end - start - 1);
        }
        const std::size_t end = header.find(';', start);
        return header.substr(start, end == std::string::npos ? std::string::npos : end - start);
    }
    return std::nullopt;
}

[[noreturn]] void invalidBody() { throw HttpError(400, "invalid_body"); }

} // namespace

StandinContext::StandinContext(StateDb& db, std::string dataDirectory, std::function<void(const std::string&)> console)
    : db_(db), dataDirectory_(std::move(dataDirectory)), console_(std::move(console)) {}

std::chrono::system_clock::time_point StandinContext::now() const {
    return fixed_ ? *fixed_ : std::chrono::system_clock::now();
}

std::int64_t StandinContext::nowSeconds() const {
    return std::chrono::duration_cast<std::chrono::seconds>(now().time_since_epoch()).count();
}

std::string StandinContext::nowText() const {
    const std::time_t t = static_cast<std::time_t>(nowSeconds());
    std::tm utc{};
    gmtime_r(&t, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

std::string StandinContext::newId(const std::string& prefix) const { return prefix + "_" + randomHex(8); }

std::string StandinContext::digestOf(const std::string& token) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(token.data()), token.size(), digest);
    return hexOf(digest, sizeof digest);
}

std::string StandinContext::issueToken(const std::string& kind, const std::string& owner,
                                       std::optional<std::chrono::seconds> lifetime) {
    const std::string token = randomHex(32);
    const DbValue expires = lifetime ? DbValue(nowSeconds() + lifetime->count()) : DbValue(nullptr);
    db_.execute("INSERT INTO tokens (digest, kind, owner, expires_at, created_at) VALUES (?, ?, ?, ?, ?)",
                {digestOf(token), kind, owner, expires, nowSeconds()});
    return token;
}

void StandinContext::revokeTokens(const std::string& kind, const std::string& owner) {
    db_.execute("DELETE FROM tokens WHERE kind = ? AND owner = ?", {kind, owner});
}

std::string StandinContext::requireDevice(const HttpRequest& request, const std::string& storeId, bool inactiveToo) {
    const auto token = bearerOf(request);
    if (!token || storeId.empty())
        throw HttpError(401, "unauthorized");
    const auto row = db_.queryOne(
        "SELECT d.id, s.active FROM tokens t JOIN devices d ON d.id = t.owner JOIN stores s ON s.id = d.store_id "
        "WHERE t.digest = ? AND t.kind = ? AND (t.expires_at IS NULL OR t.expires_at > ?) AND d.store_id = ?",
        {digestOf(*token), std::string(kDeviceToken), nowSeconds(), storeId});
    if (!row)
        throw HttpError(401, "unauthorized");
    if (intOf((*row)[1]) == 0 && !inactiveToo)
        throw HttpError(403, "store_inactive");
    return textOf((*row)[0]);
}

std::string StandinContext::requireDeviceTokenStore(const HttpRequest& request) {
    const std::string token = request.header("Device-Token");
    if (token.empty())
        throw HttpError(401, "unauthorized");
    const auto row = db_.queryOne(
        "SELECT s.id, s.active FROM tokens t JOIN devices d ON d.id = t.owner JOIN stores s ON s.id = d.store_id "
        "WHERE t.digest = ? AND t.kind = ? AND (t.expires_at IS NULL OR t.expires_at > ?)",
        {digestOf(token), std::string(kDeviceToken), nowSeconds()});
    if (!row)
        throw HttpError(401, "unauthorized");
    if (intOf((*row)[1]) == 0)
        throw HttpError(403, "store_inactive");
    return textOf((*row)[0]);
}

std::string StandinContext::requireAccount(const HttpRequest& request) {
    const auto token = bearerOf(request);
    if (!token)
        throw HttpError(401, "unauthorized");
    const auto row = db_.queryOne(
        "SELECT a.id FROM tokens t JOIN accounts a ON a.id = t.owner "
        "WHERE t.digest = ? AND t.kind = ? AND (t.expires_at IS NULL OR t.expires_at > ?)",
        {digestOf(*token), std::string(kAccountToken), nowSeconds()});
    if (!row)
        throw HttpError(401, "unauthorized");
    return textOf((*row)[0]);
}

std::optional<std::pair<std::string, std::string>> StandinContext::deviceOf(const HttpRequest& request) {
    const auto token = bearerOf(request);
    if (!token)
        return std::nullopt;
    const auto row = db_.queryOne(
        "SELECT d.id, d.store_id FROM tokens t JOIN devices d ON d.id = t.owner "
        "WHERE t.digest = ? AND t.kind = ? AND (t.expires_at IS NULL OR t.expires_at > ?)",
        {digestOf(*token), std::string(kDeviceToken), nowSeconds()});
    if (!row)
        return std::nullopt;
    return std::make_pair(textOf((*row)[0]), textOf((*row)[1]));
}

std::optional<std::string> StandinContext::tokenOwner(const std::string& kind, const std::string& token) {
    const auto row = db_.queryOne(
        "SELECT owner FROM tokens WHERE digest = ? AND kind = ? AND (expires_at IS NULL OR expires_at > ?)",
        {digestOf(token), kind, nowSeconds()});
    if (!row)
        return std::nullopt;
    return textOf((*row)[0]);
}

std::optional<std::string> StandinContext::accountByEmail(const std::string& email) {
    const auto row = db_.queryOne("SELECT id FROM accounts WHERE lower(email) = lower(?) ORDER BY created_at LIMIT 1",
                                  {email});
    if (!row)
        return std::nullopt;
    return textOf((*row)[0]);
}

std::string StandinContext::createAccount(std::optional<std::string> email, std::optional<std::string> name) {
    const std::string id = newId("account");
    createAccount(id, std::move(email), std::move(name));
    return id;
}

bool StandinContext::accountExists(const std::string& id) {
    return db_.queryOne("SELECT 1 FROM accounts WHERE id = ?", {id}).has_value();
}

void StandinContext::createAccount(const std::string& id, std::optional<std::string> email,
                                   std::optional<std::string> name) {
    db_.execute("INSERT INTO accounts (id, email, name, created_at) VALUES (?, ?, ?, ?)",
                {id, email ? DbValue(*email) : DbValue(nullptr), name ? DbValue(*name) : DbValue(nullptr),
                 nowSeconds()});
}

void StandinContext::setAccountEmail(const std::string& accountId, const std::string& email) {
    db_.execute("UPDATE accounts SET email = ? WHERE id = ?", {email, accountId});
}

std::string StandinContext::storeIdOf(const HttpRequest& request) const {
    static constexpr std::string_view prefix = "/v1/stores/";
    if (request.path.compare(0, prefix.size(), prefix) == 0) {
        const std::string rest = request.path.substr(prefix.size());
        const std::string segment = rest.substr(0, rest.find('/'));
        if (!segment.empty())
            return percentDecoded(segment);
    }
    if (auto body = network::parseBodyJson(request.body); body && body->is_object()) {
        auto it = body->find("storeId");
        if (it != body->end() && it->is_string())
            return it->get<std::string>();
    }
    return queryValue(request, "storeId").value_or("");
}

std::optional<StoreRow> StandinContext::store(const std::string& id) {
    const auto row = db_.queryOne("SELECT id, code, name, active, demo FROM stores WHERE id = ?", {id});
    if (!row)
        return std::nullopt;
    return storeOf(*row);
}

std::vector<StoreRow> StandinContext::stores() {
    std::vector<StoreRow> out;
    for (const auto& row : db_.query("SELECT id, code, name, active, demo FROM stores ORDER BY created_at, id"))
        out.push_back(storeOf(row));
    return out;
}

StoreRow StandinContext::createStore(const std::string& name, std::optional<std::string> id, bool demo) {
    StoreRow row{id ? *id : newId("store"), randomStoreCode(), name, true, demo};
    while (db_.queryOne("SELECT 1 FROM stores WHERE code = ?", {row.code}))
        row.code = randomStoreCode();
    db_.execute("INSERT INTO stores (id, code, name, active, demo, created_at) VALUES (?, ?, ?, 1, ?, ?)",
                {row.id, row.code, row.name, std::int64_t{demo ? 1 : 0}, nowSeconds()});
    return row;
}

void StandinContext::moveDevice(const std::string& deviceId, const std::string& storeId) {
    db_.execute("UPDATE devices SET store_id = ? WHERE id = ?", {storeId, deviceId});
}

void StandinContext::setStoreActive(const std::string& id, bool active) {
    db_.execute("UPDATE stores SET active = ? WHERE id = ?", {std::int64_t{active ? 1 : 0}, id});
}

NewDevice StandinContext::addDevice(const std::string& storeId, std::optional<std::string> deviceId) {
    NewDevice device{deviceId ? *deviceId : newId("device"), {}};
    db_.execute("INSERT INTO devices (id, store_id, created_at) VALUES (?, ?, ?) "
                "ON CONFLICT(id) DO UPDATE SET store_id = excluded.store_id",
                {device.deviceId, storeId, nowSeconds()});
    revokeTokens(kDeviceToken, device.deviceId);
    device.deviceToken = issueToken(kDeviceToken, device.deviceId, std::nullopt);
    return device;
}

void StandinContext::limitBody(std::string pattern, std::size_t bytes) {
    bodyLimits_.emplace_back(std::move(pattern), bytes);
}

std::size_t StandinContext::bodyLimitFor(const std::string& path) const {
    for (auto it = bodyLimits_.rbegin(); it != bodyLimits_.rend(); ++it)
        if (pathMatches(it->first, path))
            return it->second;
    return kDefaultBodyLimit;
}

bool pathMatches(const std::string& pattern, const std::string& path) {
    std::size_t p = 0;
    std::size_t q = 0;
    while (p < pattern.size() && q < path.size()) {
        if (pattern[p] == '<') {
            const std::size_t close = pattern.find('>', p);
            if (close == std::string::npos)
                return false;
            const std::size_t segmentEnd = path.find('/', q);
            const std::size_t end = segmentEnd == std::string::npos ? path.size() : segmentEnd;
            if (end == q)
                return false;   // an empty segment captures nothing
            p = close + 1;
            q = end;
            continue;
        }
        if (pattern[p] != path[q])
            return false;
        ++p;
        ++q;
    }
    return p == pattern.size() && q == path.size();
}

void StandinContext::console(const std::string& line) const {
    if (console_)
        console_(line);
}

nlohmann::json StandinContext::jsonBody(const HttpRequest& request) {
    auto body = network::parseBodyJson(request.body);
    if (!body || !body->is_object())
        invalidBody();
    return std::move(*body);
}

std::optional<std::string> StandinContext::queryValue(const HttpRequest& request, const std::string& key) {
    std::string_view query = request.query;
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        const std::size_t eq = pair.find('=');
        if (percentDecoded(pair.substr(0, eq)) == key)
            return eq == std::string_view::npos ? std::string() : percentDecoded(pair.substr(eq + 1));
        if (amp == std::string_view::npos)
            break;
        query.remove_prefix(amp + 1);
    }
    return std::nullopt;
}

std::vector<MultipartPart> StandinContext::multipart(const HttpRequest& request) {
    const std::string type = request.header("Content-Type");
    if (type.rfind("multipart/form-data", 0) != 0)
        invalidBody();
    const auto boundary = headerParameter(type, "boundary");
    if (!boundary || boundary->empty())
        invalidBody();
    const std::string delimiter = "--" + *boundary;
    const std::string& body = request.body;
    std::size_t at = body.find(delimiter);
    if (at == std::string::npos)
        invalidBody();
    std::vector<MultipartPart> parts;
    for (;;) {
        at += delimiter.size();
        if (body.compare(at, 2, "--") == 0)
            break;   // the closing delimiter
        if (body.compare(at, 2, "\r\n") != 0)
            invalidBody();
        at += 2;
        const std::size_t headersEnd = body.find("\r\n\r\n", at);
        if (headersEnd == std::string::npos)
            invalidBody();
        MultipartPart part;
        std::size_t line = at;
        while (line < headersEnd) {
            std::size_t end = body.find("\r\n", line);
            if (end == std::string::npos || end > headersEnd)
                end = headersEnd;
            const std::string header = body.substr(line, end - line);
            const std::size_t colon = header.find(':');
            if (colon != std::string::npos) {
                std::string name = header.substr(0, colon);
                std::string value = header.substr(colon + 1);
                while (!value.empty() && value.front() == ' ')
                    value.erase(0, 1);
                if (network::Headers::sameName(name, "Content-Disposition")) {
                    part.name = headerParameter(value, "name").value_or("");
                    part.fileName = headerParameter(value, "filename").value_or("");
                } else if (network::Headers::sameName(name, "Content-Type")) {
                    part.contentType = value;
                }
            }
            line = end + 2;
        }
        const std::size_t dataStart = headersEnd + 4;
        const std::size_t next = body.find("\r\n" + delimiter, dataStart);
        if (next == std::string::npos)
            invalidBody();
        part.data = body.substr(dataStart, next - dataStart);
        if (part.name.empty())
            invalidBody();
        parts.push_back(std::move(part));
        at = next + 2;
    }
    return parts;
}

} // namespace glimmerpad::standin
