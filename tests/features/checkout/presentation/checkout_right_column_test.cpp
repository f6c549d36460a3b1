// The right column beyond the plain totals: deposits and earlier card charges, what the tender
// about to be taken adds or takes off, the certificate problems that hold payment, the deposit
// refresh with what it found, setting earlier charges aside, and the function keys.

#include "features/checkout/presentation/checkout_dialog_fixture.h"
#include "features/checkout/presentation/checkout_sheets_view_model.h"
#include "json_view_of.h"

namespace glimmerpad::test {
namespace {

using namespace checkout;

// "objectName-or-key=label|value" per row, dividers and placeholders left out.
QStringList columnRows(const CheckoutDialogViewModel& vm) {
    QStringList out;
    for (const auto& r : vm.summaryRows()) {
        const auto m = r.toMap();
        const QString kind = m.value("kind").toString();
        // Dividers carry no label or figure, so leaving them out keeps the expected lists to rows
        // with words.
        if (kind == "divider")
            continue;
        QString name = m.value("objectName").toString();
        // Rows without an object name fall back to their key, which is why expected lists mix
        // names such as "due" and "checkoutDepositRow".
        if (name.isEmpty())
            name = m.value("key").toString();
        // A skeleton row stands in for a figure that is not known yet. It is written with an
        // ellipsis, as in "tip=Tip (0%)|…", so a test can tell it from a row with a value.
        if (kind == "skeleton" || kind == "dueSkeleton")
            out << name + "=" + m.value("label").toString() + "|…";
        else
            out << name + "=" + m.value("label").toString() + "|" + m.value("value").toString();
    }
    return out;
}

QStringList columnKeys(const QVariantList& rows) {
    QStringList out;
    for (const auto& r : rows) {
        const auto m = r.toMap();
        // The object name is taken whenever the row has that entry, even if it is empty; only a
        // row without the entry gives its key.
        out << (m.contains("objectName") ? m.value("objectName") : m.value("key")).toString();
    }
    return out;
}

// The typographic minus sign, not the ASCII hyphen. The two look alike in a failure message but do
// not compare equal.
const QString kMinusSign = QString::fromUtf8("−");

nlohmann::ordered_json unbookedCharge(int id, double bill, bool applicable, std::optional<std::string> last4 = "4242") {
    nlohmann::ordered_json c{{"id", id},      {"merchantOrderNo", "SP77T" + std::to_string(id)}, {"bill", bill},
                             {"charged", bill}, {"applicable", applicable}, {"cardBrand", "VISA"}};
    // A missing number is sent as an explicit null, not left out, and the row then reads "(…—)" in
    // place of the four digits.
    c["cardLast4"] = last4 ? nlohmann::ordered_json(*last4) : nlohmann::ordered_json(nullptr);
    return c;
}

TEST(CheckoutRightColumn, DepositsAndEarlierCardChargesInTheirOrder) {
    struct Case {
        const char* name;
        std::function<void(nlohmann::ordered_json&)> quote;
        QStringList tail;   // the rows after the plain total
    };
    const Case cases[] = {
        {"a deposit and applied charges: one still-to-collect box, after the charges",
         [](auto& q) {
             q["depositCredit"] = {{"kind", "credit"}, {"amount", 20.0}, {"surplus", 0}};
             // The quote carries the running result: 49.99 − 20.00 = 29.99 after the deposit, then
             // − 10.00 − 4.00 = 15.99 after the two charges. Only the last of these is shown as
             // still to collect.
             q["amountDueAfterDeposit"] = 29.99;
             q["unbookedCharges"] = {unbookedCharge(5, 10.0, true), unbookedCharge(6, 4.0, true, std::nullopt)};
             q["amountDueAfterUnbooked"] = 15.99;
         },
         {"checkoutDepositRow=Online deposit|" + kMinusSign + "$20.00",
          "checkoutUnbookedRow-5=Card charged earlier (…4242)|" + kMinusSign + "$10.00",
          QString::fromUtf8("checkoutUnbookedRow-6=Card charged earlier (…—)|") + kMinusSign + "$4.00",
          "checkoutStillToCollect=Still to collect $15.99|", "checkoutUnbookedDecline=Don't use it|"}},
        {"a charge that cannot be used here is only told",
         [](auto& q) { q["unbookedCharges"] = {unbookedCharge(8, 12.5, false)}; },
         {"checkoutUnbookedWaiting-8=A card charge of $12.50 was already taken for this ticket and can't be used here. "
          "The owner settles it under Credit Card.|"}},
        {"the deposit is on another ticket of the booking",
         [](auto& q) {
             // A credit of zero gives no deposit row, so the note about the other ticket stands
             // alone.
             q["depositCredit"] = {{"kind", "credit"}, {"amount", 0}, {"surplus", 0}};
             q["depositHeldElsewhere"] = true;
         },
         {"checkoutDepositHeldElsewhere=Online deposit is applied on another ticket of this booking|"}},
        {"a deposit applied here is not said to be elsewhere; its surplus stays with the store",
         [](auto& q) {
             // The deposit of 60.00 covers the bill of 49.99 and leaves 10.01. The flag two lines
             // down is set on purpose: with an amount applied here, the row must win over the note
             // that it is elsewhere.
             q["depositCredit"] = {{"kind", "credit"}, {"amount", 49.99}, {"surplus", 10.01}};
             q["depositRemaining"] = 60.0;
             q["depositHeldElsewhere"] = true;
             q["amountDueAfterDeposit"] = 0;
         },
         {"checkoutDepositRow=Online deposit|" + kMinusSign + "$49.99", "checkoutStillToCollect=Still to collect $0.00|",
          "checkoutDepositSurplus=The deposit ($60.00) is more than this bill. The extra $10.01 stays with the store. "
          "To return it, refund it from Online Transactions before checking out.|"}},
    };
    // Each case gets its own rig and dialog, so no approval, quote or declined charge carries over
    // to the next.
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
        QStringList rows = columnRows(*vm);
        // The total row is the anchor. Everything after it is compared as one exact list, so an
        // extra row fails as surely as a missing one; a missing anchor gives −1 and stops the
        // test.
        const auto total = rows.indexOf("due=Total|$49.99");
        ASSERT_GE(total, 0) << rows.join("\n").toStdString();
        EXPECT_EQ(rows.mid(total + 1), c.tail);
    }

    // In Chinese the charge's brackets are full-width and the box reads the same in both forms.
    CheckoutRig rig;
    rig.quotes->reply = [](const auto&) {
        auto q = quoteReply(49.99);
        q["unbookedCharges"] = {unbookedCharge(5, 10.0, true)};
        q["amountDueAfterUnbooked"] = 39.99;
        return q;
    };
    auto vm = rig.open();
    ASSERT_TRUE(CheckoutRig::settle(*vm));
    // Switched after the price has settled and with no new quote, so the rows have to be worded
    // from figures the dialog already holds.
    setActiveLanguage(AppLanguage::SimplifiedChinese);
    const QStringList rows = columnRows(*vm);
    EXPECT_TRUE(rows.contains(QString::fromUtf8("checkoutUnbookedRow-5=先前已刷卡（…4242）|") + kMinusSign + "$10.00"));
    EXPECT_TRUE(rows.contains(QString::fromUtf8("checkoutStillToCollect=尚需收取 $39.99|")));
    EXPECT_TRUE(rows.contains(QString::fromUtf8("checkoutUnbookedDecline=不使用|")));
    EXPECT_EQ(vm->completeZeroDueText(), QString::fromUtf8("完成结账（$39.99）"));
    // The language belongs to the whole process; left in Chinese, later tests that expect English
    // words would fail.
    setActiveLanguage(AppLanguage::English);
}

// A preview that answers what the test sets, for any legs.
struct FixedPreviews : TenderPreviewRepository {
    // The base gets no client because the override below answers by itself.
    FixedPreviews() : TenderPreviewRepository(nullptr) {}
    // Read at each request, so a test has to fill it before a tender prompt asks for a preview.
    nlohmann::ordered_json reply;
    QCoro::Task<TenderPreviewResult> previewRequest(TenderPreviewRequest, std::chrono::milliseconds) override {
        co_return TenderPreviewResult::fromJson(glimmerpad::test::jsonView(reply));
    }
};

TEST(CheckoutRightColumn, TheTenderAboutToBeTakenShowsItsAdjustmentOnlyForThisBill) {
    struct Case {
        const char* name;
        // The bill the preview was made for. The dialog uses the preview only if this matches its
        // own amount due of 49.99, so the case with 50.00 shows no rows even though it carries a
        // surcharge.
        double amountDue;
        double surcharge;
        double cashDiscount;
        double rate;
        double totalCharge;
        QStringList tail;
    };
    // The charge follows from the bill: 49.99 + 1.50 = 51.49 with the surcharge, and 49.99 − 1.00
    // = 48.99 with the cash discount.
    const Case cases[] = {
        {"surcharge", 49.99, 1.50, 0, 0.03, 51.49,
         {"surcharge=Surcharge (3%)|$1.50", "chargeDue=Amount Due|$51.49"}},
        {"cash discount", 49.99, 0, 1.00, 0.02, 48.99,
         {"cashDiscount=Cash Discount (2%)|" + kMinusSign + "$1.00", "chargeDue=Amount Due|$48.99"}},
        {"a preview of another bill adds nothing", 50.00, 1.50, 0, 0.03, 51.50, {}},
        {"no adjustment, no second amount due", 49.99, 0, 0, 0, 49.99, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CheckoutRig rig;
        auto previews = std::make_shared<FixedPreviews>();
        // The mode is the same in each case, so which row appears depends on the amounts and not
        // on this word.
        previews->reply = {{"mode", "surcharge"}, {"rate", c.rate},           {"legs", nlohmann::ordered_json::array()},
                           {"surcharge", c.surcharge}, {"cashDiscount", c.cashDiscount}, {"totalCharge", c.totalCharge},
                           {"amountDue", c.amountDue}, {"remaining", 0}, {"status", "exact"}, {"changeDue", 0}};
        auto services = rig.services();
        // Set before the view model is built from these services, so that its first preview
        // already comes from the fixed answer.
        services.previews = previews;
        CheckoutDialogViewModel vm(rig.inputs(), services);
        vm.start();
        ASSERT_TRUE(CheckoutRig::settle(vm));
        vm.payByMethod("cash");
        // The rows are read while the prompt is open, since the adjustment belongs to the tender
        // being taken and not to the bill.
        ASSERT_TRUE(CheckoutRig::promptShown(vm, "cash"));
        QStringList rows = columnRows(vm);
        const auto total = rows.indexOf("due=Total|$49.99");
        ASSERT_GE(total, 0);
        EXPECT_EQ(rows.mid(total + 1), c.tail);
        vm.dismissPrompt();
    }
}

TEST(CheckoutRightColumn, TheAdjustmentRowsReadInTheActiveLanguageWithTheirRate) {
    const struct {
        AppLanguage language;
        const char* surcharge;
        const char* cashDiscount;
    } cases[] = {
        {AppLanguage::English, "Surcharge (3.5%)", "Cash Discount (3.5%)"},
        {AppLanguage::TraditionalChinese, "附加費 (3.5%)", "現金折扣 (3.5%)"},
        {AppLanguage::SimplifiedChinese, "附加费 (3.5%)", "现金折扣 (3.5%)"},
    };
    for (const auto& c : cases) {
        setActiveLanguage(c.language);
        // The rate is a fraction: 0.035 is shown as 3.5%, with its decimal kept. The brackets are
        // half-width in all three languages, unlike those around an earlier charge's card digits.
        EXPECT_EQ(surchargeLabel(0.035), QString::fromUtf8(c.surcharge));
        EXPECT_EQ(cashDiscountLabel(0.035), QString::fromUtf8(c.cashDiscount));
    }
    // One reset after the loop is enough, as each pass sets its own language first.
    setActiveLanguage(AppLanguage::English);
}

TEST(CheckoutRightColumn, CertificateProblemsSayWhatHoldsThePayment) {
    struct Case {
        const char* name;
        // Problems with certificates being sold; the next field is for certificates being
        // redeemed. A null in either leaves that key out of the reply altogether.
        nlohmann::ordered_json saleIssues;
        nlohmann::ordered_json issues;
        int voucherLines;
        QString text;
    };
    // The code voucher_code_taken has three wordings. A known order number names the ticket;
    // without one, two lines with the serial mean it is on this sale twice, and a single line
    // means it was sold before.
    const Case cases[] = {
        {"a serial twice on this sale",
         {{{"code", "GC-10"}, {"error", "voucher_code_taken"}, {"ticketId", nullptr}, {"orderNumber", nullptr}}},
         nullptr, 2, "Can't take payment yet: serial GC-10 is on this sale twice. Remove one of them."},
        {"a serial sold before, ticket unknown",
         {{{"code", "GC-10"}, {"error", "voucher_code_taken"}, {"ticketId", nullptr}, {"orderNumber", nullptr}}},
         nullptr, 1, "Can't take payment yet: serial GC-10 was already sold. Remove it from this sale, then add the right serial."},
        {"a serial sold on another ticket",
         {{{"code", "GC-10"}, {"error", "voucher_code_taken"}, {"ticketId", 40}, {"orderNumber", 1042}}},
         nullptr, 1,
         "Can't take payment yet: serial GC-10 was already sold on ticket #1042. Remove it from this sale, then add the right serial."},
        {"another sale code has its own words",
         {{{"code", "GC-10"}, {"error", "voucher_definition_invalid"}}}, nullptr, 1,
         "Can't take payment yet: This item can't be sold as a Gift Certificate. A Gift Certificate must be set up for "
         "one session of a single service."},
        {"a redemption issue",
         nullptr, {{{"error", "voucher_service_mismatch"}, {"ticketLineId", 501}, {"code", "GC-3"}}}, 0,
         "Can't take payment yet: This Gift Certificate is for a different service than this line. Pick the matching "
         "service line."},
        {"a code without words of its own",
         nullptr, {{{"error", "voucher_odd"}, {"ticketLineId", 501}, {"code", "GC-3"}}}, 0,
         "Can't take payment yet: This Gift Certificate can't be redeemed. It may already be used or voided, or its "
         "sale is being reversed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CheckoutRig rig;
        rig.quotes->reply = [&](const auto&) {
            auto q = quoteReply(49.99);
            if (!c.saleIssues.is_null())
                q["voucherSaleIssues"] = c.saleIssues;
            if (!c.issues.is_null())
                q["voucherIssues"] = c.issues;
            return q;
        };
        auto in = rig.inputs();
        // The second line spells the serial in lower case, so the first case also shows that
        // serials are matched without regard to case.
        for (int i = 0; i < c.voucherLines; ++i)
            in.lines.vouchers.push_back({i == 0 ? "GC-10" : "gc-10", "Facial", Money::fromCents(8000), std::nullopt, 3});
        // Leaves the certificates as the only lines of the sale.
        if (c.voucherLines > 0)
            in.lines.services.clear();
        auto vm = rig.open(std::move(in));
        ASSERT_TRUE(CheckoutRig::settle(*vm));
        const auto banners = vm->banners();
        // Exactly one banner, so the problem is told once and nothing else is put beside it.
        ASSERT_EQ(banners.size(), 1);
        EXPECT_EQ(banners[0].toMap().value("key").toString(), "checkoutVoucherIssueBanner");
        // Compared as standard strings so that a failure prints readable text.
        EXPECT_EQ(banners[0].toMap().value("text").toString().toStdString(), c.text.toStdString());
        EXPECT_TRUE(vm->tenderBlocked());
        EXPECT_FALSE(vm->functionKeys().value("split").toBool()) << "nor can the bill be split";
    }
}

// The store's reads with a booking pull the test answers (or holds).
struct PullingReads : FakeStoreReads {
    std::vector<bool> answers;   // one per pull; a pull past the end answers true
    int pulls = 0;
    // While set, a pull waits here after it has been counted, which lets a test look at the dialog
    // in the middle of a refresh. Null lets pulls through at once.
    std::shared_ptr<PendingAnswer<bool>> gate;
    QCoro::Task<bool> pullBookingOutbox() override {
        // The answer is picked before the count goes up, so the first pull reads entry 0. It is
        // also picked before the wait, so the value the gate is completed with does not matter.
        const bool answer = pulls < static_cast<int>(answers.size()) ? answers[static_cast<std::size_t>(pulls)] : true;
        ++pulls;
        if (gate)
            co_await gate;
        co_return answer;
    }
};

TEST(CheckoutRightColumn, TheDepositRefreshSaysWhatItFound) {
    CheckoutRig rig;
    auto reads = std::make_shared<PullingReads>();
    // One answer for each stage below: the cloud out of reach, then a pull that finds no charge,
    // then a pull after the charge.
    reads->answers = {false, true, true};
    rig.store = reads;
    // Read by reference in each reply, so flipping it changes what the next quote says about the
    // deposit.
    bool captured = false;
    rig.quotes->reply = [&](const auto&) {
        auto q = quoteReply(49.99);
        q["depositCredit"] = captured ? nlohmann::ordered_json{{"kind", "credit"}, {"amount", 20.0}, {"surplus", 0}}
                                      : nlohmann::ordered_json{{"kind", "not_captured"}, {"amount", 20.0}, {"surplus", 0}};
        // 49.99 − 20.00. It is sent while the deposit is held as well, but counts only once the
        // deposit is a credit.
        q["amountDueAfterDeposit"] = 29.99;
        return q;
    };
    auto vm = rig.open();
    ASSERT_TRUE(CheckoutRig::settle(*vm));
    // With no banners, value(0) gives an empty variant and so an empty map, which keeps the
    // lookups valid once the banner has gone.
    const auto banner = [&] { return vm->banners().value(0).toMap(); };
    EXPECT_EQ(banner().value("key").toString(), "checkoutDepositHeldBanner");
    EXPECT_TRUE(vm->tenderBlocked());

    // The cloud cannot be reached: told, the refresh offered again, and filed.
    reads->gate = std::make_shared<PendingAnswer<bool>>();
    vm->refreshDeposit();
    // No events have run since the call, so the flag has to be raised at once; that is what makes
    // the second tap below harmless.
    EXPECT_TRUE(banner().value("refreshing").toBool());
    vm->refreshDeposit();   // a second tap while it runs does nothing
    EXPECT_EQ(reads->pulls, 1);
    // Only lets the pull go on. The pull still answers false, the first entry of answers, and that
    // is what brings up the failure line.
    reads->gate->complete(true);
    ASSERT_TRUE(detail::runEventsUntil([&] { return !vm->depositRefreshing(); }, 3000));
    EXPECT_EQ(banner().value("failedText").toString(), "Can't reach the cloud. Check the connection and try again.");
    EXPECT_FALSE(banner().contains("stillHeldText"));
    ASSERT_FALSE(rig.events.empty());
    EXPECT_EQ(rig.events.back().context.value("reason", ""), "deposit_refresh_failed");
    // Removed so that the two refreshes that follow run through without waiting.
    reads->gate.reset();

    // Pulled, still not charged: the failure line goes, the still-held line comes, after a fresh quote.
    const auto quotesBefore = rig.quotes->asked.size();
    vm->refreshDeposit();
    ASSERT_TRUE(detail::runEventsUntil([&] { return !vm->depositRefreshing(); }, 3000));
    // The booking pull itself does not say whether the deposit was charged; the dialog learns that
    // from the price it asks for afterwards.
    EXPECT_GT(rig.quotes->asked.size(), quotesBefore) << "a pull is followed by a fresh price";
    EXPECT_FALSE(banner().contains("failedText"));
    EXPECT_EQ(banner().value("stillHeldText").toString(), "Still not charged. Try again in a moment.");

    // Charged now: the banner goes and the deposit counts.
    captured = true;
    vm->refreshDeposit();
    ASSERT_TRUE(detail::runEventsUntil([&] { return !vm->depositRefreshing(); }, 3000));
    EXPECT_TRUE(vm->banners().isEmpty());
    EXPECT_FALSE(vm->tenderBlocked());
    EXPECT_EQ(vm->due(), Money::fromCents(2999));
}

TEST(CheckoutRightColumn, EarlierChargesAreSetAsideOnlyWithTheOwnersRight) {
    CheckoutRig rig;
    rig.quotes->reply = [](const auto&) {
        auto q = quoteReply(49.99);
        q["unbookedCharges"] = {unbookedCharge(5, 10.0, true)};
        q["amountDueAfterUnbooked"] = 39.99;
        return q;
    };
    auto vm = rig.open();
    ASSERT_TRUE(CheckoutRig::settle(*vm));
    EXPECT_EQ(vm->due(), Money::fromCents(3999));

    // While the price is being confirmed the button is shown but off.
    rig.quotes->hold = true;
    vm->retryQuote();
    const auto decline = [&]() -> QVariantMap {
        for (const auto& r : vm->summaryRows())
            if (r.toMap().value("kind") == "decline")
                return r.toMap();
        // An empty map stands for no such row.
        return {};
    };
    EXPECT_FALSE(decline().value("enabled").toBool());
    vm->declineUnbooked();
    EXPECT_TRUE(rig.approvalsAsked.empty()) << "nothing is asked while tendering waits";
    // Cleared before the release, so that quotes asked later are answered straight away.
    rig.quotes->hold = false;
    rig.quotes->release();
    ASSERT_TRUE(CheckoutRig::settle(*vm));
    EXPECT_TRUE(decline().value("enabled").toBool());

    rig.approvalAnswer = std::nullopt;   // the manager does not approve
    vm->declineUnbooked();
    ASSERT_TRUE(detail::runEventsUntil([&] { return rig.approvalsAsked.size() == 1; }, 3000));
    // The wait ends as soon as the approval is asked; this lets the refusal be handled too, before
    // the amount is checked to be unchanged.
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.approvalsAsked.back(), Permission::settleCardBatch);
    EXPECT_EQ(vm->due(), Money::fromCents(3999)) << "refused: the charges still count";

    rig.approvalAnswer = "owner-token";
    vm->declineUnbooked();
    // The reply still offers 39.99 after the charge. The whole 49.99 is due because the dialog now
    // leaves the charge out.
    ASSERT_TRUE(detail::runEventsUntil([&] { return vm->due() == Money::fromCents(4999); }, 3000))
        << "set aside: the bill is due whole";
    EXPECT_FALSE(columnKeys(vm->summaryRows()).contains("checkoutUnbookedRow-5"));
    EXPECT_FALSE(columnKeys(vm->summaryRows()).contains("checkoutUnbookedDecline"));
}

TEST(CheckoutRightColumn, FunctionKeysAndTheNotePreview) {
    CheckoutRig rig;
    auto in = rig.inputs();
    in.notes = QStringLiteral("  Allergic to latex  ");
    // Having this callback is what turns the note key on; the later dialogs are opened without it
    // and their key is off.
    in.edits.onEditNotes = [](QString) -> QCoro::Task<bool> { co_return true; };
    auto vm = rig.open(in);
    ASSERT_TRUE(CheckoutRig::settle(*vm));
    auto* sheets = qobject_cast<CheckoutSheetsViewModel*>(vm->sheets());
    ASSERT_TRUE(sheets);
    EXPECT_EQ(sheets->notePreview(), "Allergic to latex") << "the ticket's own note, trimmed";
    QVariantMap keys = vm->functionKeys();
    EXPECT_TRUE(keys.value("split").toBool());
    EXPECT_TRUE(keys.value("discount").toBool());
    EXPECT_TRUE(keys.value("note").toBool());
    EXPECT_TRUE(keys.value("noteActive").toBool());
    EXPECT_TRUE(keys.value("taxExempt").toBool());
    EXPECT_TRUE(keys.value("taxExemptReason").toString().isEmpty());
    // Three blanks trim to nothing, so the key's mark and the preview both go. The text itself
    // need not be empty.
    sheets->setNoteText("   ");
    EXPECT_FALSE(vm->functionKeys().value("noteActive").toBool()) << "blanks are no note";
    EXPECT_TRUE(sheets->notePreview().isEmpty());

    // A gift certificate sold with other items: no discount, no exemption, and why.
    auto mixed = rig.inputs();
    // The default service is still on the sale, so the certificate is sold with another item; that
    // mix is what rules out the exemption.
    mixed.lines.vouchers.push_back({"GC-10", "Facial", Money::fromCents(8000), std::nullopt, 3});
    auto withCertificate = rig.open(mixed);
    ASSERT_TRUE(CheckoutRig::settle(*withCertificate));
    keys = withCertificate->functionKeys();
    EXPECT_FALSE(keys.value("taxExempt").toBool());
    EXPECT_EQ(keys.value("taxExemptReason").toString(), "Not available: this sale has a Gift Certificate with other items.");
    EXPECT_FALSE(keys.value("note").toBool()) << "no note editor from this opener";

    auto giftCardsOnly = rig.inputs();
    // Without this the default service would remain and could still be discounted.
    giftCardsOnly.lines.services.clear();
    giftCardsOnly.lines.giftCards.push_back({"cart:9", "GC-7781", Money::fromCents(5000)});
    auto cards = rig.open(giftCardsOnly);
    ASSERT_TRUE(CheckoutRig::settle(*cards));
    EXPECT_FALSE(cards->functionKeys().value("discount").toBool()) << "gift cards take no discount";

    // Affects only dialogs opened from here on; those above have already settled on their price.
    rig.quotes->reply = [](const auto&) { return quoteReply(0); };
    auto paid = rig.open();
    ASSERT_TRUE(CheckoutRig::settle(*paid));
    EXPECT_FALSE(paid->functionKeys().value("split").toBool()) << "nothing left to split";
}

TEST(CheckoutRightColumn, MoneyTakenBeforeShowsAsUnknownWhileThePriceIsConfirmed) {
    CheckoutRig rig;
    // Set before open(), so that the first quote is the one held and the dialog stays without any
    // price.
    rig.quotes->hold = true;
    auto in = rig.inputs();
    in.netCollected = Money::fromCents(1000);
    auto vm = rig.open(in);
    // The opener has passed $10.00 as collected, yet the row waits like the others until a quote
    // confirms it. With money collected, the total gets a row of its own and the last row becomes
    // "Amount Due"; elsewhere that row is "Total".
    EXPECT_EQ(columnRows(*vm), (QStringList{"subtotal=Subtotal|…", "tip=Tip (0%)|…", "total=Total|…",
                                       "collected=Already collected|…", "due=Amount Due|…"}));
    EXPECT_EQ(vm->payHeading(), "Confirming the price…");
    rig.quotes->hold = false;
    rig.quotes->reply = [](const auto&) { return quoteReply(49.99); };   // the quote does not say
    rig.quotes->release();
    ASSERT_TRUE(CheckoutRig::settle(*vm));
    // The quote came without a collected amount, so the placeholder turns into a dash. Dropping
    // the row would hide that money was taken, and $10.00 would be a figure the quote did not
    // confirm.
    EXPECT_TRUE(columnRows(*vm).contains(QString::fromUtf8("collected=Already collected|—")))
        << "unknown, not hidden";
    EXPECT_EQ(vm->payHeading(), "Select Payment Method");
}

} // namespace
} // namespace glimmerpad::test
