#pragma once

// What the stand-in cloud's frame gives its modules: the state, the clock, ids and tokens, the
// checks of a request's credentials, the console and the readers of request bodies. Used on the
// state thread only.

#include "core/network/http/http_types.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace glimmerpad::standin {

class StateDb;

struct StoreRow {
    std::string id;
    std::string code;
    std::string name;
    bool active = true;
    bool demo = false;
};

struct NewDevice {
    std::string deviceId;
    std::string deviceToken;
};

struct MultipartPart {
    std::string name;
    std::string fileName;
    std::string contentType;
    std::string data;
};

// A token's kind: a device's token of its store, or a signed-in account's.
inline constexpr const char* kDeviceToken = "device";
inline constexpr const char* kAccountToken = "account";

class StandinContext {
public:
    StandinContext(StateDb& db, std::string dataDirectory, std::function<void(const std::string&)> console);

    StateDb& db() { return db_; }
    // Where modules keep files of their own (below the state directory).
    const std::string& dataDirectory() const { return dataDirectory_; }

    // The stand-in's clock: the system's, or the time a test set.
    std::chrono::system_clock::time_point now() const;
    std::int64_t nowSeconds() const;
    // The clock as "2026-01-02T03:04:05Z".
    std::string nowText() const;
    void setClock(std::optional<std::chrono::system_clock::time_point> fixed) { fixed_ = fixed; }

    // "<prefix>_<16 hex digits>", random.
    std::string newId(const std::string& prefix) const;
    // A new token of 32 random bytes (64 hex digits); only its SHA-256 digest is kept.
    std::string issueToken(const std::string& kind, const std::string& owner,
                           std::optional<std::chrono::seconds> lifetime);
    void revokeTokens(const std::string& kind, const std::string& owner);
    static std::string digestOf(const std::string& token);

    // The device whose live token the request carries and which belongs to the store; otherwise
    // throws 401 {"error": "unauthorized"}. A store switched off answers 403 {"error": "store_inactive"},
    // unless `inactiveToo` (what a store made without an account may do before its owner registers).
    std::string requireDevice(const network::HttpRequest& request, const std::string& storeId, bool inactiveToo = false);
    // The store of the device whose live token the request carries in the "Device-Token" header (calls
    // that name no store); otherwise 401 {"error": "unauthorized"}, and 403 for a store switched off.
    std::string requireDeviceTokenStore(const network::HttpRequest& request);
    // The account whose live token the request carries; otherwise 401.
    std::string requireAccount(const network::HttpRequest& request);
    // The device whose live token the request carries, whatever its store's state: {device, store}.
    std::optional<std::pair<std::string, std::string>> deviceOf(const network::HttpRequest& request);
    // Who a live token of that kind was issued to.
    std::optional<std::string> tokenOwner(const std::string& kind, const std::string& token);
    // The account of an e-mail address (none: no account has it), and a new account.
    std::optional<std::string> accountByEmail(const std::string& email);
    std::string createAccount(std::optional<std::string> email, std::optional<std::string> name);
    // An account of a given id (the demonstration owner's).
    void createAccount(const std::string& id, std::optional<std::string> email, std::optional<std::string> name);
    bool accountExists(const std::string& id);
    void setAccountEmail(const std::string& accountId, const std::string& email);
    // The store a request names: in its path (/v1/stores/<id>/...), else its JSON body's "storeId",
    // else its query's "storeId"; empty when none.
    std::string storeIdOf(const network::HttpRequest& request) const;

    // The state of stores and devices the frame keeps.
    std::optional<StoreRow> store(const std::string& id);
    std::vector<StoreRow> stores();
    // A store (a random id when none is given) with a short code of its own.
    StoreRow createStore(const std::string& name, std::optional<std::string> id, bool demo);
    void setStoreActive(const std::string& id, bool active);
    // A device of the store with a fresh token that holds until the device is given another (its
    // earlier tokens stop holding).
    NewDevice addDevice(const std::string& storeId, std::optional<std::string> deviceId);
    // The device belongs to that store from now on; its token stays.
    void moveDevice(const std::string& deviceId, const std::string& storeId);

    // A line on the stand-in's console.
    void console(const std::string& line) const;

    // A body limit of its own for the requests whose path matches the pattern ("<x>" is any one
    // segment); the later declaration wins. Others take kDefaultBodyLimit.
    void limitBody(std::string pattern, std::size_t bytes);
    std::size_t bodyLimitFor(const std::string& path) const;
    static constexpr std::size_t kDefaultBodyLimit = 1024 * 1024;

    // The body as a JSON object; anything else throws 400 {"error": "invalid_body"}.
    static nlohmann::json jsonBody(const network::HttpRequest& request);
    // The parts of a multipart/form-data body; a body that is not one throws 400 invalid_body.
    static std::vector<MultipartPart> multipart(const network::HttpRequest& request);
    // One value of the query, decoded.
    static std::optional<std::string> queryValue(const network::HttpRequest& request, const std::string& key);

private:
    StateDb& db_;
    std::string dataDirectory_;
    std::function<void(const std::string&)> console_;
    std::optional<std::chrono::system_clock::time_point> fixed_;
    std::vector<std::pair<std::string, std::size_t>> bodyLimits_;
};

// A reply that a module marks so: the request is left without an answer (its writes still count), as
// a cloud whose answer is lost on the way.
inline constexpr const char* kSilenceHeader = "X-Standin-Silence";
// A refusal that a module marks so keeps the writes of its request (an idempotency key's first
// answer, which a repeat must get again); the mark is taken off before the reply leaves.
inline constexpr const char* kKeepWritesHeader = "X-Standin-Keep-Writes";

// Whether a path matches a route pattern written as the router writes it ("/v1/stores/<id>/media").
bool pathMatches(const std::string& pattern, const std::string& path);

} // namespace glimmerpad::standin
