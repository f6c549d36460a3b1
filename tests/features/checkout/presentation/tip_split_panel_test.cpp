// The tip split panel's rows and status: what the cashier reads under the shares, in each language,
// and when the split may be confirmed.

#include "features/checkout/presentation/checkout_dialog_fixture.h"
#include "features/checkout/presentation/tip_split_panel_view_model.h"
#include "shared/l10n/app_localizations.h"

#include <gtest/gtest.h>

#include <optional>

namespace glimmerpad::test {
namespace {

using namespace checkout;

Money panelCents(std::int64_t c) {
    return Money::fromCents(c);
}

// Numbers the staff from 1 in the order given: {300, 200} becomes Staff 1 with $3.00 and Staff 2
// with $2.00.
std::vector<TipSplitEntry> shares(std::initializer_list<std::int64_t> amounts) {
    std::vector<TipSplitEntry> out;
    std::int64_t id = 1;
    for (auto a : amounts) {
        out.push_back({id, "Staff " + QString::number(id), panelCents(a)});
        ++id;
    }
    return out;
}

// Puts English back when the scope ends, also when a failed ASSERT returns from the test early.
// The language is shared by the whole process, so without this it would leak into later tests.
struct LanguageReset {
    ~LanguageReset() { setActiveLanguage(AppLanguage::English); }
};

// Covers both modes of the panel. Without a fixed tip the total is the sum of the shares and the
// pending tip only decides the note. With a fixed tip the total stays as it is, and the shares
// must add up to it exactly before the split can be confirmed.
TEST(TipSplitPanel, StatusComparesTheSharesWithTheTip) {
    struct Case {
        const char* name;
        std::vector<TipSplitEntry> split;
        // Empty for a new split. When it is set, the cases leave the pending tip at zero, so the
        // outcome rests on the fixed amount.
        std::optional<Money> fixed;
        Money pending;
        AppLanguage language;
        const char* total;
        const char* note;
        const char* tone;
        bool confirmable;
    };
    // In the first case 300 + 200 = 500 cents against 600 pending leaves $1.00 unallocated, yet it
    // can be confirmed. With a fixed tip of 1000 cents, 600 + 500 = 1100 is over by $1.00 and 400
    // + 500 = 900 leaves $1.00, and both are refused. The one-cent cases show that there is no
    // tolerance.
    const Case cases[] = {
        {"new split short of the pending tip", shares({300, 200}), std::nullopt, panelCents(600), AppLanguage::English,
         "Tip total: $5.00", "$1.00 not allocated", "secondary", true},
        {"new split over the pending tip: no note, the shares become the tip", shares({300, 200}), std::nullopt,
         panelCents(400), AppLanguage::English, "Tip total: $5.00", "", "secondary", true},
        {"new split exactly the pending tip", shares({300, 300}), std::nullopt, panelCents(600), AppLanguage::English,
         "Tip total: $6.00", "", "secondary", true},
        {"one cent short is told", shares({300, 299}), std::nullopt, panelCents(600), AppLanguage::English,
         "Tip total: $5.99", "$0.01 not allocated", "secondary", true},
        {"traditional: not allocated", shares({300, 200}), std::nullopt, panelCents(600), AppLanguage::TraditionalChinese,
         "小費總額：$5.00", "尚未分配 $1.00", "secondary", true},
        {"simplified: not allocated", shares({300, 200}), std::nullopt, panelCents(600), AppLanguage::SimplifiedChinese,
         "小费总额：$5.00", "尚未分配 $1.00", "secondary", true},
        {"fixed tip met to the cent", shares({400, 600}), panelCents(1000), Money(), AppLanguage::English,
         "Tip total: $10.00", "Remaining: $0.00", "success", true},
        {"fixed tip exceeded", shares({600, 500}), panelCents(1000), Money(), AppLanguage::English, "Tip total: $10.00",
         "Over by $1.00", "error", false},
        {"fixed tip not met", shares({400, 500}), panelCents(1000), Money(), AppLanguage::English, "Tip total: $10.00",
         "Remaining: $1.00", "primary", false},
        {"fixed tip one cent short", shares({600, 399}), panelCents(1000), Money(), AppLanguage::English,
         "Tip total: $10.00", "Remaining: $0.01", "primary", false},
        {"traditional: over", shares({600, 500}), panelCents(1000), Money(), AppLanguage::TraditionalChinese,
         "小費總額：$10.00", "超出 $1.00", "error", false},
        {"simplified: remaining", shares({400, 500}), panelCents(1000), Money(), AppLanguage::SimplifiedChinese,
         "小费总额：$10.00", "尚余：$1.00", "primary", false},
        {"traditional: met", shares({400, 600}), panelCents(1000), Money(), AppLanguage::TraditionalChinese,
         "小費總額：$10.00", "尚餘：$0.00", "success", true},
    };
    // Declared before the loop, so the language goes back once, after the last case.
    LanguageReset reset;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setActiveLanguage(c.language);
        TipSplitPanelViewModel panel(c.split, c.fixed, c.pending);
        const QVariantMap status = panel.status();
        EXPECT_EQ(status.value("totalText").toString(), QString::fromUtf8(c.total));
        EXPECT_EQ(status.value("noteText").toString(), QString::fromUtf8(c.note));
        EXPECT_EQ(status.value("tone").toString(), c.tone);
        EXPECT_EQ(panel.canConfirm(), c.confirmable);
        EXPECT_EQ(status.value("lockText").toString().isEmpty(), !c.fixed) << "only a terminal tip is locked";
    }
}

TEST(TipSplitPanel, LockNoteInEachLanguage) {
    LanguageReset reset;
    const std::pair<AppLanguage, const char*> cases[] = {
        {AppLanguage::English, "Tip was entered on the card terminal — the total cannot be changed here."},
        {AppLanguage::TraditionalChinese, "小費是在刷卡機上輸入的，這裡無法更改總額。"},
        {AppLanguage::SimplifiedChinese, "小费是在刷卡机上输入的，这里无法更改总额。"},
    };
    // The lock text is filled only for a fixed tip, so the panel gets one. It is built once,
    // before the languages change: the text has to be looked up at each call to status(), not kept
    // from construction.
    TipSplitPanelViewModel panel(shares({1000}), panelCents(1000), Money());
    for (const auto& [language, text] : cases) {
        setActiveLanguage(language);
        EXPECT_EQ(panel.status().value("lockText").toString(), QString::fromUtf8(text));
    }
}

TEST(TipSplitPanel, RowsSeedEditAndRemove) {
    // The three rows cover a normal share, a share of zero, and a staff member without a name
    // whose share is below ten cents.
    std::vector<TipSplitEntry> split{{7, "Ann Lee", panelCents(1250)}, {9, "Bea", Money()}, {11, "", panelCents(5)}};
    TipSplitPanelViewModel panel(split, std::nullopt, panelCents(1500));

    const QVariantList rows = panel.rows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].toMap().value("amountText").toString(), "12.50");
    EXPECT_EQ(rows[1].toMap().value("amountText").toString(), "") << "a share of nothing leaves the field empty";
    EXPECT_EQ(rows[2].toMap().value("amountText").toString(), "0.05");
    // Initials take the first letter of each word in the name; an empty name falls back to a
    // question mark.
    EXPECT_EQ(rows[0].toMap().value("initials").toString(), "AL");
    EXPECT_EQ(rows[1].toMap().value("initials").toString(), "B");
    EXPECT_EQ(rows[2].toMap().value("initials").toString(), "?");
    // The shares are 1250 + 0 + 5 = 1255 cents, and 1500 - 1255 = 245.
    EXPECT_EQ(panel.status().value("noteText").toString(), "$2.45 not allocated");

    // Typing keeps digits and two decimals; what does not read as a number counts as nothing.
    EXPECT_EQ(panel.setAmount(1, "2.345"), "2.34");
    // setAmount returns the text the field should now show. Nothing of "abc" is kept, so this row
    // drops from 5 cents to 0 and the total is 1250 + 234 + 0 = 1484 cents.
    EXPECT_EQ(panel.setAmount(2, "abc"), "");
    EXPECT_EQ(panel.status().value("totalText").toString(), "Tip total: $14.84");
    // A lone point stays in the field, since digits may follow it, but it is worth nothing and the
    // total does not move.
    EXPECT_EQ(panel.setAmount(2, "."), ".");
    EXPECT_EQ(panel.status().value("totalText").toString(), "Tip total: $14.84");

    // The answer has one entry per row, in row order, with the amount in whole cents: the 2.34
    // left after cutting 2.345 comes back as 234.
    const QVariantList answer = panel.answer();
    ASSERT_EQ(answer.size(), 3);
    EXPECT_EQ(answer[1].toMap().value("staffId").toLongLong(), 9);
    EXPECT_EQ(answer[1].toMap().value("cents").toLongLong(), 234);
    EXPECT_EQ(answer[2].toMap().value("cents").toLongLong(), 0) << "an empty share stays in the split as 0";

    // Removing a row moves the later ones up, so Bea is now row 0.
    panel.removeRow(0);
    panel.removeRow(5); // out of range: nothing happens
    ASSERT_EQ(panel.rows().size(), 2);
    EXPECT_EQ(panel.rows()[0].toMap().value("name").toString(), "Bea");
    EXPECT_TRUE(panel.canConfirm());
    // Row 0 twice: the second call removes the row that moved up after the first.
    panel.removeRow(0);
    panel.removeRow(0);
    EXPECT_FALSE(panel.canConfirm()) << "a split of nobody cannot be confirmed";
    // With no shares left, the whole pending tip is unallocated again.
    EXPECT_EQ(panel.status().value("noteText").toString(), "$15.00 not allocated");
}

TEST(TipSplitPanel, EmptyShareConfirmsWithoutAFixedTotal) {
    // Nothing is pending and nothing is fixed, so a single share of zero is a complete split.
    TipSplitPanelViewModel open({{3, "Cy", Money()}}, std::nullopt, Money());
    EXPECT_TRUE(open.canConfirm());
    EXPECT_EQ(open.answer()[0].toMap().value("cents").toLongLong(), 0);

    // 600 + 399 = 999 cents, one short of the fixed 1000. Raising the second share to 4.00 closes
    // the gap, and canConfirm() follows the edit directly.
    TipSplitPanelViewModel fixed({{3, "Cy", panelCents(600)}, {4, "Di", panelCents(399)}}, panelCents(1000), Money());
    EXPECT_FALSE(fixed.canConfirm());
    fixed.setAmount(1, "4.00");
    EXPECT_TRUE(fixed.canConfirm());
}

TEST(TipSplitPanel, ACustomTipAfterASplitRescalesTheShares) {
    CheckoutRig rig;
    // The reply depends on the request: a custom tip comes back as the amount entered, and any
    // other rate as $6.00. Both need a rate in the request, otherwise no tip amount is returned.
    // The tip base is above zero because the rates are switched off without one.
    rig.quotes->reply = [](const CheckoutQuoteRequest& r) {
        auto q = quoteReply(49.99);
        q["tipBase"] = 79.99;
        if (r.tip && r.tip->rate)
            q["tipAmount"] = r.tip->isCustom ? r.tip->customAmount.dollars() : 6.0;
        return q;
    };
    auto in = rig.inputs();
    models::CheckoutServiceLine colour;
    colour.key = "cart:2";
    colour.name = "Colour";
    // A second service with another staff member; with only one on the ticket there would be
    // nobody to split the tip with.
    colour.price = panelCents(3000);
    colour.serviceId = 6;
    colour.staffId = 2;
    colour.staffName = "Bea";
    in.lines.services.push_back(colour);
    auto vm = rig.open(std::move(in));
    ASSERT_TRUE(CheckoutRig::settle(*vm));
    // Index 0 is the first rate, not None. The quote with its $6.00 has to be in before the split
    // is opened, because that is the tip the panel shows.
    vm->chooseTip(0);
    ASSERT_TRUE(CheckoutRig::settle(*vm));

    vm->openTipSplit();
    ASSERT_TRUE(CheckoutRig::promptShown(*vm, "tipSplit"));
    auto* panel = vm->tipSplitPanelModel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->status().value("totalText").toString(), "Tip total: $6.00");
    // Shares of 4.00 and 2.00 set the two-to-one ratio that the later rescaling has to keep.
    panel->setAmount(0, "4");
    panel->setAmount(1, "2");
    vm->answerPrompt(panel->answer());
    ASSERT_TRUE(CheckoutRig::settle(*vm));
    ASSERT_TRUE(vm->tipSplitActive());

    // tipOptions() lists None first, but chooseTip() does not count it. Custom is the last option,
    // so its index is the size minus two: 4 when there are six options.
    vm->chooseTip(static_cast<int>(vm->tipOptions().size()) - 2); // Custom
    ASSERT_TRUE(CheckoutRig::promptShown(*vm, "amount"));
    // The amount prompt is answered in cents, so this is a tip of $9.00.
    vm->answerPrompt(qlonglong(900));
    ASSERT_TRUE(CheckoutRig::settle(*vm));
    EXPECT_TRUE(vm->tipSplitActive());

    vm->openTipSplit();
    ASSERT_TRUE(CheckoutRig::promptShown(*vm, "tipSplit"));
    // The panel is fetched again for the reopened prompt; the earlier pointer is not relied on.
    panel = vm->tipSplitPanelModel();
    ASSERT_NE(panel, nullptr);
    const QVariantList rows = panel->rows();
    ASSERT_EQ(rows.size(), 2);
    // Each share is scaled by new tip over old: 400 * 900 / 600 = 600 cents and 200 * 900 / 600 =
    // 300 cents.
    EXPECT_EQ(rows[0].toMap().value("amountText").toString(), "6.00") << "Ann keeps two thirds of the new tip";
    EXPECT_EQ(rows[1].toMap().value("amountText").toString(), "3.00");
    EXPECT_EQ(panel->status().value("noteText").toString(), "") << "the shares cover the custom tip";
    vm->dismissPrompt();
}

TEST(TipSplitPanel, StaffAreAddedUntilEveryoneHasARowAndComeBackWhenRemoved) {
    LanguageReset reset;
    // The third field is false for Bo, who is then listed as off shift but can still be picked.
    // The fourth is true for Cy and hides that entry from the picker.
    std::vector<TipSplitStaffOption> staff{{7, "Ann Lee", true, false}, {8, "Bo", false, false}, {9, "Cy", true, true}};
    TipSplitPanelViewModel panel({{7, "Ann Lee", panelCents(600)}}, std::nullopt, panelCents(600), nullptr, staff);
    // Gives the names the picker offers for a search text, with a mark on those off shift. An
    // empty text lists everyone who can be picked.
    const auto listed = [&](const QString& query) {
        QStringList out;
        for (const auto& r : panel.pickerRows(query))
            out << r.toMap().value("name").toString() + (r.toMap().value("offShift").toBool() ? " (off)" : "");
        return out;
    };
    EXPECT_TRUE(panel.canAddStaff());
    EXPECT_EQ(listed(""), QStringList{"Bo (off)"}) << "Ann has a row, Cy is on time off";

    // addStaff() looks at the staff list and the existing rows, not at what the picker would
    // offer.
    panel.addStaff(9);
    EXPECT_EQ(panel.rowCount(), 2) << "time off keeps Cy out of the picker, not out of the panel";
    panel.addStaff(7);
    EXPECT_EQ(panel.rowCount(), 2) << "a staff member already on a row is not added twice";
    panel.addStaff(8);
    ASSERT_EQ(panel.rowCount(), 3);
    // New rows go to the end, so Bo, added last, is at index 2.
    EXPECT_EQ(panel.rows()[2].toMap().value("amountText").toString(), "") << "a new row starts empty";
    EXPECT_FALSE(panel.canAddStaff()) << "everyone has a row";
    EXPECT_TRUE(panel.canConfirm()) << "an empty share confirms as $0.00";

    // Removes Ann. The search below then finds her by surname in lower case, so matching ignores
    // case and is not tied to the start of the name.
    panel.removeRow(0);
    EXPECT_TRUE(panel.canAddStaff());
    EXPECT_EQ(listed("lee"), QStringList{"Ann Lee"}) << "a removed staff member can be picked again";

    // The same panel is asked again after each switch, so its texts must follow the current
    // language and not the one it was built in.
    setActiveLanguage(AppLanguage::TraditionalChinese);
    EXPECT_EQ(panel.texts().value("addStaff").toString(), QString::fromUtf8("加入員工"));
    EXPECT_EQ(panel.texts().value("offShift").toString(), QString::fromUtf8("未排班"));
    setActiveLanguage(AppLanguage::SimplifiedChinese);
    EXPECT_EQ(panel.texts().value("searchHint").toString(), QString::fromUtf8("搜寻员工…"));
    EXPECT_EQ(panel.texts().value("noStaff").toString(), QString::fromUtf8("找不到员工"));
}

} // namespace
} // namespace glimmerpad::test
