/*
 * Checks the picker's view model and its helper functions without any QML. Staff lists are fed in
 * through setList, the tiles are read back as variant maps, and a choice is observed through the
 * finished signal. The view model combines the list with its own state, such as the current
 * member, the busy ids and whether the others are unfolded, so the tests also feed data twice to
 * see what survives a refresh.
 */
#include "features/staff/presentation/staff_picker.h"
#include "shared/l10n/app_localizations.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace glimmerpad;

namespace {

// The defaults describe someone free to be chosen; a busy text, when given, replaces the general
// "Busy" tag.
StaffPickerEntry pickerStaff(std::int64_t id, StaffPickerReason reason = StaffPickerReason::none, QString busy = {}) {
    StaffPickerEntry e;
    e.staffId = id;
    e.name = QStringLiteral("Staff %1").arg(id);
    e.reason = reason;
    e.busyLabel = std::move(busy);
    return e;
}

QStringList pickerTags(const QVariantList& tiles, int i) {
    // A tile without a "tags" entry gives an empty list, whereas an index out of range is a
    // programming error in the test.
    return tiles.at(i).toMap().value("tags").toStringList();
}

} // namespace

TEST(StaffPicker, Columns) {
    struct Case {
        int available;
        int other;
        int main;
        int others;
    };
    // In these rows the main panel gets one column per available member, between 1 and 3, and the
    // others share what is left of 4. With 2 available and 5 others that is 2 and 2; with 3
    // available just 1 remains.
    const Case cases[] = {{0, 0, 1, 1}, {1, 5, 1, 3}, {3, 5, 3, 1}, {2, 5, 2, 2}, {7, 1, 3, 1}, {1, 2, 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.available) + "/" + std::to_string(c.other));
        EXPECT_EQ(staffPickerPanelColumns(c.available, c.other), std::make_pair(c.main, c.others));
    }
    // The count is clamped at both ends: -1 still gives one column, and 9 gives no more than
    // three.
    EXPECT_EQ(staffPickerColumns(-1), 1);
    EXPECT_EQ(staffPickerColumns(2), 2);
    EXPECT_EQ(staffPickerColumns(9), 3);
}

TEST(StaffPicker, WithACategoryAndNobodyAvailableTheOthersOpenAndStayAsChosen) {
    setActiveLanguage(AppLanguage::English);
    StaffPickerViewModel vm;
    vm.setCategory(4);
    EXPECT_EQ(vm.status(), StaffPickerViewModel::Loading);
    // A minimum width holds while loading, before there are tiles to measure.
    EXPECT_GE(vm.contentWidth(), 380);
    StaffPickerList list;
    list.unavailable = {pickerStaff(1, StaffPickerReason::offShift), pickerStaff(2, StaffPickerReason::onLeave),
                        pickerStaff(3, StaffPickerReason::busy), pickerStaff(4, StaffPickerReason::busy, "With Ann")};
    vm.setList(list);
    // Nobody is available, so the others unfold without a tap; otherwise the picker would open
    // with nothing to choose.
    EXPECT_TRUE(vm.othersOpen());
    EXPECT_EQ(vm.hint(), "No one set up for this service is on shift. Showing other staff.");
    EXPECT_EQ(vm.showMoreText(), "Show less");
    const QVariantList others = vm.otherTiles();
    EXPECT_EQ(pickerTags(others, 0), QStringList{"Off shift"});
    EXPECT_EQ(pickerTags(others, 1), QStringList{"Time off"});
    EXPECT_EQ(pickerTags(others, 2), QStringList{"Busy"});
    EXPECT_EQ(pickerTags(others, 3), QStringList{"With Ann"});
    EXPECT_TRUE(others.at(0).toMap().value("tappable").toBool()) << "off-shift staff can still be chosen";
    EXPECT_FALSE(others.at(1).toMap().value("tappable").toBool());
    // 1 main column (nothing available), 3 tiles room: 48 + 332 + 24 + 1 + 3 tiles.
    EXPECT_DOUBLE_EQ(vm.contentWidth(), 332 + 24 + 1 + (3 * 216 + 2 * 10) + 48);
    vm.toggleOthers();
    EXPECT_FALSE(vm.othersOpen());
    // Nobody is available in the refreshed list either, which unfolded the others the first time.
    // After a toggle the user's choice outranks that rule.
    vm.setList(list); // the data refreshes
    EXPECT_FALSE(vm.othersOpen()) << "the user's choice holds";
    EXPECT_EQ(vm.showMoreText(), "Show more (4)");
    QSignalSpy finished(&vm, &StaffPickerViewModel::finished);
    // Member 2 is refused inside pick itself, so the rule does not depend on the tile being
    // untappable in the view.
    vm.pick(2);
    EXPECT_EQ(finished.count(), 0) << "staff on leave cannot be picked";
    vm.pick(1);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.front().front().toMap().value("staffId").toLongLong(), 1);
}

TEST(StaffPicker, CurrentStaffOnLeaveComesFirstSelectedAndTappable) {
    setActiveLanguage(AppLanguage::English);
    StaffPickerViewModel vm;
    vm.setCurrentStaffId(9);
    vm.setAnyLabel("Any staff");
    vm.setShowBusy(true);
    vm.setBusyNow({5});
    StaffPickerList list;
    // Leave normally blocks a choice, but the member already assigned stays tappable and is placed
    // ahead of the available ones.
    list.current = pickerStaff(9, StaffPickerReason::onLeave);
    list.available = {pickerStaff(5)};
    vm.setList(list);
    const QVariantList tiles = vm.mainTiles();
    ASSERT_EQ(tiles.size(), 2);
    EXPECT_EQ(pickerTags(tiles, 0), (QStringList{"Current", "Time off"}));
    EXPECT_TRUE(tiles.at(0).toMap().value("selected").toBool());
    EXPECT_TRUE(tiles.at(0).toMap().value("tappable").toBool());
    // Busy now is a mark on the tile, not a block: member 5 is in the available list and remains
    // tappable.
    EXPECT_TRUE(tiles.at(1).toMap().value("busyNow").toBool());
    EXPECT_TRUE(tiles.at(1).toMap().value("tappable").toBool());
    EXPECT_FALSE(vm.anySelected());
    QSignalSpy finished(&vm, &StaffPickerViewModel::finished);
    vm.pickAny();
    ASSERT_EQ(finished.count(), 1);
    // Choosing anyone still sends finished, with a null staffId in its map in place of an id.
    EXPECT_TRUE(finished.front().front().toMap().value("staffId").isNull());
}

TEST(StaffPicker, NoStaffAndLoadFailuresReportedOncePerFailure) {
    StaffPickerViewModel vm;
    QStringList reported;
    vm.reportLoadFailure = [&](const QString& message, const QString&) { reported << message; };
    vm.setLoadFailed("ApiError: timeout");
    // The same message again is not reported, but a different one is: three failures give two
    // reports.
    vm.setLoadFailed("ApiError: timeout");
    vm.setLoadFailed("ApiError: refused");
    EXPECT_EQ(reported.size(), 2);
    EXPECT_EQ(vm.status(), StaffPickerViewModel::Failed);
    // An empty list is a successful load, so the status becomes Ready and noStaff tells it apart
    // from a failure.
    vm.setList({});
    EXPECT_TRUE(vm.noStaff());
    vm.setLoadFailed("ApiError: refused");
    EXPECT_EQ(vm.status(), StaffPickerViewModel::Ready) << "earlier data stays shown";
}

TEST(StaffPickerField, NameAndChanges) {
    // Stands in for the directory lookup: id 3 is known, and others give no name.
    const auto nameOf = [](std::int64_t id) -> std::optional<QString> {
        if (id == 3)
            return QStringLiteral("Mia");
        return std::nullopt;
    };
    // The order of preference is a name given by the caller, then the assigned member's name, then
    // the any-staff label when nobody is assigned.
    EXPECT_EQ(staffPickerFieldName(std::nullopt, std::nullopt, QStringLiteral("Any staff"), nameOf),
              QStringLiteral("Any staff"));
    EXPECT_EQ(staffPickerFieldName(std::nullopt, 3, QStringLiteral("Any staff"), nameOf), QStringLiteral("Mia"));
    EXPECT_EQ(staffPickerFieldName(std::nullopt, 9, QStringLiteral("Any staff"), nameOf), std::nullopt)
        << "an assigned member no longer listed shows the placeholder, not the id";
    EXPECT_EQ(staffPickerFieldName(QStringLiteral("Given"), 3, std::nullopt, nameOf), QStringLiteral("Given"));
    // A pick counts as a change when it differs from the assignment, with "nobody" as a value of
    // its own: empty against empty is no change, empty against 3 is one.
    EXPECT_FALSE(staffPickerPickChanges(std::nullopt, std::nullopt)) << "the any-staff tile when nothing was assigned";
    EXPECT_FALSE(staffPickerPickChanges(3, 3));
    EXPECT_TRUE(staffPickerPickChanges(4, 3));
    EXPECT_TRUE(staffPickerPickChanges(std::nullopt, 3));
}
