/*
 * Holds the state behind the exchange dialog and plugs it into PreviewedReversalDialog through a
 * set of overrides. QML reads it through properties that share one changed signal, so a single
 * emission refreshes every binding. The selection lives in returned_ and added_, the primary's
 * answer in preview_, and the confirmed exchange in result_. The requests for prices, products and
 * payouts come in as functions through ExchangeDialogInputs, so the class needs no repository of
 * its own.
 */
#pragma once

// The exchange dialog: staff tick the units that come back and pick the products that go out; the
// primary prices the selection after each pause of 400 ms, and only its answer for the selection on
// screen is shown or confirmed. Confirm answers the exchange to the flow, or runs a planned payout
// while the dialog stays open.

#include "features/ticket/presentation/exchange_flow.h"
#include "features/ticket/presentation/reversal_dialog_frame.h"

#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace glimmerpad::ticket {

// A product staff may hand out.
struct ExchangeProductOption {
    Id id = 0;
    QString name;
    Money price;
};

// Adds three asynchronous ports to those of ReversalPreviewPorts. Their arguments are passed by
// value, so a task that suspends does not depend on the caller's objects.
struct ExchangeDialogInputs : ReversalPreviewPorts {
    std::function<QCoro::Task<ExchangePreview>(ExchangePreviewRequest)> preview;
    std::function<QCoro::Task<std::vector<ExchangeProductOption>>()> products;
    std::function<QCoro::Task<terminal::RefundPayoutEnd>(ExchangeResult, RefundPayoutMethod, Money)> payout;
};

class ExchangeDialogViewModel : public glimmerpad::ticket::PreviewedReversalDialog {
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
    Q_PROPERTY(QString refundTarget READ target WRITE setTarget NOTIFY changed)
    Q_PROPERTY(bool busy READ submitting NOTIFY changed)
public:
    explicit ExchangeDialogViewModel(ExchangeDialogInputs inputs, QObject* parent = nullptr);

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
    bool checking() const { return previewPending(); }
    QString problemText() const;
    // A failed preview offers a retry only while no new one is pending, so the button goes away as
    // soon as a request is under way.
    bool showRetry() const { return previewFailed() && !checking(); }
    QString adjustmentText() const;
    QStringList giveBackLines() const;
    int direction() const;
    QVariantList collectChoices() const;
    QString collectMethod() const { return collectMethod_; }
    void setCollectMethod(const QString& v);
    bool busy() const { return submitting(); }
    bool canConfirm() const override;
    QVariantMap texts() const override;

    Q_INVOKABLE void toggleReturn(qint64 lineId, int unit);
    Q_INVOKABLE void pickAdd(qint64 productId);
    Q_INVOKABLE void decrementAdd(qint64 productId);

    std::optional<ExchangeResult> currentResult() const;
    const std::optional<ExchangeResult>& result() const { return result_; }
    QString linesKey() const;

private:
    // Keeps the name and price beside the quantity, so an added row can be drawn without looking
    // the product up in products_.
    struct Added {
        QString name;
        Money price;
        std::int64_t quantity = 0;
    };
    QCoro::Task<std::function<void()>> askPreview() override;
    void dropAnswer() override { preview_.reset(); }
    // Both sides are needed: two units coming back with nothing going out is no selection, and
    // neither is the reverse.
    bool hasSelection() const override { return !returned_.empty() && !added_.empty(); }
    // The key is built from the lines, so an answer can be matched to the selection it was asked
    // for.
    QString previewKey() const override { return linesKey(); }
    std::optional<RefundPayoutPreview> payoutOffer() const override;
    // Passes the address of result_ so that the shared helper can fill it, which is what result()
    // then exposes. The payout port goes along because an answer may be paid out from inside the
    // dialog.
    std::optional<HeldReversalAnswer> holdAnswer() override { return heldReversalAnswer(currentResult(), payout_, &result_); }

    std::vector<ExchangeReturnInput> returnInputs() const;
    std::vector<ExchangeAddInput> addInputs() const;
    const ExchangePreview* shown() const;

    std::function<QCoro::Task<ExchangePreview>(ExchangePreviewRequest)> previewPort_;
    std::function<QCoro::Task<std::vector<ExchangeProductOption>>()> productsPort_;
    std::function<QCoro::Task<terminal::RefundPayoutEnd>(ExchangeResult, RefundPayoutMethod, Money)> payout_;
    std::vector<ExchangeProductOption> products_;
    QString search_;
    UnitPicks returned_;
    // The map below iterates by product id, so a sequence of its own is kept here. The two must
    // name the same products.
    std::vector<Id> addOrder_;
    std::map<Id, Added> added_;
    // Starts with a method already set, so a collected difference has a tender before staff touch
    // the choice.
    QString collectMethod_ = QStringLiteral("cash");
    std::optional<ExchangePreview> preview_;
    std::optional<ExchangeResult> result_;
};

} // namespace glimmerpad::ticket
