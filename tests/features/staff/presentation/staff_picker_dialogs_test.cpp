/*
 * Opens the staff picker on an empty screen, clicks its tiles and checks what the awaiting caller
 * receives. The fixture loads the screen, then builds the dialog host over its content item. A
 * test fills a view model, starts the picker, which returns a pending task, clicks an item found
 * by name and settles the task. The view model is passed by pointer and must live until then.
 */
#include "features/staff/presentation/staff_picker.h"
#include "features/staff/presentation/staff_picker_dialogs.h"
#include "qml_harness.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/kit_dialogs.h"
#include "wait.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>

using namespace glimmerpad;
using glimmerpad::test::QmlHarness;

namespace {

// An empty screen whose overlay the dialogs open on.
class StaffPickerDialogsScreen : public ::testing::Test {
protected:
    void SetUp() override {
        setActiveLanguage(AppLanguage::English);
        ASSERT_TRUE(harness.loadBlank());
        // Built after the blank screen is loaded, since it takes the engine of that view; the
        // optional allows the delay.
        dialogs.emplace([this] { return harness.view().contentItem(); }, harness.view().engine());
    }
    // The item once the dialog shows it; null when it did not come in time.
    QQuickItem* find(const char* name) {
        QQuickItem* item = nullptr;
        // Polls because a dialog's items may appear some time after it is asked for; the
        // assignment inside the condition keeps the item last found.
        test::waitUntil([&] { return (item = test::findVisibleItem(harness.view().contentItem(), QString::fromLatin1(name))) != nullptr; });
        return item;
    }
    // Takes over the task and runs the wait for at most 5000 ms, so a picker that never answers
    // cannot hang the test.
    template <class T> T settle(QCoro::Task<T> task) { return test::waitFor(std::move(task), 5000); }

    QmlHarness harness;
    // Declared after harness, so the dialog host is destroyed before the view and engine it works
    // on.
    std::optional<KitDialogs> dialogs;
};

} // namespace

TEST_F(StaffPickerDialogsScreen, StaffPickerAnswersThePickOrNothing) {
    StaffPickerViewModel vm;
    vm.setAnyLabel("Any staff");
    StaffPickerList list;
    StaffPickerEntry mia;
    mia.staffId = 3;
    mia.name = "Mia";
    list.available = {mia};
    vm.setList(list);
    auto picked = StaffPickerDialogs(*dialogs).showStaffPicker(&vm);
    harness.click(find("staffPickerRow-3"));
    // The outer optional says whether the user answered at all, the inner one whom they chose.
    // Here both are filled, with 3.
    EXPECT_EQ(settle(std::move(picked)), std::optional<std::optional<std::int64_t>>(3));

    StaffPickerViewModel again;
    again.setAnyLabel("Any staff");
    again.setList(list);
    auto any = StaffPickerDialogs(*dialogs).showStaffPicker(&again);
    harness.click(find("staffPickerAny"));
    // An answer without a person: the outer optional is filled and the inner one empty, which must
    // stay distinct from cancelling.
    EXPECT_EQ(settle(std::move(any)), std::optional<std::optional<std::int64_t>>(std::optional<std::int64_t>()));

    StaffPickerViewModel third;
    third.setList(list);
    auto cancelled = StaffPickerDialogs(*dialogs).showStaffPicker(&third);
    harness.click(find("staffPickerCancel"));
    // Cancelling leaves the outer optional empty.
    EXPECT_EQ(settle(std::move(cancelled)), std::nullopt);
}

TEST_F(StaffPickerDialogsScreen, ALanguageSwitchRewordsTheOpenPickersTilesAndTheyStillPick) {
    StaffPickerViewModel vm;
    StaffPickerList list;
    StaffPickerEntry mia;
    mia.staffId = 3;
    mia.name = "Mia";
    StaffPickerEntry leo;
    leo.staffId = 4;
    leo.name = "Leo";
    leo.reason = StaffPickerReason::onLeave;
    list.available = {mia};
    list.unavailable = {leo};
    vm.setList(list);
    auto picked = StaffPickerDialogs(*dialogs).showStaffPicker(&vm);
    harness.click(find("staffPickerShowMore"));
    // Member 4 is on leave and listed as unavailable, so the row appears after the others have
    // been unfolded.
    ASSERT_TRUE(test::waitUntil([&] { return find("staffPickerRow-4") != nullptr; }));
    const QString english = test::visibleText(harness.view().contentItem());
    EXPECT_TRUE(english.contains("Time off")) << english.toStdString();
    EXPECT_TRUE(english.contains("Show less"));

    setActiveLanguage(AppLanguage::TraditionalChinese);
    // Waits for one reworded tag, then takes a single snapshot for the remaining checks. The
    // picker is not reopened, so its existing tiles must change.
    ASSERT_TRUE(test::waitUntil([&] { return test::visibleText(harness.view().contentItem()).contains("請假"); }));
    const QString chinese = test::visibleText(harness.view().contentItem());
    EXPECT_TRUE(chinese.contains("收合")) << chinese.toStdString();
    EXPECT_FALSE(chinese.contains("Time off"));
    EXPECT_NE(find("staffPickerRow-3"), nullptr);
    EXPECT_NE(find("staffPickerRow-4"), nullptr);

    // The original task is still pending after the switch and must answer as usual.
    harness.click(find("staffPickerRow-3"));
    EXPECT_EQ(settle(std::move(picked)), std::optional<std::optional<std::int64_t>>(3));
    setActiveLanguage(AppLanguage::English);
}
