// The cloud-upload notice: when the primary shows it, closing it through the primary's app
// settings, and what staff see when that write fails.

#include "core/network/client/api_client.h"
#include "core/network/store_fixture.h"
#include "core/observability/obs_event.h"
#include "features/front_desk/presentation/cloud_upload_banner_view_model.h"
#include "features/settings/data/settings_repository.h"
#include "qml_harness.h"
#include "ready_task.h"
#include "screen_rig.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "wait.h"

#include <QQuickItem>

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::checkin;

namespace {

// Answers the account questions from plain fields. An empty status means that nothing was stored,
// while unknown makes the read throw, and the notice has to treat the two differently: the first
// shows it, the second hides it.
struct ScriptedCloudAccount : CloudAccountPort {
    std::optional<QString> status;
    bool unknown = false;
    int registrations = 0;
    QCoro::Task<std::optional<QString>> cloudUserStatus() override {
        if (unknown)
            throw CloudAccountUnavailable();
        co_return status;
    }
    QCoro::Task<bool> registerAccount() override {
        ++registrations;
        // False reports a registration that was not finished, so the notice is expected to stay.
        co_return false;
    }
    QCoro::Task<> completeEnableCloudUpload() override { co_return; }
};

// Refuses every write of the app settings, as a primary that lost its disk would.
struct RefusingDismissal : CloudUploadDismissal {
    QCoro::Task<bool> dismissed() override { co_return false; }
    QCoro::Task<> setDismissed() override {
        // The co_return below is never reached, but it makes this function a coroutine. The
        // exception is therefore kept in the task and surfaces where the caller awaits it, not at
        // the call itself.
        throw std::runtime_error("disk full");
        co_return;
    }
};

// Holds what one notice needs: the primary, the client signed in to it, the toast and the recorded
// reports and taps. The view models hold pointers and callbacks into this object, so it has to
// outlive them; the tests declare it first for that reason.
struct NoticeStore {
    // A primary with an empty store; the device is signed in to it, not to a member.
    test::StoreFixture primary;
    // The lambda reads the pipeline, the certificate fingerprint and the token from primary, which
    // is declared above so that it is constructed before rig and destroyed after it.
    test::ScreenRig rig{{.domainsFromReplies = false, .primary = [this] {
                             test::ScreenRigPrimary link{primary.pipeline, primary.fx.cert.fingerprint, {}};
                             link.headers.set("Content-Type", "application/json");
                             link.headers.set("Authorization", "Bearer " + primary.lanToken);
                             return link;
                         }}};
    std::shared_ptr<network::ApiClient>& client = rig.client;
    AppToast toast{nullptr};
    AppLocalizations& catalogue = rig.catalogue;
    std::vector<obs::ObsEventDraft>& reports = rig.events;
    std::vector<std::string> taps;
    bool isPrimary = true;
    std::shared_ptr<CloudAccountPort> port;
    std::shared_ptr<ScriptedCloudAccount> account = std::make_shared<ScriptedCloudAccount>();

    NoticeStore() { toast.attachHost(); }
    // The real dismissal, which goes through the settings repository to the primary. The callback
    // shares ownership of the repository, so it stays alive for as long as the flag keeps the
    // callback.
    std::shared_ptr<CloudUploadDismissal> stored() {
        auto repository = std::make_shared<settings::SettingsRepository>(client, [] { return nullptr; });
        return std::make_shared<StoredCloudUploadDismissal>(settings::cloudUploadBannerFlag([repository] { return repository; }));
    }
    std::unique_ptr<CloudUploadBannerViewModel> notice(std::shared_ptr<CloudUploadDismissal> dismissal = nullptr) {
        auto services = std::make_shared<ScreenServices>();
        services->client = [c = client] { return c; };
        services->toast = &toast;
        services->localizations = &catalogue;
        services->report = [this](obs::ObsEventDraft d) { reports.push_back(std::move(d)); };
        CloudUploadBannerViewModel::Deps d;
        d.isPrimary = [this] { return isPrimary; };
        // A port set by the test wins over the scripted account. The choice is made when the
        // notice is built, so port has to be set before notice() is called.
        d.account = port ? port : std::shared_ptr<CloudAccountPort>(account);
        // Without a dismissal of its own, a notice gets the stored one, so two notices of the same
        // store share one flag on the primary.
        d.dismissal = dismissal ? std::move(dismissal) : stored();
        d.userAction = [this](const std::string& action, const std::string& screen) { taps.push_back(screen + ":" + action); };
        return std::make_unique<CloudUploadBannerViewModel>(services, std::move(d));
    }
    // Shown once the reads have settled (a hidden notice stays hidden).
    bool shows(CloudUploadBannerViewModel& vm) {
        // The result of the wait is ignored on purpose. A notice that should show ends the wait
        // early, and one that should stay hidden uses up the whole limit of 300 before visible()
        // is read.
        test::waitUntil([&] { return vm.visible(); }, 300);
        return vm.visible();
    }
};

TEST(CloudUploadBanner, ShowsOnThePrimaryUntilRegisteredOrDismissed) {
    struct Case {
        const char* name;
        bool primary;
        std::optional<QString> status;
        bool unknown;
        bool shown;
    };
    const Case cases[] = {
        {"anonymous on the primary", true, QStringLiteral("anonymous"), false, true},
        {"never stored", true, std::nullopt, false, true},
        {"registered", true, QStringLiteral("registered"), false, false},
        {"status not known on this device", true, std::nullopt, true, false},
        {"a secondary", false, QStringLiteral("anonymous"), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh store for each case keeps a dismissal or an account status from reaching the
        // next one. The fields are set before notice() because the view model reads them from then
        // on.
        NoticeStore store;
        store.isPrimary = c.primary;
        store.account->status = c.status;
        store.account->unknown = c.unknown;
        auto vm = store.notice();
        EXPECT_EQ(store.shows(*vm), c.shown);
    }
    EXPECT_FALSE(shouldShowActivateCloudHelpItem(false, std::nullopt));
    EXPECT_TRUE(shouldShowActivateCloudHelpItem(true, QStringLiteral("anonymous")));
    EXPECT_FALSE(shouldShowActivateCloudHelpItem(true, QStringLiteral("registered")));
}

TEST(CloudUploadBanner, ClosingItIsStoredOnThePrimaryForEveryDevice) {
    NoticeStore store;
    store.account->status = QStringLiteral("anonymous");
    auto vm = store.notice();
    ASSERT_TRUE(store.shows(*vm));
    test::QmlHarness harness;
    ASSERT_TRUE(harness.load(QStringLiteral("features/front_desk/presentation/CloudUploadBanner.qml"),
                             {{"vm", QVariant::fromValue(vm.get())}}));
    QQuickItem* root = harness.view().contentItem();
    EXPECT_TRUE(test::visibleText(root).contains(QStringLiteral("Verify your email to unlock cloud backup")));
    harness.shotEveryScript(QStringLiteral("cloud_upload_banner"));

    // The scripted account counts the attempt and answers false. Waiting for the count makes sure
    // the tap reached the account before the notice is checked.
    harness.click(test::findVisibleItem(root, QStringLiteral("headerNoticeAction")));
    ASSERT_TRUE(test::waitUntil([&] { return store.account->registrations == 1; }));
    EXPECT_TRUE(vm->visible()) << "a registration that did not finish leaves the notice";

    harness.click(test::findVisibleItem(root, QStringLiteral("headerNoticeClose")));
    ASSERT_TRUE(test::waitUntil([&] { return !vm->visible(); }));
    EXPECT_EQ(test::findVisibleItem(root, QStringLiteral("headerNoticeBar")), nullptr);
    // Reads the row straight from the primary's database, which shows that the close was written
    // there and not only remembered by the view model.
    EXPECT_EQ(std::get<std::string>(*store.primary.db->selectValue(
                  "SELECT value FROM app_settings WHERE key = 'cloud_upload_banner_dismissed'")),
              "true");
    EXPECT_EQ(store.taps, (std::vector<std::string>{"dashboard:tap_enable_cloud_upload",
                                                    "dashboard:tap_dismiss_cloud_upload_banner"}));

    // Another device of the store reads the same flag.
    auto again = store.notice();
    // The account is still anonymous and the device still the primary, so the stored flag is the
    // one thing that can hide this second notice.
    EXPECT_FALSE(store.shows(*again));
}

TEST(CloudUploadBanner, AFailedCloseKeepsTheNoticeAndSaysSo) {
    NoticeStore store;
    store.account->status = QStringLiteral("anonymous");
    auto vm = store.notice(std::make_shared<RefusingDismissal>());
    ASSERT_TRUE(store.shows(*vm));
    vm->dismiss();
    ASSERT_TRUE(test::waitUntil([&] { return !store.reports.empty(); }));
    EXPECT_TRUE(vm->visible());
    EXPECT_EQ(store.toast.message(), QStringLiteral("Couldn't dismiss — please try again."));
    EXPECT_EQ(store.reports[0].type, "error");
    EXPECT_EQ(store.reports[0].severity, obs::ObsSeverity::warning);
    // The report names the kind of exception and leaves out its text: "disk full" does not appear
    // in the message.
    EXPECT_EQ(store.reports[0].message, "cloud upload banner: dismiss failed (runtime_error)");
    EXPECT_EQ(store.reports[0].context.value("reason", ""), "cloud_upload_banner_dismiss_failed");
    EXPECT_EQ(store.reports[0].context.value("screen", ""), "dashboard");

    // The active language is shared by the whole process, so it is set back to English below. The
    // check between is an EXPECT, which carries on after a failure and still reaches that line.
    setActiveLanguage(AppLanguage::SimplifiedChinese);
    EXPECT_EQ(vm->actionLabel(), QStringLiteral("立即验证"));
    setActiveLanguage(AppLanguage::English);
}

TEST(CloudUploadBanner, TheSettingsAccountOpensTheFlowAndItsEndHidesTheNotice) {
    // Without the flow on the device the status cannot be read: no notice.
    {
        NoticeStore store;
        store.port = std::make_shared<PublishedCloudAccount>(boot::CloudAccount{});
        auto vm = store.notice();
        EXPECT_FALSE(store.shows(*vm));
    }
    NoticeStore store;
    std::optional<std::string> status = "anonymous";
    std::vector<std::string> calls;
    bool enables = false;
    boot::CloudAccount account;
    // The callbacks capture the test's variables by reference, so changing status or enables later
    // changes what the flow answers without building a new account.
    account.userStatus = [&] { return test::ready(status); };
    account.enableCloudUpload = [&] {
        calls.push_back("flow");
        if (enables)
            status = "registered";
        return test::ready(enables);
    };
    account.completeEnableCloudUpload = [&](std::function<bool()> stillShown) {
        // Records what stillShown answers at this moment, so the list tells a completion with the
        // notice on screen from one that came after it had gone.
        calls.push_back(stillShown() ? "complete" : "complete, screen gone");
        return test::ready();
    };
    store.port = std::make_shared<PublishedCloudAccount>(account);
    auto vm = store.notice();
    ASSERT_TRUE(store.shows(*vm));

    // Left without enabling: nothing follows, the notice stays.
    vm->verify();
    ASSERT_TRUE(test::waitUntil([&] { return calls.size() == 1; }));
    EXPECT_TRUE(vm->visible());
    enables = true;
    vm->verify();
    ASSERT_TRUE(test::waitUntil([&] { return !vm->visible(); }));
    // The first verify adds only "flow", because enables was false. The second adds "flow", turns
    // the status to registered and then adds "complete", which makes three entries.
    EXPECT_EQ(calls, (std::vector<std::string>{"flow", "flow", "complete"}));
}

} // namespace
