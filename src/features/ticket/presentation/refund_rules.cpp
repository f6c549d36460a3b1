/*
 * Works out from a ticket's own data why a refund would give nothing back, words that reason for
 * staff, and decides whether the Refund action is open. `refundNothingReasonOf` is the core: its
 * checks run in a fixed order and the first match wins, so moving one changes both the text and
 * the gate. `refundActionOpen` feeds it the ticket's stored remainder, while other callers can
 * pass a newer one. Nothing is kept between calls.
 */
#include "features/ticket/presentation/refund_rules.h"

#include "shared/l10n/app_localizations.h"

namespace glimmerpad::ticket {

namespace {

// Remainders are whole cents: anything above zero is something left.
bool above(const std::optional<Money>& m) { return m && m->isPositive(); }

bool hasRefundOfKind(const models::TicketWithDetails& t, const char* kind) {
    for (const auto& r : t.refunds)
        if (r.kind == QLatin1String(kind))
            return true;
    return false;
}

} // namespace

// A certificate-only ticket is answered before the remainder is looked at, so it gets a reason
// even with money left. Otherwise a reason needs a known remainder that is not positive. With
// $0.00 left, no vouchers, no gift card money and a package subtotal of $200.00, the answer is
// `packageSale`.
std::optional<RefundNothingReason> refundNothingReasonOf(const models::TicketWithDetails& t, std::optional<Money> remaining) {
    if (t.isCertificateOnly())
        return hasRefundOfKind(t, "package") ? RefundNothingReason::packageRefunded : RefundNothingReason::voucherSale;
    // A missing remainder means unknown, not zero, so no reason is claimed.
    if (!remaining || remaining->isPositive())
        return std::nullopt;
    // A redemption that can still be returned makes a refund worthwhile even with no money left,
    // so it comes before the refunded-package check.
    if (!t.vouchers.empty()) {
        if (t.hasRedemptionToReturn())
            return std::nullopt;
        if (hasRefundOfKind(t, "package"))
            return RefundNothingReason::packageRefunded;
    }
    // Tested before the package subtotal, so a ticket with both is a gift card sale. That matters
    // to `refundActionOpen`, which closes for a gift card but can stay open for a package.
    if (above(t.ticket.giftCardSubtotal))
        return RefundNothingReason::giftCardSale;
    // A ticket with both vouchers and packages passes on to the package check below.
    if (!t.vouchers.empty() && t.packages.empty())
        return RefundNothingReason::certificateLeft;
    if (above(t.ticket.packageSubtotal))
        return RefundNothingReason::packageSale;
    return std::nullopt;
}

QString refundNothingReasonText(RefundNothingReason reason, const models::TicketWithDetails& ticket) {
    switch (reason) {
    case RefundNothingReason::giftCardSale:
        // With vouchers on the ticket, staff are sent to the certificate records; without them, to
        // Void on the order itself.
        if (!ticket.vouchers.empty())
            return tr3(QStringLiteral("This order sold a gift card. That money isn't refundable here — void the sale under "
                                      "Settings → Gift Certificate Records instead. Void only works while the card is untouched."),
                       QStringLiteral("這張單賣的有禮品卡，這筆錢無法在此退款。請到「設定 → 服務券記錄」作廢整張單；作廢只在卡片尚未使用時可行。"),
                       QStringLiteral("这张单卖的有礼品卡，这笔钱无法在此退款。请到「设置 → 服务券记录」作废整张单；作废只在卡片尚未使用时可行。"));
        return tr3(QStringLiteral("This order sold a gift card. That money isn't refundable here — close the dialog and Void the "
                                  "order instead. Void only works while the card is untouched."),
                   QStringLiteral("這張單賣的是禮品卡，這筆錢無法在此退款。請關閉此視窗，改用「作廢」整張單；作廢只在卡片尚未使用時可行。"),
                   QStringLiteral("这张单卖的是礼品卡，这笔钱无法在此退款。请关闭此窗口，改用「作废」整张单；作废只在卡片尚未使用时可行。"));
    case RefundNothingReason::packageSale:
        return tr3(QStringLiteral("Packages can't be refunded from this ticket. Open the customer's profile, go to Packages, "
                                  "select the package, and tap Refund."),
                   QStringLiteral("無法從這張單退套餐款項。請開啟顧客的個人資料，前往「套餐」，選擇該套餐後點選 Refund。"),
                   QStringLiteral("无法从这张单退套餐款项。请开启顾客的个人资料，前往「套餐」，选择该套餐后点选 Refund。"));
    case RefundNothingReason::voucherSale:
        return tr3(QStringLiteral("A Gift Certificate sale isn't refunded or exchanged from the ticket. Refund an unused "
                                  "certificate under Settings → Gift Certificate Records."),
                   QStringLiteral("服務券銷售不在工單上退款或交換。未使用的服務券請到「設定 → 服務券記錄」退款。"),
                   QStringLiteral("服务券销售不在工单上退款或交换。未使用的服务券请到「设置 → 服务券记录」退款。"));
    case RefundNothingReason::certificateLeft:
        return tr3(QStringLiteral("What is left on this ticket is Gift Certificate money, which isn't refunded here. Refund an "
                                  "unused certificate under Settings → Gift Certificate Records."),
                   QStringLiteral("此單剩下的金額是服務券款項，不在這裡退款。未使用的服務券請到「設定 → 服務券記錄」退款。"),
                   QStringLiteral("此单剩下的金额是服务券款项，不在这里退款。未使用的服务券请到「设置 → 服务券记录」退款。"));
    case RefundNothingReason::packageRefunded:
        return tr3(QStringLiteral("A package on this ticket was already refunded, so the ticket can't be voided."),
                   QStringLiteral("此單的套卡已退款，因此整張單無法作廢。"), QStringLiteral("此单的套卡已退款，因此整张单无法作废。"));
    }
    // Each enumerator returns above. Without a `default`, the compiler can warn when a new reason
    // has no text.
    return {};
}

std::vector<models::RefundAllocationPreviewEntry>
relabelPayoutAllocations(std::vector<models::RefundAllocationPreviewEntry> entries, const std::optional<QString>& method) {
    // With no method chosen, the legs keep the names the primary gave them. Otherwise just the
    // "cash" legs are renamed, and their amounts and order stay as they were.
    if (!method)
        return entries;
    for (auto& e : entries)
        if (e.method == QLatin1String("cash"))
            e.method = *method;
    return entries;
}

bool refundActionOpen(const models::TicketWithDetails& t) {
    if (!t.isPaid() || t.isFullyRefunded())
        return false;
    // An empty reason equals none of the values tested below, so such a ticket falls through to
    // true.
    const auto reason = refundNothingReasonOf(t, t.ticket.refundableRemaining);
    if (reason == RefundNothingReason::giftCardSale || reason == RefundNothingReason::voucherSale ||
        reason == RefundNothingReason::certificateLeft || reason == RefundNothingReason::packageRefunded)
        return false;
    // A package sale still opens the dialog, where the text points staff to the customer's
    // profile, until a package refund exists. That refund is checked here because without vouchers
    // `refundNothingReasonOf` keeps answering `packageSale` after it.
    return !(reason == RefundNothingReason::packageSale && hasRefundOfKind(t, "package"));
}

} // namespace glimmerpad::ticket
