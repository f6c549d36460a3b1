#pragma once

#include "core/receipt/receipt_language.h"
#include "core/receipt/receipt_op.h"
#include "core/receipt/report_data.h"

#include <QString>

#include <array>
#include <functional>
#include <optional>

namespace glimmerpad::receipt {

// The labels of the Z report receipt, numbered 1 to 35; a bilingual set is the Chinese one with the
// English set as its secondary.
struct ZReportReceiptStrings {
    static constexpr int kCount = 35;
    std::array<QString, kCount> labels;
    const ZReportReceiptStrings* secondary = nullptr;

    const QString& label(int number) const { return labels.at(size_t(number - 1)); }

    static const ZReportReceiptStrings& english();
    static const ZReportReceiptStrings& chinese();
    // "zh": Chinese; "both": Chinese with the English secondary; any other text English.
    static ZReportReceiptStrings forLanguage(const QString& language);
};

// The printed pair of a payment method key.
using PaymentLabelFunction = std::function<TextPair(const QString& method)>;

// Lays out the Z report of a cash session. Pure and stateless.
class SessionReceiptBuilder {
public:
    // openedText and closedText are already formatted (MM/dd/yyyy hh:mm a); closedText is none while
    // the session is open. includeStaff prints the staff earnings block.
    static ReceiptOps build(const SessionZReport& report, const ZReportReceiptStrings& labels, const QString& openedText,
                            const std::optional<QString>& closedText, bool includeStaff,
                            const std::optional<QString>& logoPath, const QString& storeName,
                            const QString& storeAddress, const QString& storePhone,
                            const PaymentLabelFunction& paymentLabel);
};

} // namespace glimmerpad::receipt
