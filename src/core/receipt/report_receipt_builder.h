/*
 * Declares the numbered label set for report receipts and the builder that turns each report's
 * data into receipt ops. A caller gets a set from forLanguage() and passes it with the data, the
 * range text and the store details to one of the static methods, which looks its texts up by
 * number. The methods keep no reference to their arguments in the class, so the set has to live
 * just as long as the call.
 */
#pragma once

#include "core/receipt/receipt_op.h"
#include "core/receipt/report_data.h"

#include <QString>

#include <array>

namespace glimmerpad::receipt {

// The labels of report receipts, numbered 1 to 84; a bilingual set is the Chinese one with the
// English set as its secondary.
struct ReportReceiptStrings {
    // Sizes the array and the Chinese source list alike. Adding a label means raising this and
    // appending a text to both languages.
    static constexpr int kCount = 84;
    std::array<QString, kCount> labels;
    // Not owned, and null for a single-language set. Whatever it points to must outlive this set
    // and its copies, since copying a set copies just the pointer; the static sets below meet
    // that.
    const ReportReceiptStrings* secondary = nullptr;

    // Valid numbers are 1 to kCount: label(24) reads index 23. The checked at() throws
    // std::out_of_range for anything else, including 0, which wraps to a huge index.
    const QString& label(int number) const { return labels.at(size_t(number - 1)); }
    // Named shortcuts for numbers 24 and 33; they must follow if the list is ever renumbered.
    const QString& total() const { return label(24); }
    const QString& count() const { return label(33); }

    static const ReportReceiptStrings& english();
    static const ReportReceiptStrings& chinese();
    // "zh": Chinese; "both": Chinese with the English secondary; any other text English.
    static ReportReceiptStrings forLanguage(const QString& language);
};

// One receipt per report section, each in the same frame: store header without logo, the centred
// title and date range, the section's body, a feed and the cut. Pure and stateless. rangeLabel is
// "MM/dd/yyyy" or two such dates joined by " - ".
class ReportReceiptBuilder {
public:
    // Rows with a zero value are mostly left out, so the length of the receipt varies with the
    // data.
    static ReceiptOps revenue(const RevenueSummary& data, const ReportReceiptStrings& labels, const QString& rangeLabel,
                              const QString& storeName, const QString& storeAddress, const QString& storePhone);
    // The closing total is the sum of the rows' net amounts.
    static ReceiptOps payments(const std::vector<PaymentMethodRow>& data, const ReportReceiptStrings& labels,
                               const QString& rangeLabel, const QString& storeName, const QString& storeAddress,
                               const QString& storePhone);
    static ReceiptOps salesDetail(const SalesDetail& data, const ReportReceiptStrings& labels, const QString& rangeLabel,
                                  const QString& storeName, const QString& storeAddress, const QString& storePhone);
    static ReceiptOps discounts(const DiscountSummary& data, const ReportReceiptStrings& labels,
                                const QString& rangeLabel, const QString& storeName, const QString& storeAddress,
                                const QString& storePhone);
    // Still prints its count and total when no ticket was voided.
    static ReceiptOps voids(const VoidedTicketsSummary& data, const ReportReceiptStrings& labels,
                            const QString& rangeLabel, const QString& storeName, const QString& storeAddress,
                            const QString& storePhone);
    // One block per person; the detail variant below covers a single person, ticket by ticket.
    static ReceiptOps staffEarnings(const std::vector<StaffEarningsRow>& data, const ReportReceiptStrings& labels,
                                    const QString& rangeLabel, const QString& storeName, const QString& storeAddress,
                                    const QString& storePhone);
    static ReceiptOps staffEarningsDetail(const StaffEarningsDetail& data, const ReportReceiptStrings& labels,
                                          const QString& rangeLabel, const QString& storeName,
                                          const QString& storeAddress, const QString& storePhone);
    // Takes whole minutes and prints decimal hours.
    static ReceiptOps attendance(const std::vector<AttendanceRow>& data, const ReportReceiptStrings& labels,
                                 const QString& rangeLabel, const QString& storeName, const QString& storeAddress,
                                 const QString& storePhone);
    static ReceiptOps laborCost(const std::vector<LaborCostRow>& data, const ReportReceiptStrings& labels,
                                const QString& rangeLabel, const QString& storeName, const QString& storeAddress,
                                const QString& storePhone);
    // The rates in the data are fractions of one, not percentages.
    static ReceiptOps appointments(const AppointmentStats& data, const ReportReceiptStrings& labels,
                                   const QString& rangeLabel, const QString& storeName, const QString& storeAddress,
                                   const QString& storePhone);
    // Here the rate is already a percentage, unlike the fractions used for payments and
    // appointments.
    static ReceiptOps resourceUtilization(const std::vector<ResourceUtilizationRow>& data,
                                          const ReportReceiptStrings& labels, const QString& rangeLabel,
                                          const QString& storeName, const QString& storeAddress,
                                          const QString& storePhone);
    // activeTab "ltv" lists the lifetime top spenders, anything else the period's.
    static ReceiptOps customers(const CustomerAnalytics& data, const QString& activeTab,
                                const ReportReceiptStrings& labels, const QString& rangeLabel,
                                const QString& storeName, const QString& storeAddress, const QString& storePhone);
    // Shows at most five top cards, taken from the front of the list, so the caller decides their
    // order.
    static ReceiptOps giftCards(const GiftCardSummary& data, const ReportReceiptStrings& labels,
                                const QString& rangeLabel, const QString& storeName, const QString& storeAddress,
                                const QString& storePhone);
    static ReceiptOps loyalty(const LoyaltySummary& data, const ReportReceiptStrings& labels, const QString& rangeLabel,
                              const QString& storeName, const QString& storeAddress, const QString& storePhone);
};

} // namespace glimmerpad::receipt
