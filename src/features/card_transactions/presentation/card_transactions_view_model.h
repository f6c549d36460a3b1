#pragma once

// The card transactions screen: the card journal of the open batch or of a date range, searched on
// the primary and filtered here, the selected row's panel, the batch figures above the list and the
// batch close with its device-local marker.

#include "core/models/permission.h"
#include "core/terminal/payment_terminal.h"
#include "core/terminal/pending_sale_store.h"
#include "core/utils/date_range.h"
#include "features/card_transactions/data/card_transaction_dto.h"
#include "features/card_transactions/presentation/card_action_failure.h"
#include "features/card_transactions/presentation/card_journal_queries.h"
#include "features/card_transactions/presentation/card_reversal_panel.h"
#include "features/card_transactions/presentation/online_deposits_badge.h"
#include "features/card_transactions/presentation/online_transactions_view_model.h"
#include "features/card_transactions/presentation/unbooked_charges_queue.h"
#include "features/card_transactions/presentation/unrecorded_card_ops_model.h"
#include "features/card_transactions/presentation/card_tip_entry.h"
#include "features/staff/data/staff_session_service.h"
#include "shared/ui/screen_services.h"

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace glimmerpad::printing {
class ReceiptService;
}

namespace glimmerpad::card_transactions {

// The rows the list shows, drawn only as they come on screen.
class CardTransactionListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The card transactions screen makes its list")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        RowIdRole = Qt::UserRole + 1, DateRole, TypeLabelRole, TypeIsSaleRole, ReversalLabelRole, OrderRole, CardRole,
        AuthRole, TerminalRole, AmountRole, TipRole, TipMutedRole, TotalRole, SettledRole, StatusRole, SelectedRole,
        LiveTipRole, LiveTotalRole
    };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(rows_.size()); }

    void setRows(std::vector<CardTransactionDto> rows, std::optional<std::int64_t> selectedId);
    void setSelected(std::optional<std::int64_t> selectedId);
    // The tip being keyed for the selected row (shown in its tip cell) and the card total it makes
    // (shown in its total cell), or none.
    void setLiveTip(std::optional<QString> liveTip, std::optional<QString> liveTotal = std::nullopt);
    const std::vector<CardTransactionDto>& rows() const { return rows_; }

signals:
    void countChanged();

private:
    std::vector<CardTransactionDto> rows_;
    std::optional<std::int64_t> selectedId_;
    // The selected row among the visible ones, resolved at each rebuild and tap.
    std::optional<std::size_t> selectedIndex_;
    std::optional<QString> liveTip_;
    std::optional<QString> liveTotal_;
};

// What the screen is given besides every screen's services. The feature's module fills it; a test
// fills one over an in-process primary and a fake terminal.
struct CardTransactionsPorts {
    ScreenServices screen;
    std::shared_ptr<const CardJournal> journal;
    // This device's terminal scope for batch operations: its Dejavoo terminal's address, or empty.
    std::function<QString()> batchScope;
    std::shared_ptr<terminal::PendingBatchCloseStore> batchMarker;
    // The terminal's batch close behind its progress dialog; none when the device has no terminal.
    std::function<QCoro::Task<std::optional<terminal::PaymentResult>>()> terminalBatchClose;
    // The staff's words for a terminal result that did not go through.
    std::function<QString(const terminal::PaymentResult&)> terminalFailureText;
    // Who is signed in, whether the role holds a permission, and a PIN elevation for one it lacks.
    std::function<std::optional<std::int64_t>()> signedInStaff;
    std::function<bool(Permission)> holds;
    std::function<QCoro::Task<std::optional<staff::PrivilegeGrant>>(Permission, QString)> elevate;
    // The receipt service over the configured printer.
    std::function<std::shared_ptr<printing::ReceiptService>()> receipts;
    // The tip entry's services; `mounted` tells whether the screen is still shown. None: the
    // entry previews and saves nothing.
    std::function<CardTipEntryPorts(std::function<bool()> mounted)> tipEntry;
    // The void and refund of the selected sale; the screen adds the hold read and `holds`. None: the
    // panel offers neither.
    std::function<CardReversalPanelPorts()> reversal;
    // The owner queue of unbooked card charges, its banner and its dialog. None: neither shows.
    std::function<UnbookedQueuePorts()> unbooked;
    // This device's card operations the primary has no record of. None: no banner.
    std::function<UnrecordedCardOpsPorts()> unrecorded;
    // The Online Transactions view's services: the screen adds its own, `holds` and `elevate`. None:
    // the view is never offered.
    std::function<OnlineTransactionsPorts()> online;
    // Whether the store uses online deposits; the view is offered while it does, or while this cannot
    // be read.
    std::function<QCoro::Task<OnlineDepositsUse>()> depositsUse;
    // Set for the rest of the run once the store proved not onboarded or its primary too old: the
    // attention badge then asks nothing more.
    std::shared_ptr<bool> badgeUnavailable;
};

class CardTransactionsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The page host makes the card transactions screen")
    Q_PROPERTY(int tab READ tab NOTIFY changed)
    Q_PROPERTY(bool onlineOffered READ onlineOffered NOTIFY changed)
    // The count of deposits that need staff, on the Online choice; empty for none.
    Q_PROPERTY(QString onlineBadge READ onlineBadge NOTIFY changed)
    // The Online Transactions view while it is shown; once it is left, until it is gone.
    Q_PROPERTY(glimmerpad::card_transactions::OnlineTransactionsViewModel* online READ onlineView NOTIFY changed)
    // The screen shows the Online Transactions view.
    Q_PROPERTY(bool onlineShown READ onlineShown NOTIFY changed)
    Q_PROPERTY(QString dateBadgeText READ dateBadgeText NOTIFY changed)
    Q_PROPERTY(bool dateBadgeShown READ dateBadgeShown NOTIFY changed)
    Q_PROPERTY(QString searchText READ searchText NOTIFY searchTextChanged)
    Q_PROPERTY(int statusFilter READ statusFilter NOTIFY changed)
    Q_PROPERTY(QString listState READ listState NOTIFY changed)
    Q_PROPERTY(QObject* rows READ rowsModel CONSTANT)
    Q_PROPERTY(QString emptyIcon READ emptyIcon NOTIFY changed)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY changed)
    Q_PROPERTY(QString emptyMessage READ emptyMessage NOTIFY changed)
    Q_PROPERTY(bool filtersActive READ filtersActive NOTIFY changed)
    Q_PROPERTY(QString panelState READ panelState NOTIFY changed)
    Q_PROPERTY(QString selectedCard READ selectedCard NOTIFY changed)
    Q_PROPERTY(QString selectedTotal READ selectedTotal NOTIFY changed)
    Q_PROPERTY(bool reprintShown READ reprintShown NOTIFY changed)
    Q_PROPERTY(bool reprintBusy READ reprintBusy NOTIFY changed)
    Q_PROPERTY(QString barState READ barState NOTIFY changed)
    Q_PROPERTY(QString barAmount READ barAmount NOTIFY changed)
    Q_PROPERTY(QString barLabel READ barLabel NOTIFY changed)
    Q_PROPERTY(QString barCounts READ barCounts NOTIFY changed)
    Q_PROPERTY(bool replacedTerminalShown READ replacedTerminalShown NOTIFY changed)
    Q_PROPERTY(bool settleShown READ settleShown NOTIFY changed)
    Q_PROPERTY(bool settleEnabled READ settleEnabled NOTIFY changed)
    Q_PROPERTY(int barHeight READ barHeight NOTIFY changed)
    Q_PROPERTY(bool pendingRecord READ pendingRecord NOTIFY changed)
    // The selected sale's tip: its keypad, live preview and save.
    Q_PROPERTY(glimmerpad::CardTipEntry* tipEntry READ tipEntry CONSTANT)
    // The selected row's Void or Refund button, or its reversal summary.
    Q_PROPERTY(glimmerpad::CardReversalPanel* reversal READ reversal CONSTANT)
    // The unbooked card charges banner and queue; none without the queue's services.
    Q_PROPERTY(glimmerpad::card_transactions::UnbookedChargesQueue* unbooked READ unbooked CONSTANT)
    Q_PROPERTY(glimmerpad::card_transactions::UnrecordedCardOpsModel* unrecorded READ unrecorded CONSTANT)

public:
    enum Tab { OpenBatch = 0, ByDate = 1, Online = 2 };
    Q_ENUM(Tab)

    CardTransactionsViewModel(CardTransactionsPorts ports, QObject* parent = nullptr);
    ~CardTransactionsViewModel() override;

    int tab() const { return int(tab_); }
    bool onlineOffered() const;
    QString onlineBadge() const;
    // The view while it is shown, else none.
    OnlineTransactionsViewModel* online() const { return onlineShown_ ? online_.data() : nullptr; }
    OnlineTransactionsViewModel* onlineView() const { return online_.data(); }
    bool onlineShown() const { return onlineShown_; }
    OnlineDepositsBadge* badge() const { return badge_; }
    QString dateBadgeText() const;
    bool dateBadgeShown() const;
    QString searchText() const { return field_; }
    // -1 all, 0 unsettled only, 1 settled only.
    int statusFilter() const { return statusFilter_ ? (*statusFilter_ ? 1 : 0) : -1; }
    // "loading", "failed", "rows" or "empty".
    QString listState() const;
    CardTransactionListModel* rows() const { return list_; }
    QObject* rowsModel() const { return list_; }
    QString emptyIcon() const;
    QString emptyTitle() const;
    QString emptyMessage() const;
    bool filtersActive() const { return !search_.isEmpty() || statusFilter_.has_value(); }
    // "none" (the empty panel), "sale" (tip, reversal and reprint) or "reversal" (its summary).
    QString panelState() const;
    QString selectedCard() const;
    QString selectedTotal() const;
    CardTipEntry* tipEntry() const { return tip_; }
    CardReversalPanel* reversal() const { return reversal_; }
    UnbookedChargesQueue* unbooked() const { return unbooked_; }
    UnrecordedCardOpsModel* unrecorded() const { return unrecorded_; }
    bool reprintShown() const;
    bool reprintBusy() const { return reprintBusy_; }
    // "loading", "failed" or "data".
    QString barState() const;
    QString barAmount() const;
    QString barLabel() const;
    QString barCounts() const;
    bool replacedTerminalShown() const { return otherTerminals().count > 0; }
    bool settleShown() const;
    bool settleEnabled() const;
    int barHeight() const { return replacedTerminalShown() ? 240 : 192; }
    bool pendingRecord() const { return pendingBatchClose_.has_value(); }

    // The range of the History view and the label of the date badge there.
    const utils::date_range::DateRange& range() const { return range_; }
    QString rangeLabel() const;
    // The rows the list shows and the one selected among them.
    const std::vector<CardTransactionDto>& visibleRows() const { return list_->rows(); }
    std::optional<CardTransactionDto> selected() const;
    CardTxCounts counts() const { return countListedCardTx(visibleRows()); }
    // The earliest sale of the current answer (before buckets and filters).
    std::optional<QDateTime> earliestOpenBatchSaleAt() const;

    Q_INVOKABLE void showCurrentBatch();
    Q_INVOKABLE void showOnline();
    Q_INVOKABLE void pickHistory();
    // History over the picked days.
    void showRange(QDate from, QDate to);
    Q_INVOKABLE void setStatusFilter(int filter);
    Q_INVOKABLE void editSearch(const QString& text);
    Q_INVOKABLE void clearFilters();
    Q_INVOKABLE void selectRow(qint64 id);
    // The same, awaitable: an unsaved tip of the selected sale is asked about first.
    QCoro::Task<> selectRowNow(qint64 id);
    Q_INVOKABLE void settleBatch();
    Q_INVOKABLE void settleOtherTerminal();
    Q_INVOKABLE void retryPendingRecord();
    Q_INVOKABLE void reprintMerchantCopy();
    // The deep link's request number of the unbooked charges queue (none: the plain route). A new
    // value while the screen is shown asks for the queue again and keeps everything else.
    Q_INVOKABLE void setUnbookedRequest(const QVariant& request);
    int unbookedQueueAsks() const { return unbookedQueueAsks_; }

    // The same steps, awaitable for tests.
    QCoro::Task<> pickHistoryNow();
    QCoro::Task<> settleBatchNow();
    QCoro::Task<> settleOtherTerminalNow();
    QCoro::Task<> retryPendingRecordNow();
    QCoro::Task<> reprintNow();
    // Marker, terminal close and the outcome; run again by the retry of a declined close.
    QCoro::Task<> driveBatchClose(std::optional<std::string> actionScope = std::nullopt);
    // The retry of a declined close: the privilege again, no confirmation.
    QCoro::Task<> retryBatchClose();

signals:
    void changed();
    void searchTextChanged();
    // The unbooked charges queue is asked for (its dialog opens over the screen where it is built).
    void unbookedQueueRequested();
    // The selected row changed (the tip entry follows it).
    void selectionChanged();

private:
    QueryOf<CardTransactionsResult>* listQuery() const;
    void rebuild();
    // The Online Transactions view closes (its state goes with it) when another view is chosen.
    void leaveOnline();
    void followDepositsUse();
    void resolveSelection();
    void refreshList();
    QString listKey() const;
    struct OtherTerminals {
        std::int64_t count = 0;
        Money total;
    };
    OtherTerminals otherTerminals() const;
    // The action is given the elevation's token when a PIN was asked for (none when the role holds it).
    using SettleAction = std::function<QCoro::Task<>(std::optional<std::string>)>;
    QCoro::Task<bool> withSettlePrivilege(SettleAction action);
    QCoro::Task<> recordBatchClose(std::optional<QString> batchNo, QDateTime cutoff, std::optional<QString> scope,
                                   std::optional<std::string> actionScope);
    void reloadJournal();
    void toastSuccess(const QString& text, int ms = 1800) const;
    void toastError(const QString& text) const;
    void fileFailure(const CardActionFailure& failure) const;
    void startAction(QCoro::Task<> task);

    CardTransactionsPorts ports_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    CardTransactionListModel* list_;
    CardTipEntry* tip_;
    CardReversalPanel* reversal_ = nullptr;
    UnbookedChargesQueue* unbooked_ = nullptr;
    UnrecordedCardOpsModel* unrecorded_ = nullptr;
    QueryOf<OnlineDepositsUse>* depositsUse_ = nullptr;
    OnlineDepositsBadge* badge_ = nullptr;
    // Kept past leaving the view until it is deleted, so that the page going away never reads a
    // view-model that is already gone.
    QPointer<OnlineTransactionsViewModel> online_;
    bool onlineShown_ = false;
    OpenBatchTransactionsQuery* openBatch_;
    CardTransactionsRangeQuery* history_;
    AllUnsettledCardsQuery* allUnsettled_;
    UnsettledCardSummaryQuery* summary_;

    Tab tab_ = OpenBatch;
    utils::date_range::DateRange range_;
    QString field_;
    QString search_;
    std::unique_ptr<utils::Timer> searchDebounce_;
    std::optional<bool> statusFilter_;
    std::optional<std::int64_t> selectedId_;
    // The selected row among the visible ones, resolved at each rebuild and tap.
    std::optional<std::size_t> selectedIndex_;
    std::optional<terminal::PendingBatchClose> pendingBatchClose_;
    bool reprintBusy_ = false;
    std::optional<QString> unbookedRequest_;
    int unbookedQueueAsks_ = 0;
};

} // namespace glimmerpad::card_transactions
