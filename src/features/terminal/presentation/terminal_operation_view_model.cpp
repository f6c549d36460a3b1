/*
 * Runs one card operation behind a dialog and turns every ending, be it an answer, an exception or
 * silence up to the ceiling, into one PaymentResult. run starts the operation, waits for its end
 * or the ceiling, shows the result for a while and emits finished. show sets the result and the
 * state together, and text words them on each read, so a language change needs only the changed
 * signal. A shared record links run to the operation, which can therefore finish after run has
 * stopped waiting.
 */
#include "features/terminal/presentation/terminal_operation_view_model.h"

#include "core/observability/error_summary.h"
#include "core/observability/obs_logger.h"
#include "features/terminal/presentation/terminal_messages.h"
#include "shared/l10n/app_localizations.h"

#include <QCoroSignal>
#include <QPointer>
#include "core/utils/wake_timer.h"

#include <QTimer>

namespace glimmerpad::terminal {

using Json = nlohmann::ordered_json;

TerminalOperationViewModel::TerminalOperationViewModel(Texts texts, std::chrono::milliseconds ceiling,
                                                       bool skipResultDwell, std::shared_ptr<obs::ObsLogger> logger,
                                                       QObject* parent)
    : QObject(parent), texts_(std::move(texts)), ceiling_(ceiling), skipResultDwell_(skipResultDwell),
      logger_(std::move(logger)) {
    // Heard only to word the open dialog anew when the language changes.
    auto* catalogue = new AppLocalizations(nullptr, this);
    connect(catalogue, &AppLocalizations::languageChanged, this, &TerminalOperationViewModel::changed);
}

TerminalOperationViewModel::~TerminalOperationViewModel() { *alive_ = false; }

void TerminalOperationViewModel::show(const PaymentResult& r) {
    shown_ = r;
    if (r.approved()) {
        state_ = State::Approved;
    } else if (r.declined() && (r.connectionFailed || r.cloudFailure == CloudFailure::unreachable)) {
        // A special case of declined, so it must be tested before the general one. A connection
        // failure with an unknown outcome still shows as Unknown.
        state_ = State::NoConnection;
    } else if (r.declined()) {
        state_ = State::Declined;
    } else {
        state_ = State::Unknown;
    }
    emit changed();
}

QString TerminalOperationViewModel::text() const {
    if (!shown_) {
        return texts_.prompt ? texts_.prompt() : QString();
    }
    const PaymentResult& r = *shown_;
    switch (state_) {
    case State::Approved:
        return tr3(QStringLiteral("Approved"), QStringLiteral("已核准"), QStringLiteral("已核准"));
    case State::NoConnection:
        // If both failures are set, the terminal's own text wins over the cloud's.
        return r.connectionFailed ? terminalUnreachableText() : cloudUnreachableText();
    case State::Declined:
        return terminalFailureMessage(r);
    case State::Unknown:
    case State::Running:
        break;
    }
    return texts_.unknownText ? texts_.unknownText() : QString();
}

QCoro::Task<PaymentResult> TerminalOperationViewModel::run(RunFunction function) {
    QPointer<TerminalOperationViewModel> self(this);
    struct Shared {
        std::optional<PaymentResult> value;
        std::exception_ptr error;
        bool done = false;
        QTimer* wake = nullptr;
    };
    // Owned by both coroutines, so an operation that ends late still has somewhere to write.
    auto shared = std::make_shared<Shared>();
    utils::WakeTimer wake;
    wake.setSingleShot(true);
    shared->wake = &wake;
    // The operation goes on after the dialog stops waiting for it: it still removes its marker when
    // its outcome becomes known.
    auto runner = [](RunFunction fn, std::shared_ptr<Shared> out) -> QCoro::Task<> {
        try {
            out->value = co_await fn();
        } catch (...) {
            out->error = std::current_exception();
        }
        out->done = true;
        if (out->wake != nullptr) {
            // Restarts the same timer at zero, so the operation's end and the ceiling both arrive
            // through one signal.
            out->wake->start(0);
        }
    };
    auto running = runner(std::move(function), shared);
    // An operation that finished without suspending is already done here, and the wait is skipped.
    if (!shared->done) {
        wake.start(ceiling_);
        co_await qCoro(&wake, &utils::WakeTimer::fired);
    }
    // The timer dies with this frame; a late operation must find null instead of its address.
    shared->wake = nullptr;

    auto failed = [&](const std::string& reason, const std::string& message, std::exception_ptr error) {
        if (logger_) {
            obs::ObsEventDraft draft;
            draft.type = "card_terminal_failure";
            draft.severity = obs::ObsSeverity::error;
            // Only the ceiling case comes without an exception, hence the timeout name.
            const std::string kind = error ? obs::errorTypeName(error) : std::string("TimeoutException");
            draft.message = "terminal op overlay: " + reason + " (" + kind + ")";
            draft.context = Json{{"reason", reason}};
            draft.error = error;
            logger_->reportError(std::move(draft));
        }
        PaymentResult r;
        // Unknown and not declined: the card may have been charged although no answer was
        // received.
        r.outcome = PaymentOutcome::unknown;
        r.message = message;
        return r;
    };
    PaymentResult result;
    if (!shared->done) {
        result = failed("terminal_op_hard_ceiling_timeout", "client_hard_ceiling_timeout", nullptr);
        if (onGiveUp_) {
            onGiveUp_();
        }
    } else if (shared->error) {
        result = failed("terminal_op_unexpected_error",
                        "client_unexpected_error: " + obs::errorTypeName(shared->error), shared->error);
    } else {
        result = *shared->value;
    }
    // Without the view-model there is nothing to show or signal, but the caller still gets the
    // result.
    if (!self) {
        co_return result;
    }
    // An unknown outcome without a reason is shown even when the dwell is to be skipped, so the
    // cashier does not miss it.
    const bool unknownWithoutReason = result.unknown() && !result.failureReason;
    if (!skipResultDwell_ || unknownWithoutReason) {
        show(result);
        utils::WakeTimer dwell;
        dwell.setSingleShot(true);
        // By default 900 ms for an approval and 3000 ms for anything else, which takes longer to
        // read.
        dwell.start(result.approved() ? approvedDwell_ : otherDwell_);
        co_await qCoro(&dwell, &utils::WakeTimer::fired);
        if (!self) {
            co_return result;
        }
    }
    emit finished();
    co_return result;
}

} // namespace glimmerpad::terminal
