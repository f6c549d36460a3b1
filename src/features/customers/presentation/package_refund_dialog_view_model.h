#pragma once

#include "core/utils/timer.h"
#include "features/customers/data/customer_package_repository.h"
#include "shared/ui/screen_services.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace glimmerpad::network {
class MoneyFailureNotifier;
}

namespace glimmerpad::customers {

// What staff chose in the refund dialog: the refund, the commission taken back, the figures the
// primary priced that refund at, and the reason.
struct PackageRefundChoice {
    Money refundAmount;
    Money clawbackAmount;
    Money refundRealFor;
    Money maxRefund;
    std::optional<QString> reason;
};

// The refund dialog of one package: the amount, priced again on the primary 150 ms after the last
// keystroke (only the newest answer counts), checked against the ceiling and the commission cap the
// primary reports. It writes nothing; it closes with true once Refund was pressed.
class PackageRefundDialogViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The package refund opens it")
    Q_PROPERTY(QString amountText READ amountText NOTIFY changed)
    Q_PROPERTY(QString clawbackText READ clawbackText NOTIFY changed)
    Q_PROPERTY(QString reason READ reason NOTIFY changed)
    Q_PROPERTY(QString sellerLine READ sellerLine NOTIFY changed)
    Q_PROPERTY(QVariantList breakdown READ breakdown NOTIFY changed)
    Q_PROPERTY(QString refundError READ refundError NOTIFY changed)
    Q_PROPERTY(QString ceilingLine READ ceilingLine NOTIFY changed)
    Q_PROPERTY(QString cardEstimate READ cardEstimate NOTIFY changed)
    Q_PROPERTY(bool clawbackEnabled READ clawbackEnabled NOTIFY changed)
    Q_PROPERTY(QString clawbackError READ clawbackError NOTIFY changed)
    Q_PROPERTY(QString clawbackHint READ clawbackHint NOTIFY changed)
    Q_PROPERTY(bool oldPrimary READ oldPrimary NOTIFY changed)
    Q_PROPERTY(bool canRetry READ canRetry NOTIFY changed)
    Q_PROPERTY(bool sellerInactive READ sellerInactive NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool canRefund READ canRefund NOTIFY changed)

public:
    using Preview = std::function<QCoro::Task<PackageRefundPreviewDto>(Money refundAmount)>;
    // The words of a refusal the primary sent; empty for one without words of its own.
    using RefusalText = std::function<QString(std::exception_ptr)>;

    PackageRefundDialogViewModel(ScreenServices services, PackageRefundPreviewDto opening, Preview preview,
                                 RefusalText refusalText, network::MoneyFailureNotifier* failures = nullptr,
                                 QObject* parent = nullptr);
    ~PackageRefundDialogViewModel() override;

    QString amountText() const { return amountText_; }
    QString clawbackText() const { return clawbackText_; }
    QString reason() const { return reason_; }
    QString sellerLine() const;
    QVariantList breakdown() const;
    QString refundError() const;
    QString ceilingLine() const;
    // Empty while the estimate is not shown.
    QString cardEstimate() const;
    bool clawbackEnabled() const { return current() && current()->clawbackFor; }
    QString clawbackError() const;
    QString clawbackHint() const;
    bool oldPrimary() const;
    bool canRetry() const { return !current() && failed_ && !loading_; }
    bool sellerInactive() const { return !opening_.sellerActive; }
    bool loading() const { return loading_; }
    bool canRefund() const { return result().has_value(); }
    std::optional<PackageRefundChoice> result() const;
    // How many previews were asked for, for the debounce's tests.
    int previewsAsked() const { return asked_; }

    Q_INVOKABLE void setAmountText(const QString& text);
    Q_INVOKABLE void setClawbackText(const QString& text);
    Q_INVOKABLE void setReason(const QString& text);
    Q_INVOKABLE void retry();
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void cancel();

signals:
    void changed();
    void closed(bool confirmed);

private:
    std::optional<std::int64_t> typedCents() const;
    const PackageRefundPreviewDto* current() const;
    void fetch(std::int64_t cents);
    QCoro::Task<> fetchFlow(std::int64_t cents, int generation);
    void setClawbackFrom(const PackageRefundPreviewDto& preview);

    ScreenServices services_;
    PackageRefundPreviewDto opening_;
    Preview preview_;
    RefusalText refusalText_;
    network::MoneyFailureNotifier* failures_;
    std::unique_ptr<utils::Timer> debounce_;
    QString amountText_;
    QString clawbackText_;
    QString reason_;
    int generation_ = 0;
    std::optional<std::pair<std::int64_t, PackageRefundPreviewDto>> lastGood_;
    bool loading_ = false;
    bool failed_ = false;
    bool programmatic_ = false;
    std::optional<std::int64_t> lastSeen_;
    bool closed_ = false;
    int asked_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::customers
