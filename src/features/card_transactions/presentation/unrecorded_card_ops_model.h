#pragma once

// The banner and dialog of this device's card operations the primary has no record of: the list is
// built from the parked terminal sales and the refused card writes, forgetting what the primary has
// booked or the owner queue closed meanwhile; a parked sale is sent to the owner queue, and a
// manager clears an entry once it has been dealt with.

#include "core/observability/obs_event.h"
#include "core/sync/unbooked_card_reporter.h"
#include "core/sync/unrecorded_card_ops_changes.h"
#include "core/terminal/pending_sale_recovery.h"
#include "features/card_transactions/data/card_transaction_dto.h"
#include "features/card_transactions/data/unrecorded_card_ops.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace glimmerpad::card_transactions {

struct UnrecordedCardOpsPorts {
    std::function<QCoro::Task<std::vector<sync::RefusedCardWrite>>()> refusedWrites;
    std::function<QCoro::Task<>(std::int64_t rowId, std::optional<std::int64_t> managerId)> resolveRefused;
    std::shared_ptr<terminal::PendingSaleStore> parked;
    // The owner queue's state of the sale of that order number; none when it has none.
    std::function<QCoro::Task<std::optional<UnbookedChargeState>>(std::string merchantOrderNo)> saleState;
    // Whether the primary's card journal holds the sale; a failure counts as no.
    std::function<QCoro::Task<bool>(terminal::PendingSale sale)> saleRecorded;
    std::function<QCoro::Task<sync::UnbookedReportResult>(std::vector<terminal::PendingSale>)> sendParked;
    // The approving manager's staff id, asking for a PIN when the signed-in staff may not settle the
    // card batch; none when refused.
    std::function<QCoro::Task<std::optional<std::int64_t>>()> manager;
    std::shared_ptr<sync::UnrecordedCardOpsChanges> changes;
    std::function<QDateTime()> clock;
    std::function<void(QString)> successToast;
    std::function<void(QString)> errorToast;
    std::function<void(obs::ObsEventDraft)> report;
    // Where the list's clears, sends and dropped sales leave their breadcrumbs.
    std::shared_ptr<obs::ObsLogger> logger;
};

// The entries as the primary and this device tell them now (Algorithms of the list).
QCoro::Task<std::vector<UnrecordedCardOp>> buildUnrecordedCardOps(UnrecordedCardOpsPorts ports);

class UnrecordedCardOpsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The card transactions screen makes its unrecorded card operations")
    Q_PROPERTY(bool bannerShown READ bannerShown NOTIFY changed)
    Q_PROPERTY(QString bannerText READ bannerText NOTIFY changed)
    // True when every entry is in the owner queue already (the banner in the secondary colour).
    Q_PROPERTY(bool allReported READ allReported NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)

public:
    explicit UnrecordedCardOpsModel(UnrecordedCardOpsPorts ports, QObject* parent = nullptr);
    ~UnrecordedCardOpsModel() override;

    bool bannerShown() const { return ops_ && !ops_->empty(); }
    QString bannerText() const;
    bool allReported() const;
    QVariantList rows() const;
    const std::optional<std::vector<UnrecordedCardOp>>& ops() const { return ops_; }

    Q_INVOKABLE void reload();
    Q_INVOKABLE void send(int row);
    Q_INVOKABLE void clear(int row);
    QCoro::Task<> reloadNow();
    QCoro::Task<> sendNow(int row);
    QCoro::Task<> clearNow(int row);

signals:
    void changed();

private:
    UnrecordedCardOpsPorts ports_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::optional<std::vector<UnrecordedCardOp>> ops_;
    device::Subscription subscription_;
    quint64 generation_ = 0;
};

QString unrecordedKindLabel(RefusedCardWriteKind kind);

} // namespace glimmerpad::card_transactions
