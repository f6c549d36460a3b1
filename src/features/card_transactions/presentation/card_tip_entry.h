#pragma once

#include "core/utils/money.h"
#include "features/card_transactions/data/card_transaction_dto.h"
#include "core/utils/timer.h"
#include "shared/ui/amount_entry.h"

#include <QCoro/QCoroTask>
#include <chrono>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace glimmerpad {

class AppLocalizations;
class KitDialogs;

using card_transactions::CardTransactionDto;

// The live preview of the entry: asked for the entry text `entry` of row `rowId`; pending until it
// either holds the primary's new card total or failed.
struct TipPreviewSnapshot {
    QString entry;
    bool failed = false;
    std::optional<Money> newCardAmount;
    std::int64_t rowId = 0;
};

// What the tip entry needs from its screen.
struct CardTipEntryPorts {
    // The primary's new card total for the row with the tip; fails as the preview request fails.
    std::function<QCoro::Task<Money>(CardTransactionDto row, Money tip)> preview;
    // Shows and files a failed live preview.
    std::function<void(std::exception_ptr failure, Money tip, CardTransactionDto row)> previewFailed;
    // The signed-in staff may adjust tips without asking for a PIN.
    std::function<bool()> mayAdjustTip;
    // Runs the action under the adjustTip privilege, asking for a PIN when needed; false when refused.
    std::function<QCoro::Task<bool>(std::function<QCoro::Task<>()> action)> withAdjustTip;
    // The adjustment itself, with the privilege already held: true when the tip was changed (or
    // there was nothing to change).
    std::function<QCoro::Task<bool>(CardTransactionDto row, Money tip, std::optional<Money> shownCardAmount)> adjust;
    // Opens the unsaved-tip question over the entry; answers "discard", "save", or nothing when it
    // was closed without a choice.
    std::function<QCoro::Task<QVariant>(QObject* entry)> askUnsaved;
    std::function<void(QString message)> errorToast;
    utils::TimerFactory timers;
    // Its texts are worded again when this catalogue's language changes.
    QPointer<AppLocalizations> localizations;
};

// The tip typed for the selected card sale, its keypad, its live preview and its save; also the
// model of the unsaved-tip question.
class CardTipEntry : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the card transactions screen")
    Q_PROPERTY(Section section READ section NOTIFY changed)
    Q_PROPERTY(QString noteText READ noteText NOTIFY changed)
    Q_PROPERTY(QString caption READ caption NOTIFY changed)
    Q_PROPERTY(QString entryText READ entryText NOTIFY changed)
    Q_PROPERTY(QString amountText READ amountText NOTIFY changed)
    Q_PROPERTY(bool entryEmpty READ entryEmpty NOTIFY changed)
    Q_PROPERTY(bool savingTip READ savingTip NOTIFY changed)
    Q_PROPERTY(QString saveLabel READ saveLabel NOTIFY changed)
    // The unsaved-tip question, for the row it was asked for.
    Q_PROPERTY(QString dialogTitle READ dialogTitle NOTIFY changed)
    Q_PROPERTY(QString unsavedLine READ unsavedLine NOTIFY changed)
    Q_PROPERTY(QString newTotalLine READ newTotalLine NOTIFY changed)
    Q_PROPERTY(QString orderLine READ orderLine NOTIFY changed)
    Q_PROPERTY(QString dialogMessage READ dialogMessage NOTIFY changed)
    Q_PROPERTY(QString discardLabel READ discardLabel NOTIFY changed)
    Q_PROPERTY(QString saveTipLabel READ saveTipLabel NOTIFY changed)
    Q_PROPERTY(bool saveTipEnabled READ saveTipEnabled NOTIFY changed)

public:
    // Hidden: no tip section for this row; Note: why its tip cannot change; Numpad: the keypad.
    enum class Section { Hidden, Note, Numpad };
    Q_ENUM(Section)

    static constexpr std::chrono::milliseconds kPreviewPause{150};

    explicit CardTipEntry(CardTipEntryPorts ports, QObject* parent = nullptr);
    ~CardTipEntry() override;

    // The row the panel shows now (none: no section). It changes nothing of the entry.
    void show(std::optional<CardTransactionDto> row);
    // A row was selected: the entry starts from its current tip, the preview is dropped.
    void select(const CardTransactionDto& row);
    // A tip key was pressed since the last selection or save.
    bool edited() const { return edited_; }
    // Leaving the row asks first.
    bool unsaved() const { return edited_ && !entry_.text().isEmpty(); }
    // The typed tip the list shows on the selected row while it is edited.
    std::optional<QString> liveTip() const;
    // The card total that tip makes, as the primary's preview gives it; a dash until the preview of
    // the typed tip has come. None while the tip is not edited.
    std::optional<QString> liveTotal() const;

    void onTipKey(const QString& label, const CardTransactionDto& row);
    QCoro::Task<> saveTip(CardTransactionDto row, std::optional<Money> shownCardAmount = std::nullopt);
    // Whether the selection may leave the row: asks to save or discard the unsaved tip.
    QCoro::Task<bool> confirmUnsavedTip(CardTransactionDto row);

    void askTipPreviewSoon(const CardTransactionDto& row, bool immediately = false);
    void clearTipPreview();
    bool canPreviewTip(const CardTransactionDto& row) const;
    std::optional<Money> tipPreviewFor(const CardTransactionDto& row) const;
    const std::optional<TipPreviewSnapshot>& snapshot() const { return snapshot_; }

    Section section() const;
    QString noteText() const;
    QString caption() const;
    QString entryText() const { return entry_.text(); }
    QString amountText() const;
    bool entryEmpty() const { return entry_.text().isEmpty(); }
    bool savingTip() const { return saving_; }
    QString saveLabel() const;
    QString dialogTitle() const;
    QString unsavedLine() const;
    QString newTotalLine() const;
    QString orderLine() const;
    QString dialogMessage() const;
    QString discardLabel() const;
    QString saveTipLabel() const;
    bool saveTipEnabled() const;

    // The keypad and Save of the shown row.
    Q_INVOKABLE void key(const QString& label);
    Q_INVOKABLE void save();
    // Save Tip of the question: the total it shows is the one the adjustment must still find.
    Q_INVOKABLE void takeShownTotal();

signals:
    void changed();

private:
    QCoro::Task<> askTipPreview(CardTransactionDto row, QString entry, int seq, Money value);
    static QCoro::Task<> saveInside(CardTipEntry* self, std::shared_ptr<bool> alive, CardTransactionDto row,
                                    std::optional<Money> shownCardAmount);
    Money entryMoney() const;

    CardTipEntryPorts ports_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::optional<CardTransactionDto> shown_;
    std::optional<CardTransactionDto> asked_; // the row of the open unsaved-tip question
    std::optional<Money> confirmedTotal_;
    AmountEntry entry_ = AmountEntry::fromValue(std::nullopt, true);
    bool edited_ = false;
    bool saving_ = false;
    std::optional<TipPreviewSnapshot> snapshot_;
    std::unique_ptr<utils::Timer> timer_;
    int seq_ = 0;
    bool failureShown_ = false;
};

// The unsaved-tip question of the entry, on the kit's overlay: "discard", "save" or nothing.
QCoro::Task<QVariant> askUnsavedTip(KitDialogs* dialogs, QObject* entry);

} // namespace glimmerpad
