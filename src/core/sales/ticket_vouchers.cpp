#include "core/sales/ticket_vouchers.h"

#include "core/database/app_database.h"

namespace glimmerpad::network {

namespace {

class TicketEditUnavailableVouchers final : public TicketVoucherService {
public:
    void checkForNewLine(db::AppDatabase&, const std::string&, std::int64_t) override { refuse(); }
    void stageOnLine(db::AppDatabase&, std::optional<std::int64_t>, std::int64_t, const QDateTime&, const std::string&,
                     std::int64_t) override {
        refuse();
    }
    std::map<std::size_t, VoucherRefusal> repeatedSerials(const std::vector<nlohmann::json>&) override { return {}; }
    void restoreRedeemedLine(db::AppDatabase&, std::optional<std::int64_t>, const QDateTime&, std::int64_t,
                             std::int64_t, std::int64_t) override {
        refuse();
    }
    void clearOnLine(db::AppDatabase&, std::optional<std::int64_t>, std::int64_t, const QDateTime&) override {
        refuse();
    }

private:
    [[noreturn]] static void refuse() { throw VoucherRefusal(409, "voucher_service_unavailable"); }
};

} // namespace

std::shared_ptr<TicketVoucherService> unavailableVoucherService() {
    return std::make_shared<TicketEditUnavailableVouchers>();
}

bool voucherDrawnOnLine(db::AppDatabase& db, std::int64_t lineId) {
    const auto n = db.selectValue("SELECT COALESCE(SUM(CASE type WHEN 'redeem' THEN 1 WHEN 'redeem_reversal' THEN -1 "
                                  "ELSE 0 END), 0) FROM voucher_transactions WHERE ticket_service_id = ?",
                                  {lineId});
    return n && std::get<std::int64_t>(*n) > 0;
}

} // namespace glimmerpad::network
