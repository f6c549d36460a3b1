// The booking dialogs the appointment detail sheet opens, on screen over the demonstration store:
// the line dialog (a service drop-down and a technician field that opens the staff picker for the
// service chosen) from the sheet's "Add service", the add-guest dialog, the series-scope question
// and the deposit questions. Each is asked
// again in every language and theme, so its texts are those of the language it is asked in. With
// GLIMMERPAD_SHOTS set, every look is saved.

#include "app/theme/theme_controller.h"
#include "core/models/service_dto.h"
#include "features/appointment/data/appointment_repository.h"
#include "features/appointment/presentation/appt_detail_sheet.h"
#include "features/appointment/presentation/appt_detail_view_model.h"
#include "features/booking/presentation/booking_module.h"

#include "features/staff/data/staff_schedule_cache.h"
#include "qml_harness.h"
#include "ready_task.h"
#include "screen_rig.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/kit_dialogs.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace glimmerpad;
using namespace glimmerpad::appointment;

namespace {

// One language and theme to ask a dialog in; the tag goes into the name of the saved picture.
struct SheetDialogLook {
    AppLanguage language;
    const char* tag;
    bool dark;
};
// Three languages, each light and dark, so a loop over these opens its dialogs six times.
constexpr SheetDialogLook kSheetDialogLooks[] = {
    {AppLanguage::English, "en", false},           {AppLanguage::English, "en", true},
    {AppLanguage::TraditionalChinese, "zh_Hant", false}, {AppLanguage::TraditionalChinese, "zh_Hant", true},
    {AppLanguage::SimplifiedChinese, "zh_Hans", false},  {AppLanguage::SimplifiedChinese, "zh_Hans", true},
};

// Takes the client by value: the coroutine keeps its own copy while it waits for the reply, where
// a reference could dangle.
QCoro::Task<std::vector<models::ServiceDto>> sheetDialogServices(std::shared_ptr<network::ApiClient> client) {
    const network::ApiReply reply = co_await client->get("/api/services");
    co_return models::decodeServiceList(reply.body);
}

// Holds a blank window, the dialogs shown in it and the booking wiring that joins them to the
// demonstration store. Tests ask a question through a port, answer it by clicking items found by
// name, and then wait for the task the port returned.
class ApptDetailBookingDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        setActiveLanguage(AppLanguage::English);
        ASSERT_TRUE(harness.loadBlank());
        // Made here and not with the other members, because the window's content item and engine
        // are needed, and the blank page has to be loaded first.
        dialogs.emplace([this] { return harness.view().contentItem(); }, harness.view().engine());
        booking::BookingWiring w;
        w.services = services;
        w.dialogs = &*dialogs;
        w.schedule = &schedule;
        // Services are fetched through the rig's client, the same source the tests read their
        // catalogue from, so names on screen can be compared with it.
        w.settings.pickableServices = [c = rig.client] { return sheetDialogServices(c); };
        wiring = w;
    }
    // The active language is set outside the fixture and would carry over into the next test, so
    // it is put back to English.
    void TearDown() override {
        setActiveLanguage(AppLanguage::English);
        harness.theme().setDark(false);
    }

    // Waits for the item to appear and returns null if it doesn't in time, which is why a first
    // lookup is asserted before the item is used. To check that something is absent, use gone() or
    // look once directly; this would sit out the whole wait.
    QQuickItem* find(const QString& name) {
        QQuickItem* item = nullptr;
        test::waitUntil([&] { return (item = test::findVisibleItem(harness.view().contentItem(), name)) != nullptr; });
        return item;
    }
    // Closing takes a while on screen, so this waits for the item to vanish instead of looking
    // once.
    bool gone(const QString& name) {
        return test::waitUntil([&] { return test::findVisibleItem(harness.view().contentItem(), name) == nullptr; });
    }
    QString shownText() { return test::visibleText(harness.view().contentItem()); }
    void switchTo(const SheetDialogLook& look) {
        setActiveLanguage(look.language);
        harness.theme().setDark(look.dark);
    }
    // The picture's name joins the dialog, the tag and the theme, as in
    // appt_detail_line_dialog_empty_zh_Hant_dark.
    void shoot(const QString& name, const SheetDialogLook& look) {
        harness.look(name + "_" + look.tag + (look.dark ? "_dark" : "_light"), look.language, look.dark);
    }
    // Builds the sheet's own ports first and then lets the booking module fill in its dialogs. The
    // clock is replaced last, so that dates follow the rig's time and not the machine's.
    ApptDetailPorts ports() {
        ApptDetailWiring sheet;
        sheet.dialogs = &*dialogs;
        ApptDetailPorts p = apptDetailPorts(sheet);
        booking::fillApptDetailBookingPorts(wiring, p);
        p.clock = [this] { return rig.clock; };
        return p;
    }

    // The order of these members matters: the services and the schedule are built from the rig,
    // and the dialogs reach into the harness. Destruction runs in reverse, so users go before what
    // they use.
    test::ScreenRig rig;
    std::shared_ptr<const ScreenServices> services = std::make_shared<ScreenServices>(rig.services());
    staff::StaffScheduleCache schedule{{[c = rig.client] { return c; }, &rig.bus, {}}};
    test::QmlHarness harness;
    std::optional<KitDialogs> dialogs;
    booking::BookingWiring wiring;
};

} // namespace

// Opens the add-service dialog from the sheet once per look, walks as far as the staff picker and
// cancels at each level. The same sheet stays open throughout, so a dialog that failed to clean up
// would disturb the next round.
TEST_F(ApptDetailBookingDialogs, TheLineDialogsTechnicianWaitsForAServiceAndBackingOutSendsNothing) {
    AppointmentDto dto;
    dto.id = 41;
    dto.customerId = 7;
    dto.customerName = QStringLiteral("Chloe Tran");
    // Tomorrow by the rig's clock, so the appointment lies ahead whatever day the test runs on.
    dto.scheduledAt = QDateTime(rig.clock.date().addDays(1), QTime(10, 0));
    dto.status = QStringLiteral("scheduled");
    const std::vector<models::ServiceDto> catalogue = test::waitFor(wiring.settings.pickableServices());
    ASSERT_FALSE(catalogue.empty());
    ApptServiceDto line;
    line.id = 1;
    line.serviceId = catalogue.front().id;
    line.serviceName = catalogue.front().name;
    line.durationMin = 45;
    line.serviceBaseMin = 45;
    dto.services.push_back(line);
    ApptDetailPorts p = ports();
    std::vector<QString> toasts;
    // Toasts are collected in a list declared before the view model, which therefore outlives the
    // callback that writes to it.
    p.toast = [&toasts](ApptToastKind, QString text, std::optional<int>) { toasts.push_back(std::move(text)); };
    // Never reached: every dialog here is backed out of.
    p.appointments = std::make_shared<AppointmentRepository>([] { return std::shared_ptr<network::ApiClient>(); });
    auto vm = std::make_unique<ApptDetailViewModel>(ApptItem::fromDto(dto), ApptDetailSetup{}, std::move(p), ApptDetailCallbacks{});
    vm->start();
    QVariantMap properties;
    // The sheet gets a bare pointer, so the view model must live until the sheet has closed; the
    // end of the test sees to that order.
    properties.insert(QStringLiteral("vm"), QVariant::fromValue(vm.get()));
    // The task is kept and not awaited yet, because it finishes when the sheet closes and the
    // clicks below need the sheet open.
    auto shown = dialogs->showAt(QUrl(QStringLiteral("qrc:/Glimmerpad/features/appointment/presentation/widgets/ApptDetailSheet.qml")),
                                 properties);
    ASSERT_TRUE(find("addLine-0"));
    for (const SheetDialogLook& look : kSheetDialogLooks) {
        SCOPED_TRACE(look.tag);
        switchTo(look);
        harness.click(find("addLine-0"));
        ASSERT_TRUE(find("lineService"));
        EXPECT_TRUE(shownText().contains(tr3("Add service for Chloe Tran", "為 Chloe Tran 新增服務", "为 Chloe Tran 新增服务")))
            << "the dialog's title names the person";
        EXPECT_FALSE(find("lineSave")->isEnabled());
        harness.click(find("lineStaff"));
        // Gives a wrongly opened picker a frame to show up. Without it the check for its absence
        // could pass simply by coming too early.
        harness.waitForFrame();
        EXPECT_FALSE(test::findVisibleItem(harness.view().contentItem(), "staffPickerCancel"))
            << "the technician field waits for a service";
        shoot(QStringLiteral("appt_detail_line_dialog_empty"), look);
        harness.click(find("lineService"));
        ASSERT_TRUE(find("glassDropdownEntry_0"));
        harness.click(find("glassDropdownEntry_0"));
        ASSERT_TRUE(gone("glassDropdownMenu"));
        // The drop-down leaves out inactive services, so its entry 0 is the first active one and
        // not necessarily the catalogue's first. The demonstration store has to contain at least
        // one.
        const models::ServiceDto& offered =
            *std::find_if(catalogue.begin(), catalogue.end(), [](const models::ServiceDto& s) { return s.isActive; });
        EXPECT_TRUE(test::visibleText(find("lineService")).contains(offered.name))
            << "the first of the store's services: " << test::visibleText(find("lineService")).toStdString();
        harness.click(find("lineStaff"));
        // On failure the last toast is printed if there is one, as it may say why the picker
        // didn't open; otherwise the text on screen is.
        ASSERT_TRUE(find("staffPickerCancel")) << (toasts.empty() ? shownText() : toasts.back()).toStdString();
        EXPECT_TRUE(shownText().contains(tr3(QStringLiteral("Staff for %1").arg(offered.name), QStringLiteral("%1 的員工").arg(offered.name),
                                             QStringLiteral("%1 的员工").arg(offered.name))));
        EXPECT_FALSE(test::findVisibleItem(harness.view().contentItem(), "staffPickerAny")) << "a line needs its technician";
        shoot(QStringLiteral("appt_detail_line_staff_picker"), look);
        harness.click(find("staffPickerCancel"));
        ASSERT_TRUE(gone("staffPickerCancel"));
        // A service alone isn't enough to save. The picker was cancelled, so the technician is
        // still unset.
        EXPECT_FALSE(find("lineSave")->isEnabled()) << "no technician yet";
        harness.click(find("lineCancel"));
        ASSERT_TRUE(gone("lineService"));
    }
    // After six rounds of backing out, the sheet must still be open, idle and without a single
    // message.
    EXPECT_TRUE(vm->isOpen());
    EXPECT_FALSE(vm->busy());
    EXPECT_TRUE(toasts.empty()) << (toasts.empty() ? std::string() : toasts.front().toStdString());
    vm->close();
    // Waits until the sheet is really gone before the view model it points to is destroyed.
    test::waitFor(std::move(shown));
}

// Each port returns a task that stays open until its dialog is answered, so the order is always
// ask, click, then wait for the value.
TEST_F(ApptDetailBookingDialogs, TheSeriesScopeAndDepositQuestionsReadInTheLanguageTheyAreAskedIn) {
    const ApptDetailPorts p = ports();
    // Ports are optional callables. An unfilled one stops the test here instead of throwing when
    // it is called.
    ASSERT_TRUE(p.pickSeriesScope && p.askDepositRefund && p.askKeptDepositRefund);
    for (const SheetDialogLook& look : kSheetDialogLooks) {
        SCOPED_TRACE(look.tag);
        switchTo(look);

        auto scope = p.pickSeriesScope();
        ASSERT_TRUE(find("settingsPickerOption_1"));
        EXPECT_TRUE(shownText().contains(tr3("Edit recurring appointment", "編輯重複預約", "编辑重复预约")));
        shoot(QStringLiteral("appt_detail_series_scope_question"), look);
        harness.click(find("settingsPickerOption_1"));
        // The answer is a fixed word, the same in all three languages, though the options
        // themselves are translated. Option 1 is the second entry, counting from 0.
        EXPECT_EQ(test::waitFor(std::move(scope)), std::optional<QString>(QStringLiteral("this_and_following")));

        auto cancelDeposit = p.askDepositRefund(2500, QStringLiteral("paid"), ApptDepositKind::cancel);
        ASSERT_TRUE(find("depositRefundKeep"));
        shoot(QStringLiteral("appt_detail_cancel_deposit_question"), look);
        // Choosing an option merely marks it; the confirm button sends the answer.
        harness.click(find("depositRefundKeep"));
        harness.click(find("depositRefundConfirm"));
        // Keeping the deposit answers 0, a decision to refund nothing. That differs from an empty
        // optional, which means no decision was made.
        EXPECT_EQ(test::waitFor(std::move(cancelDeposit)), std::optional<std::int64_t>(0));

        auto noShowDeposit = p.askDepositRefund(2500, QStringLiteral("paid"), ApptDepositKind::noShow);
        ASSERT_TRUE(find("depositRefundFull"));
        shoot(QStringLiteral("appt_detail_no_show_deposit_question"), look);
        harness.click(find("depositRefundFull"));
        harness.click(find("depositRefundConfirm"));
        // A full refund answers the whole amount that was passed in, 2500.
        EXPECT_EQ(test::waitFor(std::move(noShowDeposit)), std::optional<std::int64_t>(2500));

        auto kept = p.askKeptDepositRefund(2500);
        ASSERT_TRUE(find("onlineDepositRefundCancel"));
        EXPECT_FALSE(test::findVisibleItem(harness.view().contentItem(), "onlineDepositRefundKeep"))
            << "a kept deposit offers no keeping again";
        shoot(QStringLiteral("appt_detail_kept_deposit_question"), look);
        harness.click(find("onlineDepositRefundCancel"));
        // Cancelling gives the empty optional, so the caller can tell it from a refund of 0.
        EXPECT_EQ(test::waitFor(std::move(kept)), std::nullopt);
    }
}

// Grows the dialog from one service line to the limit and back to two, then leaves without saving.
TEST_F(ApptDetailBookingDialogs, TheAddGuestDialogOffersACustomerAndUpToThreeLines) {
    const ApptDetailPorts p = ports();
    ASSERT_TRUE(p.pickGuest);
    for (const SheetDialogLook& look : kSheetDialogLooks) {
        SCOPED_TRACE(look.tag);
        switchTo(look);
        // The 2 is the guest's number and comes back in the placeholder heading, "Guest 2".
        auto asked = p.pickGuest(2, QDateTime(rig.clock.date().addDays(1), QTime(10, 0)));
        ASSERT_TRUE(find("guestPlaceholderHeading"));
        EXPECT_EQ(test::visibleText(find("guestPlaceholderHeading")), tr3("Guest 2", "客人 2", "客人 2"));
        EXPECT_TRUE(find("guestPickCustomer"));
        ASSERT_TRUE(find("guestService-0"));
        EXPECT_FALSE(test::findVisibleItem(harness.view().contentItem(), "guestRemoveService-0")) << "one line stays";
        // Two clicks take the dialog from one line to three. Lines are numbered from 0, so the
        // third is guestService-2.
        harness.click(find("guestAddService"));
        harness.click(find("guestAddService"));
        ASSERT_TRUE(find("guestService-2"));
        // At the limit the button is disabled rather than hidden, and a note gives the reason.
        EXPECT_FALSE(find("guestAddService")->isEnabled());
        EXPECT_EQ(test::visibleText(find("guestServicesPerGuestLimit")),
                  tr3("Group booking: up to 3 services per guest", "群組預約每位客人最多 3 項服務", "群组预约每位客人最多 3 项服务"));
        // With more than one line, even the first can be removed; it had no such button while it
        // stood alone.
        EXPECT_TRUE(find("guestRemoveService-0"));
        EXPECT_FALSE(find("lineSave")->isEnabled());
        shoot(QStringLiteral("appt_detail_add_guest_dialog"), look);
        // Dropping from three lines to two must make adding possible again, so the limit follows
        // the current count.
        harness.click(find("guestRemoveService-2"));
        ASSERT_TRUE(gone("guestService-2"));
        EXPECT_TRUE(find("guestAddService")->isEnabled());
        harness.click(find("lineCancel"));
        EXPECT_FALSE(test::waitFor(std::move(asked))) << "backing out answers nothing";
    }
}
