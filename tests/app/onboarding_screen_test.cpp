// The first-run wizard in the program's own window, over a new primary and the stand-in cloud,
// walked as a new owner walks it: taps and typing from the welcome page to "Go To Dashboard", then
// the rows the store holds.

#include "app/boot/app_shell.h"
#include "app/router/app_router.h"
#include "boot_fixture.h"
#include "core/database/app_database.h"
#include "core/database/app_database_run.h"
#include "core/storage/secure_credential_store.h"
#include "core/device/device_preferences.h"
#include "fakes/standin_cloud.h"
#include "features/onboarding/data/onboarding_draft.h"
#include "qml_harness.h"
#include "ready_task.h"
#include "shared/boot/app_context.h"
#include "shared/l10n/app_localizations.h"
#include "wait.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>

using namespace glimmerpad;
using glimmerpad::boot::AppShell;
using glimmerpad::test::visibleText;

namespace {

// The program takes ownership of the store it is given. This wrapper lets it own something while
// the contents stay in the fixture's shared secrets, where the test put the cached key and
// certificate.
struct WizardSecrets final : storage::SecureCredentialStore {
    std::shared_ptr<storage::InMemorySecureStore> s;
    std::optional<std::string> read(const std::string& k) override { return s->read(k); }
    void write(const std::string& k, const std::string& v) override { s->write(k, v); }
    void remove(const std::string& k) override { s->remove(k); }
};

// Declaration order matters for teardown: the harness is destroyed before the shell, so the window
// goes before the object its QML is bound to, and the shell goes before the environment, secrets
// and cloud it uses.
struct Wizard : ::testing::Test {
    test::StandinCloud cloud;
    test::BootEnvironment env;
    std::shared_ptr<storage::InMemorySecureStore> secrets = std::make_shared<storage::InMemorySecureStore>();
    AppShell shell;
    test::QmlHarness harness;
    bool online = true;

    void SetUp() override {
        setActiveLanguage(AppLanguage::English);
        test::useCachedLanKey(*secrets, "shell");
        test::useCachedCertificate(*secrets, "shell");
        env.secureStore = [this](const QString&) {
            auto store = std::make_unique<WizardSecrets>();
            store->s = secrets;
            return std::unique_ptr<storage::SecureCredentialStore>(std::move(store));
        };
        // The shell is made in C++, not by QML, so it has no QML context of its own. Giving it the
        // root context lets code that starts from the shell find the engine.
        QQmlEngine::setContextForObject(&shell, harness.view().engine()->rootContext());
        // With automatic start off, open() decides when the program starts and can wait for it.
        shell.setAutoStart(false);
        shell.setHostBridge(&env.bridge);
        shell.setEnvironment([this](HostBridge&) {
            boot::RootEnvironment e = env.environment();
            e.cloudAddress = cloud.url();
            return e;
        });
    }
    void TearDown() override {
        // The root is taken out of the shell and retired while the cloud, environment and secrets
        // are still alive.
        test::retire(shell.takeRoot());
        setActiveLanguage(AppLanguage::English);
    }
    void open() {
        // The window is loaded first, with the shell as a property, and the program starts after
        // that. A failed assertion leaves only open(), so the test checks the location right
        // afterwards.
        ASSERT_TRUE(harness.load(QStringLiteral("app/AppRoot.qml"), {{QStringLiteral("shell"), QVariant::fromValue<QObject*>(&shell)}}));
        test::waitFor(shell.start(), 30000);
        ASSERT_TRUE(shell.root());
        // The device's network as the test sets it, read at each check.
        shell.root()->context().override(boot::providers::onlineCheck, std::function<QCoro::Task<bool>()>([this] {
                                             return test::ready(online);
                                         }));
    }
    router::AppRouter* router() { return shell.router(); }
    bool at(const char* location) {
        // The router can be null while the program is still starting, so it is fetched and checked
        // on each poll.
        return test::waitUntil([&] { return router() && router()->location() == QString::fromLatin1(location); }, 15000);
    }
    // Only visible items are found, so a null result means either hidden or not there.
    QQuickItem* shown(const QString& name) { return test::findVisibleItem(harness.view().contentItem(), name); }
    bool appears(const char* name) {
        return test::waitUntil([&] { return shown(QString::fromLatin1(name)) != nullptr; });
    }
    QString windowText() { return visibleText(harness.view().contentItem()); }
    bool showsText(const QString& text) {
        return test::waitUntil([&] { return windowText().contains(text); });
    }
    void tap(const char* name) {
        QQuickItem* item = shown(QString::fromLatin1(name));
        ASSERT_TRUE(item) << name;
        harness.click(item);
    }
    // The tap area of a kit button or card by its object name.
    void press(const char* name, const char* tapArea = nullptr) {
        QQuickItem* item = shown(QString::fromLatin1(name));
        ASSERT_TRUE(item) << name;
        // When the inner tap area is not found, the click goes to the outer item instead of
        // failing.
        if (tapArea)
            if (QQuickItem* inner = test::findVisibleItem(item, QString::fromLatin1(tapArea)))
                item = inner;
        harness.click(item);
    }
    void type(const char* field, const QString& text) {
        // The tap gives the field focus, since the key clicks go to the window and land wherever
        // focus is. Text is sent one byte at a time, so keep it to plain ASCII.
        tap(field);
        for (const char c : text.toLatin1())
            QTest::keyClick(&harness.view(), c);
    }
    void typePin(const char* pin) {
        // Keypad rows 1 2 3 / 4 5 6 / 7 8 9 / C 0 backspace.
        for (const char* c = pin; *c; ++c) {
            // The digit becomes a row and column counted from zero: 4 gives 3/3 = 1 and 3%3 = 0,
            // so r1c0, and 8 gives r2c1. Zero does not fit the formula and sits at r3c1. Only
            // digits may be passed.
            const int digit = *c - '0';
            const QString slot = digit == 0 ? QStringLiteral("r3c1")
                                            : QStringLiteral("r%1c%2").arg((digit - 1) / 3).arg((digit - 1) % 3);
            QQuickItem* key = shown(QStringLiteral("onboardingPinKey_") + slot);
            ASSERT_TRUE(key) << *c;
            harness.click(key);
        }
        // The entry is read a moment after its fourth digit: the pad takes digits again once its dots are empty.
        EXPECT_TRUE(test::waitUntil([&] {
            QQuickItem* panel = shown(QStringLiteral("onboardingPinPanel"));
            // Either outcome ends the wait: the dots are empty again for another entry, or the
            // keypad has gone because the PIN was accepted. Typing sooner could lose digits.
            return panel && (panel->property("filled").toInt() == 0 || !panel->property("keypadVisible").toBool());
        }));
    }
    std::optional<std::string> setting(const char* key) {
        return test::waitFor(shell.root()->context().read(boot::providers::appSetting)(key));
    }
    template <class T>
    T storeValue(const std::string& sql) {
        // The query is captured by value, so the task holds its own copy. T must match the stored
        // type exactly, std::int64_t for integers and std::string for text, or std::get throws. No
        // value gives T{}, that is 0 or an empty string.
        return test::waitFor(shell.root()->database()->run([sql](db::AppDatabase& d) {
            const auto v = d.selectValue(sql);
            return v ? std::get<T>(*v) : T{};
        }));
    }
};

} // namespace

TEST_F(Wizard, ANewOwnerWalksFromTheWelcomePageToTheDashboardAndTheStoreHoldsWhatWasTyped) {
    open();
    ASSERT_TRUE(at("/onboarding")) << "a new primary opens the wizard";
    ASSERT_TRUE(appears("welcomeStep"));
    EXPECT_TRUE(showsText(QStringLiteral("Set up a new store")));
    EXPECT_FALSE(windowText().contains(QStringLiteral("not available yet")));
    harness.shotEveryScript(QStringLiteral("onboarding_welcome"));

    press("welcomeSetUpNewStore", "onboardingChoiceTap");
    ASSERT_TRUE(appears("storeInfoStep"));
    EXPECT_TRUE(showsText(QStringLiteral("01 Store Information")));

    // Next on an empty page keeps it and shows every fault.
    press("onboardingNext", "onboardingCtaTap");
    // The first check waits for the messages to appear. The ones after it read the window once,
    // because all faults are shown by the same press.
    EXPECT_TRUE(showsText(QStringLiteral("Please enter your store name")));
    EXPECT_TRUE(windowText().contains(QStringLiteral("Phone number is required")));
    EXPECT_TRUE(windowText().contains(QStringLiteral("Please select a state")));
    EXPECT_TRUE(shown(QStringLiteral("storeInfoStep")));
    harness.shotEveryScript(QStringLiteral("onboarding_store_info_errors"));

    type("field-store-name", QStringLiteral("Glow Beauty"));
    type("field-store-phone", QStringLiteral("2125550100"));
    type("field-store-street", QStringLiteral("12 Oak Ave"));
    type("field-store-suite", QStringLiteral("Unit 5"));
    type("field-store-city", QStringLiteral("Springfield"));
    type("field-store-zip", QStringLiteral("62704"));
    // Ten bare digits were typed, and the field itself must hold the formatted text; the same form
    // is expected in the database at the end.
    EXPECT_EQ(test::findVisibleItem(harness.view().contentItem(), QStringLiteral("field-store-phone"))->property("text"),
              QStringLiteral("(212) 555-0100"))
        << "the phone is shown formatted as it is typed";
    press("field-store-state", "onboardingSelectTap");
    ASSERT_TRUE(appears("onboardingSelectOption_4"));
    tap("onboardingSelectOption_4");   // California
    EXPECT_TRUE(showsText(QStringLiteral("California")));
    // Filling in the name must also have cleared its earlier error message.
    EXPECT_FALSE(windowText().contains(QStringLiteral("Please enter your store name")));
    harness.shotEveryLook(QStringLiteral("onboarding_store_info_filled"));

    press("onboardingNext", "onboardingCtaTap");
    ASSERT_TRUE(appears("ownerAccountStep"));
    EXPECT_TRUE(showsText(QStringLiteral("02 Owner Account")));
    type("field-owner-name", QStringLiteral("Mia Chen"));
    type("field-owner-email", QStringLiteral("mia@glow.test"));
    // Next before a PIN is set asks for one.
    press("onboardingNext", "onboardingCtaTap");
    EXPECT_TRUE(showsText(QStringLiteral("Please set a 4-digit PIN")));
    // A second entry that differs starts over.
    typePin("4821");
    EXPECT_TRUE(showsText(QStringLiteral("Confirm PIN")));
    // One digit differs from the first entry, which discards both. The next 4821 therefore counts
    // as a first entry and asks for confirmation again, and only the one after that sets the PIN.
    typePin("4820");
    EXPECT_TRUE(showsText(QStringLiteral("PINs do not match. Please try again")));
    typePin("4821");
    EXPECT_TRUE(showsText(QStringLiteral("Confirm PIN")));
    harness.shotEveryScript(QStringLiteral("onboarding_owner_pin"));
    typePin("4821");
    EXPECT_TRUE(showsText(QStringLiteral("PIN set")));
    EXPECT_TRUE(appears("ownerPinDone"));

    press("onboardingNext", "onboardingCtaTap");
    ASSERT_TRUE(appears("serviceFlowStep"));
    EXPECT_TRUE(showsText(QStringLiteral("03 How does your shop run?")));
    EXPECT_TRUE(test::findVisibleItem(shown(QStringLiteral("serviceMode_appointmentOnly")), QStringLiteral("serviceModeCheck")))
        << "a new draft shows Appointment-only selected";
    // The selected card follows the switches: walkInQueue with auto-start off shows as
    // directSeatPrep. The stored row keeps operating_mode "walkInQueue" and differs only in
    // auto_start_service = 0, as checked at the end.
    tap("serviceMode_walkInQueue");
    // Turning one switch off moves the selection to the card those switches match.
    tap("serviceAutoStart");
    EXPECT_TRUE(test::waitUntil([&] {
        return test::findVisibleItem(shown(QStringLiteral("serviceMode_directSeatPrep")), QStringLiteral("serviceModeCheck"));
    }));
    harness.shotEveryScript(QStringLiteral("onboarding_service_flow"));

    press("onboardingNext", "onboardingCtaTap");
    ASSERT_TRUE(appears("menuIntroStep"));
    EXPECT_TRUE(showsText(QStringLiteral("04 You're All Set!")));
    harness.shotEveryScript(QStringLiteral("onboarding_all_set"));

    // Offline: the toast says so and nothing is created.
    online = false;
    // The page and its draft stay as they are after the refusal, so the second press below
    // finishes with the same data and nothing is typed again.
    press("onboardingFinish", "onboardingCtaTap");
    EXPECT_TRUE(showsText(QStringLiteral("Network required to finish setup. Connect and try again.")));
    EXPECT_TRUE(appears("onboarding-offline-banner"));
    harness.shotEveryScript(QStringLiteral("onboarding_offline_toast"));
    EXPECT_EQ(setting("onboarding_complete"), std::nullopt);
    EXPECT_TRUE(cloud.requestsTo("POST", "/v1/onboard").empty());

    online = true;
    press("onboardingFinish", "onboardingCtaTap");
    // The finish signs the owner in, so the wizard leads straight to the dashboard and not to the
    // PIN screen.
    ASSERT_TRUE(at("/dashboard")) << windowText().toStdString();

    EXPECT_EQ(setting("onboarding_complete"), "true");
    EXPECT_TRUE(setting("store_id"));
    // A new store's outbox is small: the first backup is marked done with no dialog.
    EXPECT_TRUE(test::waitUntil([&] { return setting("first_backup_done") == std::optional<std::string>("true"); }));
    // Exactly one request in total: the offline press sent none and the online press sent one.
    EXPECT_EQ(cloud.requestsTo("POST", "/v1/onboard").size(), 1u);
    EXPECT_EQ(storeValue<std::string>("SELECT store_name FROM store_settings"), "Glow Beauty");
    // The address is put together from the separate fields: street, suite, city, then state and
    // ZIP, with the chosen California written as CA.
    EXPECT_EQ(storeValue<std::string>("SELECT store_address FROM store_settings"), "12 Oak Ave, Unit 5, Springfield, CA 62704");
    EXPECT_EQ(storeValue<std::string>("SELECT store_phone FROM store_settings"), "(212) 555-0100");
    EXPECT_EQ(storeValue<std::string>(
                  "SELECT s.name FROM staff s JOIN roles r ON r.id = s.role_id WHERE r.is_owner = 1"),
              "Mia Chen");
    // The mismatched PIN attempts and the offline press must not have left extra staff rows behind
    // the single owner.
    EXPECT_EQ(storeValue<std::int64_t>("SELECT COUNT(*) FROM staff"), 1);
    EXPECT_EQ(storeValue<std::int64_t>("SELECT auto_assign_staff FROM store_settings"), 1);
    EXPECT_EQ(storeValue<std::int64_t>("SELECT auto_start_service FROM store_settings"), 0);
    EXPECT_EQ(storeValue<std::string>("SELECT operating_mode FROM store_settings"), "walkInQueue");
    // The kept draft went with the finish, and no PIN was ever kept on the device.
    EXPECT_FALSE(env.prefs->get(onboarding::OnboardingDraftStore::kKey));
}
