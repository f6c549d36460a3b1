// The stand-in's accounts and roster modules through the program's own accounts client: a code
// sign-in, onboarding and store creation answered once per nonce, enrolment that raises the roster's
// version, the certificate claim that makes the primary, and the heartbeats it keeps.
#include "core/cloud/accounts_client.h"
#include "core/utils/demo_cloud_link.h"
#include "standin_test_support.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using namespace network;
using nlohmann::ordered_json;

struct AccountsCloud : ::testing::Test {
    StandinCloud cloud;
    AccountsClient client;

    // Takes the first code listed for the address, or an empty string when there is none. The
    // address goes into the query as it is, so it must hold no character that needs escaping.
    std::string codeFor(const std::string& email) {
        const auto codes = jsonOf(cloudCall("GET", cloud.url() + "/standin/accounts/codes?email=" + email));
        return codes["codes"].empty() ? std::string() : codes["codes"][0]["code"].get<std::string>();
    }
    // Works for an address the cloud has not seen before, so tests need no registration first.
    SessionTokens signIn(const std::string& email) {
        test::waitFor(client.login(email, cloud.url()), 20000);
        const auto tokens = test::waitFor(client.verifyOtp(email, codeFor(email), cloud.url()), 20000);
        // An ASSERT cannot be used in a function that returns a value, so a throw ends the test
        // here.
        if (!tokens)
            throw std::runtime_error("the code was refused");
        return *tokens;
    }
    // The same arguments build an equal request, which is what the nonce tests send twice. It
    // names no organization, which matters once an account has two.
    CreateStoreRequest storeRequest(const std::string& nonce, const std::string& deviceId) {
        CreateStoreRequest r;
        r.name = "Lotus Nails";
        r.deviceId = deviceId;
        r.publicKey = "key-" + deviceId;
        r.nonce = nonce;
        return r;
    }
    // Reads the roster through inspection, so it needs no device token and works whichever device
    // is primary.
    ordered_json roster(const std::string& storeId) {
        return ordered_json::parse(cloudCall("GET", cloud.url() + "/standin/roster/" + storeId).body);
    }
};

TEST_F(AccountsCloud, ACodeSignsInOnceAndTheRefreshKeepsTheSession) {
    // The address is typed here with capitals and used in lower case afterwards: both must lead to
    // the same code, while the console line repeats it as typed.
    test::waitFor(client.login("Owner@Example.com", cloud.url()), 20000);
    const std::string code = codeFor("owner@example.com");
    // Also stops the test when no code was listed, since codeFor then gives an empty string.
    ASSERT_EQ(code.size(), 6u);
    const auto lines = cloud.consoleLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "[stand-in cloud] code for Owner@Example.com: " + code), lines.end());

    // The wrong code is 000000, or 111111 should the real one happen to be 000000. The real code
    // is accepted right after, so one wrong try does not use it up.
    EXPECT_FALSE(test::waitFor(client.verifyOtp("owner@example.com", "000000" == code ? "111111" : "000000", cloud.url()), 20000))
        << "a wrong code";
    const auto tokens = test::waitFor(client.verifyOtp("owner@example.com", code, cloud.url()), 20000);
    ASSERT_TRUE(tokens);
    EXPECT_FALSE(test::waitFor(client.verifyOtp("owner@example.com", code, cloud.url()), 20000)) << "a code serves once";

    const MeResult me = test::waitFor(client.me(tokens->access, cloud.url()), 20000);
    EXPECT_TRUE(me.stores.empty());
    // Organizations are optional: a list that is present but empty says the account has none,
    // which differs from an answer that leaves them out.
    ASSERT_TRUE(me.organizations);
    EXPECT_TRUE(me.organizations->empty());

    const auto refreshed = test::waitFor(client.refresh(tokens->refresh, cloud.url()), 20000);
    ASSERT_TRUE(refreshed);
    EXPECT_FALSE(refreshed->refresh) << "the refresh token stays";
    // The new access token must stand for the same user, not only be accepted.
    EXPECT_EQ(test::waitFor(client.me(refreshed->access, cloud.url()), 20000).userId, me.userId);
    EXPECT_FALSE(test::waitFor(client.refresh(tokens->access, cloud.url()), 20000)) << "an access token refreshes nothing";
    // The two tokens are not interchangeable in either direction. The client reports it in two
    // ways: refresh gives an empty result, while me throws.
    EXPECT_THROW(test::waitFor(client.me(tokens->refresh, cloud.url()), 20000), UnauthorizedException);
}

TEST_F(AccountsCloud, StoreCreationIsAnsweredOncePerNonceAndAsksWhichOrganization) {
    const SessionTokens owner = signIn("owner@example.com");
    const CreatedStore first = test::waitFor(client.createStore(storeRequest("n-1", "dev-1"), owner.access, cloud.url()), 20000);
    // The same nonce from the same device, as when a device asks again because the first answer
    // was lost.
    const CreatedStore again = test::waitFor(client.createStore(storeRequest("n-1", "dev-1"), owner.access, cloud.url()), 20000);
    EXPECT_EQ(again.storeId, first.storeId) << "the same nonce makes no second store";
    EXPECT_EQ(again.storeCode, first.storeCode);
    // The newest device token holds, the earlier one no longer.
    EXPECT_NO_THROW(test::waitFor(client.getRoster(first.storeId, again.deviceToken, cloud.url()), 20000));
    EXPECT_THROW(test::waitFor(client.getRoster(first.storeId, first.deviceToken, cloud.url()), 20000),
                 UnauthorizedException);

    CreateStoreRequest second = storeRequest("n-2", "dev-2");
    // Gives the account its second organization, without which the next request would not be
    // ambiguous.
    second.createNewOrganization = true;
    test::waitFor(client.createStore(second, owner.access, cloud.url()), 20000);
    EXPECT_THROW(test::waitFor(client.createStore(storeRequest("n-3", "dev-3"), owner.access, cloud.url()), 20000),
                 AmbiguousOrganizationException)
        << "two organizations and none named";
    CreateStoreRequest foreign = storeRequest("n-4", "dev-4");
    // Naming an organization settles the ambiguity, so this request fails for another reason: the
    // account does not belong to it.
    foreign.organizationId = "org_not_mine";
    EXPECT_THROW(test::waitFor(client.createStore(foreign, owner.access, cloud.url()), 20000),
                 NotAMemberOfOrganizationException);

    const MeResult me = test::waitFor(client.me(owner.access, cloud.url()), 20000);
    // Five requests leave two stores: n-1 counts once though it was sent twice, n-2 is the second,
    // and the refused n-3 and n-4 leave nothing behind.
    ASSERT_EQ(me.stores.size(), 2u);
    EXPECT_EQ(me.bindableStores().size(), 2u);
    EXPECT_TRUE(me.stores[0].active);
    ASSERT_TRUE(me.organizations);
    EXPECT_EQ(me.organizations->size(), 2u);
    EXPECT_TRUE((*me.organizations)[0].canCreateStores());
}

// Onboarding needs no account: the device gets a store and a token first, and an owner's address
// is tied to them later through that token.
TEST_F(AccountsCloud, OnboardingIsAnsweredOncePerNonceAndRegistrationActivatesTheStore) {
    OnboardRequest onboard;
    onboard.nonce = "nonce-a";
    onboard.deviceId = "dev-p";
    onboard.publicKey = "key-p";
    onboard.name = "Jade Spa";
    const OnboardResult first = test::waitFor(client.onboard(onboard, cloud.url()), 20000);
    const OnboardResult again = test::waitFor(client.onboard(onboard, cloud.url()), 20000);
    EXPECT_EQ(again.storeId, first.storeId);
    EXPECT_EQ(again.userId, first.userId);
    const auto stores = jsonOf(cloudCall("GET", cloud.url() + "/standin/stores"))["stores"];
    // The inspection list holds every store in this cloud, so one entry shows that the repeated
    // nonce made no second store.
    ASSERT_EQ(stores.size(), 1u);
    EXPECT_EQ(stores[0]["active"], false) << "inactive until its owner registers";

    // A refused token does not take the address, since the same address is registered right after.
    EXPECT_EQ(test::waitFor(client.registerCredentials("jade@example.com", "wrong", cloud.url()), 20000),
              RegisterOutcome::badDeviceToken);
    // Uses the token from the latest answer, as an answer given again may replace the earlier
    // token.
    EXPECT_EQ(test::waitFor(client.registerCredentials("jade@example.com", again.deviceToken, cloud.url()), 20000),
              RegisterOutcome::sent);
    EXPECT_EQ(jsonOf(cloudCall("GET", cloud.url() + "/standin/stores"))["stores"][0]["active"], true);
    // The owner signs in with the code the registration sent and sees the store.
    const auto tokens = test::waitFor(client.verifyOtp("jade@example.com", codeFor("jade@example.com"), cloud.url()), 20000);
    ASSERT_TRUE(tokens);
    const MeResult me = test::waitFor(client.me(tokens->access, cloud.url()), 20000);
    // Registration ties the address to the user that onboarding made, so the sign-in must lead to
    // that user and not to a new one.
    EXPECT_EQ(me.userId, first.userId);
    ASSERT_EQ(me.stores.size(), 1u);
    EXPECT_EQ(me.stores[0].role, "owner");

    // Another store's owner cannot take that address.
    OnboardRequest other = onboard;
    // The copy needs its own nonce, or the cloud would answer with the first store again.
    other.nonce = "nonce-b";
    other.deviceId = "dev-q";
    const OnboardResult second = test::waitFor(client.onboard(other, cloud.url()), 20000);
    // The device token is good here, so the refusal comes from the address, which already belongs
    // to the first store's owner.
    EXPECT_EQ(test::waitFor(client.registerCredentials("jade@example.com", second.deviceToken, cloud.url()), 20000),
              RegisterOutcome::emailConflict);
}

// A transfer needs two proofs: a device token of the store to be moved and an access token of the
// account that takes it. The test spoils each in turn before giving both.
TEST_F(AccountsCloud, ATransferMovesAStoreMadeWithoutAnAccountIntoTheSignedInAccountOnly) {
    const SessionTokens maya = signIn("maya@example.com");
    const CreatedStore own = test::waitFor(client.createStore(storeRequest("n-own", "dev-own"), maya.access, cloud.url()), 20000);
    OnboardRequest onboard;
    onboard.nonce = "nonce-t";
    onboard.deviceId = "dev-t";
    onboard.publicKey = "key-t";
    onboard.name = "Jade Spa";
    const OnboardResult anonymous = test::waitFor(client.onboard(onboard, cloud.url()), 20000);
    // A new nonce and device make a second store without an account. Its device token is real, but
    // belongs to another store than the one being moved.
    onboard.nonce = "nonce-u";
    onboard.deviceId = "dev-u";
    const OnboardResult other = test::waitFor(client.onboard(onboard, cloud.url()), 20000);

    // A device token of another store, or none that holds, moves nothing.
    EXPECT_FALSE(test::waitFor(client.transferStore(anonymous.storeId, other.deviceToken, maya.access, cloud.url()), 20000));
    EXPECT_FALSE(test::waitFor(client.transferStore(anonymous.storeId, "not-a-token", maya.access, cloud.url()), 20000));
    // A bad access token throws, where a bad device token only gives false.
    EXPECT_THROW(test::waitFor(client.transferStore(anonymous.storeId, anonymous.deviceToken, "not-a-token", cloud.url()), 20000),
                 UnauthorizedException);

    // The refused tries left the store as it was, so the right pair of tokens still moves it.
    EXPECT_TRUE(test::waitFor(client.transferStore(anonymous.storeId, anonymous.deviceToken, maya.access, cloud.url()), 20000));
    const MeResult me = test::waitFor(client.me(maya.access, cloud.url()), 20000);
    ASSERT_EQ(me.stores.size(), 2u) << "the account's own store stays as it was";
    // The checks go by position: the account's own store comes first and the moved one after it.
    EXPECT_EQ(me.stores[0].storeId, own.storeId);
    EXPECT_EQ(me.stores[1].storeId, anonymous.storeId);
    EXPECT_EQ(me.stores[1].role, "owner");
    EXPECT_EQ(me.stores[1].organizationId, me.stores[0].organizationId) << "into the account's one organization";
    EXPECT_TRUE(me.stores[1].active);
    // Taken again: the same answer, nothing more.
    EXPECT_TRUE(test::waitFor(client.transferStore(anonymous.storeId, anonymous.deviceToken, maya.access, cloud.url()), 20000));
    // Still two: taking the store again adds no second entry.
    EXPECT_EQ(test::waitFor(client.me(maya.access, cloud.url()), 20000).stores.size(), 2u);

    // An account of two organizations must say which: the store stays where it is.
    CreateStoreRequest second = storeRequest("n-2", "dev-2");
    // The new organization brings a store of its own, so the account now has three stores in two
    // organizations.
    second.createNewOrganization = true;
    test::waitFor(client.createStore(second, maya.access, cloud.url()), 20000);
    EXPECT_THROW(test::waitFor(client.transferStore(other.storeId, other.deviceToken, maya.access, cloud.url()), 20000),
                 AmbiguousOrganizationException);
    // The three are the account's own store, the one moved and the one from n-2. The store whose
    // transfer was refused is not among them.
    EXPECT_EQ(test::waitFor(client.me(maya.access, cloud.url()), 20000).stores.size(), 3u);
}

TEST_F(AccountsCloud, EnrolmentRaisesTheRosterAndTheClaimMakesThePrimary) {
    const SessionTokens owner = signIn("owner@example.com");
    const CreatedStore store = test::waitFor(client.createStore(storeRequest("n-1", "dev-p"), owner.access, cloud.url()), 20000);
    const RosterResult before = test::waitFor(client.getRoster(store.storeId, store.deviceToken, cloud.url()), 20000);
    // The device that created the store is its primary from the start, before it claims a
    // certificate.
    ASSERT_TRUE(before.primary);
    EXPECT_EQ(before.primary->deviceId, "dev-p");
    EXPECT_EQ(before.primary->certFingerprint, "") << "no certificate claimed yet";

    EnrollRequest enrol{store.storeId, "dev-s", "key-s", "Front desk 2", std::string("PC")};
    const auto secondaryToken = test::waitFor(client.enrollDevice(enrol, owner.access, cloud.url()), 20000);
    ASSERT_TRUE(secondaryToken);
    const RosterResult after = test::waitFor(client.getRoster(store.storeId, store.deviceToken, cloud.url()), 20000);
    // Only growth is checked here, not the size of the step.
    EXPECT_GT(after.rosterVersion, before.rosterVersion);
    ASSERT_EQ(after.devices.size(), 2u);
    EXPECT_EQ(after.devices[1].deviceId, "dev-s");
    EXPECT_EQ(after.devices[1].publicKey, "key-s");
    EXPECT_EQ(after.devices[1].role, "secondary");

    // A secondary's heartbeat is refused; the claim moves the primary to the claiming device.
    HeartbeatRequest beat{store.storeId, ordered_json{{"errorCount", 2}}, std::vector<std::string>{"dev-s"}};
    // The same heartbeat is sent with both tokens, so the token alone decides the answer: refused
    // for the secondary, accepted for the primary.
    EXPECT_FALSE(test::waitFor(client.heartbeat(beat, *secondaryToken, cloud.url()), 20000).ok);
    EXPECT_TRUE(test::waitFor(client.heartbeat(beat, store.deviceToken, cloud.url()), 20000).ok);
    // The claim is made with the secondary's token and names no device, so the cloud must take the
    // new primary from the token.
    EXPECT_TRUE(test::waitFor(client.claimPrimaryCert("sha256:5e", *secondaryToken, cloud.url(), store.storeId), 20000));
    const ordered_json claimed = roster(store.storeId);
    // Objects of ordered_json compare in order, so the answer must give deviceId before
    // certFingerprint.
    EXPECT_EQ(claimed["primary"], (ordered_json{{"deviceId", "dev-s"}, {"certFingerprint", "sha256:5e"}}));
    EXPECT_GT(claimed["rosterVersion"].get<long long>(), after.rosterVersion);
    const auto sync = jsonOf(cloudCall("GET", cloud.url() + "/standin/sync/" + store.storeId));
    EXPECT_EQ(sync["leaseHolder"], "dev-s") << "the claim is the lease the sync module reads";
    // The heartbeat that was accepted before the claim is refused now, because its sender is no
    // longer primary.
    EXPECT_FALSE(test::waitFor(client.heartbeat(beat, store.deviceToken, cloud.url()), 20000).ok);

    const auto beats = jsonOf(cloudCall("GET", cloud.url() + "/standin/roster/" + store.storeId + "/heartbeats"));
    // Three heartbeats were sent, but only the accepted one is kept, the one from dev-p before the
    // claim.
    ASSERT_EQ(beats["heartbeats"].size(), 1u);
    EXPECT_EQ(beats["heartbeats"][0]["deviceId"], "dev-p");
    EXPECT_EQ(beats["heartbeats"][0]["metrics"], (nlohmann::json{{"errorCount", 2}}));
    // Braces around one string build an array with one element, so this compares with a list and
    // not with plain text.
    EXPECT_EQ(beats["heartbeats"][0]["liveDeviceIds"], (nlohmann::json{"dev-s"}));

    // Binding needs the store's owner.
    const SessionTokens stranger = signIn("stranger@example.com");
    // The stranger's token is valid but the store is not theirs, which gives an empty or false
    // result and no exception.
    EXPECT_FALSE(test::waitFor(client.bindDevice(store.storeId, "dev-x", "key-x", stranger.access, cloud.url()), 20000));
    EXPECT_FALSE(test::waitFor(client.enrollDevice(enrol, stranger.access, cloud.url()), 20000));
    // The same request now passes with the owner's token, and puts on the roster the device that
    // is deleted below.
    EXPECT_TRUE(test::waitFor(client.bindDevice(store.storeId, "dev-x", "key-x", owner.access, cloud.url()), 20000));
    // A roster change through inspection raises the version too.
    const auto version = roster(store.storeId)["rosterVersion"].get<long long>();
    ASSERT_EQ(cloudCall("DELETE", cloud.url() + "/standin/roster/" + store.storeId + "/devices/dev-x").status, 200);
    // The version was read just before the deletion, so one change must raise it by exactly one.
    EXPECT_EQ(roster(store.storeId)["rosterVersion"], version + 1);
}

// The demonstration nonce leads to a fixed store id, which the program knows beforehand, while
// other nonces get ids of their own.
TEST_F(AccountsCloud, TheDemonstrationNonceStaysTheFrames) {
    OnboardRequest demo;
    demo.nonce = utils::kDemoOnboardNonce;
    demo.deviceId = "dev-demo";
    demo.publicKey = "key";
    demo.name = "Another name";
    const OnboardResult linked = test::waitFor(client.onboard(demo, cloud.url()), 20000);
    EXPECT_EQ(linked.storeId, utils::kDemoCloudStoreId);
    OnboardRequest mine = demo;
    // Nothing but the nonce differs from the first request, so the nonce alone decides which store
    // is answered.
    mine.nonce = "nonce-mine";
    EXPECT_NE(test::waitFor(client.onboard(mine, cloud.url()), 20000).storeId, utils::kDemoCloudStoreId);
}

} // namespace
} // namespace glimmerpad::test

namespace glimmerpad::test {
namespace {

// Not a fixture test, because the demo option must be set before the cloud is built and the
// fixture builds its cloud without it.
TEST(AccountsDemonstration, TheDemonstrationOwnerSignsInWithTheStoresAddress) {
    StandinCloud::Options options;
    options.demo = true;
    StandinCloud cloud(std::move(options));
    network::AccountsClient client;
    test::waitFor(client.login(utils::kDemoOwnerEmail, cloud.url()), 20000);
    const auto codes = jsonOf(cloudCall("GET", cloud.url() + "/standin/accounts/codes"));
    // Asked without an address, the route lists the codes of all accounts, so one entry means that
    // only this login made a code.
    ASSERT_EQ(codes["codes"].size(), 1u);
    const auto tokens = test::waitFor(
        client.verifyOtp(utils::kDemoOwnerEmail, codes["codes"][0]["code"].get<std::string>(), cloud.url()), 20000);
    ASSERT_TRUE(tokens);
    const network::MeResult me = test::waitFor(client.me(tokens->access, cloud.url()), 20000);
    EXPECT_EQ(me.userId, utils::kDemoOwnerAccountId);
    ASSERT_EQ(me.stores.size(), 1u);
    EXPECT_EQ(me.stores[0].storeId, utils::kDemoCloudStoreId);
    EXPECT_EQ(me.stores[0].role, "owner");
    const auto link = jsonOf(cloudCall("GET", cloud.url() + "/standin/booking-link"));
    EXPECT_EQ(link["slugs"][0]["slug"], utils::kDemoBookingSlug);
}

// Each post sets the whole script for one address, so what a later post leaves out goes back to
// the account's own answer. The steps below build on each other and must keep their order.
TEST_F(AccountsCloud, AScriptSetsWhatOneAddressIsAnsweredAndAnEmptyOneTakesItAway) {
    const auto post = [this](const ordered_json& body) {
        return cloudCall("POST", cloud.url() + "/standin/accounts/sign-in-script", body.dump());
    };
    // The array is spelled out so that the nested braces cannot be taken for an object. The second
    // store has an empty name and a null organization, to cover values that may be missing.
    const ordered_json stores = ordered_json::array(
        {{{"storeId", "s1"}, {"storeCode", "A01"}, {"name", "Alpha"}, {"active", true}, {"organizationId", "o1"},
          {"role", "owner"}},
         {{"storeId", "s2"}, {"storeCode", "B02"}, {"name", ""}, {"active", true}, {"organizationId", nullptr},
          {"role", "manager"}}});
    // The second organization has no name and no stores. Its empty list needs the array call,
    // since empty braces would build an empty object.
    const ordered_json orgs = ordered_json::array(
        {{{"organizationId", "o1"}, {"name", "Salon"}, {"role", "owner"}, {"isOwner", true}, {"storeIds", {"s1"}}},
         {{"organizationId", "o2"}, {"role", "owner"}, {"isOwner", true}, {"storeIds", ordered_json::array()}}});
    ASSERT_EQ(post({{"email", "Script@Example.com"}, {"stores", stores}, {"organizations", orgs}}).status, 200);

    // The script was posted with capitals and the sign-in uses lower case, so the address must
    // match without regard to case.
    SessionTokens tokens = signIn("script@example.com");
    MeResult me = test::waitFor(client.me(tokens.access, cloud.url()), 20000);
    ASSERT_EQ(me.stores.size(), 2u);
    EXPECT_EQ(me.stores[0].name, "Alpha");
    EXPECT_EQ(me.stores[1].role, "manager");
    // The null in the script must arrive as an empty optional, not as an empty id.
    EXPECT_FALSE(me.stores[1].organizationId);
    ASSERT_TRUE(me.organizations);
    ASSERT_EQ(me.organizations->size(), 2u);
    EXPECT_EQ((*me.organizations)[0].name, "Salon");
    EXPECT_FALSE((*me.organizations)[1].name) << "an organization without a name";

    // null: an answer without organizations, as an older cloud gives.
    ASSERT_EQ(post({{"email", "script@example.com"}, {"organizations", nullptr}}).status, 200);
    // The token from before the change still serves: the script is looked up at each answer and is
    // not fixed at sign-in. This one names no stores, so the account's own list comes back, which
    // is empty.
    me = test::waitFor(client.me(tokens.access, cloud.url()), 20000);
    EXPECT_FALSE(me.organizations);
    EXPECT_TRUE(me.stores.empty()) << "the account's own stores again";

    // A status for the code check: a 429 reaches the device as a rate limit.
    ASSERT_EQ(post({{"email", "script@example.com"}, {"status", 429}}).status, 200);
    // The scripted status does not stop the login, so there is a code for the check to refuse.
    test::waitFor(client.login("script@example.com", cloud.url()), 20000);
    // Caught by hand and not with EXPECT_THROW, because the status the exception carries is
    // checked too.
    try {
        (void)test::waitFor(client.verifyOtp("script@example.com", codeFor("script@example.com"), cloud.url()), 20000);
        ADD_FAILURE() << "the scripted status was not answered";
    } catch (const AccountsException& e) {
        EXPECT_EQ(e.status(), 429);
    }

    // An address with nothing else takes its script away.
    ASSERT_EQ(post({{"email", "script@example.com"}}).status, 200);
    // No new login came in between, so this is the code issued before the 429: the scripted
    // refusal did not use it up.
    EXPECT_TRUE(test::waitFor(client.verifyOtp("script@example.com", codeFor("script@example.com"), cloud.url()), 20000))
        << "the script is gone";

    // Each body breaks one rule: text that is not an address, stores that are no list,
    // organizations that are not objects, and a scripted status of 200.
    for (const ordered_json& bad : {ordered_json{{"email", "nobody"}}, ordered_json{{"email", "a@b.c"}, {"stores", 3}},
                                    ordered_json{{"email", "a@b.c"}, {"organizations", {1, 2}}},
                                    ordered_json{{"email", "a@b.c"}, {"status", 200}}}) {
        // Adds the body to a failure message, which would otherwise not show which of the four was
        // accepted.
        SCOPED_TRACE(bad.dump());
        EXPECT_EQ(post(bad).status, 400);
    }
}

} // namespace
} // namespace glimmerpad::test
