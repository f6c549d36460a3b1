#pragma once

// The exchange dialog: staff tick the units that come back and pick the products that go out; the
// primary prices the selection after each pause of 400 ms, and only its answer for the selection on
// screen is shown or confirmed. Confirm answers the exchange to the flow, or runs a planned payout
// while the dialog stays open.

#include "core/observability/obs_event.h"
#include "core/utils/timer.h"
#include "features/terminal/presentation/refund_payout.h"
#include "features/terminal/presentation/refund_payout_driver.h"
#include "features/ticket/presentation/exchange_flow.h"
#include "shared/ui/screen_services.h"

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace glimmerpad::ticket {

// A product staff may hand out.
struct ExchangeProductOption {
    Id id = 0;
    QString name;
    Money price;
};

struct ExchangeDialogInputs {
    models::TicketWithDetails ticket;
    std::function<QCoro::Task<ExchangePreview>(ExchangePreviewRequest)> preview;
    std::function<QCoro::Task<std::vector<ExchangeProductOption>>()> products;
    std::function<QCoro::Task<terminal::RefundPayoutEnd>(ExchangeResult, RefundPayoutMethod, Money)> payout;
    std::function<RefundPayoutCardState(const RefundPayoutPreview&)> cardState;
    std::function<void(QString kind, QString text)> toast;
    std::function<void(std::exception_ptr)> moneyFailure;
    std::function<void(obs::ObsEventDraft)> report;
    utils::TimerFactory timers;
    // Re-words the dialog on a language change.
    ScreenServices services;
};

class ExchangeDialogViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The exchange flow makes its dialog")
    Q_PROPERTY(QVariantList returnRows READ returnRows NOTIFY changed)
    Q_PROPERTY(QVariantList addedRows READ addedRows NOTIFY changed)
    Q_PROPERTY(QVariantList productChoices READ productChoices NOTIFY changed)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY changed)
    Q_PROPERTY(QString valuesText READ valuesText NOTIFY changed)
    Q_PROPERTY(QString netText READ netText NOTIFY changed)
    Q_PROPERTY(int netState READ netState NOTIFY changed)   // 0 normal, 1 checking, 2 failed
    Q_PROPERTY(bool checking READ checking NOTIFY changed)
    Q_PROPERTY(QString problemText READ problemText NOTIFY changed)
    Q_PROPERTY(bool showRetry READ showRetry NOTIFY changed)
    Q_PROPERTY(QString adjustmentText READ adjustmentText NOTIFY changed)
    Q_PROPERTY(QStringList giveBackLines READ giveBackLines NOTIFY changed)
    Q_PROPERTY(int direction READ direction NOTIFY changed)
    Q_PROPERTY(QVariantList collectChoices READ collectChoices NOTIFY changed)
    Q_PROPERTY(QString collectMethod READ collectMethod WRITE setCollectMethod NOTIFY changed)
    Q_PROPERTY(QString refundTarget READ refundTarget WRITE setRefundTarget NOTIFY changed)
    Q_PROPERTY(bool storeCreditEnabled READ storeCreditEnabled CONSTANT)
    Q_PROPERTY(bool showPayoutChoice READ showPayoutChoice NOTIFY changed)
    Q_PROPERTY(glimmerpad::RefundPayoutChoiceModel* payoutChoice READ payoutChoice CONSTANT)
    Q_PROPERTY(QString reasonText READ reasonText WRITE setReasonText NOTIFY changed)
    Q_PROPERTY(bool canConfirm READ canConfirm NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
public:
    explicit ExchangeDialogViewModel(ExchangeDialogInputs inputs, QObject* parent = nullptr);
    ~ExchangeDialogViewModel() override;

    // Loads the products that may go out; call once when shown.
    void start();

    QVariantList returnRows() const;
    QVariantList addedRows() const;
    QVariantList productChoices() const;
    QString search() const { return search_; }
    void setSearch(const QString& v);
    QString valuesText() const;
    QString netText() const;
    int netState() const;
    bool checking() const { return checking_ || timerPending_; }
    QString problemText() const;
    bool showRetry() const { return checkFailed_ && !checking(); }
    QString adjustmentText() const;
    QStringList giveBackLines() const;
    int direction() const;
    QVariantList collectChoices() const;
    QString collectMethod() const { return collectMethod_; }
    void setCollectMethod(const QString& v);
    QString refundTarget() const { return refundTarget_; }
    void setRefundTarget(const QString& v);
    bool storeCreditEnabled() const { return !in_.ticket.customers.empty(); }
    bool showPayoutChoice() const { return payout().has_value(); }
    RefundPayoutChoiceModel* payoutChoice() const { return choice_; }
    QString reasonText() const { return reasonText_; }
    void setReasonText(const QString& v);
    bool canConfirm() const;
    bool busy() const { return busy_; }
    QVariantMap texts() const;

    Q_INVOKABLE void toggleReturn(qint64 lineId, int unit);
    Q_INVOKABLE void pickAdd(qint64 productId);
    Q_INVOKABLE void decrementAdd(qint64 productId);
    Q_INVOKABLE void retry();
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void cancel();

    std::optional<ExchangeResult> currentResult() const;
    const std::optional<ExchangeResult>& result() const { return result_; }
    bool isClosed() const { return closed_; }
    QString linesKey() const;

signals:
    void changed();
    void closed();

private:
    struct Added {
        QString name;
        Money price;
        std::int64_t quantity = 0;
    };
    void selectionChanged();
    QCoro::Task<> fetchPreview();
    QCoro::Task<> runPayout(ExchangeResult result, RefundPayoutMethod method, Money amount);
    std::vector<ExchangeReturnInput> returnInputs() const;
    std::vector<ExchangeAddInput> addInputs() const;
    const ExchangePreview* shown() const;
    std::optional<RefundPayoutPreview> payout() const;
    RefundPayoutCardState cardState() const;
    QString payoutMethod() const;
    void syncChoice();
    void finish(std::optional<ExchangeResult> result);
    obs::ObsEventDraft failureDraft(const std::exception_ptr& error) const;

    ExchangeDialogInputs in_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::unique_ptr<utils::Timer> timer_;
    RefundPayoutChoiceModel* choice_;
    std::vector<ExchangeProductOption> products_;
    QString search_;

    std::map<Id, std::set<std::int64_t>> returned_;
    std::vector<Id> addOrder_;
    std::map<Id, Added> added_;
    QString refundTarget_ = QStringLiteral("original");
    QString collectMethod_ = QStringLiteral("cash");
    QString reasonText_;
    QString chosenPayoutMethod_;
    bool busy_ = false;
    std::optional<ExchangePreview> preview_;
    std::optional<QString> previewKey_;
    bool checking_ = false;
    bool timerPending_ = false;
    bool checkFailed_ = false;
    std::optional<QString> failureText_;
    std::exception_ptr failure_;   // worded when read, so a language switch re-words it
    std::uint64_t requestNumber_ = 0;
    bool closed_ = false;
    std::optional<ExchangeResult> result_;
};

} // namespace glimmerpad::ticket
