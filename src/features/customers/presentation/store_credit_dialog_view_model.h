#pragma once

#include "features/customers/data/customer_membership_repository.h"
#include "shared/ui/date_range_picker.h"
#include "shared/ui/screen_services.h"

#include <QDate>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>

namespace glimmerpad::network {
class MoneyFailureNotifier;
}

namespace glimmerpad::customers {

// Which entries of the store credit history show.
enum class CreditTypeFilter { all, add, deduct, redeem, refund };

// Whether an entry shows under a filter: add and deduct are adjustments of 0 or more and below 0.
bool creditEntryMatches(CreditTypeFilter filter, const StoreCreditHistoryEntryDto& entry);
// What an entry was, in the active language: used at checkout, a refund, or credit added or deducted.
QString creditEntryTypeLabel(const StoreCreditHistoryEntryDto& entry);
// The staff member's text of a target: trimmed and read as dollars; none when it cannot be read.
std::optional<Money> creditTarget(const QString& text);

// Setting one customer's store credit to a new balance, with a memo, over the history of the
// balance with its type and day filters. It sends the target, never a difference; the primary
// works out the change. The dialog closes with true once a balance was saved.
class StoreCreditDialogViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The customers screen opens it")
    Q_PROPERTY(QString amountText READ amountText NOTIFY changed)
    Q_PROPERTY(QString memo READ memo NOTIFY changed)
    Q_PROPERTY(QString memoCounter READ memoCounter NOTIFY changed)
    Q_PROPERTY(QString currentText READ currentText NOTIFY changed)
    Q_PROPERTY(QString newText READ newText NOTIFY changed)
    Q_PROPERTY(bool canSave READ canSave NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(QString typeFilterText READ typeFilterText NOTIFY changed)
    Q_PROPERTY(QVariantList typeOptions READ typeOptions NOTIFY changed)
    Q_PROPERTY(QString rangeLabel READ rangeLabel NOTIFY changed)
    // "loading", "empty" or "rows".
    Q_PROPERTY(QString historyState READ historyState NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(glimmerpad::DateRangePickerModel* rangePicker READ rangePicker CONSTANT)

public:
    static constexpr int kMemoLimit = 200;
    using SetCredit = std::function<QCoro::Task<StoreCreditResult>(std::int64_t customerId, QString reason, Money target)>;
    using FetchHistory = std::function<QCoro::Task<std::vector<StoreCreditHistoryEntryDto>>(std::int64_t customerId)>;
    // Records a user-action breadcrumb: its data and its sentence.
    using UserAction = std::function<void(nlohmann::ordered_json data, std::string sentence)>;

    struct Ports {
        SetCredit setCredit;       // the primary's store credit route unless set
        FetchHistory history;      // the primary's history route unless set
        network::MoneyFailureNotifier* failures = nullptr; // the main screen's failure toasts; none: a toast of its own
        UserAction userAction;     // dropped when empty
    };

    StoreCreditDialogViewModel(ScreenServices services, std::int64_t customerId, QString customerName, Money current,
                               Ports ports, QObject* parent = nullptr);
    ~StoreCreditDialogViewModel() override;

    QString amountText() const { return amountText_; }
    QString memo() const { return memo_; }
    QString memoCounter() const;
    QString currentText() const;
    QString newText() const;
    Money target() const;
    bool targetDiffers() const;
    bool canSave() const { return targetDiffers() && !saving_; }
    bool saving() const { return saving_; }
    CreditTypeFilter typeFilter() const { return filter_; }
    QString typeFilterText() const;
    QVariantList typeOptions() const;
    QString rangeLabel() const;
    QString historyState() const;
    QVariantList rows() const;
    DateRangePickerModel* rangePicker() const { return rangePicker_; }
    bool saved() const { return saved_; }

    // The field keeps digits, one point and two decimals (the QML filter does the same).
    Q_INVOKABLE void setAmountText(const QString& text);
    // Kept to 200 characters as staff see them.
    Q_INVOKABLE void setMemo(const QString& text);
    // "all", "add", "deduct", "redeem" or "refund".
    Q_INVOKABLE void setTypeFilter(const QString& name);
    Q_INVOKABLE void clearRange();
    void setRange(const QDate& start, const QDate& end);
    Q_INVOKABLE void openRangePicker();
    Q_INVOKABLE void saveBalance();
    QCoro::Task<bool> save();
    Q_INVOKABLE void close();

signals:
    void changed();
    void closed(bool saved);

private:
    QCoro::Task<> loadHistory();
    void logAdjusted(Money applied) const;

    ScreenServices services_;
    std::int64_t customerId_;
    QString customerName_;
    Money current_;
    Ports ports_;
    QString amountText_;
    QString memo_;
    bool saving_ = false;
    bool saved_ = false;
    bool closed_ = false;
    CreditTypeFilter filter_ = CreditTypeFilter::all;
    std::optional<QDate> rangeStart_;
    std::optional<QDate> rangeEnd_;
    std::optional<std::vector<StoreCreditHistoryEntryDto>> history_;
    bool historyFailed_ = false;
    DateRangePickerModel* rangePicker_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::customers
