#pragma once

// The device's one client of the primary's gift certificate routes: the sold certificate list, one
// certificate with its history, the look-up by serial, certificate sale lines, certificate-only
// checkout and the refund with its preview. Failures pass up unchanged.

#include "features/vouchers/data/voucher_dto.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace glimmerpad::network {
class ApiClient;
class CertificateTicketRegistry;
} // namespace glimmerpad::network

namespace glimmerpad::vouchers {

struct VoucherLineRequest {
    std::int64_t ticketId = 0;
    QString code;
    std::int64_t packageId = 0;
    std::optional<std::int64_t> staffId;
    std::optional<QString> presentedBy;
    std::optional<QString> recipientName;
    std::optional<QString> recipientPhone;
    // How the cart's sale writes it: its command key, an explicit action token, the elevation it
    // runs under.
    std::optional<std::string> idempotencyKey;
    std::optional<std::string> actionToken;
    std::optional<std::string> scopeToken;
};

class VoucherRepository {
public:
    using ClientSource = std::function<std::shared_ptr<network::ApiClient>()>;
    explicit VoucherRepository(ClientSource client, network::CertificateTicketRegistry* registry = nullptr)
        : client_(std::move(client)), registry_(registry) {}
    virtual ~VoucherRepository() = default;

    virtual QCoro::Task<std::vector<VoucherDto>> list(VoucherFilters filters);
    virtual QCoro::Task<VoucherDetailDto> detail(std::int64_t id);
    virtual QCoro::Task<VoucherDto> byCode(QString code);
    virtual QCoro::Task<VoucherLineAdded> addVoucherLine(VoucherLineRequest line);
    virtual QCoro::Task<> removeVoucherLine(std::int64_t ticketId, std::int64_t lineId);
    virtual QCoro::Task<> checkoutVoucherTicket(std::int64_t ticketId, Json body, std::optional<std::string> actionToken,
                                                std::optional<std::string> taxExemptToken,
                                                bool taxExemptTokenIsApproval);
    // The header X-Card-Reversal-Hold carries the hold key; 5 s each way.
    virtual QCoro::Task<CertificateRefundPreview> refundPreview(std::int64_t voucherId, QString holdKey);
    // The one key is the command's Idempotency-Key and its X-Card-Reversal-Hold. The reply's
    // "refunded" when it is a number.
    virtual QCoro::Task<std::optional<Money>> refund(std::int64_t voucherId, std::optional<std::string> actionToken,
                                                     Json body, QString key);

private:
    std::shared_ptr<network::ApiClient> client() const;

    ClientSource client_;
    network::CertificateTicketRegistry* registry_;
};

} // namespace glimmerpad::vouchers
