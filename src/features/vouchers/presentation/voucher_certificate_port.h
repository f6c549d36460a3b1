#pragma once

// The certificate look-ups and writes the cart, the checkout and the ticket panel make: whether a
// serial can be redeemed (with the words of its refusal), the text of a failed certificate sale
// write, and the cart's certificate port over the certificate client.

#include "features/cart/data/check_in_repository.h"
#include "features/vouchers/data/voucher_repository.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <exception>
#include <memory>

namespace glimmerpad::vouchers {

// The certificate behind a serial, when it can be redeemed at checkout; otherwise a
// checkout::CheckoutCallbackException worded for the cashier (nothing saved). Failures that are no
// API failure pass through.
QCoro::Task<VoucherDto> redeemableCertificate(std::shared_ptr<VoucherRepository> repository, QString serial);

// The text of a failed certificate sale write (adding a certificate line); always a text.
QString voucherFailureText(const std::exception_ptr& failure);

// "Redeeming a Gift Certificate needs the main device. Reconnect to redeem."
QString redeemNeedsPrimaryText();

class VoucherCertificatePort final : public checkin::CertificatePort {
public:
    explicit VoucherCertificatePort(std::shared_ptr<VoucherRepository> repository) : repository_(std::move(repository)) {}

    QCoro::Task<std::int64_t> addVoucherLine(std::int64_t ticketId, checkin::CertificateSale sale,
                                             checkin::WriteOptions options) override;
    // Throws checkout::CheckoutCallbackException with the refusal's words.
    QCoro::Task<std::optional<checkin::CartVoucher>> lookup(QString serial) override;

private:
    std::shared_ptr<VoucherRepository> repository_;
};

} // namespace glimmerpad::vouchers
