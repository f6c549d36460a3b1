// The payment summary of the right column: the quote's amounts in a fixed order, placeholders while
// the quote is being priced, credits in their own colour, and the large amount still due.

#include "core/utils/money_format.h"
#include "features/checkout/presentation/checkout_dialog_view_model.h"
#include "shared/l10n/app_localizations.h"

namespace glimmerpad::checkout {

namespace {

QVariantMap summaryLine(const QString& kind, const QString& key, const QString& label, const QString& value = {},
                        bool credit = false, bool lock = false) {
    return {{"kind", kind}, {"key", key}, {"label", label}, {"value", value}, {"credit", credit}, {"lock", lock}};
}

// "−" (the minus sign) and the amount; "—" when the amount is unknown.
QString creditText(const std::optional<Money>& amount) {
    return amount ? QString::fromUtf8("−") + checkoutMoney(*amount) : QString::fromUtf8("—");
}

bool unknownOrPositive(const std::optional<Money>& m) {
    return !m || m->isPositive();
}

} // namespace

QString CheckoutDialogViewModel::tipLabel() const {
    if (!tipRate_ || *tipRate_ == 0)
        return tr3("Tip (0%)", "小費 (0%)", "小费 (0%)");
    if (*tipRate_ < 0)
        return tr3("Tip (custom)", "小費（自訂）", "小费（自订）");
    const QString rate = utils::formatRatePercent(*tipRate_);
    return tr3("Tip (" + rate + "%)", "小費 (" + rate + "%)", "小费 (" + rate + "%)");
}

QString CheckoutDialogViewModel::redemptionLabel() const {
    bool package = false;
    bool voucher = false;
    for (const auto& s : lines_.services) {
        package = package || s.customerPackageId.has_value();
        voucher = voucher || s.voucherId.has_value();
    }
    if (package && voucher)
        return tr3("Package & Gift Certificate Redemption", "套餐及服務券核銷", "套餐及服务券核销");
    if (voucher)
        return tr3("Gift Certificate Redemption", "服務券核銷", "服务券核销");
    return tr3("Package Credit Redemption", "套票折抵", "套票折抵");
}

QVariantList CheckoutDialogViewModel::summaryRows() const {
    QVariantList rows;
    const CheckoutMoneyState state = moneyState();
    if (state == CheckoutMoneyState::failed)
        return rows;
    const auto q = quote();
    const bool ready = state == CheckoutMoneyState::ready && q;
    bool redeemed = false;
    for (const auto& s : lines_.services)
        redeemed = redeemed || s.customerPackageId || s.voucherId;
    // Unknown (none) when the quote does not say although a line is redeemed.
    std::optional<Money> packageCredit = Money();
    if (ready && q->packageCredit)
        packageCredit = q->packageCredit;
    else if (redeemed)
        packageCredit = std::nullopt;
    std::optional<Money> pointsRedeemed = Money();
    std::optional<Money> alreadyCollected = Money();
    if (ready) {
        pointsRedeemed = q->pointsValue + q->pointsAlreadyApplied.value_or(Money());
        alreadyCollected = q->netCollected.value_or(Money());
    }
    const QString total = tr3("Total", "應付金額", "应付金额");
    const QString amountDue = tr3("Amount Due", "應付金額", "应付金额");

    if (!ready) {
        rows.push_back(summaryLine("skeleton", "subtotal", tr3("Subtotal", "小計", "小计")));
        if (unknownOrPositive(packageCredit))
            rows.push_back(packageCredit ? summaryLine("row", "packageCredit", redemptionLabel(), creditText(packageCredit), true)
                                         : summaryLine("skeleton", "packageCredit", redemptionLabel()));
        rows.push_back(summaryLine("skeleton", "tip", tipLabel()));
        rows.push_back(summaryLine("divider", "divider", {}));
        rows.push_back(summaryLine("dueSkeleton", "due", total));
        return rows;
    }

    rows.push_back(summaryLine("row", "subtotal", tr3("Subtotal", "小計", "小计"),
                               q->displaySubtotal ? checkoutMoney(*q->displaySubtotal) : QString::fromUtf8("—")));
    if (unknownOrPositive(packageCredit))
        rows.push_back(summaryLine("row", "packageCredit", redemptionLabel(), creditText(packageCredit), true));
    if (q->effectiveDiscountAmount.isPositive())
        rows.push_back(summaryLine("row", "discount", tr3("Discount", "折扣", "折扣"), creditText(q->effectiveDiscountAmount), true));
    const QString serviceRate = utils::formatRatePercent(in_.serviceTaxRate);
    const QString productRate = utils::formatRatePercent(in_.productTaxRate);
    if (q->serviceTax.isPositive() || taxExemptSent()) {
        auto line = summaryLine("row", "serviceTax",
                                tr3("Service Tax (" + serviceRate + "%)", "服務稅 (" + serviceRate + "%)",
                                    "服务税 (" + serviceRate + "%)"),
                                checkoutMoney(q->serviceTax));
        line["taxExempt"] = taxExemptSent();
        rows.push_back(line);
    }
    if (q->productTax.isPositive())
        rows.push_back(summaryLine("row", "productTax",
                                   tr3("Product Tax (" + productRate + "%)", "產品稅 (" + productRate + "%)",
                                       "产品税 (" + productRate + "%)"),
                                   checkoutMoney(q->productTax)));
    if (q->packageTax.isPositive())
        rows.push_back(summaryLine("row", "packageTax",
                                   tr3("Package Tax (" + serviceRate + "%)", "套餐稅 (" + serviceRate + "%)",
                                       "套餐税 (" + serviceRate + "%)"),
                                   checkoutMoney(q->packageTax)));
    rows.push_back(summaryLine("row", "tip", tipLabel(), checkoutMoney(q->tipAmount)));
    rows.push_back(summaryLine("divider", "divider", {}));
    if (q->tenderPrices && q->tenderPrices->mode != QLatin1String("none")) {
        const QString cash = checkoutMoney(q->tenderPrices->cash);
        const QString card = checkoutMoney(q->tenderPrices->card);
        rows.push_back(summaryLine("prices", "tenderPrices",
                                   tr3("Cash price " + cash + " · Card price " + card, "現金價 " + cash + " · 刷卡價 " + card,
                                       "现金价 " + cash + " · 刷卡价 " + card)));
    }
    if (unknownOrPositive(pointsRedeemed) || unknownOrPositive(alreadyCollected)) {
        rows.push_back(summaryLine("row", "total", total, checkoutMoney(q->total)));
        if (unknownOrPositive(pointsRedeemed))
            rows.push_back(summaryLine("row", "points", tr3("Points redeemed", "點數折抵", "点数折抵"), creditText(pointsRedeemed), true));
        if (unknownOrPositive(alreadyCollected))
            rows.push_back(summaryLine("row", "collected", tr3("Already collected", "已收金額", "已收金额"),
                                       creditText(alreadyCollected), true));
        rows.push_back(summaryLine("due", "due", amountDue, checkoutMoney(q->amountDue)));
    } else {
        rows.push_back(summaryLine("due", "due", total, checkoutMoney(q->total)));
    }
    const auto still = [&] {
        const QString amount = checkoutMoney(due().value_or(Money()));
        return summaryLine("still", "stillToCollect", tr3("Still to collect " + amount, "尚需收取 " + amount, "尚需收取 " + amount));
    };
    const auto applied = appliedUnbooked();
    if (q->depositKind == CheckoutDepositKind::credit && q->depositAmount.isPositive()) {
        rows.push_back(summaryLine("row", "deposit", tr3("Online deposit", "線上定金", "线上定金"), creditText(q->depositAmount),
                                   true, true));
        if (applied.empty())
            rows.push_back(still());
    }
    if (!applied.empty()) {
        for (const auto& c : applied) {
            const QString last4 = c.cardLast4.value_or(QString::fromUtf8("—"));
            rows.push_back(summaryLine("row", "unbooked-" + QString::number(c.id),
                                       tr3("Card charged earlier (…" + last4 + ")", "先前已刷卡（…" + last4 + "）",
                                           "先前已刷卡（…" + last4 + "）"),
                                       creditText(c.bill), true, true));
        }
        rows.push_back(still());
    }
    const bool benefits = redeemed || (pointsRedeemed && pointsRedeemed->isPositive()) ||
                          (q->tierDiscountAmount.isPositive() && q->tierDiscountAmount >= q->manualDiscountAmount);
    if (benefits)
        rows.push_back(summaryLine("caption", "benefits", tr3("After benefits", "已套用優惠", "已套用优惠")));
    return rows;
}

QVariantList CheckoutDialogViewModel::banners() const {
    QVariantList out;
    const auto q = quote();
    if (!q)
        return out;
    if (q->depositKind == CheckoutDepositKind::notCaptured)
        out.push_back(QVariantMap{{"key", "checkoutDepositHeldBanner"}, {"kind", "deposit"},
                                  {"text", tr3("The online deposit hasn't been charged yet. Refresh, or try again in a moment.",
                                               "線上定金尚未扣款。請重新整理，或稍後再試。", "线上定金尚未扣款。请刷新，或稍后再试。")}});
    else if (q->depositRefundInProgress)
        out.push_back(QVariantMap{
            {"key", "checkoutDepositRefundCheckBanner"},
            {"kind", "deposit"},
            {"text", tr3("A deposit refund is still being checked for this booking. Open Online Transactions and press Check "
                         "deposit refund, then try again.",
                         "這筆預約的定金退款還在確認中。請到「線上交易」按「查看定金退款」後再試。",
                         "这笔预约的定金退款还在确认中。请到「线上交易」按「查看定金退款」后再试。")}});
    if (moneyState() == CheckoutMoneyState::ready && (!q->voucherIssues.empty() || !q->voucherSaleIssues.empty()))
        out.push_back(QVariantMap{
            {"key", "checkoutVoucherIssueBanner"},
            {"kind", "issue"},
            {"text", tr3("Can't take payment yet: ", "暫時無法收款：", "暂时无法收款：") +
                         tr3("This Gift Certificate can't be redeemed. It may already be used or voided, or its sale is being "
                             "reversed.",
                             "這張服務券無法核銷，可能已核銷、已作廢，或其銷售單正在退刷。",
                             "这张服务券无法核销，可能已核销、已作废，或其销售单正在退刷。")}});
    return out;
}

QString CheckoutDialogViewModel::payHeading() const {
    const QString pending = pendingText();
    if (!pending.isEmpty() && moneyState() != CheckoutMoneyState::failed)
        return pending;
    return tr3("Select Payment Method", "選擇付款方式", "选择付款方式");
}

QString CheckoutDialogViewModel::completeZeroDueText() const {
    const auto q = quote();
    Money amount;
    if (q)
        amount = q->depositKind == CheckoutDepositKind::credit || !appliedUnbooked().empty() ? due().value_or(Money())
                                                                                              : q->amountDue;
    const QString text = checkoutMoney(amount);
    return tr3("Complete (" + text + ")", "完成結帳（" + text + "）", "完成结账（" + text + "）");
}

} // namespace glimmerpad::checkout
