// The detail sheet's line dialog and add-guest dialog: what each row offers, when Save is possible,
// the technician check when a service is chosen and again at Save, and what the dialogs answer.

#include "features/appointment/presentation/appt_line_dialog_view_model.h"
#include "ready_task.h"
#include "shared/l10n/app_localizations.h"
#include "wait.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

using namespace glimmerpad;
using namespace glimmerpad::appointment;

namespace {

// Every service gets category 5, which the line result is later expected to carry over.
models::ServiceDto service(std::int64_t id, QString name, std::int64_t minutes, std::vector<models::ExtraTimeSegment> extra = {}) {
    models::ServiceDto s;
    s.id = id;
    s.name = std::move(name);
    s.estimatedMinutes = minutes;
    s.categoryId = 5;
    s.extraTimes = std::move(extra);
    return s;
}

// Stands in for everything the dialogs ask of the app. A test changes these fields between steps
// to steer the next answer, and reads back the titles, toasts and number of checks that were
// recorded.
struct DialogRig {
    std::vector<models::ServiceDto> catalogue;
    std::set<std::int64_t> unpickable;      // technicians who can no longer take a line
    std::optional<ApptPickedStaff> staffPick; // what the staff picker answers
    std::vector<QString> pickerTitles;
    // Only ids 1 and 2 have names; any other id plays a technician who is no longer among the
    // active staff.
    std::map<std::int64_t, QString> names{{1, QStringLiteral("Ana")}, {2, QStringLiteral("Ben")}};
    std::optional<models::CustomerDto> customer;
    std::vector<QString> toasts;
    int checks = 0;

    // Three lengths of service: Cut is a plain 30 minutes, Perm is 30 plus 15 of processing, and
    // Brow has no length at all.
    DialogRig() {
        models::ExtraTimeSegment processing;
        processing.kind = models::ExtraTimeKind::processing;
        processing.durationMinutes = 15;
        catalogue = {service(10, QStringLiteral("Cut"), 30), service(11, QStringLiteral("Perm"), 30, {processing}),
                     service(12, QStringLiteral("Brow"), 0)};
    }
    // The functions hold a pointer to this rig and read its fields when called, not when the ports
    // are made. The rig must therefore outlive the view model, which the tests ensure by declaring
    // it first.
    ApptLineDialogPorts ports() {
        ApptLineDialogPorts p;
        p.services = [this] { return test::ready(catalogue); };
        // Records the title and ignores the staff, time and service arguments. While staffPick is
        // empty it answers like a picker closed without a choice.
        p.pickStaff = [this](QString title, std::optional<std::int64_t>, QDateTime, std::optional<std::int64_t>) {
            pickerTitles.push_back(title);
            return test::ready(staffPick);
        };
        // Decides by technician alone, whatever the service or time, and counts each call so a
        // test can tell how often the dialog asked.
        p.staffStillPickable = [this](std::int64_t staffId, std::optional<std::int64_t>, QDateTime) {
            ++checks;
            return test::ready(!unpickable.count(staffId));
        };
        p.staffName = [this](std::int64_t staffId) {
            const auto it = names.find(staffId);
            return test::ready(it == names.end() ? std::optional<QString>() : std::optional<QString>(it->second));
        };
        p.pickCustomer = [this] { return test::ready(customer); };
        p.toastError = [this](QString text) { toasts.push_back(std::move(text)); };
        return p;
    }
};

QDateTime lineStart() { return QDateTime(QDate(2026, 12, 29), QTime(10, 0)); }

QStringList offeredNames(const ApptLineDialogViewModel& vm) {
    QStringList out;
    for (const QVariant& e : vm.serviceEntries())
        out << e.toMap().value("label").toString();
    return out;
}

// A row that does not exist gives an empty map, whose values read as false or empty text, so an
// EXPECT_FALSE on it passes without any row.
QVariantMap rowOf(const ApptLineDialogViewModel& vm, int row) { return vm.rows().value(row).toMap(); }

} // namespace

// Follows one line from empty to saved. The 10 given to forLine is the service the line already
// has, Cut, and no technician is preset.
TEST(ApptLineDialog, TheLinesOwnServiceIsNotOfferedAndSaveWaitsForAServiceAndATechnician) {
    setActiveLanguage(AppLanguage::English);
    DialogRig rig;
    std::unique_ptr<ApptLineDialogViewModel> vm(
        ApptLineDialogViewModel::forLine(rig.ports(), QStringLiteral("Replace Cut"), lineStart(), 10, std::nullopt));
    test::waitFor(vm->load());
    EXPECT_EQ(offeredNames(*vm), QStringList({"Perm", "Brow"}));
    EXPECT_FALSE(vm->canSave());
    EXPECT_FALSE(rowOf(*vm, 0).value("staffEnabled").toBool());
    EXPECT_EQ(rowOf(*vm, 0).value("staffHint").toString(), "Pick a service first");
    // Must finish without reaching the picker port; the recorded titles show whether it did.
    test::waitFor(vm->pickStaffRun(0));
    EXPECT_TRUE(rig.pickerTitles.empty()) << "no staff picker before a service";

    test::waitFor(vm->chooseServiceRun(0, 11));
    EXPECT_FALSE(vm->canSave()) << "a service alone is not a line";
    rig.staffPick = ApptPickedStaff{2, QStringLiteral("Ben")};
    test::waitFor(vm->pickStaffRun(0));
    // The picker's title names the service just chosen, so the choice has to be in place before
    // the picker opens.
    EXPECT_EQ(rig.pickerTitles, std::vector<QString>({QStringLiteral("Staff for Perm")}));
    EXPECT_EQ(rowOf(*vm, 0).value("staffName").toString(), "Ben");
    ASSERT_TRUE(vm->canSave());
    test::waitFor(vm->saveRun());
    ASSERT_TRUE(vm->lineResult());
    EXPECT_EQ(vm->lineResult()->serviceId, 11);
    EXPECT_EQ(vm->lineResult()->staffId, 2);
    EXPECT_EQ(vm->lineResult()->blockMinutes, 45) << "30 minutes and 15 of processing";
    // The category comes from the catalogue entry of the chosen service; the dialog was never
    // given it directly.
    EXPECT_EQ(vm->lineResult()->categoryId, std::optional<std::int64_t>(5));
    EXPECT_FALSE(vm->isOpen());
    EXPECT_TRUE(rig.toasts.empty());
}

// The technician is preset through forLine, so choosing a service is enough to make the line
// complete, and the check can fail at either of two moments: at that choice or at Save.
TEST(ApptLineDialog, ATechnicianWhoCanNoLongerTakeTheLineIsClearedWhenAServiceIsChosenAndAgainAtSave) {
    setActiveLanguage(AppLanguage::English);
    struct Case {
        const char* name;
        std::int64_t staff;
        bool goneAtChoice;  // can no longer take it when the service is chosen
        bool goneAtSave;    // ... or only by the time of Save
        const char* toast;  // none: kept and saved
    };
    // Cases gone at the choice never reach Save, as the loop moves on after their toast. Staff 9
    // has no name in the rig, so its message falls back to "That technician".
    const Case cases[] = {
        {"still pickable", 1, false, false, nullptr},
        {"gone when the service is chosen", 1, true, true, "Ana can't do Cut, so the technician was cleared. Pick someone else."},
        {"gone by Save", 1, false, true, "Ana can't do Cut, so the technician was cleared. Pick someone else."},
        {"gone and no longer among the active staff", 9, true, true,
         "That technician can't do Cut, so the technician was cleared. Pick someone else."},
    };
    // A new rig for each case, so toasts and unpickable technicians do not carry over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogRig rig;
        std::unique_ptr<ApptLineDialogViewModel> vm(
            ApptLineDialogViewModel::forLine(rig.ports(), QStringLiteral("Add service for Chloe"), lineStart(), std::nullopt, c.staff));
        test::waitFor(vm->load());
        if (c.goneAtChoice)
            rig.unpickable.insert(c.staff);
        // For "gone by Save" the technician passes here and Save becomes possible; only afterwards
        // are they marked unpickable, so the refusal has to come from a second check inside
        // saveRun.
        test::waitFor(vm->chooseServiceRun(0, 10));
        EXPECT_EQ(vm->canSave(), !c.goneAtChoice) << "the initial technician is kept while they can take it";
        if (c.goneAtChoice) {
            ASSERT_EQ(rig.toasts.size(), 1u);
            EXPECT_EQ(rig.toasts[0].toStdString(), c.toast);
            continue;
        }
        if (c.goneAtSave)
            rig.unpickable.insert(c.staff);
        test::waitFor(vm->saveRun());
        // A refused Save gives no result and clears the technician, which is why canSave turns
        // false again while the dialog stays open.
        if (c.toast) {
            EXPECT_TRUE(vm->isOpen()) << "the dialog stays open for another pick";
            EXPECT_FALSE(vm->lineResult());
            EXPECT_FALSE(vm->canSave());
            ASSERT_EQ(rig.toasts.size(), 1u);
            EXPECT_EQ(rig.toasts[0].toStdString(), c.toast);
        } else {
            EXPECT_FALSE(vm->isOpen());
            ASSERT_TRUE(vm->lineResult());
            EXPECT_EQ(vm->lineResult()->staffId, c.staff);
            EXPECT_TRUE(rig.toasts.empty());
        }
    }
}

// The 3 given to forGuest is the guest's number, seen in the "Guest 3" heading; the limit of three
// lines is separate and is reached below by adding rows.
TEST(ApptLineDialog, AGuestTakesUpToThreeLinesAndACustomerAndAnswersThemInOrder) {
    setActiveLanguage(AppLanguage::English);
    DialogRig rig;
    std::unique_ptr<ApptLineDialogViewModel> vm(ApptLineDialogViewModel::forGuest(rig.ports(), 3, lineStart()));
    test::waitFor(vm->load());
    EXPECT_EQ(vm->title(), "Add guest");
    EXPECT_EQ(vm->customer().value("heading").toString(), "Guest 3");
    EXPECT_FALSE(vm->customer().value("chosen").toBool());
    // A new guest has no service yet, so nothing is left out of the offer, unlike when a line's
    // service is replaced.
    EXPECT_EQ(offeredNames(*vm), QStringList({"Cut", "Perm", "Brow"}));
    EXPECT_FALSE(rowOf(*vm, 0).value("removable").toBool()) << "a single line cannot be removed";

    // The dialog starts with one row, so two additions reach the limit and the third, further
    // down, must change nothing.
    vm->addRow();
    vm->addRow();
    EXPECT_EQ(vm->rowCount(), 3);
    EXPECT_FALSE(vm->canAddRow());
    EXPECT_EQ(vm->limitText(), "Group booking: up to 3 services per guest");
    vm->addRow();
    EXPECT_EQ(vm->rowCount(), 3) << "three lines at most";
    EXPECT_TRUE(rowOf(*vm, 0).value("removable").toBool());

    const std::int64_t services[] = {10, 11, 12};
    const std::int64_t staff[] = {1, 2, 1};
    for (int i = 0; i < 3; ++i) {
        test::waitFor(vm->chooseServiceRun(i, services[i]));
        // Set anew on each pass, as the rig's picker gives back whatever staffPick holds at that
        // moment.
        rig.staffPick = ApptPickedStaff{staff[i], rig.names[staff[i]]};
        test::waitFor(vm->pickStaffRun(i));
    }
    // Takes out Perm with Ben. Brow with Ana moves from row 2 to row 1 and must bring both its
    // service and its technician along.
    vm->removeRow(1);
    EXPECT_EQ(vm->rowCount(), 2);
    // The limit text shows only while the guest is at three lines.
    EXPECT_TRUE(vm->limitText().isEmpty());
    EXPECT_EQ(rowOf(*vm, 1).value("serviceId").toLongLong(), 12) << "the other lines keep their choices";
    EXPECT_EQ(rowOf(*vm, 1).value("staffName").toString(), "Ana");

    models::CustomerDto dan;
    dan.id = 44;
    dan.name = QStringLiteral("Dan Ruiz");
    rig.customer = dan;
    test::waitFor(vm->pickCustomerRun());
    EXPECT_EQ(vm->customer().value("name").toString(), "Dan Ruiz");
    vm->clearCustomer();
    EXPECT_FALSE(vm->customer().value("chosen").toBool());
    // The rig still holds Dan, so picking again after the clear brings him back, and the saved
    // guest carries his id.
    test::waitFor(vm->pickCustomerRun());

    ASSERT_TRUE(vm->canSave());
    test::waitFor(vm->saveRun());
    ASSERT_TRUE(vm->guestResult());
    EXPECT_EQ(vm->guestResult()->customerId, std::optional<std::int64_t>(44));
    ASSERT_EQ(vm->guestResult()->lines.size(), 2u);
    EXPECT_EQ(vm->guestResult()->lines[0].serviceId, 10);
    EXPECT_EQ(vm->guestResult()->lines[0].blockMinutes, 30);
    EXPECT_EQ(vm->guestResult()->lines[1].serviceId, 12);
    EXPECT_EQ(vm->guestResult()->lines[1].blockMinutes, 45) << "a service without a length takes 45 minutes";
    // Both remaining lines have technician 1, so two checks mean one for each line and not one for
    // each person. Choosing the services added none, since no row had a technician yet, and the
    // removed line is not checked.
    EXPECT_EQ(rig.checks, 2) << "each technician is checked at Save";
}

// The line is filled in completely first, so that only the cancel can be the reason why Save gives
// no result.
TEST(ApptLineDialog, CancelAnswersNothing) {
    DialogRig rig;
    std::unique_ptr<ApptLineDialogViewModel> vm(ApptLineDialogViewModel::forGuest(rig.ports(), 2, lineStart()));
    test::waitFor(vm->load());
    test::waitFor(vm->chooseServiceRun(0, 10));
    rig.staffPick = ApptPickedStaff{1, QStringLiteral("Ana")};
    test::waitFor(vm->pickStaffRun(0));
    vm->cancel();
    // Save after the dialog has closed must still finish, and leave the result empty.
    test::waitFor(vm->saveRun());
    EXPECT_FALSE(vm->isOpen());
    EXPECT_FALSE(vm->guestResult());
}
