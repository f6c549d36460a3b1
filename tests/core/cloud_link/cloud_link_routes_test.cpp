// The store's cloud identity and onboarding flag, written through routes of their own that take
// writes from the primary's own device alone, and read by every paired device.

#include "core/catalogue/catalog_fixture.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

// A catalogue server that can be called in two roles: own() speaks as the primary itself, while
// the inherited get() and call() speak as a paired secondary unless told otherwise. The tests set
// the two side by side to show which writes depend on the caller.
struct LinkServer : CatalogServer {
    // The base class is built before this member, so the fixture's devices already exist when the
    // session is opened for the primary's id.
    std::string ownLan = fx.sessionFor(fx.primary.id).token;

    // As this device's own client sends it: its own LAN session, no action token.
    Reply own(const std::string& method, const std::string& target, const std::string& body = {}) {
        return call(method, target, body, std::string(), {{"Authorization", "Bearer " + ownLan}});
    }
    // Reads the row straight from the database, so a write through a route can be checked without
    // trusting the route that reads it back.
    std::optional<std::string> setting(const std::string& key) {
        return text("SELECT value FROM app_settings WHERE key = ?", {key});
    }
};

TEST(CloudLinkRoutes, TheOwnDeviceWritesTheIdentityAndEveryPairedDeviceReadsIt) {
    LinkServer s;
    const Reply fresh = s.get("/api/cloud/identity");
    ASSERT_EQ(fresh.status, 200) << fresh.raw;
    // The raw text is compared, which fixes the order of the members as well as the nulls an
    // unlinked store answers with.
    EXPECT_EQ(fresh.raw, R"({"storeId":null,"storeCode":null})");

    const Reply put = s.own("PUT", "/api/cloud/identity", R"({"storeId":"st-7","storeCode":"GLOW7"})");
    EXPECT_EQ(put.status, 200) << put.raw;
    EXPECT_EQ(s.setting("store_id"), "st-7");
    EXPECT_EQ(s.setting("store_code"), "GLOW7");
    const Reply read = s.get("/api/cloud/identity"); // from the paired secondary
    EXPECT_EQ(read.raw, R"({"storeId":"st-7","storeCode":"GLOW7"})");

    EXPECT_EQ(s.own("POST", "/api/onboarding/complete").status, 200);
    EXPECT_EQ(s.setting("onboarding_complete"), "true");

    // store_code has routes of its own, so the general settings routes must leave it alone: the
    // list does not show it, and writing it is refused as a reserved key even for the own device,
    // which may write it through the identity route.
    const Reply all = s.get("/api/settings");
    EXPECT_FALSE(all.body.contains("store_code")) << all.raw;
    const Reply plain = s.own("PUT", "/api/settings/store_code", R"({"value":"X"})");
    EXPECT_EQ(plain.status, 400);
    EXPECT_EQ(plain.body.value("error", ""), "reserved_key");
    EXPECT_EQ(s.setting("store_code"), "GLOW7");
}

TEST(CloudLinkRoutes, AnotherPairedDeviceIsRefusedAndWritesNothing) {
    LinkServer s;
    // The store starts with an identity that differs from the one in the refused body. A write
    // that slipped through would therefore change the table and show in the comparison with the
    // rows taken here.
    s.db->execute("INSERT INTO app_settings (key, value) VALUES ('store_id', 'st-1'), ('store_code', 'ONE')");
    const auto before = s.db->select("SELECT key, value FROM app_settings ORDER BY key");
    const std::pair<const char*, const char*> writes[] = {
        {"PUT /api/cloud/identity", R"({"storeId":"st-evil","storeCode":"EVIL"})"},
        {"POST /api/onboarding/complete", ""},
    };
    for (const auto& [route, body] : writes) {
        SCOPED_TRACE(route);
        const std::string text(route);
        // The entry is split at its first space: for "PUT /api/cloud/identity" that is position 3,
        // so the method is the first three characters and the target starts at position 4.
        const auto space = text.find(' ');
        const Reply r = s.call(text.substr(0, space), text.substr(space + 1), body);
        EXPECT_EQ(r.status, 403);
        EXPECT_EQ(r.body.value("error", ""), "own_device_only");
    }
    // The whole table is compared, ordered by key so that the row order is stable, which catches a
    // stray write to any setting and not just to the two named in the body.
    EXPECT_EQ(s.db->select("SELECT key, value FROM app_settings ORDER BY key"), before);
    EXPECT_EQ(s.get("/api/cloud/identity").raw, R"({"storeId":"st-1","storeCode":"ONE"})");
}

// There are two kinds of refusal. A body that is not a JSON object is invalid_json and names no
// member, which includes "[]" although it parses. An object with a missing, null, empty or wrongly
// typed member is invalid_body and names that member.
TEST(CloudLinkRoutes, AMalformedIdentityIsRefusedNamingTheMember) {
    LinkServer s;
    const auto before = s.db->select("SELECT key, value FROM app_settings ORDER BY key");
    struct Case {
        const char* body;
        const char* error;
        const char* field;
    };
    const Case cases[] = {
        {"{", "invalid_json", ""},
        {"[]", "invalid_json", ""},
        {R"({"storeCode":"A"})", "invalid_body", "storeId"},
        {R"({"storeId":null,"storeCode":"A"})", "invalid_body", "storeId"},
        {R"({"storeId":"","storeCode":"A"})", "invalid_body", "storeId"},
        {R"({"storeId":"s","storeCode":7})", "invalid_body", "storeCode"},
        {R"({"storeId":"s","storeCode":""})", "invalid_body", "storeCode"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const Reply r = s.own("PUT", "/api/cloud/identity", c.body);
        EXPECT_EQ(r.status, 400);
        EXPECT_EQ(r.body.value("error", ""), c.error);
        EXPECT_EQ(r.body.value("field", ""), c.field);
    }
    EXPECT_EQ(s.db->select("SELECT key, value FROM app_settings ORDER BY key"), before)
        << "a refused identity writes nothing";
}

// The new-store wizard writes the profile before anyone can sign in: only the server's own device
// may, and only until the store is onboarded.
TEST(CloudLinkRoutes, ANewStoresSettingsAreWrittenWithoutATokenByItsOwnDeviceAloneUntilOnboarded) {
    LinkServer s;
    const std::string body = R"({"storeName":"Glow","timezone":"America/Chicago"})";
    // This caller sends neither a token nor the primary's session, so it is refused before the own
    // device sends the very same body and succeeds.
    const Reply other = s.call("PATCH", "/api/store-settings", body, std::string());
    EXPECT_EQ(other.status, 401) << other.raw;
    const Reply own = s.own("PATCH", "/api/store-settings", body);
    EXPECT_EQ(own.status, 200) << own.raw;
    EXPECT_EQ(s.text("SELECT store_name FROM store_settings"), "Glow");

    EXPECT_EQ(s.own("POST", "/api/onboarding/complete").status, 200);
    // The call is made just as the accepted one was, by the same device and without a token. The
    // completed onboarding alone makes the difference between 200 and 401.
    const Reply after = s.own("PATCH", "/api/store-settings", R"({"storeName":"Other"})");
    EXPECT_EQ(after.status, 401) << after.raw;
    EXPECT_EQ(s.text("SELECT store_name FROM store_settings"), "Glow");
}

} // namespace
} // namespace glimmerpad::test
