#pragma once

// The refund dialog: staff pick lines (or type an amount), the target and a reason; after each pause
// of 400 ms the primary previews what that refund would be, and only an answer for the selection on
// screen is shown or confirmed. Confirm answers the previewed refund to the flow, or, when the
// primary plans the money as a payout, runs the payout while the dialog stays open.

#include "features/ticket/presentation/refund_flow.h"
#include "features/ticket/presentation/reversal_dialog_frame.h"

#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <vector>

namespace glimmerpad::ticket {

struct RefundDialogInputs : ReversalPreviewPorts {
    std::function<QCoro::Task<ReversalPreviewResult>(RefundPreviewRequest)> preview;
    // The flow's payout path; given only where a payout can run.
    std::function<QCoro::Task<terminal::RefundPayoutEnd>(RefundResult, RefundPayoutMethod, Money)> payout;
};

class RefundDialogViewModel : public glimmerpad::ticket::PreviewedReversalDialog {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The refund flow makes its dialog")
    Q_PROPERTY(bool byLine READ byLine WRITE setByLine NOTIFY changed)
    Q_PROPERTY(QString amountText READ amountText WRITE setAmountText NOTIFY changed)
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
public:
    explicit RefundDialogViewModel(RefundDialogInputs inputs, QObject* parent = nullptr);

    bool byLine() const { return byLine_; }
    void setByLine(bool v);
    QString amountText() const { return amountText_; }
    void setAmountText(const QString& v);

    QVariantList rows() const;
    QString remainingText() const;
    QString totalText() const;
    bool showTotal() const;
    QString nothingText() const;
    QString blockText() const;
    QString amountError() const;
    QString problemText() const;
    bool showBreakdown() const;
    using PreviewedReversalDialog::previewLoading;
    QVariantList breakdown() const;
    bool showPayoutChoice() const override;
    bool canConfirm() const override;
    QVariantMap texts() const override;

    // A row's tap: a service line ("refundService_<id>") or a product unit ("refundUnit_<line>_<i>").
    Q_INVOKABLE void toggle(const QString& key);

    // What confirm would answer now, or none.
    std::optional<RefundResult> currentResult() const;
    // The dialog's answer once closed: none for Cancel and for a payout that was booked or parked.
    const std::optional<RefundResult>& result() const { return result_; }
    // The selection on screen as the preview request would carry it.
    QString selectionKey() const;

private:
    QCoro::Task<std::function<void()>> askPreview() override;
    void dropAnswer() override;
    bool hasSelection() const override { return !nothingSelected(); }
    QString previewKey() const override { return selectionKey(); }
    std::optional<RefundPayoutPreview> payoutOffer() const override { return payoutPreview_; }
    std::optional<HeldReversalAnswer> holdAnswer() override { return heldReversalAnswer(currentResult(), payout_, &result_); }

    std::optional<std::vector<RefundLineInput>> selectedLines() const;
    std::optional<std::int64_t> typedCents() const;
    bool nothingSelected() const;
    bool answerIsForScreen() const;
    bool previewAnswered() const;
    bool previewLacksFigures() const;
    bool primaryTooOld() const { return !ports_.ticket.ticket.refundableRemaining.has_value(); }
    std::optional<Money> remainingShown() const;
    bool previewOverRemaining() const;
    bool restoresRedemption() const;

    std::function<QCoro::Task<ReversalPreviewResult>(RefundPreviewRequest)> preview_;
    std::function<QCoro::Task<terminal::RefundPayoutEnd>(RefundResult, RefundPayoutMethod, Money)> payout_;
    bool byLine_ = true;
    std::vector<Id> selectedServiceIds_;   // in the order of selection
    UnitPicks units_;
    QString amountText_;
    std::vector<models::RefundAllocationPreviewEntry> allocations_;
    std::optional<Money> refundAmount_;
    std::optional<Money> refundableRemaining_;
    std::optional<RefundPayoutPreview> payoutPreview_;
    std::optional<RefundResult> result_;
};

} // namespace glimmerpad::ticket
