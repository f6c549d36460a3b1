/*
 * Decides whether a paid ticket may be voided, which note explains a refusal, which permissions
 * are needed and which reason is sent. paidVoidGate first settles whether voiding applies to the
 * ticket at all, then takes the first matching note from gateNote, and any note turns the void
 * off. approveVoidRequest is a separate step that takes its permission set from
 * voidPermissionsNeeded. The functions keep no state of their own.
 */
#include "features/ticket/presentation/paid_void_gate.h"

#include "shared/l10n/app_localizations.h"

#include <algorithm>

namespace glimmerpad::ticket {

namespace {

QString g1() {
    return tr3(QStringLiteral("A gift card on this ticket was refunded, so this ticket can no longer be voided"),
               QStringLiteral("這張工單上有禮品卡已退款，所以不能再作廢"), QStringLiteral("这张工单上有礼品卡已退款，所以不能再作废"));
}
QString g2() {
    return tr3(QStringLiteral("This ticket can't be voided because a Gift Certificate on it has already been refunded. "
                              "Refund any other unused certificate under Settings → Gift Certificate Records."),
               QStringLiteral("此單有服務券已退款，無法作廢。其他未使用的服務券請到「設定 → 服務券記錄」退款。"),
               QStringLiteral("此单有服务券已退款，无法作废。其他未使用的服务券请到「设置 → 服务券记录」退款。"));
}
QString g3() {
    return tr3(QStringLiteral("This ticket can't be voided because at least one Gift Certificate on it has already been redeemed."),
               QStringLiteral("此單至少有一張服務券已被核銷，無法作廢"), QStringLiteral("此单至少有一张服务券已被核销，无法作废"));
}
QString g4() {
    return tr3(QStringLiteral("This ticket sold a package in an earlier shift, so it can't be voided now. Refund it instead."),
               QStringLiteral("此單的套卡是在先前的班次賣出，現在無法作廢，請改用退款。"),
               QStringLiteral("此单的套卡是在先前的班次卖出，现在无法作废，请改用退款。"));
}
QString g5() {
    return tr3(QStringLiteral("This ticket can't be voided because its package has been used or is no longer active."),
               QStringLiteral("此單的套票已被使用或已失效，無法作廢"), QStringLiteral("此单的套票已被使用或已失效，无法作废"));
}
QString g6() {
    return tr3(QStringLiteral("The main device can't be reached, so a Gift Certificate sale can't be voided right now."),
               QStringLiteral("目前連不上主機，含服務券的單暫時無法作廢。"), QStringLiteral("目前连不上主机，含服务券的单暂时无法作废。"));
}
QString g7() {
    return tr3(QStringLiteral("A package on this ticket was already refunded, so the ticket can't be voided."),
               QStringLiteral("此單的套卡已退款，因此整張單無法作廢。"), QStringLiteral("此单的套卡已退款，因此整张单无法作废。"));
}

// The first match wins, so the order of the tests decides which text staff see when several apply.
// An empty result means there is no note, not that voiding is allowed.
std::optional<QString> gateNote(const models::TicketWithDetails& t, bool primaryUnreachable,
                                const CardReversalBlockValue& pending, bool voidScope) {
    if (auto local = cardReversalLocalPendingNote(pending.state))
        return local;
    if (std::any_of(t.refunds.begin(), t.refunds.end(), [](const auto& r) { return r.kind == QLatin1String("gift_card"); }))
        return g1();
    // The two tests above still give their note on a ticket that is already voided; everything
    // below is skipped for it.
    if (t.isVoided())
        return std::nullopt;
    if (std::any_of(t.vouchers.begin(), t.vouchers.end(), [](const auto& v) { return v.refunded; }))
        return g2();
    if (std::any_of(t.vouchers.begin(), t.vouchers.end(), [](const auto& v) { return v.status == QLatin1String("redeemed"); }))
        return g3();
    // A package refund by itself gives no note. It does so only when voiding is in scope for the
    // ticket or its package sale refuses the void.
    if (t.hasPackageRefund() && (voidScope || t.packageSaleVoidRefused()))
        return g7();
    // Tested before the general refusal below so that a late void gets the text that points staff
    // to a refund.
    if (t.packageSaleVoid == QLatin1String("package_void_late"))
        return g4();
    if (t.packageSaleVoidRefused())
        return g5();
    if (primaryUnreachable && t.hasCertificateSale())
        return g6();
    return std::nullopt;
}

} // namespace

VoidGate paidVoidGate(const models::TicketWithDetails& ticket, bool primaryUnreachable,
                      const CardReversalBlockValue& pending, bool voidOnly) {
    const bool voidScope = voidOnly || ticket.hasCertificateSale() || ticket.packageSaleVoidOpen();
    VoidGate gate;
    gate.note = gateNote(ticket, primaryUnreachable, pending, voidScope);
    // A pending card reversal can disable the void even when it yields no note, so enabled may be
    // false with note empty. The same holds for a ticket that is unpaid or outside the void scope.
    gate.enabled = ticket.isPaid() && voidScope && !gate.note && !cardReversalBlocked(pending);
    return gate;
}

// No deposit and a refund of 0 cents both need voidTicket alone; from 1 cent refundOrder is added.
PermissionSet voidPermissionsNeeded(std::optional<std::int64_t> depositRefundCents) {
    if (depositRefundCents && *depositRefundCents >= 1)
        return {Permission::voidTicket, Permission::refundOrder};
    return {Permission::voidTicket};
}

// Each source must cover the whole set by itself. If can grants voidTicket and alreadyApproved
// holds only refundOrder, neither check passes and ask is called for both. An empty can grants
// nothing, and without ask the answer is then false.
QCoro::Task<bool> approveVoidRequest(std::optional<std::int64_t> depositRefundCents,
                                     std::function<QCoro::Task<bool>(PermissionSet)> ask,
                                     std::function<bool(Permission)> can, PermissionSet alreadyApproved) {
    const PermissionSet needed = voidPermissionsNeeded(depositRefundCents);
    if (std::all_of(needed.begin(), needed.end(), [&](Permission p) { return can && can(p); }))
        co_return true;
    if (std::all_of(needed.begin(), needed.end(), [&](Permission p) { return alreadyApproved.count(p) != 0; }))
        co_return true;
    if (!ask)
        co_return false;
    co_return co_await ask(needed);
}

QStringList voidReasonChoices(bool failed, const std::optional<QStringList>& storeReasons) {
    // A failure wins even if storeReasons holds a list. Only a missing list gets the fallback; an
    // empty one is returned as it is.
    if (failed || !storeReasons)
        return {QStringLiteral("Customer cancelled"), QStringLiteral("Wrong ticket"), QStringLiteral("Duplicate ticket"),
                QStringLiteral("Wrong price")};
    return *storeReasons;
}

// Typed text counts only when the other choice is taken, and text of blanks alone becomes empty. A
// preset is returned untrimmed, and a missing one gives an empty string.
QString resolveVoidReason(bool otherChosen, const std::optional<QString>& preset, const QString& typed) {
    if (otherChosen)
        return typed.trimmed();
    return preset.value_or(QString());
}

} // namespace glimmerpad::ticket
