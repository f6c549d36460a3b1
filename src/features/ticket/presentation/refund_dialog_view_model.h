#pragma once

// The refund dialog: staff pick lines (or type an amount), the target and a reason; after each pause
// of 400 ms the primary previews what that refund would be, and only an answer for the selection on
// screen is shown or confirmed. Confirm answers the previewed refund to the flow, or, when the
// primary plans the money as a payout, runs the payout while the dialog stays open.

#include "core/observability/obs_event.h"
#include "core/utils/timer.h"
#include "features/terminal/presentation/refund_payout.h"
#include "features/terminal/presentation/refund_payout_driver.h"
#include "features/ticket/presentation/refund_flow.h"
#include "shared/ui/screen_services.h"

#include <QMap>
#include <QObject>
#include <QSet>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>

namespace glimmerpad::ticket {

struct RefundDialogInputs {
    models::TicketWithDetails ticket;
    std::function<QCoro::Task<ReversalPreviewResult>(RefundPreviewRequest)> preview;
    // The flow's payout path; given only where a payout can run.
    std::function<QCoro::Task<terminal::RefundPayoutEnd>(RefundResult, RefundPayoutMethod, Money)> payout;
    // How a card payout of the offer would go on this device; needsUpdate when empty.
    std::function<RefundPayoutCardState(const RefundPayoutPreview&)> cardState;
    std::function<void(QString kind, QString text)> toast;
    // A preview that failed without a refusal (no answer, a server error).
    std::function<void(std::exception_ptr)> moneyFailure;
    std::function<void(obs::ObsEventDraft)> report;
    utils::TimerFactory timers;
    // Re-words the dialog on a language change.
    ScreenServices services;
};

class RefundDialogViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The refund flow makes its dialog")
    Q_PROPERTY(bool byLine READ byLine WRITE setByLine NOTIFY changed)
    Q_PROPERTY(QString target READ target WRITE setTarget NOTIFY changed)
    Q_PROPERTY(QString amountText READ amountText WRITE setAmountText NOTIFY changed)
    Q_PROPERTY(QString reasonText READ reasonText WRITE setReasonText NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QString remainingText READ remainingText NOTIFY changed)
    Q_PROPERTY(QString totalText READ totalText NOTIFY changed)
    Q_PROPERTY(bool showTotal READ showTotal NOTIFY changed)
    Q_PROPERTY(QString nothingText READ nothingText NOTIFY changed)
    Q_PROPERTY(QString blockText READ blockText NOTIFY changed)
    Q_PROPERTY(QString amountError READ amountError NOTIFY changed)
    Q_PROPERTY(QString problemText READ problemText NOTIFY changed)
    Q_PROPERTY(bool showBreakdown READ showBreakdown NOTIFY changed)
    Q_PROPERTY(bool breakdownLoading READ previewLoading NOTIFY changed)
    Q_PROPERTY(QVariantList breakdown READ breakdown NOTIFY changed)
    Q_PROPERTY(bool showPayoutChoice READ showPayoutChoice NOTIFY changed)
    Q_PROPERTY(glimmerpad::RefundPayoutChoiceModel* payoutChoice READ payoutChoice CONSTANT)
    Q_PROPERTY(bool storeCreditEnabled READ storeCreditEnabled CONSTANT)
    Q_PROPERTY(bool canConfirm READ canConfirm NOTIFY changed)
    Q_PROPERTY(bool submitting READ submitting NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
public:
    explicit RefundDialogViewModel(RefundDialogInputs inputs, QObject* parent = nullptr);
    ~RefundDialogViewModel() override;

    bool byLine() const { return byLine_; }
    void setByLine(bool v);
    QString target() const { return target_; }
    void setTarget(const QString& v);
    QString amountText() const { return amountText_; }
    void setAmountText(const QString& v);
    QString reasonText() const { return reasonText_; }
    void setReasonText(const QString& v);

    QVariantList rows() const;
    QString remainingText() const;
    QString totalText() const;
    bool showTotal() const;
    QString nothingText() const;
    QString blockText() const;
    QString amountError() const;
    QString problemText() const;
    bool showBreakdown() const;
    bool previewLoading() const { return previewLoading_; }
    QVariantList breakdown() const;
    bool showPayoutChoice() const;
    RefundPayoutChoiceModel* payoutChoice() const { return choice_; }
    bool storeCreditEnabled() const { return !in_.ticket.customers.empty(); }
    bool canConfirm() const;
    bool submitting() const { return submitting_; }
    QVariantMap texts() const;

    // A row's tap: a service line ("refundService_<id>") or a product unit ("refundUnit_<line>_<i>").
    Q_INVOKABLE void toggle(const QString& key);
    Q_INVOKABLE void retry();
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void cancel();

    // What confirm would answer now, or none.
    std::optional<RefundResult> currentResult() const;
    // The dialog's answer once closed: none for Cancel and for a payout that was booked or parked.
    const std::optional<RefundResult>& result() const { return result_; }
    bool isClosed() const { return closed_; }
    // The selection on screen as the preview request would carry it.
    QString selectionKey() const;

signals:
    void changed();
    void closed();

private:
    void selectionChanged();
    void clearPreview();
    QCoro::Task<> fetchPreview();
    QCoro::Task<> runPayout(RefundResult result, RefundPayoutMethod method, Money amount);
    void finish(std::optional<RefundResult> result);
    std::optional<std::vector<RefundLineInput>> selectedLines() const;
    std::optional<std::int64_t> typedCents() const;
    bool nothingSelected() const;
    bool previewPending() const;
    bool answerIsForScreen() const;
    bool previewAnswered() const;
    bool previewLacksFigures() const;
    bool primaryTooOld() const { return !in_.ticket.ticket.refundableRemaining.has_value(); }
    std::optional<Money> remainingShown() const;
    bool previewOverRemaining() const;
    bool restoresRedemption() const;
    std::optional<RefundPayoutCardState> payoutCardState() const;
    QString payoutMethod() const;
    void syncChoice();
    obs::ObsEventDraft failureDraft(const std::exception_ptr& error) const;

    RefundDialogInputs in_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::unique_ptr<utils::Timer> timer_;
    RefundPayoutChoiceModel* choice_;

    bool byLine_ = true;
    QString target_ = QStringLiteral("original");
    std::vector<Id> selectedServiceIds_;                 // in the order of selection
    std::map<Id, std::set<std::int64_t>> selectedUnits_;  // product line → unit positions
    QString amountText_;
    QString reasonText_;
    std::vector<models::RefundAllocationPreviewEntry> allocations_;
    bool hasAllocations_ = false;
    bool previewLoading_ = false;
    std::optional<QString> scheduledKey_;
    bool timerPending_ = false;
    std::uint64_t previewSeq_ = 0;
    bool hasAnswer_ = false;
    bool previewFailed_ = false;
    std::optional<QString> previewError_;
    std::exception_ptr previewRefusal_;   // worded when read, so a language switch re-words it
    bool previewOverRefund_ = false;
    std::optional<Money> refundAmount_;
    std::optional<Money> refundableRemaining_;
    std::optional<RefundPayoutPreview> payoutPreview_;
    QString chosenPayoutMethod_;
    bool submitting_ = false;
    std::optional<QString> answerKey_;
    bool closed_ = false;
    std::optional<RefundResult> result_;
};

} // namespace glimmerpad::ticket
