// The right column: the payment summary (the quote's amounts in a fixed order, placeholders while the
// quote is being priced, credits in their own colour, the large amount still due), the function keys,
// the blocking banners, the pay area's waiting text, and the two actions of the column itself: the
// online deposit read again from the cloud and the earlier card charges set aside.

#include "core/utils/money_format.h"
#include "core/utils/voucher_messages.h"
#include "core/utils/voucher_serial.h"
#include "features/checkout/data/checkout_messages.h"
#include "features/checkout/presentation/checkout_dialog_view_model.h"
#include "features/checkout/presentation/checkout_egift_banner_view_model.h"
#include "features/checkout/presentation/checkout_sheets_view_model.h"
#include "shared/l10n/app_localizations.h"

#include <stdexcept>

namespace glimmerpad::checkout {

namespace {

// Derives the column's content from the quote, the money state, the sale's lines and the dialog's
// flags. The const builders only read that state: summaryRows returns a flat list in display order
// whose "kind" tells the layout of each row, while banners and functionKeys work out from the same
// facts what holds up payment. The two coroutines at the end change the flags and call rebuild
// after doing so. They copy alive_ before waiting and test it before they touch a member again.
QVariantMap summaryLine(const QString& kind, const QString& key, const QString& label, const QString& value = {},
                        bool credit = false, bool lock = false) {
    return {{"kind", kind}, {"key", key}, {"label", label}, {"value", value}, {"credit", credit}, {"lock", lock}};
}

QVariantMap named(QVariantMap line, const QString& objectName) {
    line.insert("objectName", objectName);
    return line;
}

// "−" (the minus sign) and the amount; "—" when the amount is unknown.
QString creditText(const std::optional<Money>& amount) {
    return amount ? QString::fromUtf8("−") + checkoutMoney(*amount) : QString::fromUtf8("—");
}

// Decides whether a row is shown: an unknown amount counts as much as a positive one, so the
// cashier sees that something is missing. None and 5.00 give true; only a known 0.00 or less hides
// the row.
bool unknownOrPositive(const std::optional<Money>& m) {
    return !m || m->isPositive();
}

} // namespace

QString CheckoutDialogViewModel::tipLabel() const {
    // The rate has three meanings: missing or zero reads as 0%, below zero is a marker for a
    // custom tip and never printed as a percentage, and above zero is formatted by
    // formatRatePercent. The zero test must stay ahead of the formatting, since it also guards the
    // missing rate.
    if (!tipRate_ || *tipRate_ == 0)
        return tr3("Tip (0%)", "小費 (0%)", "小费 (0%)");
    if (*tipRate_ < 0)
        return tr3("Tip (custom)", "小費（自訂）", "小费（自定义）");
    const QString rate = utils::formatRatePercent(*tipRate_);
    return tr3("Tip (" + rate + "%)", "小費 (" + rate + "%)", "小费 (" + rate + "%)");
}

// Names the credit after what the service lines carry. With neither a package nor a voucher it
// falls through to the package wording, so callers decide first whether the row is shown at all.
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

std::optional<TenderPreviewResult> CheckoutDialogViewModel::previewOfThisBill() const {
    const auto& preview = previews_->result();
    const auto bill = due();
    // The last preview may belong to a bill that has changed since. Without a preview, an amount
    // in it, a bill or a quote there is nothing to compare, and summaryRows then leaves out the
    // surcharge and cash discount rows.
    if (!preview || !preview->amountDue || !bill || !quote())
        return std::nullopt;
    // Whole cents: a preview of 50.00 does not price a bill of 49.99.
    if (*preview->amountDue != *bill)
        return std::nullopt;
    return preview;
}

bool CheckoutDialogViewModel::egiftStale() const {
    return egiftFlow_ && egiftFlow_->stale();
}

std::optional<QString> CheckoutDialogViewModel::voucherIssueText() const {
    const auto q = quote();
    // Issues are told only from a ready quote. Of several issues just the first is worded, taken
    // from the detailed sale issues, then the plain sale issues, then the other voucher issues.
    // functionKeys also uses the result to hold back the split key.
    if (!q || moneyState() != CheckoutMoneyState::ready)
        return std::nullopt;
    const QString prefix = tr3("Can't take payment yet: ", "暫時無法收款：", "暂时无法收款：");
    // The prefix is put before either text: the specific message when voucherErrorMessage knows
    // the code, or the general one through value_or when it doesn't.
    const auto general = [&](const QString& code) {
        return prefix + utils::voucherErrorMessage(lang(), code.toStdString()).value_or(
                            tr3("This Gift Certificate can't be redeemed. It may already be used or voided, or its sale is "
                                "being reversed.",
                                "這張服務券無法核銷，可能已核銷、已作廢，或其銷售單正在退刷。",
                                "这张服务券无法核销，可能已核销、已作废，或其销售单正在退刷。"));
    };
    if (!q->voucherSaleIssueDetails.empty()) {
        const QuotedVoucherSaleIssue& issue = q->voucherSaleIssueDetails.front();
        if (issue.error != QLatin1String("voucher_code_taken"))
            return general(issue.error);
        const QString code = issue.code;
        // Both sides are compared in canonical form, so the same serial written in two ways counts
        // as one. The message still shows the code as the issue gave it.
        const QString serial = utils::canonicalVoucherSerial(code);
        int onSale = 0;
        for (const auto& v : lines_.vouchers)
            if (utils::canonicalVoucherSerial(v.code) == serial)
                ++onSale;
        const auto thisTicket = in_.collectedFromTicketId ? in_.collectedFromTicketId : in_.voucherTicketId;
        // Two signs of a duplicate within this sale: the serial stands on more than one voucher
        // line, or the ticket said to hold it is this very ticket. If the issue names ticket 12
        // and this is ticket 12, "already sold" would send the cashier looking elsewhere. Both ids
        // must be known for the second sign, and collectedFromTicketId goes before
        // voucherTicketId.
        if (onSale > 1 || (issue.ticketId && thisTicket && *issue.ticketId == *thisTicket))
            return tr3("Can't take payment yet: serial " + code + " is on this sale twice. Remove one of them.",
                       "還不能收款：序號 " + code + " 在此單出現兩次，請移除其中一張。",
                       "还不能收款：序号 " + code + " 在此单出现两次，请移除其中一张。");
        if (!issue.orderNumber)
            return tr3("Can't take payment yet: serial " + code +
                           " was already sold. Remove it from this sale, then add the right serial.",
                       "暫時無法收款：序號 " + code + " 已經賣出。請從這筆銷售移除它，再加入正確的序號。",
                       "暂时无法收款：序号 " + code + " 已经卖出。请从这笔销售移除它，再加入正确的序号。");
        const QString number = QString::number(*issue.orderNumber);
        return tr3("Can't take payment yet: serial " + code + " was already sold on ticket #" + number +
                       ". Remove it from this sale, then add the right serial.",
                   "暫時無法收款：序號 " + code + " 已在單 #" + number + " 賣出。請從這筆銷售移除它，再加入正確的序號。",
                   "暂时无法收款：序号 " + code + " 已在单 #" + number + " 卖出。请从这笔销售移除它，再加入正确的序号。");
    }
    if (!q->voucherSaleIssues.empty())
        return general(q->voucherSaleIssues.front());
    if (!q->voucherIssues.empty())
        return general(q->voucherIssues.front());
    return std::nullopt;
}

QVariantList CheckoutDialogViewModel::summaryRows() const {
    QVariantList rows;
    const CheckoutMoneyState state = moneyState();
    if (state == CheckoutMoneyState::failed)
        return rows;
    const auto q = quote();
    // True only with a quote in hand, which is why everything after the placeholder branch may
    // dereference q without testing it.
    const bool ready = state == CheckoutMoneyState::ready && q;
    bool redeemed = false;
    bool packageRedeemed = false;
    for (const auto& s : lines_.services) {
        redeemed = redeemed || s.customerPackageId || s.voucherId;
        packageRedeemed = packageRedeemed || s.customerPackageId;
    }
    // Unknown (none) when the quote does not say although a line is redeemed.
    std::optional<Money> packageCredit = Money();
    // A quoted credit wins. Otherwise a redeemed line makes the amount unknown, and with no
    // redeemed line it stays the zero set above, which hides the row.
    if (ready && q->packageCredit)
        packageCredit = q->packageCredit;
    else if (redeemed)
        packageCredit = std::nullopt;
    // Money and points taken before this checkout count as unknown until a quote tells them.
    std::optional<Money> alreadyCollected = Money();
    if (ready && q->netCollected)
        alreadyCollected = q->netCollected;
    else if (in_.netCollected.isPositive())
        alreadyCollected = std::nullopt;
    std::optional<Money> pointsRedeemed = Money();
    if (ready) {
        // Points taken earlier are added to those of this quote: 5.00 now and 2.00 before show as
        // 7.00. If the quote is silent about earlier points but the input has some, the sum can't
        // be told and the row shows a dash instead of too small a number.
        if (q->pointsAlreadyApplied)
            pointsRedeemed = q->pointsValue + *q->pointsAlreadyApplied;
        else if (in_.pointsAlreadyApplied.isPositive())
            pointsRedeemed = std::nullopt;
        else
            pointsRedeemed = q->pointsValue;
    }
    const QString total = tr3("Total", "應付金額", "应付金额");
    const QString amountDue = tr3("Amount Due", "應付金額", "应付金额");

    // The placeholder rows carry the same keys as the final ones. Discount, tax and points rows
    // are left out here, because whether they appear depends on amounts that only a quote gives.
    if (!ready) {
        rows.push_back(summaryLine("skeleton", "subtotal", tr3("Subtotal", "小計", "小计")));
        if (unknownOrPositive(packageCredit))
            rows.push_back(packageCredit ? summaryLine("row", "packageCredit", redemptionLabel(), creditText(packageCredit), true)
                                         : summaryLine("skeleton", "packageCredit", redemptionLabel()));
        rows.push_back(summaryLine("skeleton", "tip", tipLabel()));
        rows.push_back(summaryLine("divider", "divider", {}));
        // With money already taken, or possibly taken, the column needs a total, the credit and a
        // separate amount due. Otherwise one large placeholder labelled as the total is enough,
        // matching the two endings of the priced column.
        if (unknownOrPositive(alreadyCollected)) {
            rows.push_back(summaryLine("skeleton", "total", total));
            rows.push_back(alreadyCollected
                               ? summaryLine("row", "collected", tr3("Already collected", "已收金額", "已收金额"),
                                             creditText(alreadyCollected), true)
                               : summaryLine("skeleton", "collected", tr3("Already collected", "已收金額", "已收金额")));
            rows.push_back(summaryLine("dueSkeleton", "due", amountDue));
        } else {
            rows.push_back(summaryLine("dueSkeleton", "due", total));
        }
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
    // An exempt bill keeps this row even at 0.00, because the row carries the exemption chip;
    // without it the chip could not be shown or removed.
    if (q->serviceTax.isPositive() || taxExemptSent()) {
        auto line = summaryLine("row", "serviceTax",
                                tr3("Service Tax (" + serviceRate + "%)", "服務稅 (" + serviceRate + "%)",
                                    "服务税 (" + serviceRate + "%)"),
                                checkoutMoney(q->serviceTax));
        line["taxExempt"] = taxExemptSent();
        // The chip takes the exemption off, except while tendering is locked.
        line["taxExemptRemovable"] = taxExemptSent() && !tenderLocked();
        rows.push_back(line);
    }
    if (q->productTax.isPositive())
        rows.push_back(summaryLine("row", "productTax",
                                   tr3("Product Tax (" + productRate + "%)", "產品稅 (" + productRate + "%)",
                                       "产品税 (" + productRate + "%)"),
                                   checkoutMoney(q->productTax)));
    // Labelled with the service tax rate; packages have no rate of their own here.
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
    // A total of 80.00 with 30.00 collected gives a total row, the credit and a quoted amount due.
    // With no points and nothing collected the total itself is the large row, so the same number
    // isn't shown twice.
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
    // Shows due() instead of the quote's amountDue, and falls back to zero when due() has no
    // value. It is a lambda because the row's place depends on which credits follow.
    const auto still = [&] {
        const QString amount = checkoutMoney(due().value_or(Money()));
        return named(summaryLine("still", "stillToCollect",
                                 tr3("Still to collect " + amount, "尚需收取 " + amount, "尚需收取 " + amount)),
                     "checkoutStillToCollect");
    };
    const auto applied = appliedUnbooked();
    const bool depositCredit = q->depositKind == CheckoutDepositKind::credit;
    if (depositCredit && q->depositAmount.isPositive()) {
        rows.push_back(named(summaryLine("row", "deposit", tr3("Online deposit", "線上定金", "线上定金"),
                                         creditText(q->depositAmount), true, true),
                             "checkoutDepositRow"));
        // When card charges follow, the line waits until after the last of them, so it appears
        // once and below all the credits.
        if (applied.empty())
            rows.push_back(still());
    }
    if (!applied.empty()) {
        for (const auto& c : applied) {
            // A charge without known digits shows a dash in their place. The row key and object
            // name use the charge's id, so two charges on the same card stay distinct.
            const QString last4 = c.cardLast4.value_or(QString::fromUtf8("—"));
            rows.push_back(named(summaryLine("row", "unbooked-" + QString::number(c.id),
                                             tr3("Card charged earlier (…" + last4 + ")", "先前已刷卡（…" + last4 + "）",
                                                 "先前已刷卡（…" + last4 + "）"),
                                             creditText(c.bill), true, true),
                                 "checkoutUnbookedRow-" + QString::number(c.id)));
        }
        rows.push_back(still());
        // Offered unless tendering is held for another reason than waiting; waiting disables it.
        const bool waiting = !tenderPendingText().isEmpty();
        // While approval for declining is being asked, decliningUnbooked_ hides the row, so a
        // second request can't be started from it.
        if ((!tenderBlocked() || waiting) && !decliningUnbooked_) {
            auto decline = named(summaryLine("decline", "decline", tr3("Don't use it", "不使用", "不使用")),
                                 "checkoutUnbookedDecline");
            decline.insert("enabled", !waiting);
            rows.push_back(decline);
        }
    }
    if (!unbookedDeclined_)
        for (const auto& c : q->unbookedCharges) {
            // Charges that can be used are skipped, as this note is for those that can't. It
            // quotes the charged amount, whereas the credit rows above use the charge's bill
            // amount.
            if (c.applicable)
                continue;
            const QString amount = checkoutMoney(c.charged);
            rows.push_back(named(
                summaryLine("note", "waiting-" + QString::number(c.id),
                            tr3("A card charge of " + amount +
                                    " was already taken for this ticket and can't be used here. The owner settles it "
                                    "under Credit Card.",
                                "這張單已刷過一筆 " + amount + " 的卡，但無法在這裡使用，請老闆在「信用卡」頁處理。",
                                "这张单已刷过一笔 " + amount + " 的卡，但无法在这里使用，请老板在「信用卡」页处理。")),
                "checkoutUnbookedWaiting-" + QString::number(c.id)));
        }
    // Needs a deposit amount that is not positive, so this note and the deposit credit row never
    // appear together.
    if (depositCredit && !q->depositAmount.isPositive() && q->depositHeldElsewhere)
        rows.push_back(named(summaryLine("note", "heldElsewhere",
                                         tr3("Online deposit is applied on another ticket of this booking",
                                             "線上訂金將於此預約的另一張單抵扣", "线上订金将于此预约的另一张单抵扣")),
                             "checkoutDepositHeldElsewhere"));
    if (depositCredit && q->depositSurplus.isPositive()) {
        const QString remaining = checkoutMoney(q->depositRemaining);
        const QString surplus = checkoutMoney(q->depositSurplus);
        rows.push_back(named(
            summaryLine("note", "surplus",
                        tr3("The deposit (" + remaining + ") is more than this bill. The extra " + surplus +
                                " stays with the store. To return it, refund it from Online Transactions before checking out.",
                            "定金（" + remaining + "）比這張帳單多，多出的 " + surplus +
                                " 會留給店家。要退還請先在「線上交易」退款再結帳。",
                            "定金（" + remaining + "）比这张账单多，多出的 " + surplus +
                                " 会留给店家。要退还请先在“线上交易”退款再结账。")),
            "checkoutDepositSurplus"));
    }
    // What the tender about to be taken adds or takes off, from the preview of this very bill.
    const auto preview = previewOfThisBill();
    bool adjusted = false;
    if (preview && preview->surcharge.isPositive()) {
        rows.push_back(summaryLine("row", "surcharge", surchargeLabel(preview->rate), checkoutMoney(preview->surcharge)));
        adjusted = true;
    }
    if (preview && preview->cashDiscount.isPositive()) {
        rows.push_back(summaryLine("row", "cashDiscount",
                                   cashDiscountLabel(preview->rate),
                                   creditText(preview->cashDiscount), true));
        adjusted = true;
    }
    // Only when one of the two adjustments was added, which also proves that preview has a value.
    // The row repeats the "due" layout under its own key: a bill of 50.00 with a surcharge of 1.50
    // ends in a second large amount, the preview's totalCharge.
    if (adjusted)
        rows.push_back(summaryLine("due", "chargeDue", amountDue, checkoutMoney(preview->totalCharge)));
    const bool pointsApplied = q->appliedRedeemPoints >= 1 || q->pointsValue.isPositive();
    // The member discount counts only if it is at least as large as the manual one: 5.00 against
    // 8.00 shows no caption, 5.00 against 5.00 does. A line redeemed by voucher alone doesn't
    // count either, since packageRedeemed looks at customerPackageId only.
    const bool benefits = packageRedeemed || pointsApplied ||
                          (q->tierDiscountAmount.isPositive() && q->tierDiscountAmount >= q->manualDiscountAmount);
    if (benefits)
        rows.push_back(summaryLine("caption", "benefits", tr3("After benefits", "已套用優惠", "已套用优惠")));
    return rows;
}

QVariantList CheckoutDialogViewModel::banners() const {
    QVariantList out;
    const auto q = moneyState() == CheckoutMoneyState::ready ? quote() : nullptr;
    // One banner serves both deposit states, so there is never more than one of this kind.
    // functionKeys tests the same condition to hold back the split key; change the two together.
    if (q && (q->depositKind == CheckoutDepositKind::notCaptured || q->depositRefundInProgress)) {
        // A deposit not charged yet is told before a refund still being checked.
        const bool refundCheck = q->depositKind != CheckoutDepositKind::notCaptured;
        QVariantMap banner{
            {"key", refundCheck ? "checkoutDepositRefundCheckBanner" : "checkoutDepositHeldBanner"},
            {"kind", "deposit"},
            {"text", refundCheck
                         ? tr3("A deposit refund is still being checked for this booking. Open Online Transactions and press "
                               "Check deposit refund, then try again.",
                               "這筆預約的定金退款還在確認中。請到「線上交易」按「查看定金退款」後再試。",
                               "这笔预约的定金退款还在确认中。请到「线上交易」按「查看定金退款」后再试。")
                         : tr3("The online deposit hasn't been charged yet. Refresh, or try again in a moment.",
                               "線上定金尚未扣款。請重新整理，或稍後再試。", "线上定金尚未扣款。请刷新，或稍后再试。")},
            {"refreshing", depositRefreshing_},
            {"refreshLabel", tr3("Refresh", "重新整理", "刷新")}};
        // runRefreshDeposit sets at most one of this flag and depositStillHeld_, because the first
        // needs a failed pull and the second a successful one.
        if (depositRefreshFailed_)
            banner.insert("failedText", tr3("Can't reach the cloud. Check the connection and try again.",
                                            "無法連線到雲端，請檢查網路後再試。", "无法连接到云端，请检查网络后再试。"));
        if (depositStillHeld_)
            banner.insert("stillHeldText",
                          tr3("Still not charged. Try again in a moment.", "仍未扣款，請稍後再試。", "仍未扣款，请稍后再试。"));
        out.push_back(banner);
    }
    if (const auto text = voucherIssueText())
        out.push_back(QVariantMap{{"key", "checkoutVoucherIssueBanner"}, {"kind", "issue"}, {"text", *text}});
    return out;
}

QString CheckoutDialogViewModel::tenderPendingText() const {
    // The first reason that holds is told, from the ticket's own edits through the member benefits
    // to the price. An empty result means that nothing is pending, and summaryRows, payHeading and
    // functionKeys rely on that emptiness as their test.
    if (edits_.lineEditsInFlight > 0)
        return tr3("Updating the ticket…", "正在更新工單…", "正在更新工单…");
    if (tierLoading_)
        return tr3("Checking member benefits…", "正在確認會員優惠…", "正在确认会员优惠…");
    if (quotes_->loading() || resolvingDiscount_ || quoteUnusable() || !quote() || tierRequote_)
        return tr3("Confirming the price…", "正在確認價格…", "正在确认价格…");
    return {};
}

QString CheckoutDialogViewModel::payHeading() const {
    const QString pending = tenderPendingText();
    if (!pending.isEmpty())
        return pending;
    return tr3("Select Payment Method", "選擇付款方式", "选择付款方式");
}

QVariantMap CheckoutDialogViewModel::functionKeys() const {
    const auto q = moneyState() == CheckoutMoneyState::ready ? quote() : nullptr;
    const bool depositBlocks = q && (q->depositKind == CheckoutDepositKind::notCaptured || q->depositRefundInProgress);
    const bool split = !zeroDue() && tenderPendingText().isEmpty() && !depositBlocks && !voucherIssueText() &&
                       !egiftStale() && !busy();
    const bool noServiceOrProduct = lines_.services.empty() && lines_.products.empty();
    // Refuses a discount on a sale that came from a voucher ticket, or that holds vouchers,
    // packages or gift cards but no service or product. A gift card alone is refused; a gift card
    // with one service is not, and neither is a sale with no lines at all.
    const bool discountRefused = in_.voucherTicketId || (noServiceOrProduct && !lines_.vouchers.empty()) ||
                                 (noServiceOrProduct && (!lines_.packages.empty() || !lines_.giftCards.empty()));
    const bool mixes = mixesCertificate();
    const QString note = sheets_ ? sheets_->noteText().trimmed() : QString();
    return {{"split", split},
            // An applied discount can always be taken off again.
            {"discount", !busy() && !resolvingDiscount_ && (!discountRefused || discountApplied())},
            {"note", sheets_ && sheets_->noteOffered()},
            {"noteActive", !note.isEmpty()},
            {"taxExempt", !tenderLocked() && !mixes},
            {"taxExemptActive", taxExemptSent()},
            {"taxExemptReason", mixes ? tr3("Not available: this sale has a Gift Certificate with other items.",
                                            "無法使用：此單有服務券與其他品項。", "无法使用：此单有服务券与其他品项。")
                                      : QString()}};
}

QString CheckoutDialogViewModel::completeZeroDueText() const {
    const auto q = quote();
    Money amount;
    // The whole "or" is the condition of the choice. With a deposit credit or an applied card
    // charge the button shows due(); otherwise it shows the quote's amountDue. Without a quote the
    // amount stays 0.00.
    if (q)
        amount = q->depositKind == CheckoutDepositKind::credit || !appliedUnbooked().empty() ? due().value_or(Money())
                                                                                              : q->amountDue;
    const QString text = checkoutMoney(amount);
    return tr3("Complete (" + text + ")", "完成結帳（" + text + "）", "完成结账（" + text + "）");
}

void CheckoutDialogViewModel::refreshDeposit() {
    // Starts the coroutine without waiting for it; progress and outcome reach the screen through
    // the flags and rebuild.
    runRefreshDeposit();
}

QCoro::Task<> CheckoutDialogViewModel::runRefreshDeposit() {
    // A second press during a refresh is ignored. This works because the flag is set before the
    // first wait.
    if (depositRefreshing_)
        co_return;
    auto alive = alive_;
    depositRefreshing_ = true;
    depositRefreshFailed_ = false;
    depositStillHeld_ = false;
    rebuild();
    bool pulled = false;
    std::exception_ptr failure;
    if (svc_.storeReads) {
        try {
            pulled = co_await svc_.storeReads->pullBookingOutbox();
        } catch (...) {
            // Kept for the report below, so that a thrown error and a plain false result are
            // handled in one place. With no storeReads service, pulled stays false and counts as a
            // failure too.
            failure = std::current_exception();
        }
    }
    if (!*alive)
        co_return;
    // Stands between the two checks on purpose: it runs only while the view model lives, but a
    // failed pull is reported even if the dialog was closed in the meantime.
    if (!pulled)
        reportError("deposit_refresh_failed",
                    failure ? failure : std::make_exception_ptr(std::runtime_error("booking outbox pull failed")),
                    "warning");
    if (!open_)
        co_return;
    // What the primary took from the cloud shows in a fresh quote.
    if (pulled)
        co_await fireQuote(true);
    if (!*alive || !open_)
        co_return;
    // Cleared only after the new quote is in, so the banner shows the refresh as running through
    // both the pull and the pricing.
    depositRefreshing_ = false;
    depositRefreshFailed_ = !pulled;
    const auto q = quote();
    // Says "still not charged" only when the pull worked and the quote has no error. After a
    // failed quote the deposit state on hand could be the old one, which proves nothing about the
    // deposit now.
    depositStillHeld_ = pulled && !quotes_->error() && q && q->depositKind == CheckoutDepositKind::notCaptured;
    rebuild();
}

void CheckoutDialogViewModel::declineUnbooked() {
    runDeclineUnbooked();
}

QCoro::Task<> CheckoutDialogViewModel::runDeclineUnbooked() {
    // Repeats the conditions of the button, because the state may have changed since the row was
    // drawn; with no applied charge there is nothing to decline.
    if (tenderBlocked() || busy() || decliningUnbooked_ || appliedUnbooked().empty())
        co_return;
    auto alive = alive_;
    // A user with the permission goes straight on, and anyone else needs an approval. A missing
    // can callback counts as no permission, and without askApproval the request ends here with
    // nothing changed.
    if (!(svc_.can && svc_.can(Permission::settleCardBatch))) {
        if (!svc_.askApproval)
            co_return;
        decliningUnbooked_ = true;
        rebuild();
        const auto granted = co_await svc_.askApproval(Permission::settleCardBatch);
        if (!*alive)
            co_return;
        // Cleared before the answer is looked at, so a refusal brings the button back and leaves
        // the charges applied to the bill.
        decliningUnbooked_ = false;
        if (!granted || !open_) {
            rebuild();
            co_return;
        }
    }
    userAction("decline_unbooked_charges");
    // From here the charges wait for the owner; what is due no longer counts them.
    unbookedDeclined_ = true;
    rebuild();
}

} // namespace glimmerpad::checkout
