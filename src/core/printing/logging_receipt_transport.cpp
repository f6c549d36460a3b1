/*
 * Wraps another receipt transport and leaves a breadcrumb for each send that ends, whether it
 * worked or failed. send times the inner call and holds back its exception, record turns the
 * outcome into data and a readable line, and then the exception goes on to the caller.
 */
#include "core/printing/logging_receipt_transport.h"

#include "core/observability/error_summary.h"
#include "core/observability/obs_logger.h"

namespace glimmerpad::printing {

LoggingReceiptTransport::LoggingReceiptTransport(std::unique_ptr<ReceiptTransport> inner,
                                                 std::shared_ptr<obs::ObsLogger> logger, QString target,
                                                 obs::ObsClock clock)
    : inner_(std::move(inner)), logger_(std::move(logger)), target_(std::move(target)), clock_(std::move(clock)) {}

QCoro::Task<> LoggingReceiptTransport::send(QByteArray bytes) {
    const std::int64_t startedAt = clock_();
    std::exception_ptr failure;
    try {
        // The bytes are passed on without a move, since their size is read again for the record.
        co_await inner_->send(bytes);
    } catch (...) {
        failure = std::current_exception();
    }
    record(bytes.size(), startedAt, failure);
    if (failure)
        std::rethrow_exception(failure);
}

void LoggingReceiptTransport::record(qsizetype size, std::int64_t startedAt, const std::exception_ptr& failure) noexcept {
    // Logging must not change the outcome of a print, and an exception leaving a noexcept method
    // would end the program, so any error in here is dropped.
    try {
        const std::int64_t ms = clock_() - startedAt;
        const bool timed = ms >= 0;   // a clock that went back gives no time
        std::optional<QString> error;
        if (failure) {
            try {
                // Rethrowing is how the stored exception gets its type back: the transport's own
                // exception supplies its message, others are summarized.
                std::rethrow_exception(failure);
            } catch (const ReceiptTransportException& e) {
                error = e.message();
            } catch (...) {
                error = QString::fromStdString(obs::summarizeError(failure));
            }
        }
        nlohmann::ordered_json data = {{"target", target_.toStdString()}, {"bytes", size}, {"ok", !failure}};
        if (timed)
            data["ms"] = ms;
        if (error)
            data["err"] = error->toStdString();
        // 2048 bytes sent in 1500 ms read "(2.0 KB) → sent (1.5s)", while the data keeps the exact
        // numbers. The three values are filled in with one arg call, so a percent marker inside
        // the target or error text is not replaced.
        QString text = QStringLiteral("Printing to %1 (%2 KB) → %3")
                           .arg(target_, QString::number(double(size) / 1024.0, 'f', 1),
                                error ? QStringLiteral("failed: ") + *error : QStringLiteral("sent"));
        if (timed)
            text += QStringLiteral(" (%1s)").arg(QString::number(double(ms) / 1000.0, 'f', 1));
        logger_->breadcrumb("printer", data, text.toStdString());
    } catch (...) {
    }
}

} // namespace glimmerpad::printing
