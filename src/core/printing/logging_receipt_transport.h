#pragma once

#include "core/observability/obs_event.h"
#include "core/printing/receipt_transport.h"

#include <memory>

namespace glimmerpad::obs {
class ObsLogger;
}

namespace glimmerpad::printing {

// Records one "printer" breadcrumb per send, good or bad: target, size, outcome and time taken.
// Never changes the outcome of the send. The bytes themselves are never logged.
class LoggingReceiptTransport : public ReceiptTransport {
public:
    LoggingReceiptTransport(std::unique_ptr<ReceiptTransport> inner, std::shared_ptr<obs::ObsLogger> logger,
                            QString target, obs::ObsClock clock = obs::systemNowMs);

    QCoro::Task<> send(QByteArray bytes) override;

private:
    void record(qsizetype size, std::int64_t startedAt, const std::exception_ptr& failure) noexcept;

    std::unique_ptr<ReceiptTransport> inner_;
    std::shared_ptr<obs::ObsLogger> logger_;
    QString target_;
    obs::ObsClock clock_;
};

} // namespace glimmerpad::printing
