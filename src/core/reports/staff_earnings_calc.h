#pragma once

// Staff earnings of a period or cash session: service revenue and commission less what refunds,
// exchanges and voids took back, tips, product and package (or certificate) sale commission; and
// the ticket-by-ticket detail of one staff member. Pure functions over lines already read.

#include "core/reports/fine_money.h"
#include "core/models/report_types.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace glimmerpad::reports {

// One staff member's share of one service line (a staff assignment).
struct StaffServiceLine {
    std::int64_t ticketId = 0;
    std::optional<std::int64_t> orderNumber;
    InstantMs saleDate = 0;
    std::int64_t staffId = 0;
    std::string staffName;
    std::string serviceName;
    FineMoney price; // the line price, or a certificate-paid line's commission base
    double ratio = 1;
    double commissionRate = 0; // a fraction: 0.4 is 40 %
    FineMoney commissionDiscount;
    std::string commissionType = "percent"; // "percent", "flat" or "tens"
    FineMoney commissionFlat;
    std::optional<FineMoney> commissionBase;
    std::optional<FineMoney> commissionAmount; // fixed at checkout
};

// The seller's share of one product line.
struct StaffProductLine {
    std::int64_t ticketId = 0;
    std::optional<std::int64_t> orderNumber;
    InstantMs saleDate = 0;
    std::int64_t staffId = 0;
    std::string staffName;
    std::string productName;
    FineMoney amount; // unit price × quantity
    double commissionRate = 0;
    FineMoney commissionDiscount;
    std::string commissionType = "percent";
    FineMoney commissionFlat; // per unit
    std::int64_t quantity = 0;
    std::optional<FineMoney> commissionAmount;
};

// The seller's line of one package or gift certificate sale.
struct StaffPackageLine {
    std::int64_t ticketId = 0;
    std::int64_t staffId = 0;
    std::string staffName;
    std::string packageName;
    FineMoney amount;
    double commissionRate = 0;
    std::string commissionType = "percent";
    FineMoney commissionFlat;
    std::optional<FineMoney> commissionAmount;
    InstantMs saleDate = 0;
    std::optional<std::int64_t> orderNumber;
};

// Service commission taken back from one staff member.
struct StaffCommissionReversal {
    std::int64_t ticketId = 0;
    std::int64_t staffId = 0;
    std::string staffName;
    std::string serviceName;
    FineMoney refundedAmount;
    double ratio = 1;
    double commissionRate = 0;
    FineMoney reversedCommission; // positive lowers the earnings
    InstantMs refundedAt = 0;
};

struct StaffProductCommissionReversal {
    std::int64_t ticketId = 0;
    std::int64_t staffId = 0;
    std::string staffName;
    std::string productName;
    FineMoney amount;
    double commissionRate = 0;
    FineMoney reversedCommission;
    InstantMs refundedAt = 0;
};

struct StaffPackageCommissionReversal {
    std::int64_t ticketId = 0;
    std::int64_t staffId = 0;
    std::string staffName;
    std::string name;
    FineMoney amount;
    FineMoney reversedCommission;
    InstantMs reversedAt = 0;
};

// Stored tip splits: per ticket (in the order first met) the amount of each staff member on it.
class TipAllocations {
public:
    struct Ticket {
        std::int64_t ticketId = 0;
        std::vector<std::pair<std::int64_t, FineMoney>> shares; // staff id → amount, in the order met
    };
    // Adds to the staff member's amount on the ticket.
    void add(std::int64_t ticketId, std::int64_t staffId, FineMoney amount);
    // Keeps the ticket (its split still decides its tip) but drops shares under half a cent.
    void dropNegligible();
    const Ticket* find(std::int64_t ticketId) const;
    std::optional<FineMoney> shareOf(std::int64_t ticketId, std::int64_t staffId) const;
    const std::vector<Ticket>& tickets() const { return tickets_; }
    bool empty() const { return tickets_.empty(); }

private:
    std::vector<Ticket> tickets_;
    std::map<std::int64_t, std::size_t> index_;
};

// Everything one period's or session's staff figures are computed from.
struct StaffEarningsInputs {
    std::vector<StaffServiceLine> lines;
    std::map<std::int64_t, FineMoney> ticketTips;
    std::vector<StaffCommissionReversal> reversals;       // line refunds, voids, amount refunds
    std::vector<StaffPackageLine> packageLines;           // packages, then certificates
    std::vector<StaffPackageCommissionReversal> packageReversals;
    std::vector<StaffProductLine> productLines;
    std::vector<StaffProductCommissionReversal> productReversals; // line refunds, exchanges, voids, amounts
    std::map<std::int64_t, std::string> storedTipAllocationStaffName;
    TipAllocations storedTipAllocations;
    // Tip adjustments shared out to staff (date ranges only), in the order met.
    std::vector<std::pair<std::int64_t, FineMoney>> tipAdjustmentsByStaff;
    std::map<std::int64_t, std::string> tipAdjustmentStaffName;
};

// The commission of one line, rounded to cents: the stored figure when there is one.
FineMoney serviceLineCommission(const StaffServiceLine& line);
FineMoney productLineCommission(const StaffProductLine& line);
FineMoney packageLineCommission(const StaffPackageLine& line);

// One row per staff member met, largest total first (equal totals keep the order met). Empty when
// there is nothing but ticket tips.
std::vector<StaffEarningsRow> computeStaffEarnings(const StaffEarningsInputs& in);

// Each staff member's share of one ticket's lines: of Σ price × ratio, else of Σ ratio, else none.
std::vector<std::pair<std::int64_t, double>> allocateTicketTipFractions(const std::vector<StaffServiceLine>& lines);

// The tip each staff member of the ticket's lines gets of `tip` by the same shares, unrounded.
std::vector<std::pair<std::int64_t, FineMoney>> splitTicketTip(const std::vector<StaffServiceLine>& lines,
                                                               FineMoney tip);

// One staff member's earnings ticket by ticket, oldest sale first. `dates` and `orderNumbers` place
// tickets known only from stored tip splits; `now` dates a group nothing else dates.
StaffEarningsDetail computeStaffEarningsDetail(std::int64_t staffId, const std::string& staffName,
                                               const StaffEarningsInputs& in,
                                               const std::map<std::int64_t, InstantMs>& dates,
                                               const std::map<std::int64_t, std::int64_t>& orderNumbers,
                                               InstantMs now);

} // namespace glimmerpad::reports
