// The appointment settings hub and the general page as drawn: which tiles, blocks and deposit
// messages a person sees in each state, with the shots of each state.

#include "features/settings/data/settings_providers.h"
#include "features/settings/data/settings_repository.h"
#include "features/settings/data/store_settings_store.h"
#include "features/settings/presentation/appointment_general_settings_view_model.h"
#include "features/settings/presentation/appointment_settings_hub_view_model.h"
#include "shared/ui/kit_dialogs.h"
#include "support/qml_harness.h"
#include "features/settings/data/settings_fixture.h"
#include "support/wait.h"

#include "features/settings/presentation/booking_qr_code.h"
#include "support/temp_dir.h"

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
    s.link = "https://book.example.com/lumen-nails";
    auto* vm = s.general(Json::object());
    EXPECT_TRUE(s.text().contains("https://book.example.com/lumen-nails"));
    EXPECT_TRUE(s.text().contains("Copy link"));
    s.harness.click(findVisibleItem(s.harness.root(), QStringLiteral("bookingLinkQr")));
    ASSERT_TRUE(waitUntil([&] { return s.overlayText().contains("Booking QR code"); }));
    s.harness.shotEveryLook(QStringLiteral("appt-booking-qr-dialog"));

    // Saving the image where the staff chose: the white card at three pixels a unit.
    TempDir dir;
    const QString path = dir.file(QStringLiteral("booking-qr-code.png"));
    vm->beginQrShare();
    EXPECT_TRUE(vm->qrSharing());
    vm->finishQrShare(QUrl::fromLocalFile(path));
    EXPECT_FALSE(vm->qrSharing());
    EXPECT_EQ(s.harness.toast().message(), "QR code saved");
    const QImage saved(path);
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.size(), QSize(792, 792));
    EXPECT_EQ(saved.pixelColor(5, 5), QColor(Qt::white));
    EXPECT_EQ(saved.pixelColor(40, 40), QColor(Qt::black)) << "the finder pattern's corner";
    // A place that cannot be written: every way out clears the busy mark, and the failure is told.
    vm->beginQrShare();
    vm->finishQrShare(QUrl::fromLocalFile(dir.file(QStringLiteral("missing/dir/qr.png"))));
    EXPECT_FALSE(vm->qrSharing());
    EXPECT_EQ(s.harness.toast().message(), "Couldn't share the QR code. Please try again.");
    vm->beginQrShare();
    vm->finishQrShare(QUrl());
    EXPECT_FALSE(vm->qrSharing());
    s.harness.click(findVisibleItem(s.harness.view().contentItem(), QStringLiteral("bookingQrDone")));
    ASSERT_TRUE(waitUntil([&] { return !s.overlayText().contains("Booking QR code"); }));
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
