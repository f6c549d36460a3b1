/*
 * Collects a four-digit PIN and toggles the time clock as soon as the fourth digit is in. While
 * the request runs, busy_ blocks typing, deleting and cancelling. A success ends in finished(); a
 * failure clears the digits, sets the problem behind errorText() and emits rejected(). The
 * idempotency key and the PIN's hash outlive an attempt only if its outcome is unknown, so that a
 * retry can be recognised as the same toggle.
 */
#include "features/staff/presentation/clock_pin_dialog_view_model.h"

#include "core/network/client/api_client.h"
#include "core/observability/error_summary.h"
#include "core/observability/obs_event.h"
#include "features/staff/data/time_clock_repository.h"
#include "shared/l10n/app_localizations.h"

#include <QCryptographicHash>
#include <QDebug>

namespace glimmerpad::staff {

namespace {

// The digest is what stays behind between attempts; comparing two digests is enough to tell
// whether the same PIN was typed again.
QByteArray clockPinHash(const QString& pin) {
    return QCryptographicHash::hash(pin.toUtf8(), QCryptographicHash::Sha256);
}

// Every failed toggle is a warning for the event log; the PIN never goes into it.
void reportClockToggleFailure(const ScreenServices& services, std::exception_ptr failure) {
    obs::ObsEventDraft draft;
    draft.type = "error";
    draft.severity = obs::ObsSeverity::warning;
    draft.message = "ClockPinDialog._submit failed: " + obs::failureText(failure);
    draft.context = nlohmann::ordered_json::object();
    draft.context["kind"] = obs::errorTypeName(failure);
    draft.error = failure;
    services.file(std::move(draft));
}

} // namespace

ClockPinDialogViewModel::ClockPinDialogViewModel(ScreenServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {
    services_.onLanguageChange(this, [this] { emit changed(); });
}

ClockPinDialogViewModel::~ClockPinDialogViewModel() {
    *alive_ = false;
}

QString ClockPinDialogViewModel::errorText() const {
    switch (problem_) {
    case Problem::none:
        return {};
    case Problem::unreachable:
        return tr3(QStringLiteral("Can't reach the main device. Check the connection and try again."),
                     QStringLiteral("無法連線到主機，請檢查連線後再試一次。"),
                     QStringLiteral("无法连接到主机，请检查连接后再试一次。"));
    case Problem::unknownOutcome:
        return tr3(QStringLiteral("No answer from the main device. Enter the PIN again to check."),
                     QStringLiteral("主機沒有回應，請再次輸入 PIN 確認。"),
                     QStringLiteral("主机没有回应，请再次输入 PIN 确认。"));
    default:
        return tr3(QStringLiteral("PIN not recognised. Please try again."), QStringLiteral("PIN 錯誤，請重試"),
                     QStringLiteral("PIN 错误，请重试"));
    }
}

void ClockPinDialogViewModel::digit(const QString& d) {
    // The limit of four also keeps a further key press from starting a second submit().
    if (busy_ || digits_.size() >= 4 || d.size() != 1 || !d.at(0).isDigit())
        return;
    digits_.append(d);
    problem_ = Problem::none;
    emit changed();
    // The task is not awaited: a QCoro task starts at once and runs on by itself after its first
    // suspension.
    if (digits_.size() == 4)
        submit();
}

void ClockPinDialogViewModel::backspace() {
    if (busy_ || digits_.isEmpty())
        return;
    digits_.chop(1);
    problem_ = Problem::none;
    emit changed();
}

void ClockPinDialogViewModel::clear() {
    if (busy_)
        return;
    digits_.clear();
    problem_ = Problem::none;
    emit changed();
}

void ClockPinDialogViewModel::cancel() {
    if (!busy_)
        emit cancelled();
}

QCoro::Task<> ClockPinDialogViewModel::submit() {
    busy_ = true;
    emit changed();
    // Locals copied before the first co_await stay usable if the dialog is destroyed meanwhile;
    // members do not.
    const auto alive = alive_;
    const ScreenServices services = services_;
    const QString pin = digits_;
    const QByteArray hash = clockPinHash(pin);
    // If 1234 timed out, typing 1234 again finds the same hash and sends the old key. Typing 5678
    // instead gets a new key, since it is a different toggle.
    if (pendingKey_.empty() || hash != pendingPinHash_) {
        pendingKey_ = network::newIdempotencyKey();
        pendingPinHash_ = hash;
    }
    const std::string key = pendingKey_;
    // This value stands when the primary did send a reply, for example a refusal of the PIN.
    Problem problem = Problem::notRecognised;
    std::optional<ClockToggleResult> result;
    try {
        // The toggle announces the time clock: the roster and the clock counts read again.
        TimeClockRepository repository(services.requireClient());
        result = co_await repository.clockToggleByPin(pin, key);
    } catch (const network::ApiError& e) {
        qDebug().noquote() << "[ClockPinDialog] Clock toggle auth error:" << network::apiErrorKindName(e.kind)
                           << (e.reply ? e.reply->status : 0);
        reportClockToggleFailure(services, std::current_exception());
        // After a send or receive time-out the primary may already have toggled the clock, so the
        // outcome is unknown. Other failures without a reply, except badResponse, count as not
        // having reached it.
        if (!e.reply &&
            (e.kind == network::ApiErrorKind::receiveTimeout || e.kind == network::ApiErrorKind::sendTimeout))
            problem = Problem::unknownOutcome;
        else if (!e.reply && e.kind != network::ApiErrorKind::badResponse)
            problem = Problem::unreachable;
    } catch (const std::exception& e) {
        qDebug().noquote() << "[ClockPinDialog] Clock toggle unexpected error:" << e.what();
        reportClockToggleFailure(services, std::current_exception());
    }
    // This must come before any member is touched, because the dialog may have been closed during
    // the request.
    if (!*alive)
        co_return;
    busy_ = false;
    if (result) {
        pendingKey_.clear();
        pendingPinHash_.clear();
        const ClockFeedback feedback = clockFeedbackFor(*result, activeLanguage());
        // The digits and the busy state are reset before finished() is emitted, and no member is
        // used after it, so a handler sees an idle dialog.
        digits_.clear();
        emit changed();
        emit finished(feedback.kind == ClockFeedbackKind::clockIn ? FeedbackKind::ClockIn : FeedbackKind::ClockOut,
                      feedback.title, feedback.message);
        co_return;
    }
    // A definite failure ends the attempt, so the next try gets a new key even for the same PIN.
    // After a time-out both values stay for the repeat.
    if (problem != Problem::unknownOutcome) {
        pendingKey_.clear();
        pendingPinHash_.clear();
    }
    digits_.clear();
    problem_ = problem;
    emit changed();
    emit rejected();
}

} // namespace glimmerpad::staff
