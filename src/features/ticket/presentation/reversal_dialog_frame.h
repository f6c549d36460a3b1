#pragma once

// The frame the void, refund and exchange dialogs stand on: the page's services, one confirm at a
// time, closing once and the words they all show. The refund and the exchange dialogs add what
// they share around the primary's preview: the units of product lines staff pick and their rows,
// the preview of the selection on screen after each pause in editing (only an answer for what is
// on screen is shown or confirmed) and its retry, the reason, where money that goes back goes, and
// the payout the primary may plan, which runs while the dialog stays open.

#include "core/observability/obs_event.h"
#include "core/utils/detach.h"
#include "core/utils/timer.h"
#include "features/terminal/presentation/refund_payout.h"
#include "features/terminal/presentation/refund_payout_driver.h"
#include "features/ticket/data/ticket_repository.h"
#include "shared/ui/screen_services.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace glimmerpad::ticket {

class ReversalDialogFrame : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool submitting READ submitting NOTIFY changed)
    Q_PROPERTY(bool canConfirm READ canConfirm NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
public:
    ~ReversalDialogFrame() override;

    bool submitting() const { return submitting_; }
    bool isClosed() const { return closed_; }
    virtual bool canConfirm() const = 0;
    // Worded when read, so a language switch re-words them.
    virtual QVariantMap texts() const = 0;

    Q_INVOKABLE virtual void confirm() = 0;
    // Closes without an answer; not while a confirm runs.
    Q_INVOKABLE void cancel();

signals:
    void changed();
    void closed();

protected:
    ReversalDialogFrame(const ScreenServices& services, QObject* parent);

    void setSubmitting(bool on);
    // A confirm's step, with the dialog locked while it runs: it closes when the step answers true
    // and unlocks when it answers false or throws; nothing changes once the dialog went.
    void runConfirmStep(std::function<QCoro::Task<bool>()> step);
    // Closes the dialog once; false when it was closed already.
    bool close();
    // Called once, as the dialog closes.
    virtual void closing() {}
    // Called as a confirm's step locks or unlocks the dialog.
    virtual void submittingChanged() {}
    // The dialog's Cancel and Confirm with its title.
    static QVariantMap frameTexts(const QString& title, const QString& confirm);

    // Reads a value the dialog shows once it is there (the store's lists); a read that fails
    // leaves what was there. `settled` is told how the read ended (true: it failed) while the
    // dialog is there.
    template <class T>
    void readInto(std::function<QCoro::Task<T>()> read, T* into, std::function<void(bool failed)> settled = {});

    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool submitting_ = false;

private:
    static QCoro::Task<> confirmStep(ReversalDialogFrame* self, std::shared_ptr<bool> alive,
                                     std::function<QCoro::Task<bool>()> step);
    template <class T>
    static QCoro::Task<> fillWhenRead(ReversalDialogFrame* self, std::shared_ptr<bool> alive,
                                      std::function<QCoro::Task<T>()> read, T* into,
                                      std::function<void(bool)> settled);

    bool closed_ = false;
};

// The units of a ticket's product lines that staff picked, by line: positions among the units of
// the line that are still open (neither refunded nor exchanged).
class UnitPicks {
public:
    // Turns the open unit at `position` of the line on or off; false when the line has no such unit.
    bool toggle(const models::TicketWithDetails& ticket, Id lineId, std::int64_t position);
    // The same for the unit shown at `index` among all of the line's units (those that went back
    // first, which cannot be picked).
    bool toggleShown(const models::TicketWithDetails& ticket, Id lineId, std::int64_t index);
    bool picked(Id lineId, std::int64_t position) const;
    std::int64_t count(Id lineId) const;
    bool empty() const { return byLine_.empty(); }
    const std::map<Id, std::set<std::int64_t>>& byLine() const { return byLine_; }
    // How many units of which lines, as a preview's key reads it ("12x2,14x1").
    QString key() const;
    // The line's units that went back already, by refund or exchange; at most its quantity.
    static std::int64_t consumed(const models::TicketWithDetails& ticket, const models::TicketProductLine& line);
    // One row a unit of the ticket's product lines, in line order, a line's units that went back
    // first: "key" (`prefix` + "<line>_<i>"), "lineId", "unit" (its place among the open units),
    // "title", "subtitle" (none), "price" (as `price` words it), "enabled" (still open), "checked"
    // (picked), "selectable", and "note": `goneNote` for a unit that went back (by refund when
    // told true), none for an open one.
    QVariantList rows(const models::TicketWithDetails& ticket, const QString& prefix, const std::function<QString(Money)>& price,
                      const std::function<QString(bool refunded)>& goneNote) const;

private:
    std::map<Id, std::set<std::int64_t>> byLine_;
};

// The answer a confirm holds: `keep` makes it the dialog's answer; `payout` pays it out (empty
// when this device runs no payouts).
struct HeldReversalAnswer {
    std::function<void()> keep;
    std::function<QCoro::Task<terminal::RefundPayoutEnd>(RefundPayoutMethod, Money)> payout;
};

// The held answer of a dialog whose answers are `R`, kept into `answerSlot`.
template <class R>
std::optional<HeldReversalAnswer> heldReversalAnswer(
    std::optional<R> answer, const std::function<QCoro::Task<terminal::RefundPayoutEnd>(R, RefundPayoutMethod, Money)>& payout,
    std::optional<R>* answerSlot) {
    if (!answer)
        return std::nullopt;
    HeldReversalAnswer held;
    held.keep = [answerSlot, a = *answer] { *answerSlot = a; };
    if (payout)
        held.payout = [payout, a = *answer](RefundPayoutMethod method, Money amount) {
            return payout(a, std::move(method), amount);
        };
    return held;
}

// What the refund and the exchange dialogs are given alike.
struct ReversalPreviewPorts {
    models::TicketWithDetails ticket;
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

// The dialogs over the frame name their base with its namespaces: the QML type registration looks a
// base up by the name written here, and without them QML would not see the frame's properties.
class PreviewedReversalDialog : public glimmerpad::ticket::ReversalDialogFrame {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString reasonText READ reasonText WRITE setReasonText NOTIFY changed)
    // "original" or "store_credit" (only with a customer on the ticket).
    Q_PROPERTY(QString target READ target WRITE setTarget NOTIFY changed)
    Q_PROPERTY(bool storeCreditEnabled READ storeCreditEnabled CONSTANT)
    Q_PROPERTY(bool showPayoutChoice READ showPayoutChoice NOTIFY changed)
    Q_PROPERTY(glimmerpad::RefundPayoutChoiceModel* payoutChoice READ payoutChoice CONSTANT)
public:
    ~PreviewedReversalDialog() override;

    QString reasonText() const { return reasonText_; }
    void setReasonText(const QString& v);
    const QString& target() const { return target_; }
    void setTarget(const QString& v);
    bool storeCreditEnabled() const { return !ports_.ticket.customers.empty(); }
    virtual bool showPayoutChoice() const { return payoutOffer().has_value(); }
    RefundPayoutChoiceModel* payoutChoice() const { return choice_; }

    // Answers the selection to the flow, or runs the payout the preview planned.
    void confirm() override;
    // Asks the primary again for the selection on screen.
    Q_INVOKABLE void retry();

protected:
    // The staff's words for a refused request, none for a failure that is not a refusal.
    using RefusalText = std::function<std::optional<QString>(const std::exception_ptr&)>;

    // `kind` names the dialog in what it files ("refund"); `previewReason` a failed preview.
    // `keepsAnswer`: an edit or a failed preview leaves the last answer in place (shown while it is
    // for the selection on screen); otherwise an edit forgets it.
    PreviewedReversalDialog(ReversalPreviewPorts ports, std::string kind, std::string previewReason, bool keepsAnswer,
                            RefusalText refusalText, QObject* parent);

    // The selection's request to the primary: the answer comes back as what stores it.
    virtual QCoro::Task<std::function<void()>> askPreview() = 0;
    // Forgets the stored answer.
    virtual void dropAnswer() = 0;
    virtual bool hasSelection() const = 0;
    // The selection on screen as a preview answers it.
    virtual QString previewKey() const = 0;
    // The payout the shown answer plans, none when the money goes back another way.
    virtual std::optional<RefundPayoutPreview> payoutOffer() const = 0;
    // What confirm answers now; none when there is nothing to answer.
    virtual std::optional<HeldReversalAnswer> holdAnswer() = 0;

    std::optional<QString> trimmedReason() const;

    // The selection on screen changed (or the target): a new one is previewed after a pause, an
    // empty one not at all.
    void selectionChanged();
    QCoro::Task<> fetchPreview();
    bool previewPending() const { return loading_ || timerPending_; }
    bool previewLoading() const { return loading_; }
    bool previewFailed() const { return failed_; }
    // The refusal of the last preview, kept to be worded when read; none for another failure.
    const std::exception_ptr& previewRefusal() const { return refusal_; }
    // The failed preview in the staff's words, worded when read: a refusal's, else `otherwise`.
    QString previewFailureText(const QString& otherwise) const;
    const std::optional<QString>& answerKey() const { return answerKey_; }
    // The last answer is for the selection on screen (it may be asked again meanwhile).
    bool answerOnScreen() const { return answerKey_ && *answerKey_ == previewKey(); }
    std::uint64_t previewSequence() const { return seq_; }

    std::optional<RefundPayoutCardState> offerCardState() const;
    QString payoutMethod() const;
    void syncChoice();
    void submittingChanged() override { syncChoice(); }

    // The words the refund and the exchange dialogs share.
    static QVariantMap previewTexts(const QString& title, const QString& confirm);
    // Money as the dialogs show it, "—" for none.
    static QString moneyText(Money amount);
    static QString moneyText(const std::optional<Money>& amount);

    void closing() override;

    ReversalPreviewPorts ports_;

private:
    // The preview: asked after a pause, or at once by fetchPreview.
    void schedulePreview();
    // Stops any preview wait and forgets the answer and the failure.
    void stopPreview();
    void clearPreviewFailure();
    // The payout as a confirm's step: true once it was booked or left pending for the flow.
    static QCoro::Task<bool> payoutStep(PreviewedReversalDialog* self, std::shared_ptr<bool> alive,
                                        std::function<QCoro::Task<terminal::RefundPayoutEnd>()> pay);
    void payoutFailed(const std::exception_ptr& error);
    obs::ObsEventDraft previewDraft(const std::exception_ptr& error) const;

    std::string kind_;
    std::string previewReason_;
    bool keepsAnswer_;
    RefusalText refusalText_;
    std::unique_ptr<utils::Timer> timer_;
    RefundPayoutChoiceModel* choice_;
    QString reasonText_;
    QString target_ = QStringLiteral("original");
    QString chosenPayoutMethod_;
    bool timerPending_ = false;
    bool loading_ = false;
    bool failed_ = false;
    std::optional<QString> failureText_;
    std::exception_ptr refusal_;   // worded when read, so a language switch re-words it
    std::optional<QString> answerKey_;
    std::optional<QString> scheduledKey_;
    std::uint64_t seq_ = 0;
};

template <class T>
void ReversalDialogFrame::readInto(std::function<QCoro::Task<T>()> read, T* into, std::function<void(bool failed)> settled) {
    if (!read)
        return;
    QCoro::Task<> task = fillWhenRead<T>(this, alive_, std::move(read), into, std::move(settled));
    utils::detach(std::move(task), {});
}

template <class T>
QCoro::Task<> ReversalDialogFrame::fillWhenRead(ReversalDialogFrame* self, std::shared_ptr<bool> alive,
                                                std::function<QCoro::Task<T>()> read, T* into,
                                                std::function<void(bool)> settled) {
    std::optional<T> value;
    try {
        value = co_await read();
    } catch (...) {
    }
    if (!*alive || (!value && !settled))
        co_return;
    if (value)
        *into = std::move(*value);
    if (settled)
        settled(!value);
    emit self->changed();
}

} // namespace glimmerpad::ticket
