#pragma once

#include "core/printing/printer_config.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace glimmerpad::printing {

class ReceiptServiceProvider;

// The copies a completed sale prints by itself: a card sale always its merchant copy, then the
// customer copy when the setting asks; any other sale the customer copy when auto print is on.
QStringList copiesToAutoPrint(const PrinterConfig& config, bool isCardSale);

// The toast a screen shows when an automatic print failed, in its three languages.
struct AutoPrintFailedToast {
    static constexpr const char* english = "Couldn't print receipt";
    static constexpr const char* traditionalChinese = "收據列印失敗";
    static constexpr const char* simplifiedChinese = "收据打印失败";
};

// Starts printing the copies of a completed ticket one after the other and returns at once; the
// drawer is pulsed at most once, in front of the first copy, when openDrawer is set. A failed copy
// does not stop the next: each failure is reported as an event and, when given, failureToast is
// called (the screen checks that it is still shown). Never fails the sale.
void autoPrintCompletedTicket(const ReceiptServiceProvider& receipts, bool isCardSale, bool openDrawer,
                              std::int64_t ticketId, std::function<void()> failureToast = {});

// Starts opening the cash drawer and returns at once; a failure is reported as an event only.
void openCashDrawerOnCompletion(const ReceiptServiceProvider& receipts);

} // namespace glimmerpad::printing
