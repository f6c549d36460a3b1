// The appointment settings hub and the general page as drawn: which tiles, blocks and deposit
// messages a person sees in each state, with the shots of each state.

#include "features/settings/data/settings_providers.h"
#include "features/settings/data/settings_repository.h"
#include "features/settings/data/store_settings_store.h"
#include "features/settings/presentation/appointment_general_settings_view_model.h"
#include "features/settings/presentation/appointment_settings_hub_view_model.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/kit_dialogs.h"
#include "support/qml_harness.h"
#include "features/settings/data/settings_fixture.h"
#include "support/wait.h"

#include "fakes/recording_share_sheet.h"
#include "features/settings/presentation/booking_qr_code.h"
#include "shared/ui/cloud_save_notices.h"

#include <QElapsedTimer>
#include <QImage>

#include <iostream>
#include <QQuickItem>

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using settings::AppointmentGeneralSettingsViewModel;
using settings::Json;

QCoro::Task<std::optional<std::string>> linkOf(std::optional<std::string> link) { co_return link; }

struct ApptScreen {
    SettingsRig rig;
    std::unique_ptr<settings::SettingsProviders> providers;
    std::unique_ptr<QObject> vm;   // goes after the screen that shows it
    QmlHarness harness{QSize(1000, 2200)};
    QPointer<QQuickItem> overlay;
    KitDialogs kit{[this] { return overlay.data(); }};

    ApptScreen() {
        setActiveLanguage(AppLanguage::English);
        harness.toast().attachHost();
    }
    ~ApptScreen() { setActiveLanguage(AppLanguage::English); }

    void hub(Json row) {
        rig.primary->row = std::move(row);
        rig.load();
        providers = std::make_unique<settings::SettingsProviders>(*rig.store, rig.timers.factory());
        vm = std::make_unique<settings::AppointmentSettingsHubViewModel>(providers.get());
        ASSERT_TRUE(harness.load(QStringLiteral("features/settings/presentation/AppointmentSettingsScreen.qml"),
                                 {{"vm", QVariant::fromValue(vm.get())}, {"pageRouter", QVariant::fromValue<QObject*>(nullptr)}}));
    }
    // With `loaded` false the store settings are not read yet when the page opens.
    std::optional<std::string> link;
    std::shared_ptr<RecordingShareSheet> sheet = std::make_shared<RecordingShareSheet>();
    AppointmentGeneralSettingsViewModel* general(Json row, bool loaded = true) {
        rig.primary->row = std::move(row);
        if (loaded)
            rig.load();
        AppointmentGeneralSettingsViewModel::Deps d;
        d.services.dialogs = &kit;
        d.services.client = [c = rig.client] { return c; };
        d.services.toast = &harness.toast();
        d.repository = [this] { return rig.repo; };
        d.holds = [](Permission) { return true; };
        d.uses24Hour = [] { return true; };
        d.bookingUrl = [this] { return linkOf(link); };
        d.shareSheet = sheet;
        d.activeServices = []() -> QCoro::Task<std::vector<models::ServiceDto>> {
            models::ServiceDto cut;
            cut.id = 1;
            cut.name = "Cut";
            cut.bookingDepositRequired = true;
            cut.bookingDepositMode = "fixed";
            cut.bookingDepositValue = 1250;
            models::ServiceDto consult;
            consult.id = 2;
            consult.name = "Consult";
            consult.priceType = "open";
            co_return std::vector<models::ServiceDto>{cut, consult};
        };
        d.activeStaff = []() -> QCoro::Task<std::vector<staff::StaffDto>> {
            staff::StaffDto grace;
            grace.id = 2;
            grace.name = "Grace Whitfield";
            grace.roleName = "Manager";
            grace.bookingDepositRequired = true;
            staff::StaffDto mia;
            mia.id = 3;
            mia.name = "Mia Chen";
            mia.roleName = "Stylist";
            co_return std::vector<staff::StaffDto>{grace, mia};
        };
        auto page = std::make_unique<AppointmentGeneralSettingsViewModel>(std::move(d));
        AppointmentGeneralSettingsViewModel* raw = page.get();
        vm = std::move(page);
        EXPECT_TRUE(harness.load(QStringLiteral("features/settings/presentation/AppointmentGeneralSettingsScreen.qml"),
                                 {{"vm", QVariant::fromValue(raw)}, {"pageRouter", QVariant::fromValue<QObject*>(nullptr)}}));
        overlay = harness.root();
        if (!loaded)
            return raw;
        EXPECT_TRUE(waitUntil([raw] { return raw->loaded(); }));
        EXPECT_TRUE(drainEvents());
        return raw;
    }
    QString text() { return visibleText(harness.root()); }
    QString overlayText() {
        for (QQuickItem* child : harness.view().contentItem()->childItems())
            if (QByteArray(child->metaObject()->className()).startsWith("QQuickOverlay"))
                return visibleText(child);
        return {};
    }
};

TEST(AppointmentSettingsScreen, TheHubOffersCancelReasonsOnlyWhileTheModuleIsOn) {
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        ApptScreen s;
        s.hub(Json::object({{"appointmentModuleEnabled", on}}));
        ASSERT_TRUE(waitUntil([&] { return s.text().contains("General"); }));
        EXPECT_EQ(s.text().contains("Cancel Reasons"), on);
        EXPECT_TRUE(s.text().contains("Slot interval · Time format"));
        s.harness.shotEveryLook(on ? QStringLiteral("appt-hub-module-on") : QStringLiteral("appt-hub-module-off"));
    }
}

TEST(AppointmentSettingsScreen, TheGeneralPageShowsItsSettingsOrTheModuleNotice) {
    {
        ApptScreen s;
        s.rig.primary->hold = [](const network::ApiRequest& r) { return r.path == "/api/store-settings"; };
        auto* vm = s.general(Json::object(), false);
        ASSERT_TRUE(waitUntil([&] { return s.rig.primary->waiting() == 1; }));
        EXPECT_TRUE(s.text().contains("Appointment · General"));
        EXPECT_FALSE(s.text().contains("Slot interval"));
        s.harness.shotEveryLook(QStringLiteral("appt-general-loading"));
        s.rig.primary->hold = nullptr;
        s.rig.primary->release();
        ASSERT_TRUE(waitUntil([vm] { return vm->loaded(); }));
    }
    {
        ApptScreen s;
        s.general(Json::object({{"apptSlotIntervalMinutes", 15}}));
        const QString t = s.text();
        EXPECT_TRUE(t.contains("Slot interval"));
        EXPECT_TRUE(t.contains("Accept online bookings"));
        EXPECT_TRUE(t.contains("Collect a deposit for online bookings"));
        EXPECT_FALSE(t.contains("Appointment module is off"));
        s.harness.shotEveryLook(QStringLiteral("appt-general-loaded"));
    }
    {
        ApptScreen s;
        s.general(Json::object({{"appointmentModuleEnabled", false}}));
        const QString t = s.text();
        EXPECT_TRUE(t.contains("Appointment module is off"));
        EXPECT_FALSE(t.contains("Slot interval"));
        s.harness.shotEveryLook(QStringLiteral("appt-general-module-off"));
    }
}

TEST(AppointmentSettingsScreen, TheDepositSectionClosedOpenAndWithErrors) {
    {
        // Off with a rule kept: its summary with the note.
        ApptScreen s;
        s.general(Json::object({{"bookingDepositMode", "percent"}, {"bookingDepositValue", 25}}));
        const QString t = s.text();
        EXPECT_TRUE(t.contains("Off. Your deposit rules are kept for when you turn it back on."));
        EXPECT_TRUE(t.contains("Deposit: 25% of each service"));
        EXPECT_FALSE(t.contains("Deposit amount"));
        s.harness.shotEveryLook(QStringLiteral("appt-deposit-closed"));
    }
    {
        ApptScreen s;
        auto* vm = s.general(Json::parse(R"({"bookingDepositEnabled":true,"bookingDepositMode":"percent",
            "bookingDepositValue":20,"bookingDepositServicesScope":"selected","bookingDepositStaffScope":"selected",
            "bookingDepositPeakWindows":"[{\"weekday\":5,\"startMinute\":1020,\"endMinute\":1260},{\"weekday\":5,\"startMinute\":1020,\"endMinute\":1260},{\"weekday\":6,\"startMinute\":550,\"endMinute\":600}]"})"));
        vm->deposit()->setValueText("150");
        EXPECT_FALSE(vm->deposit()->validate(1, 1));
        ASSERT_TRUE(s.harness.waitForFrame());
        const QString t = s.text();
        EXPECT_TRUE(t.contains("Enter a percent from 1 to 100."));
        EXPECT_TRUE(t.contains("This time is already listed. Remove one of them."));
        EXPECT_TRUE(t.contains("Use 15-minute steps (:00, :15, :30, :45)."));
        EXPECT_TRUE(t.contains("Cut ($12.50)"));
        EXPECT_TRUE(t.contains("Grace Whitfield"));
        EXPECT_TRUE(t.contains("1 staff member marked"));
        EXPECT_TRUE(t.contains("Deposit: 150% of each service · Fri 17:00–21:00 · Fri 17:00–21:00"));
        s.harness.shotEveryScript(QStringLiteral("appt-deposit-open-errors"));
    }
}

TEST(AppointmentSettingsScreen, TheStaffPickerSaysWhyItsChangesWereNotSaved) {
    ApptScreen s;
    auto* vm = s.general(Json::parse(R"({"bookingDepositEnabled":true,"bookingDepositMode":"percent",
        "bookingDepositValue":20,"bookingDepositStaffScope":"selected"})"));
    vm->chooseStaff();
    ASSERT_TRUE(waitUntil([&] { return s.overlayText().contains("Choose deposit staff") && vm->pickerState() == "rows"; }))
        << vm->pickerState().toStdString() << " / " << vm->pickerOpen() << " / " << s.overlayText().right(300).toStdString();
    EXPECT_TRUE(s.overlayText().contains("Mia Chen"));
    vm->togglePickerRow(3);
    ASSERT_TRUE(vm->pickerChanged());
    // The test's primary knows no staff route: the write is refused.
    vm->confirmPicker();
    ASSERT_TRUE(waitUntil([&] { return s.overlayText().contains("Couldn't save. Check the connection to the main device and try again."); }))
        << vm->pickerMessage().toStdString() << " / " << vm->pickerSaving() << " / " << s.overlayText().toStdString();
    EXPECT_FALSE(s.overlayText().contains("saved before this"));
    s.harness.shotEveryLook(QStringLiteral("appt-deposit-staff-picker"));
    vm->closePicker();
    ASSERT_TRUE(waitUntil([&] { return !s.overlayText().contains("Choose deposit staff"); }));
}

TEST(AppointmentSettingsScreen, TheBookingLinkCardAndItsQrCode) {
    {
        ApptScreen s;
        s.general(Json::object());
        EXPECT_TRUE(s.text().contains("Your booking page isn't ready yet"));
        EXPECT_FALSE(s.text().contains("Copy link"));
    }
    ApptScreen s;
    const QString url = QStringLiteral("https://book.example.com/lumen-nails");
    s.link = url.toStdString();
    auto* vm = s.general(Json::object());
    EXPECT_TRUE(s.text().contains(url));
    EXPECT_TRUE(s.text().contains("Copy link"));

    // The link's Share hands the address to the share sheet as its text.
    s.harness.click(findVisibleItem(s.harness.root(), QStringLiteral("bookingLinkShare")));
    ASSERT_TRUE(waitUntil([&] { return s.sheet->handed.size() == 1; }));
    EXPECT_EQ(s.sheet->handed[0].text, url);
    EXPECT_TRUE(s.sheet->handed[0].files.empty());

    s.harness.click(findVisibleItem(s.harness.root(), QStringLiteral("bookingLinkQr")));
    ASSERT_TRUE(waitUntil([&] { return s.overlayText().contains("Booking QR code"); }));
    s.harness.shotEveryLook(QStringLiteral("appt-booking-qr-dialog"));

    // "Share QR code" hands the white card as a PNG at three pixels a unit; while the sheet is open
    // the button is busy and a second press shares nothing more.
    s.sheet->held = std::make_shared<checkout::PendingAnswer<ShareOutcome>>();
    QQuickItem* share = findVisibleItem(s.harness.view().contentItem(), QStringLiteral("bookingQrShare"));
    s.harness.click(share);
    ASSERT_TRUE(waitUntil([&] { return s.sheet->handed.size() == 2; }));
    EXPECT_TRUE(vm->qrSharing());
    EXPECT_TRUE(findVisibleItem(s.harness.view().contentItem(), QStringLiteral("bookingQrSharing")));
    const RecordingShareSheet::Handed qr = s.sheet->handed[1];
    EXPECT_EQ(qr.subject, "Booking QR code");
    ASSERT_EQ(qr.files.size(), 1u);
    EXPECT_EQ(qr.files[0].name, "booking-qr-code.png");
    EXPECT_EQ(qr.files[0].mimeType, "image/png");
    const QImage image = QImage::fromData(qr.files[0].bytes, "PNG");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(792, 792));
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(40, 40), QColor(Qt::black)) << "the finder pattern's corner";
    s.harness.shotEveryLook(QStringLiteral("appt-booking-qr-sharing"));
    s.harness.click(share);
    EXPECT_TRUE(drainEvents());
    EXPECT_EQ(s.sheet->handed.size(), 2u);

    // Done closes the dialog while the sheet is still open; its late answer leaves the next opening
    // alone, and its failure is still told.
    s.harness.click(findVisibleItem(s.harness.view().contentItem(), QStringLiteral("bookingQrDone")));
    ASSERT_TRUE(waitUntil([&] { return !s.overlayText().contains("Booking QR code"); }));
    s.harness.click(findVisibleItem(s.harness.root(), QStringLiteral("bookingLinkQr")));
    ASSERT_TRUE(waitUntil([&] { return s.overlayText().contains("Booking QR code"); }));
    EXPECT_FALSE(vm->qrSharing()) << "a new opening starts not sharing";
    s.sheet->held->complete(ShareOutcome::failed);
    ASSERT_TRUE(waitUntil([&] { return s.harness.toast().message() == "Couldn't share the QR code. Please try again."; }));
    EXPECT_FALSE(vm->qrSharing());
    s.sheet->held.reset();

    // How each way out of the sheet shows; every one leaves the button free again.
    struct Case {
        const char* name;
        bool qrCode;
        ShareOutcome outcome;
        const char* toast;
    };
    const Case cases[] = {
        {"the image saved", true, ShareOutcome::saved, "QR code saved"},
        {"the image not shared", true, ShareOutcome::failed, "Couldn't share the QR code. Please try again."},
        {"the image's sheet closed", true, ShareOutcome::dismissed, ""},
        {"the image handed on", true, ShareOutcome::shared, ""},
        {"the link copied", false, ShareOutcome::copied, "Link copied"},
        {"the link not shared", false, ShareOutcome::failed, "Couldn't share the link. Please try again."},
        {"the link handed on", false, ShareOutcome::shared, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The link's button is on the page, under the dialog while it is open.
        if (!c.qrCode && s.overlayText().contains("Booking QR code")) {
            s.harness.click(findVisibleItem(s.harness.view().contentItem(), QStringLiteral("bookingQrDone")));
            ASSERT_TRUE(waitUntil([&] { return !s.overlayText().contains("Booking QR code"); }));
        }
        s.harness.toast().dismissImmediate();
        s.sheet->outcome = c.outcome;
        const std::size_t before = s.sheet->handed.size();
        s.harness.click(findVisibleItem(s.harness.view().contentItem(),
                                        c.qrCode ? QStringLiteral("bookingQrShare") : QStringLiteral("bookingLinkShare")));
        ASSERT_TRUE(waitUntil([&] { return s.sheet->handed.size() == before + 1; }));
        EXPECT_TRUE(drainEvents());
        EXPECT_EQ(s.harness.toast().showing() ? s.harness.toast().message() : QString(), QString::fromUtf8(c.toast));
        EXPECT_FALSE(vm->qrSharing());
    }
}

TEST(AppointmentSettingsScreen, TheCloudSaveNoticesStandAboveTheModuleSwitch) {
    using Waiting = CloudSaveStanding::Waiting;
    ApptScreen s;
    s.general(Json::object());
    CloudSaveNotices* notices = CloudSaveNotices::of(*s.harness.view().engine());
    ASSERT_TRUE(notices);
    const auto shown = [&](const char* name) {
        QQuickItem* item = s.harness.findItem(QString::fromLatin1(name));
        return item && item->isVisible() ? visibleText(item) : QString();
    };
    EXPECT_EQ(shown("apptCloudWaiting"), "") << "nothing to tell before the cloud sync fills them";
    EXPECT_EQ(shown("apptCloudRejected"), "");

    struct Case {
        const char* name;
        CloudSaveStanding settings;
        const char* waiting;
        bool rejected;
    };
    const Case cases[] = {
        {"waiting for the cloud", {Waiting::online, false}, "Not on Online Booking yet: waiting for the cloud to confirm.", false},
        {"waiting offline, refused",
         {Waiting::offline, true},
         "Not on Online Booking yet: this device is offline. It will sync when the internet is back.",
         true},
        {"refused only", {Waiting::no, true}, "", true},
        {"nothing", {Waiting::no, false}, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only this page's place has something to tell; the menu's has nothing.
        notices->setReader([c](CloudSaveScope scope) {
            return scope == CloudSaveScope::appointmentSettings ? c.settings : CloudSaveStanding();
        });
        ASSERT_TRUE(s.harness.waitForFrame());
        EXPECT_EQ(shown("apptCloudWaiting"), QString::fromUtf8(c.waiting));
        EXPECT_EQ(shown("apptCloudRejected"),
                  c.rejected ? QStringLiteral("The cloud rejected the last change to these settings, so Online Booking may not "
                                              "have it. Save again, and if this stays, contact support.")
                             : QString());
        if (c.rejected) {
            QQuickItem* notice = s.harness.findItem(QStringLiteral("apptCloudRejected"));
            QQuickItem* module = findVisibleItem(s.harness.root(), QStringLiteral("apptModuleSwitch"));
            ASSERT_TRUE(module);
            EXPECT_LT(notice->mapToScene(QPointF(0, notice->height())).y(), module->mapToScene(QPointF(0, 0)).y())
                << "the notices come first on the page";
        }
        if (c.settings.waiting == Waiting::offline)
            s.harness.shotEveryLook(QStringLiteral("appt-general-cloud-notices"));
    }
    notices->setReader({});
}

TEST(AppointmentSettingsScreen, TheGeneralPageOpensOnOneStoreSettingsRead) {
    ApptScreen s;
    QElapsedTimer clock;
    clock.start();
    auto* vm = s.general(Json::parse(R"({"apptSlotIntervalMinutes":15,"bookingDepositMode":"percent","bookingDepositValue":20})"),
                         false);
    ASSERT_TRUE(waitUntil([vm] { return vm->loaded(); }));
    ASSERT_TRUE(s.harness.waitForFrame());
    const qint64 ms = clock.elapsed();
    RecordProperty("firstLoadedFrameMs", static_cast<int>(ms));
    std::cout << "[appointment general page] first loaded frame after " << ms << " ms\n";
    // The nine reads of the page come from one read of the store settings.
    EXPECT_EQ(s.rig.primary->gets(), 1);
}

TEST(BookingQrCode, EncodesTheLinkAsAStandardCode) {
    const settings::QrModules m = settings::qrModules(QStringLiteral("https://book.example.com/lumen-nails"));
    // Version 3 at level M holds up to 42 bytes: 29 modules a side, the finder corners dark.
    EXPECT_EQ(m.size, 29);
    EXPECT_TRUE(m.at(0, 0) && m.at(6, 0) && m.at(0, 6) && m.at(m.size - 1, 0) && m.at(0, m.size - 1));
    EXPECT_FALSE(m.at(7, 7));
}

} // namespace
} // namespace glimmerpad::test
