#pragma once

// The void dialog: a reason (one of the store's or typed), the booking's deposit decision when one
// is due, the store tenders to give back by hand, and one confirm at a time. It never talks to the
// primary itself: the void flow's callbacks do.

#include "features/ticket/presentation/reversal_dialog_frame.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace glimmerpad::ticket {

struct VoidDialogInputs {
    // True when the dialog may close.
    std::function<QCoro::Task<bool>(QString reason, std::optional<std::int64_t> depositRefundCents)> voidTicket;
    // Given only when the booking may still owe a deposit decision; throws when it cannot tell.
    std::function<QCoro::Task<std::optional<VoidDepositDecisionPreview>>()> depositLookup;
    // The cents to refund (0 keeps the deposit), none when staff backed out.
    std::function<QCoro::Task<std::optional<std::int64_t>>(VoidDepositDecisionPreview)> depositPrompt;
    std::function<QCoro::Task<std::vector<models::CustomTotal>>()> giveBack;
    // The store's void reasons; the fixed list when it fails or is empty-handed.
    std::function<QCoro::Task<std::vector<QString>>()> reasons;
    std::function<void(QString kind, QString text)> toast;
    // Re-words the dialog on a language change.
    ScreenServices services;
};

class VoidDialogViewModel : public glimmerpad::ticket::ReversalDialogFrame {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The void flow makes its dialog")
    Q_PROPERTY(QVariantList reasonChips READ reasonChips NOTIFY changed)
    Q_PROPERTY(bool otherSelected READ otherSelected NOTIFY changed)
    Q_PROPERTY(QString otherText READ otherText WRITE setOtherText NOTIFY changed)
    Q_PROPERTY(bool reasonError READ reasonError NOTIFY changed)
    Q_PROPERTY(bool depositLoading READ depositLoading NOTIFY changed)
    Q_PROPERTY(bool depositFailed READ depositFailed NOTIFY changed)
    Q_PROPERTY(QStringList giveBackLines READ giveBackLines NOTIFY changed)
public:
    explicit VoidDialogViewModel(VoidDialogInputs inputs, QObject* parent = nullptr);

    // Starts the loads; call once when shown.
    void start();

    QVariantList reasonChips() const;
    bool otherSelected() const { return otherSelected_; }
    QString otherText() const { return otherText_; }
    void setOtherText(const QString& text);
    bool reasonError() const { return reasonError_; }
    bool depositLoading() const { return depositLoading_; }
    bool depositFailed() const { return depositFailed_; }
    bool canConfirm() const override { return !submitting_ && !depositLoading_ && !depositFailed_; }
    // Worded when read, so a language switch re-words them.
    QStringList giveBackLines() const;
    QVariantMap texts() const override;

    Q_INVOKABLE void pickReason(const QString& name);
    Q_INVOKABLE void pickOther();
    void confirm() override;
    Q_INVOKABLE void retryDeposit();

    // The reason confirm would send: the typed text with "Other…" on, else the chip.
    QString resolvedReason() const;
    QStringList choices() const;

private:
    void loadDeposit();
    // The deposit's decision when one is due, then the void; true when the dialog may close.
    static QCoro::Task<bool> submit(VoidDialogViewModel* self, std::shared_ptr<bool> alive, QString reason);

    VoidDialogInputs in_;
    std::vector<QString> storeReasons_;
    std::optional<QString> chosen_;
    bool otherSelected_ = false;
    QString otherText_;
    bool reasonError_ = false;
    bool depositLoading_ = false;
    bool depositFailed_ = false;
    std::optional<VoidDepositDecisionPreview> deposit_;
    std::vector<models::CustomTotal> giveBackTotals_;
};

} // namespace glimmerpad::ticket
