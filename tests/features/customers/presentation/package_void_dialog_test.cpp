// The package void question: what goes back to the customer in each language, and the reason it
// closes with.

#include "features/customers/presentation/package_void_dialog_view_model.h"
#include "shared/l10n/app_localizations.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::customers;

// The active language is shared by the whole process, so each case sets it before building its own
// view model. The amount goes in as cents (4550) and comes back as "$45.50" inside a translated
// sentence. The by-hand lines are given ready-made, so they must come back unchanged in all three
// languages.
TEST(PackageVoidDialog, SaysWhatGoesBackInTheStaffsLanguage) {
    struct Case {
        AppLanguage language;
        const char* expected;
    };
    for (const Case& c : {Case{AppLanguage::English, "$45.50 goes back to the customer."},
                          Case{AppLanguage::TraditionalChinese, "將退還 $45.50 給顧客。"},
                          Case{AppLanguage::SimplifiedChinese, "将退还 $45.50 给顾客。"}}) {
        setActiveLanguage(c.language);
        PackageVoidDialogViewModel vm(Money::fromCents(4550), {QStringLiteral("Return $10.00 in Gift voucher by hand.")});
        EXPECT_EQ(vm.giveBack(), QString::fromUtf8(c.expected));
        EXPECT_EQ(vm.giveBackLines(), QStringList{QStringLiteral("Return $10.00 in Gift voucher by hand.")});
    }
    // English is put back here because the loop leaves Simplified Chinese active, and later tests
    // in the same process would inherit it.
    setActiveLanguage(AppLanguage::English);
    PackageVoidDialogViewModel none(std::nullopt, {});
    EXPECT_TRUE(none.giveBack().isEmpty()) << "without an amount only the question and the warning show";
    EXPECT_TRUE(none.giveBackLines().isEmpty());
}

TEST(PackageVoidDialog, VoidClosesWithTheTrimmedReasonAndCancelWithNothing) {
    PackageVoidDialogViewModel vm(std::nullopt, {});
    QSignalSpy closed(&vm, &PackageVoidDialogViewModel::closed);
    vm.setReason(QStringLiteral("   "));
    vm.confirm();
    // The cancel after the confirm must not emit a second time: the first answer, true, stands.
    vm.cancel();
    ASSERT_EQ(closed.size(), 1) << "it closes once";
    EXPECT_TRUE(closed.at(0).at(0).toBool()) << "a blank reason still voids";
    EXPECT_EQ(vm.result(), QString());

    PackageVoidDialogViewModel typed(std::nullopt, {});
    QSignalSpy typedClosed(&typed, &PackageVoidDialogViewModel::closed);
    typed.setReason(QStringLiteral("  Sold by mistake \n"));
    // Trimming takes the spaces and the newline off both ends but keeps those between the words.
    // The result can be read before the dialog closes.
    EXPECT_EQ(typed.result(), QStringLiteral("Sold by mistake"));
    typed.cancel();
    ASSERT_EQ(typedClosed.size(), 1);
    EXPECT_FALSE(typedClosed.at(0).at(0).toBool());
}
