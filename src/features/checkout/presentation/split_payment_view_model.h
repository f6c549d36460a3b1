#pragma once

// The split payment dialog: the cashier lines up several tenders, each edit is priced by the
// primary a moment later, and only a priced set that pays the ticket may be confirmed. It moves no
// money: the checkout carries the confirmed result out.

#include "core/network/client/money_failure.h"
#include "features/checkout/data/split_payment.h"

#include <QObject>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace glimmerpad::checkout {

struct SplitPaymentInputs {
    QStringList customTenders;                      // "custom:" + name, in the store's order
    std::vector<models::PaymentEntry> lockedLegs;   // fixed before the dialog opens
    CheckoutQuoteRequest request;
    std::vector<std::int64_t> unbookedChargeIds;
    Money storeCredit;
};

struct SplitPaymentServices {
    std::shared_ptr<TenderPreviewRepository> previews;
    std::function<void(const network::MoneyFailure&)> reportFailure;
    std::function<void(const std::string& action, const std::string& value)> userAction;
};

class SplitPaymentViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened by the checkout")
    Q_PROPERTY(QVariantList lockedRows READ lockedRows NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QVariantList available READ available NOTIFY changed)
    Q_PROPERTY(QString appliedText READ appliedText NOTIFY changed)
    Q_PROPERTY(bool remainingShown READ remainingShown NOTIFY changed)
    Q_PROPERTY(QString remainingText READ remainingText NOTIFY changed)
    Q_PROPERTY(bool changeShown READ changeShown NOTIFY changed)
    Q_PROPERTY(QString changeText READ changeText NOTIFY changed)
    Q_PROPERTY(bool totalChargeShown READ totalChargeShown NOTIFY changed)
    Q_PROPERTY(QString totalChargeText READ totalChargeText NOTIFY changed)
    Q_PROPERTY(bool retryShown READ retryShown NOTIFY changed)
    Q_PROPERTY(bool confirmEnabled READ confirmEnabled NOTIFY changed)

public:
    static constexpr int kDebounceMs = 300;

    SplitPaymentViewModel(SplitPaymentInputs inputs, SplitPaymentServices services, QObject* parent = nullptr);
    ~SplitPaymentViewModel() override;

    QVariantList lockedRows() const;
    QVariantList rows() const;
    QVariantList available() const;
    QString appliedText() const;
    // What is still due once the lined-up tenders are applied, as the primary priced them.
    bool remainingShown() const;
    QString remainingText() const;
    bool changeShown() const;
    QString changeText() const;
    bool totalChargeShown() const;
    QString totalChargeText() const;
    bool retryShown() const;
    bool confirmEnabled() const { return confirmable().has_value(); }

    Q_INVOKABLE void addTender(const QString& method);
    Q_INVOKABLE void removeRow(int index);
    // The keypad's answer for a row: 0 empties it.
    Q_INVOKABLE void setRowAmount(int index, qlonglong cents);
    // What the keypad of a row opens with: title, initial cents (-1: none) and maximum (-1: none).
    Q_INVOKABLE QVariantMap amountEntry(int index) const;
    Q_INVOKABLE void retry();

    // The answer that belongs to the legs as they stand, if it has come.
    const TenderPreviewResult* current() const;
    std::optional<SplitPaymentResult> confirmable() const;
    SplitLegSet legSet() const { return splitLegSet(in_.lockedLegs, rows_); }
    const std::vector<SplitRow>& rowList() const { return rows_; }
    // Ends the dialog's pricing: a debounce is cancelled and an answer still in flight is dropped.
    void close();

signals:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void schedulePreview();
    QCoro::Task<> price(std::int64_t generation, bool explicitRetry);
    QString tenderLabel(const QString& method) const;

    SplitPaymentInputs in_;
    SplitPaymentServices svc_;
    std::vector<SplitRow> rows_;
    QTimer debounce_;
    std::int64_t generation_ = 0;
    std::optional<std::pair<std::string, TenderPreviewResult>> lastPriced_;
    std::optional<std::string> failedKey_;
    bool failureReported_ = false;
    bool closed_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::checkout
