#include "standin_cloud/accounts/accounts_module.h"

#include "core/network/http/json_body.h"
#include "core/network/http/server_errors.h"
#include "standin_cloud/frame/standin_context.h"
#include "standin_cloud/frame/state_db.h"
#include "standin_cloud/roster/roster_module.h"
#include "core/utils/demo_cloud_link.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>

namespace glimmerpad::standin {

using network::HttpError;
using network::HttpRequest;
using network::HttpResponse;
using network::JsonBody;
using nlohmann::ordered_json;

namespace {

JsonBody accountsBody(const HttpRequest& q) { return JsonBody::parseObject(q.body, "invalid_body", "invalid_body"); }

// For members that must be present and not empty. Callers use the result without checking it, so
// they rely on refuse not returning.
std::string filledText(const JsonBody& body, const char* key) {
    const std::string value = body.requiredText(key);
    if (value.empty())
        body.refuse(key);
    return value;
}

// The two tokens are issued under different kinds, each with its own lifetime. The refresh route
// looks its token up as a kRefreshToken, so the kinds must stay distinct.
ordered_json issuedTokens(StandinContext& c, const std::string& accountId) {
    return ordered_json{{"access", c.issueToken(kAccountToken, accountId, kAccountsAccessLifetime)},
                        {"refresh", c.issueToken(kRefreshToken, accountId, kAccountsRefreshLifetime)}};
}

// Returns nullopt for an account that is no member of the store. Handlers compare the optional
// directly with "owner"; an empty optional is unequal to any string, so a stranger and a member
// with another role are refused by the same test.
std::optional<std::string> memberRole(StandinContext& c, const std::string& accountId, const std::string& storeId) {
    const auto row = c.db().queryOne("SELECT role FROM accounts_members WHERE account_id = ? AND store_id = ?",
                                     {accountId, storeId});
    if (!row)
        return std::nullopt;
    return textOf((*row)[0]);
}

// Adding an existing member changes the role instead of failing on the primary key. The row stays
// in place, so the store keeps its position in the list meOf orders by rowid.
void addMember(StandinContext& c, const std::string& accountId, const std::string& storeId, const std::string& role) {
    c.db().execute("INSERT INTO accounts_members (account_id, store_id, role) VALUES (?, ?, ?) "
                   "ON CONFLICT(account_id, store_id) DO UPDATE SET role = excluded.role",
                   {accountId, storeId, role});
}

// Writes the organization together with its owner's membership, so organizationsOf finds it for
// this account straight away. No store is attached: the caller has to insert the
// accounts_store_orgs row with the returned id.
std::string newOrganization(StandinContext& c, const std::string& accountId, const std::string& name) {
    const std::string id = c.newId("org");
    c.db().execute("INSERT INTO accounts_orgs (id, name, created_at) VALUES (?, ?, ?)", {id, name, c.nowSeconds()});
    c.db().execute("INSERT INTO accounts_org_members (org_id, account_id, role) VALUES (?, ?, 'owner')", {id, accountId});
    return id;
}

// Callers choose by the size of this list: none leads to a new organization, several are refused
// as ambiguous unless the request settles the choice, and front() is taken only when there is
// exactly one.
std::vector<std::string> organizationsOf(StandinContext& c, const std::string& accountId) {
    std::vector<std::string> out;
    for (const auto& row : c.db().query(
             "SELECT org_id FROM accounts_org_members WHERE account_id = ? ORDER BY rowid", {accountId}))
        out.push_back(textOf(row[0]));
    return out;
}

// A nonce answered before: the store it made and its device.
struct Seen {
    std::string accountId;
    std::string storeId;
    std::string deviceId;
};
// The kind separates the routes: the same nonce text under "onboard" and under "create" makes two
// independent entries.
std::optional<Seen> seenNonce(StandinContext& c, const std::string& kind, const std::string& nonce) {
    const auto row = c.db().queryOne(
        "SELECT account_id, store_id, device_id FROM accounts_nonces WHERE kind = ? AND nonce = ?", {kind, nonce});
    if (!row)
        return std::nullopt;
    return Seen{textOf((*row)[0]), textOf((*row)[1]), textOf((*row)[2])};
}
// A plain INSERT, so a second entry with the same kind and nonce violates the primary key. Call it
// only after seenNonce has found nothing, and once the store exists, because the row records the
// store's id for later repeats.
void keepNonce(StandinContext& c, const std::string& kind, const std::string& nonce, const Seen& made) {
    c.db().execute("INSERT INTO accounts_nonces (kind, nonce, account_id, store_id, device_id, created_at) "
                   "VALUES (?, ?, ?, ?, ?, ?)",
                   {kind, nonce, made.accountId, made.storeId, made.deviceId, c.nowSeconds()});
}

// What a test or a person scripted for an address: the stores and organizations its /v1/me answers
// in place of the account's own, and the status its code check answers.
struct SignInScript {
    std::optional<ordered_json> stores;
    // "keep": the account's own; "none": the answer carries no organizations member; "list": these.
    std::string organizationsMode = "keep";
    ordered_json organizations = ordered_json::array();
    std::optional<int> status;
};

std::optional<SignInScript> signInScriptOf(StandinContext& c, const std::string& email) {
    const auto row = c.db().queryOne(
        "SELECT stores, organizations, organizations_mode, status FROM accounts_sign_in_scripts WHERE email = lower(?)",
        {email});
    if (!row)
        return std::nullopt;
    // A NULL column leaves the field at its default, so stores and status stay unset and the
    // account's own answer applies to them.
    SignInScript script;
    if (!isNull((*row)[0]))
        script.stores = ordered_json::parse(textOf((*row)[0]));
    if (!isNull((*row)[1]))
        script.organizations = ordered_json::parse(textOf((*row)[1]));
    script.organizationsMode = textOf((*row)[2]);
    if (!isNull((*row)[3]))
        script.status = static_cast<int>(intOf((*row)[3]));
    return script;
}

// Builds the /v1/me answer from the tables first and lays the address's script over it at the end.
// The inspection route lists accounts through the same function, so it shows scripted answers too.
ordered_json meOf(StandinContext& c, const std::string& accountId) {
    const auto account = c.db().queryOne("SELECT email FROM accounts WHERE id = ?", {accountId});
    // Scripts are found by address, so an account without one, such as the account onboarding
    // makes, gets its own answer.
    const std::optional<SignInScript> script =
        account && !isNull((*account)[0]) ? signInScriptOf(c, textOf((*account)[0])) : std::nullopt;
    ordered_json stores = ordered_json::array();
    // The LEFT JOIN keeps a store that belongs to no organization; its org_id is then NULL and
    // organizationId is answered as null. An inner join would drop the store from the list.
    for (const auto& row : c.db().query(
             "SELECT m.store_id, m.role, o.org_id FROM accounts_members m LEFT JOIN accounts_store_orgs o "
             "ON o.store_id = m.store_id WHERE m.account_id = ? ORDER BY m.rowid",
             {accountId})) {
        const auto store = c.store(textOf(row[0]));
        if (!store)
            continue;
        stores.push_back({{"storeId", store->id},
                          {"storeCode", store->code},
                          {"name", store->name},
                          {"active", store->active},
                          {"organizationId", isNull(row[2]) ? ordered_json(nullptr) : ordered_json(textOf(row[2]))},
                          {"role", textOf(row[1])}});
    }
    ordered_json orgs = ordered_json::array();
    for (const auto& row : c.db().query(
             "SELECT o.id, o.name, m.role FROM accounts_org_members m JOIN accounts_orgs o ON o.id = m.org_id "
             "WHERE m.account_id = ? ORDER BY m.rowid",
             {accountId})) {
        ordered_json storeIds = ordered_json::array();
        // Selected by organization alone, so storeIds can name stores in which this account has no
        // membership and which are therefore not in its "stores" list.
        for (const auto& s : c.db().query("SELECT store_id FROM accounts_store_orgs WHERE org_id = ? ORDER BY rowid",
                                          {textOf(row[0])}))
            storeIds.push_back(textOf(s[0]));
        const std::string role = textOf(row[2]);
        orgs.push_back({{"organizationId", textOf(row[0])},
                        {"name", textOf(row[1])},
                        {"displayName", textOf(row[1])},
                        {"role", role},
                        {"isOwner", role == "owner"},
                        {"storeIds", storeIds}});
    }
    // A scripted list replaces the computed one as a whole; nothing is merged. An empty scripted
    // list therefore answers an account without stores, even if the tables hold some.
    if (script && script->stores)
        stores = *script->stores;
    if (script && script->organizationsMode == "list")
        orgs = script->organizations;
    ordered_json me{{"userId", accountId},
                    {"email", account && !isNull((*account)[0]) ? ordered_json(textOf((*account)[0]))
                                                                : ordered_json(nullptr)},
                    {"status", "active"},
                    {"stores", stores}};
    // With "none" the member is left out altogether, which a client can tell from an empty list.
    // "keep" sends the computed organizations and "list" the scripted ones.
    if (!script || script->organizationsMode != "none")
        me["organizations"] = orgs;
    return me;
}

// The scripted members must be lists of objects, so that the device reads them as the cloud's own.
void requireObjectList(const JsonBody& body, const nlohmann::json& value, const char* key) {
    // Checks the shape only: an empty list passes, and the members inside each object are not
    // looked at.
    if (!value.is_array())
        body.refuse(key);
    for (const auto& entry : value)
        if (!entry.is_object())
            body.refuse(key);
}

std::string deviceName(const JsonBody& body) { return body.optionalText("name").value_or(""); }

} // namespace

// Stores a fresh unused code for the address and prints it on the console. The address is stored
// in lower case because the lookups compare with lower(?), so the spelling may differ in case
// between asking for a code and entering it.
std::string AccountsModule::issueCode(StandinContext& c, const std::string& email) {
    // Takes eight characters of a new id after its first two and reads them as a hexadecimal
    // number, so they must be hex digits. The remainder modulo 1000000 is padded to six digits:
    // 000f4241 is 1000001, which leaves 1 and gives "000001". The padding matters because codes
    // are compared as text. Six digits and the terminator need seven of the buffer's eight bytes.
    const std::string hex = c.newId("c").substr(2, 8);
    char code[8];
    std::snprintf(code, sizeof code, "%06lu", std::stoul(hex, nullptr, 16) % 1000000UL);
    c.db().execute("INSERT INTO accounts_codes (email, code, issued_at, used) VALUES (lower(?), ?, ?, 0)",
                   {email, std::string(code), c.nowSeconds()});
    c.console("[stand-in cloud] code for " + email + ": " + code);
    return code;
}

// IF NOT EXISTS lets this run again on a database that already holds data. The keys carry rules
// the handlers lean on: one role per account and store, at most one organization per store, one
// script per address, and one entry per kind and nonce. The accounts and devices tables, which the
// handlers also query, are not created here.
void AccountsModule::createTables(StateDb& db) {
    db.exec(R"sql(
CREATE TABLE IF NOT EXISTS accounts_codes (
  id INTEGER PRIMARY KEY, email TEXT NOT NULL, code TEXT NOT NULL, issued_at INTEGER NOT NULL, used INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS accounts_members (
  account_id TEXT NOT NULL, store_id TEXT NOT NULL, role TEXT NOT NULL, PRIMARY KEY (account_id, store_id));
CREATE TABLE IF NOT EXISTS accounts_orgs (id TEXT PRIMARY KEY, name TEXT NOT NULL, created_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS accounts_org_members (
  org_id TEXT NOT NULL, account_id TEXT NOT NULL, role TEXT NOT NULL, PRIMARY KEY (org_id, account_id));
CREATE TABLE IF NOT EXISTS accounts_store_orgs (store_id TEXT PRIMARY KEY, org_id TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS accounts_sign_in_scripts (
  email TEXT PRIMARY KEY, stores TEXT, organizations TEXT, organizations_mode TEXT NOT NULL, status INTEGER);
CREATE TABLE IF NOT EXISTS accounts_nonces (
  kind TEXT NOT NULL, nonce TEXT NOT NULL, account_id TEXT NOT NULL, store_id TEXT NOT NULL, device_id TEXT NOT NULL,
  created_at INTEGER NOT NULL, PRIMARY KEY (kind, nonce));
)sql");
}

// The handlers capture the context by pointer, so it has to outlive the router they are registered
// with.
void AccountsModule::mount(network::Router& r, StandinContext& context) {
    StandinContext* c = &context;

    r.post("/v1/auth/login", [c](HttpRequest& q) {
        const JsonBody body = accountsBody(q);
        const std::string email = filledText(body, "email");
        if (email.find('@') == std::string::npos)
            body.refuse("email");
        issueCode(*c, email);
        return HttpResponse::json(200, ordered_json{{"ok", true}});
    });

    r.post("/v1/auth/verify-otp", [c](HttpRequest& q) {
        const JsonBody body = accountsBody(q);
        const std::string email = filledText(body, "email");
        const std::string code = filledText(body, "code");
        // A scripted status is answered before the code is looked up, so the code stays unused and
        // still works, within its lifetime, once the script is taken away.
        if (const auto script = signInScriptOf(*c, email); script && script->status)
            throw HttpError(*script->status, "scripted_status");
        // A code counts only while unused and younger than the lifetime: the comparison is strict,
        // so one issued exactly a lifetime ago is refused. If the same digits were issued twice,
        // the newest row is taken.
        const auto row = c->db().queryOne(
            "SELECT id FROM accounts_codes WHERE email = lower(?) AND code = ? AND used = 0 AND issued_at > ? "
            "ORDER BY id DESC LIMIT 1",
            {email, code, c->nowSeconds() - kAccountsCodeLifetime.count()});
        if (!row)
            throw HttpError(401, "invalid_code");
        // Marked before the tokens are issued, so the same row cannot be used for a second
        // sign-in.
        c->db().execute("UPDATE accounts_codes SET used = 1 WHERE id = ?", {intOf((*row)[0])});
        // The first successful check of an unknown address creates its account. An address that
        // register-credentials has attached finds the onboarding account instead, so the owner
        // signs in to the store that already exists.
        const std::string accountId = c->accountByEmail(email).value_or("");
        const std::string account = accountId.empty() ? c->createAccount(email, std::nullopt) : accountId;
        return HttpResponse::json(200, issuedTokens(*c, account));
    });

    // A new access token; the refresh token stays as it is.
    r.post("/v1/auth/refresh", [c](HttpRequest& q) {
        const JsonBody body = accountsBody(q);
        const std::string refresh = filledText(body, "refresh");
        const auto owner = c->tokenOwner(kRefreshToken, refresh);
        if (!owner)
            throw HttpError(401, "unauthorized");
        return HttpResponse::json(200, ordered_json{{"access", c->issueToken(kAccountToken, *owner, kAccountsAccessLifetime)}});
    });

    r.get("/v1/me", [c](HttpRequest& q) { return HttpResponse::json(200, meOf(*c, c->requireAccount(q))); });

    // A store made without an account: its owner registers later (register-credentials), which makes
    // the store active. The demonstration nonce is the frame's.
    r.post("/v1/onboard", [c](HttpRequest& q) {
        const JsonBody body = accountsBody(q);
        const std::string nonce = filledText(body, "nonce");
        const std::string deviceId = filledText(body, "deviceId");
        const std::string publicKey = filledText(body, "publicKey");
        // A repeat with a known nonce makes nothing new: it answers the store and account of the
        // first request and issues a token for the device recorded then, whatever deviceId the
        // repeat carries. The name is needed for a new store only, which is why it is checked
        // inside the branch.
        std::optional<Seen> seen = seenNonce(*c, "onboard", nonce);
        if (!seen) {
            const std::string name = body.optionalText("name").value_or("");
            if (name.empty())
                body.refuse("name");
            Seen made;
            // This account has no address yet. It exists so that the store has an owner, whom
            // register-credentials later looks up to attach an address, or whom a transfer
            // replaces.
            made.accountId = c->createAccount(std::nullopt, std::nullopt);
            const StoreRow store = c->createStore(name, std::nullopt, false);
            c->setStoreActive(store.id, false);
            made.storeId = store.id;
            made.deviceId = deviceId;
            addMember(*c, made.accountId, store.id, "owner");
            c->db().execute("INSERT INTO accounts_store_orgs (store_id, org_id) VALUES (?, ?)",
                            {store.id, newOrganization(*c, made.accountId, name)});
            RosterModule::recordDevice(*c, store.id, deviceId, publicKey, "", "primary");
            keepNonce(*c, "onboard", nonce, made);
            seen = made;
        }
        const auto store = c->store(seen->storeId);
        // Runs for first requests and repeats alike, so a client that lost the first answer still
        // gets a device token.
        const NewDevice device = c->addDevice(seen->storeId, seen->deviceId);
        return HttpResponse::json(200, ordered_json{{"userId", seen->accountId},
                                                    {"storeId", seen->storeId},
                                                    {"storeCode", store ? store->code : std::string()},
                                                    {"deviceToken", device.deviceToken}});
    });

    r.post("/v1/stores/create", [c](HttpRequest& q) {
        const std::string accountId = c->requireAccount(q);
        const JsonBody body = accountsBody(q);
        const std::string nonce = filledText(body, "nonce");
        const std::string name = filledText(body, "name");
        const std::string deviceId = filledText(body, "deviceId");
        const std::string publicKey = filledText(body, "publicKey");
        std::optional<Seen> seen = seenNonce(*c, "create", nonce);
        // A nonce is bound to the account that used it first. Without this test another account
        // sending the same nonce would be given a device token for a store that is not its own.
        if (seen && seen->accountId != accountId)
            throw HttpError(409, "nonce_used");
        if (!seen) {
            // The organization is settled before the store is made. A named one wins over
            // createNewOrganization but must be among the account's own; otherwise a request for a
            // new one, or having none, creates one named after the store. A single existing
            // organization is used as it is, while two or more without a choice are refused with
            // 400.
            const auto orgId = body.optionalText("organizationId");
            const bool fresh = body.optionalBool("createNewOrganization").value_or(false);
            const std::vector<std::string> orgs = organizationsOf(*c, accountId);
            std::string org;
            if (orgId) {
                if (std::find(orgs.begin(), orgs.end(), *orgId) == orgs.end())
                    throw HttpError(403, "not_a_member_of_organization");
                org = *orgId;
            } else if (fresh || orgs.empty()) {
                org = newOrganization(*c, accountId, name);
            } else if (orgs.size() > 1) {
                throw HttpError(400, "ambiguous_organization");
            } else {
                org = orgs.front();
            }
            const StoreRow store = c->createStore(name, std::nullopt, false);
            addMember(*c, accountId, store.id, "owner");
            c->db().execute("INSERT INTO accounts_store_orgs (store_id, org_id) VALUES (?, ?)", {store.id, org});
            RosterModule::recordDevice(*c, store.id, deviceId, publicKey, "", "primary");
            // Filled in the same form a repeat reads from the table, so the answer below is built
            // one way for both cases.
            seen = Seen{accountId, store.id, deviceId};
            keepNonce(*c, "create", nonce, *seen);
        }
        const auto store = c->store(seen->storeId);
        const NewDevice device = c->addDevice(seen->storeId, seen->deviceId);
        return HttpResponse::json(200, ordered_json{{"storeId", seen->storeId},
                                                    {"storeCode", store ? store->code : std::string()},
                                                    {"deviceToken", device.deviceToken}});
    });

    // This device becomes a device of a store the account owns.
    r.post("/v1/stores/bind-device", [c](HttpRequest& q) {
        const std::string accountId = c->requireAccount(q);
        const JsonBody body = accountsBody(q);
        const std::string storeId = filledText(body, "storeId");
        const std::string deviceId = filledText(body, "deviceId");
        const std::string publicKey = filledText(body, "publicKey");
        if (!c->store(storeId))
            throw HttpError(404, "unknown_store");
        // Covers a missing membership as well as another role, since an empty optional is unequal
        // to "owner". The store is looked up first, so an unknown id answers 404 and not 403.
        if (memberRole(*c, accountId, storeId) != "owner")
            throw HttpError(403, "not_owner");
        const NewDevice device = c->addDevice(storeId, deviceId);
        RosterModule::recordDevice(*c, storeId, deviceId, publicKey, "", "primary");
        return HttpResponse::json(200, ordered_json{{"deviceId", deviceId}, {"deviceToken", device.deviceToken}});
    });

    // A secondary of a store the account belongs to.
    r.post("/v1/stores/devices", [c](HttpRequest& q) {
        const std::string accountId = c->requireAccount(q);
        const JsonBody body = accountsBody(q);
        const std::string storeId = filledText(body, "storeId");
        const std::string deviceId = filledText(body, "deviceId");
        const std::string publicKey = filledText(body, "publicKey");
        if (!c->store(storeId))
            throw HttpError(404, "unknown_store");
        // Any role is enough here, unlike bind-device, which asks for the owner. The device is
        // recorded as secondary, not primary, and a name left out is stored as empty text.
        if (!memberRole(*c, accountId, storeId))
            throw HttpError(403, "not_a_member");
        const NewDevice device = c->addDevice(storeId, deviceId);
        RosterModule::recordDevice(*c, storeId, deviceId, publicKey, deviceName(body), "secondary");
        return HttpResponse::json(200, ordered_json{{"deviceId", deviceId}, {"deviceToken", device.deviceToken}});
    });

    // A store made without an account moves into the signed-in account: the device of the token is one
    // of the store's own, the account becomes the store's owner in place of the account made for it at
    // onboarding, and the store joins the account's organization (a new one when it has none; an
    // account of several must be asked which first). The account's other stores stay as they are.
    r.post("/v1/stores/transfer", [c](HttpRequest& q) {
        const std::string accountId = c->requireAccount(q);
        const JsonBody body = accountsBody(q);
        const std::string storeId = filledText(body, "storeId");
        const std::string token = filledText(body, "deviceToken");
        const auto store = c->store(storeId);
        if (!store)
            throw HttpError(404, "unknown_store");
        // The device token comes in the body because the request itself is authorized by the
        // account. Both are needed: the account says who takes the store over, and the token has
        // to belong to one of the store's devices.
        const auto device = c->tokenOwner(kDeviceToken, token);
        if (!device)
            throw HttpError(403, "unknown_device");
        const auto ofStore = c->db().queryOne("SELECT 1 FROM devices WHERE id = ? AND store_id = ?", {*device, storeId});
        if (!ofStore)
            throw HttpError(403, "not_a_device_of_store");
        // Skipped when the account already owns the store, so repeating a transfer changes no
        // membership or organization, and an owner with several organizations is not refused. The
        // ambiguity test comes before the first write, so a refused transfer leaves the store as
        // it was.
        if (memberRole(*c, accountId, storeId) != "owner") {
            const std::vector<std::string> orgs = organizationsOf(*c, accountId);
            if (orgs.size() > 1)
                throw HttpError(409, "ambiguous_organization");
            const std::string org = orgs.empty() ? newOrganization(*c, accountId, store->name) : orgs.front();
            // Must come before addMember, or it would delete the new owner's row too. Members with
            // other roles stay, and if the account was one of them, addMember raises its existing
            // row to owner.
            c->db().execute("DELETE FROM accounts_members WHERE store_id = ? AND role = 'owner'", {storeId});
            addMember(*c, accountId, storeId, "owner");
            // Onboarding already gave the store an organization, and a store can have only one row
            // here, so the conflict clause moves it to the new one. The former organization itself
            // is not deleted.
            c->db().execute("INSERT INTO accounts_store_orgs (store_id, org_id) VALUES (?, ?) "
                            "ON CONFLICT(store_id) DO UPDATE SET org_id = excluded.org_id",
                            {storeId, org});
        }
        c->setStoreActive(storeId, true);
        return HttpResponse::json(200, ordered_json{{"ok", true}, {"storeId", storeId}, {"deviceId", *device}});
    });

    // The owner of an onboarded store gives the address to sign in with; the store is active from now.
    r.post("/v1/auth/register-credentials", [c](HttpRequest& q) {
        const auto device = c->deviceOf(q);
        if (!device)
            throw HttpError(401, "unauthorized");
        const JsonBody body = accountsBody(q);
        const std::string email = filledText(body, "email");
        if (email.find('@') == std::string::npos)
            body.refuse("email");
        // deviceOf answers a pair whose second part is the store id. The owner is found through
        // the store, so the device needs no account token.
        const auto owner = c->db().queryOne(
            "SELECT account_id FROM accounts_members WHERE store_id = ? AND role = 'owner' ORDER BY rowid LIMIT 1",
            {device->second});
        if (!owner)
            throw HttpError(409, "no_owner");
        const std::string ownerId = textOf((*owner)[0]);
        // An address held by another account is refused, but the owner's own address passes, so
        // the request can be repeated and then sends another code.
        if (const auto holder = c->accountByEmail(email); holder && *holder != ownerId)
            throw HttpError(409, "email_conflict");
        c->setAccountEmail(ownerId, email);
        // Activation does not wait for the code to be entered; the code sent next serves the
        // owner's first sign-in.
        c->setStoreActive(device->second, true);
        issueCode(*c, email);
        return HttpResponse::json(202, ordered_json{{"ok", true}});
    });
}

// Can run at each start: the account, its address and its membership are each added only when
// absent. The address is set on an existing account only if no account holds it yet.
void AccountsModule::startDemonstration(const StoreRow& demo, StandinContext& c) {
    const std::string owner = utils::kDemoOwnerAccountId;
    if (!c.accountExists(owner))
        c.createAccount(owner, utils::kDemoOwnerEmail, std::string("Demonstration owner"));
    else if (!c.accountByEmail(utils::kDemoOwnerEmail))
        c.setAccountEmail(owner, utils::kDemoOwnerEmail);
    if (!memberRole(c, owner, demo.id)) {
        addMember(c, owner, demo.id, "owner");
        c.db().execute("INSERT OR IGNORE INTO accounts_store_orgs (store_id, org_id) VALUES (?, ?)",
                       {demo.id, newOrganization(c, owner, demo.name)});
    }
}

void AccountsModule::mountInspection(network::Router& r, StandinContext& context) {
    StandinContext* c = &context;
    r.get("/standin/accounts", [c](HttpRequest&) {
        ordered_json list = ordered_json::array();
        for (const auto& row : c->db().query("SELECT id FROM accounts ORDER BY created_at, id"))
            list.push_back(meOf(*c, textOf(row[0])));
        return HttpResponse::json(200, ordered_json{{"accounts", list}});
    });
    // Scripts what the cloud answers one address: {"email", "stores" (the store list of its /v1/me),
    // "organizations" (its organizations list; null: an answer without one, as older clouds give),
    // "status" (what its code check answers, 429 for a rate limit)}. A member left out keeps the
    // account's own answer; a body with the e-mail alone takes the script away.
    r.post("/standin/accounts/sign-in-script", [c](HttpRequest& q) {
        const JsonBody body = accountsBody(q);
        const std::string email = filledText(body, "email");
        if (email.find('@') == std::string::npos)
            body.refuse("email");
        const nlohmann::json& all = body.json();
        std::optional<std::string> stores;
        // For "stores", null means the same as leaving the member out. For "organizations" below
        // the two differ: null is a script of its own.
        if (all.contains("stores") && !all["stores"].is_null()) {
            requireObjectList(body, all["stores"], "stores");
            stores = all["stores"].dump();
        }
        // Left out, "organizations" stays "keep"; null turns it into "none" and a list into
        // "list". Only "list" stores any JSON, so an empty array is kept as a list with no entries
        // and not taken for "none".
        std::string mode = "keep";
        std::optional<std::string> orgs;
        if (all.contains("organizations")) {
            if (all["organizations"].is_null()) {
                mode = "none";
            } else {
                requireObjectList(body, all["organizations"], "organizations");
                mode = "list";
                orgs = all["organizations"].dump();
            }
        }
        const std::optional<std::int64_t> status = body.optionalInt("status");
        // Limited to error statuses because the code check throws the value as an HttpError: 400
        // and 599 pass, 399 and 600 are refused.
        if (status && (*status < 400 || *status > 599))
            body.refuse("status");
        // The old script goes first, so a new one replaces it completely. Scripting a status and
        // afterwards only stores leaves no status behind.
        c->db().execute("DELETE FROM accounts_sign_in_scripts WHERE email = lower(?)", {email});
        // False when the body changes nothing, as with the e-mail alone; then no row is inserted
        // and the deletion above has already removed the script. The answer reports which of the
        // two happened.
        const bool scripted = stores || mode != "keep" || status;
        if (scripted)
            c->db().execute("INSERT INTO accounts_sign_in_scripts (email, stores, organizations, organizations_mode, "
                            "status) VALUES (lower(?), ?, ?, ?, ?)",
                            {email, stores ? DbValue(*stores) : DbValue(nullptr), orgs ? DbValue(*orgs) : DbValue(nullptr),
                             mode, status ? DbValue(static_cast<std::int64_t>(*status)) : DbValue(nullptr)});
        return HttpResponse::json(200, ordered_json{{"ok", true}, {"scripted", scripted}});
    });
    // The codes sent, newest first: no mail leaves this machine.
    r.get("/standin/accounts/codes", [c](HttpRequest& q) {
        const auto email = StandinContext::queryValue(q, "email");
        ordered_json list = ordered_json::array();
        // With an address in the query only its codes are listed, otherwise those of all
        // addresses; both stop at the newest 50. Used codes are listed too, marked by "used".
        for (const auto& row : email ? c->db().query("SELECT email, code, issued_at, used FROM accounts_codes WHERE "
                                                     "email = lower(?) ORDER BY id DESC LIMIT 50",
                                                     {*email})
                                     : c->db().query("SELECT email, code, issued_at, used FROM accounts_codes "
                                                     "ORDER BY id DESC LIMIT 50"))
            list.push_back({{"email", textOf(row[0])},
                            {"code", textOf(row[1])},
                            {"issuedAt", intOf(row[2])},
                            {"used", intOf(row[3]) != 0}});
        return HttpResponse::json(200, ordered_json{{"codes", list}});
    });
}

} // namespace glimmerpad::standin
