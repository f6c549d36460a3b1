/*
 * Prints receipts and opens the cash drawer after a sale without making the checkout wait. The two
 * public starters launch a coroutine and drop its handle; the coroutine catches what the printer
 * throws, logs it and passes it to reportFailure. Copies go out one at a time, and the drawer
 * pulse travels with the first of them.
 */
#include "core/printing/auto_print.h"

#include "core/observability/error_summary.h"
#include "core/observability/obs_logger.h"
#include "core/printing/receipt_service.h"

#include <QCoro/QCoroTask>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcPrinting)

namespace glimmerpad::printing {

namespace {

void reportFailure(const std::shared_ptr<obs::ObsLogger>& logger, const std::exception_ptr& failure,
                   const std::string& what, nlohmann::ordered_json context) {
    // Without a logger the failure leaves only the debug line its caller has written.
    if (!logger)
        return;
    obs::ObsEventDraft draft;
    draft.type = "error";
    draft.severity = obs::ObsSeverity::warning;
    draft.message = "checkout: " + what + " (" + obs::errorTypeName(failure) + ")";
    draft.context = std::move(context);
    draft.error = failure;
    logger->reportError(std::move(draft));
}

// Parameters are taken by value because the coroutine outlives the call that started it;
// references would dangle after the first suspension.
QCoro::Task<> printCopies(std::shared_ptr<ReceiptService> service, QStringList copies, bool openDrawer,
                          std::int64_t ticketId, std::function<void()> failureToast) {
    bool first = true;
    for (const QString& copy : copies) {
        std::exception_ptr failure;
        try {
            co_await service->print(ticketId, std::nullopt, copy, first && openDrawer);
        } catch (...) {
            failure = std::current_exception();
        }
        // Cleared even when the print failed, so a drawer request is made once: merchant then
        // customer copy with openDrawer set pass true, then false.
        first = false;
        if (!failure)
            continue;
        qCDebug(lcPrinting).noquote() << QStringLiteral("[autoPrint] auto-print failed (%1): %2")
                                             .arg(copy, QString::fromStdString(obs::failureText(failure)));
        reportFailure(service->logger(), failure, "auto_print_failed", [&] {
            return nlohmann::ordered_json{
                {"reason", "auto_print_failed"}, {"ticketId", ticketId}, {"copy", copy.toStdString()},
                {"screen", "checkout"}};
        }());
        if (failureToast) {
            // Whatever the toast throws is dropped, so the loop still reaches the next copy.
            try {
                failureToast();
            } catch (...) {
            }
        }
    }
}

// Holding the service by value keeps it alive until the drawer call has finished.
QCoro::Task<> openDrawerInBackground(std::shared_ptr<ReceiptService> service) {
    std::exception_ptr failure;
    try {
        co_await service->openDrawer();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    qCDebug(lcPrinting).noquote() << QStringLiteral("[cashDrawer] open failed: %1")
                                         .arg(QString::fromStdString(obs::failureText(failure)));
    reportFailure(service->logger(), failure, "cash_drawer_open_failed", [] {
        return nlohmann::ordered_json{{"reason", "cash_drawer_open_failed"}, {"screen", "checkout"}};
    }());
}

} // namespace

QStringList copiesToAutoPrint(const PrinterConfig& config, bool isCardSale) {
    // autoPrint matters only on this branch; a card sale prints its merchant copy even with that
    // setting off.
    if (!isCardSale)
        return config.autoPrint ? QStringList{QStringLiteral("customer")} : QStringList{};
    QStringList copies{QStringLiteral("merchant")};
    if (config.autoPrintCustomerCopyForCard)
        copies << QStringLiteral("customer");
    return copies;
}

void autoPrintCompletedTicket(const ReceiptServiceProvider& receipts, bool isCardSale, bool openDrawer,
                              std::int64_t ticketId, std::function<void()> failureToast) {
    const std::shared_ptr<ReceiptService> service = receipts.service();
    if (service->config().transport == PrinterTransport::none)
        return;
    const QStringList copies = copiesToAutoPrint(service->config(), isCardSale);
    // The drawer pulse rides on the first copy, so with no copies openDrawer has no effect;
    // openCashDrawerOnCompletion is the way to open it without printing.
    if (copies.isEmpty())
        return;
    // The task runs on by itself; it owns everything it uses.
    auto running = printCopies(service, copies, openDrawer, ticketId, std::move(failureToast));
}

void openCashDrawerOnCompletion(const ReceiptServiceProvider& receipts) {
    // Dropping a QCoro task does not cancel it, so the coroutine carries on after this returns.
    // Unlike autoPrintCompletedTicket, this does not look at the configured transport first.
    auto running = openDrawerInBackground(receipts.service());
}

} // namespace glimmerpad::printing
