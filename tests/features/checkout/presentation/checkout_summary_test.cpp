// The right column's payment summary: which rows show, in which order, with what.

#include "features/checkout/presentation/checkout_dialog_fixture.h"

namespace glimmerpad::test {
namespace {

using namespace checkout;

// "key=label|value" per row, in order.
QStringList summaryShown(const CheckoutDialogViewModel& vm) {
    // The rows are flattened to strings so that one list comparison checks keys, labels, values
    // and order together; a missing, extra or moved row fails the test.
    QStringList out;
    for (const auto& r : vm.summaryRows()) {
        const auto m = r.toMap();
        QString line = m.value("key").toString();
        // A divider keeps only its key. A placeholder gets an ellipsis where its value would be,
        // so it cannot be confused with a row whose value is empty, which ends in a bare "|".
        if (m.value("kind") == "skeleton" || m.value("kind") == "dueSkeleton")
            line += "=" + m.value("label").toString() + "|…";
        else if (m.value("kind") != "divider")
            line += "=" + m.value("label").toString() + "|" + m.value("value").toString();
        out << line;
    }
    return out;
}

TEST(CheckoutSummary, RowsFollowTheQuote) {
    struct Case {
        const char* name;
        // Edits the default reply in place, so a case names only the fields that matter to it.
        std::function<void(nlohmann::ordered_json&)> quote;
        QStringList rows;
    };
    // Credits are written with the minus sign U+2212, not the ASCII hyphen, and the rows are
    // compared character by character.
    const QString minus = QString::fromUtf8("−");
    const Case cases[] = {
        {"plain sale: one large total",
         [](auto& q) { q["displaySubtotal"] = 45.0; q["serviceTax"] = 4.99; },
         {"subtotal=Subtotal|$45.00", "serviceTax=Service Tax (8.875%)|$4.99", "tip=Tip (0%)|$0.00", "divider",
          "due=Total|$49.99"}},
        {"points and money already taken: total, credits, amount due",
         [](auto& q) {
             // Both point amounts end up in one credit row: 5.00 + 1.00 = $6.00. The figures agree
             // with the amount due: 49.99 - 6.00 - 10.00 = 33.99. displaySubtotal is not set here,
             // and the subtotal row then shows a dash instead of a zero.
             q["pointsValue"] = 5.0; q["pointsAlreadyApplied"] = 1.0; q["netCollected"] = 10.0;
             q["productTax"] = 0.8; q["amountDue"] = 33.99;
         },
         {"subtotal=Subtotal|" + QString::fromUtf8("—"), "productTax=Product Tax (8%)|$0.80", "tip=Tip (0%)|$0.00",
          "divider", "total=Total|$49.99", "points=Points redeemed|" + minus + "$6.00",
          "collected=Already collected|" + minus + "$10.00", "due=Amount Due|$33.99", "benefits=After benefits|"}},
        {"deposit: its row and what is still to collect",
         [](auto& q) {
             // The deposit does not lower the total row: that stays at $49.99, and 49.99 - 20.00 =
             // 29.99 appears in the row after the deposit.
             q["depositCredit"] = {{"kind", "credit"}, {"amount", 20.0}, {"surplus", 0}};
             q["amountDueAfterDeposit"] = 29.99;
             // The card price is the cash price plus 3%: 49.99 * 1.03 = 51.4897, so $51.49. The
             // row carries both prices in its label and leaves its value empty, as the "still to
             // collect" row does.
             q["tenderPrices"] = {{"mode", "surcharge"}, {"rate", 0.03}, {"cash", 49.99}, {"card", 51.49}};
         },
         {"subtotal=Subtotal|" + QString::fromUtf8("—"), "tip=Tip (0%)|$0.00", "divider",
          "tenderPrices=Cash price $49.99 · Card price $51.49|", "due=Total|$49.99",
          "deposit=Online deposit|" + minus + "$20.00", "stillToCollect=Still to collect $29.99|"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CheckoutRig rig;
        rig.quotes->reply = [&](const auto&) {
            auto q = quoteReply(49.99);
            c.quote(q);
            return q;
        };
        auto in = rig.inputs();
        // The rates only feed the percentages in the tax labels, where 0.08875 reads 8.875% and
        // 0.08 reads 8%. They do not bring up a row by themselves: the deposit case has both rates
        // and expects no tax row.
        in.serviceTaxRate = 0.08875;
        in.productTaxRate = 0.08;
        auto vm = rig.open(std::move(in));
        // Until the quote has arrived the price rows are placeholders, so the rows are read only
        // after settling.
        ASSERT_TRUE(CheckoutRig::settle(*vm));
        EXPECT_EQ(summaryShown(*vm), c.rows);
    }
}

TEST(CheckoutSummary, PlaceholdersWhilePricedAndTheTipLabel) {
    CheckoutRig rig;
    // Set before the dialog opens, so that its first quote is still outstanding when the rows are
    // read.
    rig.quotes->hold = true;
    auto vm = rig.open();
    EXPECT_EQ(summaryShown(*vm), (QStringList{"subtotal=Subtotal|…", "tip=Tip (0%)|…", "divider", "due=Total|…"}));
    rig.quotes->hold = false;
    rig.quotes->release();
    ASSERT_TRUE(CheckoutRig::settle(*vm));
    // The index counts from the first rate and leaves out None, so 1 is the second rate. The label
    // is read without settling again: it follows the choice and does not wait for a new quote.
    vm->chooseTip(1);
    EXPECT_EQ(vm->tipLabel(), "Tip (18%)");
    setActiveLanguage(AppLanguage::TraditionalChinese);
    EXPECT_EQ(vm->tipLabel(), QString::fromUtf8("小費 (18%)"));
    EXPECT_EQ(vm->completeZeroDueText(), QString::fromUtf8("完成結帳（$49.99）"));
    // The language is global and would carry over into later tests. The checks since the switch
    // are EXPECTs, which do not return early, so this line is reached even when one fails.
    setActiveLanguage(AppLanguage::English);
}

TEST(CheckoutSummary, TipChoicesFollowTheTipBaseAndWhatIsDue) {
    struct Case {
        const char* name;
        double tipBase;
        double due;
        std::vector<bool> enabled;   // None, four rates, Custom
    };
    const Case cases[] = {
        {"services to tip", 40.0, 49.99, {true, true, true, true, true, true}},
        {"no tip base: rates are off", 0.0, 49.99, {true, false, false, false, false, true}},
        {"nothing due: every choice is off", 40.0, 0.0, {false, false, false, false, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CheckoutRig rig;
        rig.quotes->reply = [&](const auto&) {
            // The amount due goes in through the reply's total and the tip base is set separately,
            // so each can be zero without the other.
            auto q = quoteReply(c.due);
            q["tipBase"] = c.tipBase;
            return q;
        };
        auto vm = rig.open();
        ASSERT_TRUE(CheckoutRig::settle(*vm));
        std::vector<bool> enabled;
        for (const auto& o : vm->tipOptions())
            enabled.push_back(o.toMap().value("enabled").toBool());
        EXPECT_EQ(enabled, c.enabled);
        // The last case keeps a base of 40.00 with nothing due: its choices are off, yet the tip
        // base still counts as known.
        EXPECT_EQ(vm->tipBaseKnown(), c.tipBase > 0);
    }

    CheckoutRig rig;
    auto in = rig.inputs();
    // The inputs are copied here, not moved, because the same set is extended and opened again
    // below.
    auto vm = rig.open(in);
    EXPECT_FALSE(vm->tipSplitOffered()) << "one staff member has nobody to share with";
    models::CheckoutProductLine product;
    product.key = "cart:2";
    product.name = "Shampoo";
    product.quantity = 1;
    // The second staff member appears only on a product line, which is enough to offer the split.
    product.staffId = 2;
    in.lines.products.push_back(product);
    auto two = rig.open(in);
    EXPECT_TRUE(two->tipSplitOffered());
}

TEST(CheckoutSummary, BannersForADepositNotChargedAndACertificateProblem) {
    struct Case {
        const char* name;
        std::function<void(nlohmann::ordered_json&)> quote;
        QStringList keys;
    };
    const Case cases[] = {
        {"nothing blocks", [](auto&) {}, {}},
        {"deposit not charged",
         [](auto& q) { q["depositCredit"] = {{"kind", "not_captured"}, {"amount", 20.0}, {"surplus", 0}}; },
         {"checkoutDepositHeldBanner"}},
        {"refund being checked and a certificate issue",
         [](auto& q) {
             q["depositRefundInProgress"] = true;
             // The outer braces make an array with one object in it. Both problems are in the same
             // reply, and the expected keys fix their order: refund check first, certificate
             // second.
             q["voucherIssues"] = {{{"error", "voucher_not_redeemable"}}};
         },
         {"checkoutDepositRefundCheckBanner", "checkoutVoucherIssueBanner"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CheckoutRig rig;
        rig.quotes->reply = [&](const auto&) {
            auto q = quoteReply(49.99);
            c.quote(q);
            return q;
        };
        auto vm = rig.open();
        ASSERT_TRUE(CheckoutRig::settle(*vm));
        QStringList keys;
        for (const auto& b : vm->banners())
            keys << b.toMap().value("key").toString();
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(vm->tenderBlocked(), !c.keys.isEmpty()) << "a banner always comes with the tenders refused";
    }
}

} // namespace
} // namespace glimmerpad::test
