/*
 * Drives the loyalty screen's view model against an in-memory store, so a test can see both what
 * was sent and what the screen then shows. The view model reaches the store through a set of
 * callbacks: points are read from a key map, each write is logged before it can be refused, and
 * tiers come from a plain list. A test may seed the store first, then opens the desk, which builds
 * the view model and waits for both loads, and only then edits texts or saves. Toasts are
 * collected as they appear, since a save reports its outcome there. The last test also loads the
 * QML page over the same view model.
 */
#include "core/network/http/api_error.h"
#include "features/gift_cards/presentation/loyalty_screen_view_model.h"
#include "qml_harness.h"
#include "ready_task.h"
#include "screen_rig.h"
#include "shared/ui/app_toast.h"
#include "wait.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::gift_cards;

namespace {

// The store's points keys and tiers as a primary would keep them; a write can be refused.
struct LoyaltyStore {
    // A key that is absent means never saved: the read then leaves that field of LoyaltyPoints at
    // its default.
    std::map<std::string, double> keys;
    // Holds attempted writes in order, refused ones included, so its size counts what was sent and
    // not what was stored.
    std::vector<std::string> writes;
    // Stays in force until a test changes it; while empty it equals no key, so every write goes
    // through.
    std::optional<std::string> refuse; // the key whose write fails
    std::vector<models::MembershipTierDto> tiers;
    std::vector<std::string> tierCalls;

    // Logs the key before looking at refuse, and on refusal returns a failed task with a
    // connection error and leaves the old value in keys. A test can therefore tell "sent but
    // refused" from "not sent".
    QCoro::Task<> write(const std::string& key, double v) {
        writes.push_back(key);
        if (refuse == key)
            return test::failed<void>(std::make_exception_ptr(
                network::ApiError(network::ApiErrorKind::connectionError, {}, std::nullopt, "down")));
        keys[key] = v;
        return test::ready();
    }

    // The callbacks capture this store by pointer, so it must stay in place and outlive the view
    // model that holds them.
    LoyaltyPorts ports() {
        LoyaltyPorts p;
        p.readPoints = [this] {
            LoyaltyPoints points;
            if (keys.count("loyaltyEnabled"))
                points.enabled = keys["loyaltyEnabled"] != 0;
            if (keys.count("loyaltyEarnPointsPerDollar"))
                points.earnPerDollar = keys["loyaltyEarnPointsPerDollar"];
            if (keys.count("loyaltyRedeemPointsPerDollar"))
                points.redeemPerDollar = keys["loyaltyRedeemPointsPerDollar"];
            if (keys.count("loyaltyMinRedeemPoints"))
                points.minRedeem = static_cast<std::int64_t>(keys["loyaltyMinRedeemPoints"]);
            return test::ready(points);
        };
        p.setEnabled = [this](bool v) { return write("loyaltyEnabled", v ? 1 : 0); };
        p.setEarn = [this](double v) { return write("loyaltyEarnPointsPerDollar", v); };
        p.setRedeem = [this](double v) { return write("loyaltyRedeemPointsPerDollar", v); };
        p.setMinRedeem = [this](std::int64_t v) { return write("loyaltyMinRedeemPoints", static_cast<double>(v)); };
        p.fetchTiers = [this] { return test::ready(tiers); };
        p.createTier = [this](QString name, Money minSpend, double rate, QString color) {
            tierCalls.push_back("create " + name.toStdString());
            models::MembershipTierDto t;
            // Ids start from the list size plus 10, so with only Gold present the first created
            // tier gets 11 and can't collide with Gold's id 1.
            t.id = static_cast<std::int64_t>(tiers.size()) + 10;
            t.name = name;
            t.minSpend = minSpend;
            t.discountRate = rate;
            t.colorHex = color;
            tiers.push_back(t);
            return test::ready(t.id);
        };
        // Only logs the call. The stored tier keeps its old figures, so a test must check
        // tierCalls and not the list read back.
        p.updateTier = [this](std::int64_t id, QString name, Money, double, QString) {
            tierCalls.push_back("update " + std::to_string(id) + " " + name.toStdString());
            return test::ready();
        };
        p.deleteTier = [this](std::int64_t id) {
            tierCalls.push_back("delete " + std::to_string(id));
            return test::ready();
        };
        return p;
    }
};

// Members are destroyed in reverse order: the harness goes before the view model its QML points
// to, and the view model goes before the store and toast it was given. Keep that order when adding
// members.
struct LoyaltyDesk {
    test::ScreenRig rig;
    AppToast toast{nullptr};
    LoyaltyStore store;
    std::vector<QString> toasts;
    std::unique_ptr<LoyaltyScreenViewModel> vm;
    test::QmlHarness harness{QSize(1180, 820)};

    LoyaltyDesk() {
        toast.attachHost();
        // The signal also comes when the current toast changes to none, so only a change that
        // leaves one showing is recorded.
        QObject::connect(&toast, &AppToast::currentChanged, [this] {
            if (toast.showing())
                toasts.push_back(toast.message());
        });
        models::MembershipTierDto gold;
        gold.id = 1;
        gold.name = "Gold";
        gold.minSpend = Money::fromCents(50000);
        gold.discountRate = 0.10;
        gold.colorHex = "#C9A96E";
        // Seeded with 50000 cents and a rate of 0.10, which the page shows as $500+ and 10%. The
        // duplicate cases below depend on these two figures.
        store.tiers.push_back(gold);
    }
    settings::StaffAdminServices services() {
        settings::StaffAdminServices s;
        s.screen = rig.services();
        s.screen.toast = &toast;
        // Every permission is granted, so no result here depends on staff rights.
        s.holds = [](Permission) { return true; };
        return s;
    }
    // Kept apart from the constructor so a test can put keys in the store before the first read.
    // Points and tiers load separately, so both must have settled before a test touches the
    // fields.
    void open() {
        vm = std::make_unique<LoyaltyScreenViewModel>(services(), store.ports());
        ASSERT_TRUE(test::waitUntil([&] { return !vm->pointsLoading() && vm->tiersState() != "loading"; }));
    }
};

} // namespace

TEST(LoyaltyScreen, ShowsTheDefaultsAndSavesTheFourKeysInOrder) {
    LoyaltyDesk d;
    d.open();
    EXPECT_FALSE(d.vm->pointsEnabled());
    // The store has no keys yet, so these are the defaults as text: the two rates carry one
    // decimal, the minimum is a whole number.
    EXPECT_EQ(d.vm->earnText(), "1.0");
    EXPECT_EQ(d.vm->redeemText(), "100.0");
    EXPECT_EQ(d.vm->minText(), "0");
    // The fields' filters.
    d.vm->setEarnText("1.234");
    EXPECT_EQ(d.vm->earnText(), "1.23");
    d.vm->setRedeemText("abc");
    EXPECT_EQ(d.vm->redeemText(), "");
    d.vm->setMinText("5x0");
    // The filter drops the character that isn't a digit and keeps those after it, so "5x0" becomes
    // 50 and not 5.
    EXPECT_EQ(d.vm->minText(), "50");
    d.vm->setEarnText("");
    // The toggle and the save together may send loyaltyEnabled only once, as the exact list of
    // four writes below requires.
    test::waitFor(d.vm->runTogglePoints(true));
    test::waitFor(d.vm->runSavePoints());
    EXPECT_EQ(d.store.writes, (std::vector<std::string>{"loyaltyEnabled", "loyaltyEarnPointsPerDollar", "loyaltyRedeemPointsPerDollar",
                                                        "loyaltyMinRedeemPoints"}));
    EXPECT_EQ(d.store.keys["loyaltyEarnPointsPerDollar"], 1.0) << "an empty earn text writes 1";
    // The redeem text was emptied by the "abc" above, so its fallback of 100 is written, just as
    // the empty earn text falls back to 1.
    EXPECT_EQ(d.store.keys["loyaltyRedeemPointsPerDollar"], 100.0);
    EXPECT_EQ(d.store.keys["loyaltyMinRedeemPoints"], 50.0);
    ASSERT_FALSE(d.toasts.empty());
    EXPECT_EQ(d.toasts.back(), "Points settings saved");
}

TEST(LoyaltyScreen, ARefusedThirdWriteStopsTheRestAndShowsWhatIsStored) {
    LoyaltyDesk d;
    // 80 differs from both the default of 100 and the 50 typed later, so the value shown at the
    // end proves where it came from.
    d.store.keys["loyaltyRedeemPointsPerDollar"] = 80;
    d.open();
    // Set after opening, so only the save meets the refusal.
    d.store.refuse = "loyaltyRedeemPointsPerDollar";
    d.vm->setEarnText("2");
    d.vm->setRedeemText("50");
    d.vm->setMinText("10");
    test::waitFor(d.vm->runSavePoints());
    // The log holds the enabled key, the earn key and the refused redeem key; the minimum comes
    // after them and is never reached.
    EXPECT_EQ(d.store.writes.size(), 3u) << "the fourth is not sent";
    EXPECT_EQ(d.store.keys.count("loyaltyMinRedeemPoints"), 0u);
    // The saving flag must drop on failure too.
    EXPECT_FALSE(d.vm->pointsSaving());
    ASSERT_FALSE(d.toasts.empty());
    EXPECT_EQ(d.toasts.back(), "Couldn't save. Check the connection to the main device and try again.");
    // Polled, as the re-read may finish later than the save task. The typed 50 gives way to the
    // stored 80.
    ASSERT_TRUE(test::waitUntil([&] { return d.vm->redeemText() == "80.0"; })) << "the stored values read back";
    // The earn write came before the refused one and is not rolled back, so 2 is now the stored
    // value, while the minimum returns to its default because its key was never written.
    EXPECT_EQ(d.vm->earnText(), "2.0");
    EXPECT_EQ(d.vm->minText(), "0");
}

TEST(LoyaltyScreen, TierFormChecksDuplicatesAndRanges) {
    LoyaltyDesk d;
    d.open();
    ASSERT_EQ(d.vm->tiers().size(), 1);
    EXPECT_EQ(d.vm->tiers().front().toMap().value("detail").toString(), "$500+ spend · 10% discount");
    struct Case {
        const char* name;
        const char* min;
        const char* discount;
        bool sent;
        bool duplicate;
    };
    // Twin repeats both of Gold's figures and is refused as a duplicate; Plus shares only the $500
    // and is sent, so both figures must match. Top shows that a threshold of 0 and a discount of
    // 100 are still allowed, and Over that 101 is not. An empty threshold and a name of blanks are
    // refused without the duplicate message.
    const Case cases[] = {
        {"Twin", "500", "10", false, true},   {"Plus", "500", "15", true, false}, {"Top", "0", "100", true, false},
        {"Over", "10", "101", false, false},  {"Empty", "", "5", false, false},   {"  ", "20", "5", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log grows over the loop, so a send is seen as growth past this count.
        const std::size_t before = d.store.tierCalls.size();
        // Without this, the duplicate message from Twin would still be last in the list for a
        // later case that shows no toast.
        d.toasts.clear();
        d.vm->openAdd();
        d.vm->setFormName(c.name);
        d.vm->setFormMinSpend(c.min);
        d.vm->setFormDiscount(c.discount);
        test::waitFor(d.vm->runSaveTier());
        EXPECT_EQ(d.store.tierCalls.size() > before, c.sent);
        const bool dupToast = !d.toasts.empty() && d.toasts.back().startsWith("A tier with this Spend threshold");
        EXPECT_EQ(dupToast, c.duplicate);
        // A refused form stays open with its input; the next case's openAdd and three setters then
        // replace it.
        EXPECT_EQ(d.vm->formOpen(), !c.sent);
    }
    // Editing Gold itself with its own figures is no duplicate.
    d.vm->openEdit(1);
    // The form turns 50000 cents and the rate 0.10 back into plain "500" and "10", the same form a
    // user types.
    EXPECT_EQ(d.vm->formMinSpend(), "500");
    EXPECT_EQ(d.vm->formDiscount(), "10");
    test::waitFor(d.vm->runSaveTier());
    EXPECT_EQ(d.store.tierCalls.back(), "update 1 Gold");
}

TEST(LoyaltyScreen, ShortAmountsAndShots) {
    struct Case {
        double x;
        const char* text;
    };
    // Below a thousand the number stays whole; from there it shortens to k, with a decimal only
    // when needed: 1200 gives 1.2k, but 2000 gives 2k and not 2.0k.
    for (const Case& c : {Case{499, "499"}, Case{200, "200"}, Case{1200, "1.2k"}, Case{2000, "2k"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(loyaltyShortAmount(c.x), QString(c.text));
    }
    EXPECT_EQ(loyaltyTierDetail(Money::fromCents(20000), 0.05), "$200+ spend · 5% discount");
    LoyaltyDesk d;
    d.open();
    // QML gets a bare pointer; the desk's unique_ptr still owns the view model.
    ASSERT_TRUE(d.harness.load("features/gift_cards/presentation/LoyaltyScreen.qml", {{"vm", QVariant::fromValue(d.vm.get())}}));
    QCoreApplication::processEvents();
    const QString shown = test::visibleText(d.harness.root());
    EXPECT_TRUE(shown.contains("Gold"));
    EXPECT_TRUE(shown.contains("$500+ spend · 10% discount"));
    d.harness.shotEveryLook("loyalty_page");
    d.vm->openEdit(1);
    // Lets queued work run after the form opens, so the text read next includes it.
    QCoreApplication::processEvents();
    EXPECT_TRUE(test::visibleText(d.harness.root()).contains("Edit Tier"));
    d.harness.shotEveryLook("loyalty_tier_form");
}
