/*
 * Decides whether a certificate serial may be redeemed and turns failures into words for the
 * person at the till. A look-up goes through redeemableCertificate, which throws a refusal already
 * worded, and lookup then copies the accepted certificate into the cart's own type. addVoucherLine
 * goes the other way: it turns a cart sale into a repository request and lets failures through
 * unworded. Error texts are tried from the specific to the general, ending at the ticket edit
 * words.
 */
#include "features/vouchers/presentation/voucher_certificate_port.h"

#include "core/network/http/api_error.h"
#include "core/utils/voucher_messages.h"
#include "features/checkout/data/checkout_line_edits.h"
#include "features/checkout/presentation/ticket_refusal_messages.h"
#include "shared/l10n/app_localizations.h"

#include <QDebug>

namespace glimmerpad::vouchers {

namespace {

QString notRedeemableText() {
    return tr3("This Gift Certificate can't be redeemed. It may already be used or voided, or its sale is being reversed.",
               "這張服務券無法核銷，可能已核銷、已作廢，或其銷售單正在退刷。",
               "这张服务券无法核销，可能已核销、已作废，或其销售单正在退刷。");
}

QString stagedElsewhereText(std::int64_t number) {
    const QString n = QString::number(number);
    return tr3("This Gift Certificate is already on open ticket #" + n + ". Remove it there first.",
               "這張服務券已在進行中的訂單 #" + n + " 上，請先到該訂單移除。",
               "这张服务券已在进行中的订单 #" + n + " 上，请先到该订单移除。");
}

// The words of a failed look-up: the main device needed without a reply, the certificate words of
// the reply's code, else the ticket edit words.
QString lookupFailureText(const network::ApiError& e, const std::exception_ptr& failure) {
    // Tested first because the body is read through e.reply further down.
    if (!e.reply)
        return redeemNeedsPrimaryText();
    const std::string code = e.errorCode();
    // A reply without a code, or with a code that has no certificate words, falls through to the
    // ticket edit words.
    if (!code.empty())
        if (std::optional<QString> text =
                utils::voucherErrorMessage(activeLanguage(), code, utils::voucherOrderNumber(e.reply->body)))
            return *text;
    return ticket::ticketEditErrorMessage(failure);
}

} // namespace

QString redeemNeedsPrimaryText() {
    return tr3("Redeeming a Gift Certificate needs the main device. Reconnect to redeem.",
               "核銷服務券需要連線主機，請重新連線後再核銷。", "核销服务券需要连接主机，请重新连接后再核销。");
}

// Both parameters are taken by value, so the coroutine frame keeps them across the wait.
QCoro::Task<VoucherDto> redeemableCertificate(std::shared_ptr<VoucherRepository> repository, QString serial) {
    std::optional<VoucherDto> found;
    QString refusal;
    try {
        auto looking = repository->byCode(serial);
        found = co_await std::move(looking);
    } catch (const network::ApiError& e) {
        if (e.reply)
            qDebug().noquote() << "[CheckoutRedeem] certificate look-up failed:" << e.reply->status;
        else
            qDebug().noquote() << "[CheckoutRedeem] certificate look-up failed:" << network::apiErrorKindName(e.kind);
        // current_exception has to be called inside the handler. Only the text is carried out of
        // it, so the ApiError itself ends here.
        refusal = lookupFailureText(e, std::current_exception());
    }
    if (!found)
        throw checkout::CheckoutCallbackException(refusal, false);
    // Comes before the staging test, so a used or refunded certificate gets this text even when it
    // is also on a ticket.
    if (!found->isUnused() || found->refunded)
        throw checkout::CheckoutCallbackException(notRedeemableText(), false);
    // The caller's own ticket isn't known here, so a certificate staged on any ticket is refused.
    // Number 42 gives "open ticket #42".
    if (found->stagedOnTicketNumber)
        throw checkout::CheckoutCallbackException(stagedElsewhereText(*found->stagedOnTicketNumber), false);
    co_return *found;
}

// Rethrows the stored failure only to learn its type, so failure must not be null. Exceptions
// other than ApiError, and codes without words here, end at the ticket edit words.
QString voucherFailureText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const network::ApiError& e) {
        if (!e.reply)
            return tr3("Can't reach the main device. A sale with a Gift Certificate is never saved offline - reconnect "
                       "and try again.",
                       "連不上主機。含服務券的銷售不會離線暫存，請連線後再試。",
                       "连不上主机。含服务券的销售不会离线暂存，请联网后再试。");
        const std::string code = e.errorCode();
        if (std::optional<QString> text = utils::voucherErrorMessage(
                activeLanguage(), code.empty() ? std::nullopt : std::optional<std::string>(code),
                utils::voucherOrderNumber(e.reply->body)))
            return *text;
        // The seller and text length codes are tested after the shared certificate words, so they
        // count only where voucherErrorMessage gave nothing.
        if (code == "invalid_staff")
            return tr3("The seller you picked is no longer an active staff member. Pick someone else.",
                       "選擇的銷售人員已不是在職員工，請改選其他人。", "选择的销售人员已不是在职员工，请改选其他人。");
        if (code == "voucher_text_too_long")
            return tr3("Presented by, recipient name and recipient phone can each be at most 80 characters.",
                       "送禮人、收禮人姓名與收禮人電話各最多 80 個字。", "送礼人、收礼人姓名与收礼人电话各最多 80 个字。");
    } catch (...) {
    }
    return ticket::ticketEditErrorMessage(failure);
}

QCoro::Task<std::int64_t> VoucherCertificatePort::addVoucherLine(std::int64_t ticketId, checkin::CertificateSale sale,
                                                                 checkin::WriteOptions options) {
    VoucherLineRequest line;
    line.ticketId = ticketId;
    line.code = sale.serial;
    line.packageId = sale.definitionId;
    line.staffId = sale.staffId;
    line.presentedBy = sale.presentedBy;
    line.recipientName = sale.recipientName;
    line.recipientPhone = sale.recipientPhone;
    // Passed on as given rather than made here, so whether a retry reuses the key is up to the
    // caller.
    line.idempotencyKey = options.idempotencyKey;
    line.actionToken = options.actionToken;
    line.scopeToken = options.scopeToken;
    auto adding = repository_->addVoucherLine(std::move(line));
    const VoucherLineAdded added = co_await std::move(adding);
    co_return added.lineId;
}

// Doesn't return an empty optional: a serial that can't be redeemed throws instead, so callers
// have to catch.
QCoro::Task<std::optional<checkin::CartVoucher>> VoucherCertificatePort::lookup(QString serial) {
    auto looking = redeemableCertificate(repository_, std::move(serial));
    const VoucherDto v = co_await std::move(looking);
    checkin::CartVoucher out;
    out.id = v.id;
    out.code = v.code;
    out.name = v.name;
    out.price = v.price;
    out.redemptionBase = v.redemptionBase;
    out.serviceId = v.serviceId;
    co_return out;
}

} // namespace glimmerpad::vouchers
