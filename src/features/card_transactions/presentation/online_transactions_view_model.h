#pragma once

// The Online Transactions view of the card transactions screen: the online deposits of the chosen
// status filter with their notices and "Load more", the panel of the selected deposit, and the host
// of its actions (the refund privilege, the refund dialog, the mark-handled confirmation, the server
// call inside the granted elevation and the toast of the outcome), the refund check and the discard
// of a damaged record. The state and the order of the steps are the controller's.

#include "core/models/permission.h"
#include "features/card_transactions/presentation/online_deposit_dialogs.h"
#include "features/card_transactions/presentation/online_deposit_discard.h"
#include "features/card_transactions/presentation/online_deposits_controller.h"
#include "features/staff/data/staff_session_service.h"
#include "shared/ui/query.h"
#include "shared/ui/screen_services.h"

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QSet>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace glimmerpad::card_transactions {

// The deposits the list shows, one map of texts per row.
class OnlineDepositRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The Online Transactions view makes its list")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { RowRole = Qt::UserRole + 1, SelectedRole };
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(rows_.size()); }
    // The same ids in the same order are updated in place, so the list keeps its scroll position.
    void setRows(std::vector<QVariantMap> rows, const QString& selectedId);

signals:
    void countChanged();

private:
    std::vector<QVariantMap> rows_;
    QString selectedId_;
};

// What the view is given besides the screen's services.
struct OnlineTransactionsPorts {
    ScreenServices screen;
    std::shared_ptr<OnlineDepositsRepository> repository;
    OnlineDepositDialogs dialogs;
    std::function<bool(Permission)> holds;
    std::function<QCoro::Task<std::optional<staff::PrivilegeGrant>>(Permission, QString)> elevate;
    // Opens the ticket screen on a ticket.
    std::function<void(std::int64_t ticketId)> openTicket;
    // The attention badge reads again.
    std::function<void()> rereadBadge;
};

class OnlineTransactionsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The card transactions screen makes its Online Transactions view")
    Q_PROPERTY(int filter READ filter NOTIFY changed)
    Q_PROPERTY(bool offline READ offline NOTIFY changed)
    Q_PROPERTY(QString skippedNotice READ skippedNotice NOTIFY changed)
    Q_PROPERTY(bool truncated READ truncated NOTIFY changed)
    // "list", "empty", "loading" or "error".
    Q_PROPERTY(QString body READ body NOTIFY changed)
    Q_PROPERTY(QString emptyMessage READ emptyMessage NOTIFY changed)
    Q_PROPERTY(QString errorIcon READ errorIcon NOTIFY changed)
    Q_PROPERTY(QString errorTitle READ errorTitle NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    // "pin", "retry" or "" (no button).
    Q_PROPERTY(QString errorButton READ errorButton NOTIFY changed)
    Q_PROPERTY(QObject* rows READ rowsModel CONSTANT)
    Q_PROPERTY(bool more READ more NOTIFY changed)
    Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY changed)
    // The selected deposit's panel; empty without one.
    Q_PROPERTY(QVariantMap panel READ panel NOTIFY changed)
    Q_PROPERTY(bool hasPanel READ hasPanel NOTIFY changed)

public:
    OnlineTransactionsViewModel(OnlineTransactionsPorts ports, QObject* parent = nullptr);
    ~OnlineTransactionsViewModel() override;

    int filter() const { return int(controller_->state().filter); }
    bool offline() const { return view_.offline; }
    QString skippedNotice() const;
    bool truncated() const { return view_.page && view_.page->truncated; }
    QString body() const;
    QString emptyMessage() const;
    QString errorIcon() const;
    QString errorTitle() const;
    QString errorText() const;
    QString errorButton() const;
    OnlineDepositRowsModel* rows() const { return rows_; }
    QObject* rowsModel() const { return rows_; }
    bool more() const { return view_.more; }
    bool loadingMore() const { return controller_->state().loadingMore; }
    QVariantMap panel() const { return panel_; }
    bool hasPanel() const { return view_.selected.has_value(); }
    const OnlineDepositsView& derived() const { return view_; }
    const OnlineDepositsState& state() const { return controller_->state(); }
    Query* page() const { return page_; }

    Q_INVOKABLE void setFilter(int filter);
    Q_INVOKABLE void select(const QString& depositId);
    Q_INVOKABLE void reload();
    Q_INVOKABLE void loadMore();
    // An action of the selected deposit: "refund", "keep", "retry" or "markHandled".
    Q_INVOKABLE void act(const QString& action);
    Q_INVOKABLE void check();
    Q_INVOKABLE void discard();
    Q_INVOKABLE void enterManagerPin();
    Q_INVOKABLE void toggleGuest(const QString& key);
    Q_INVOKABLE void openCreditedTicket();

    // The same, awaitable.
    QCoro::Task<> loadMoreNow();
    QCoro::Task<OnlineDepositActOutcome> actNow(OnlineDepositAction action);
    QCoro::Task<> checkNow();
    QCoro::Task<> discardNow();
    QCoro::Task<> enterManagerPinNow();

signals:
    void changed();

private:
    void rebuild();
    void watchFilter();
    OnlineDepositsHost host();
    DepositDiscardPorts discardPorts();
    OnlineDepositPageResult pageResult() const;
    void refreshDepositViews();
    QVariantMap panelOf(const OnlineDepositItem& deposit) const;
    QVariantMap rowOf(const OnlineDepositItem& deposit) const;
    void toastOutcome(OnlineDepositAction action, const OnlineDepositActOutcome& outcome);
    void start(QCoro::Task<> task);

    OnlineTransactionsPorts ports_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // Shared with the flows under way: they finish through it after the view went.
    std::shared_ptr<OnlineDepositsController> controller_;
    QueryOf<OnlineDepositPage>* page_;
    OnlineDepositRowsModel* rows_;
    OnlineDepositsView view_;
    QVariantMap panel_;
    // The status text the page query reads; none while it changes filter. A page of another filter is
    // never shown (nor remembered) under this one: the status of All is the empty text.
    std::optional<QString> pageKey_;
    // The guest sections open, by deposit id, ":" and guest index; closed again on another selection.
    QSet<QString> openGuests_;
    QString openGuestsOf_;
    // The PIN grant of the action under way.
    std::shared_ptr<std::optional<staff::PrivilegeGrant>> refundGrant_ =
        std::make_shared<std::optional<staff::PrivilegeGrant>>();
    // The manager's grant to see the deposits, kept while the view is shown.
    std::optional<staff::PrivilegeGrant> accessGrant_;
};

} // namespace glimmerpad::card_transactions
