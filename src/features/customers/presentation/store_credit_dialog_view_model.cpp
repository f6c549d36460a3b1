/*
 * Drives a dialog that sets a customer's store credit to a typed balance and lists the past
 * changes. Construction fills in default ports and starts the history read; edits and filters
 * change members and emit changed, and the rows are rebuilt from the loaded history whenever they
 * are asked for. Saving sends the absolute target through a port, then either closes with the
 * saved flag set or unlocks the form and reports the failure. Both coroutines hold a shared alive
 * flag, which tells them after the await whether the view model still exists.
 */
#include "features/customers/presentation/store_credit_dialog_view_model.h"

#include "core/network/client/api_client.h"
#include "core/network/client/money_failure.h"
#include "core/network/http/api_error.h"
#include "core/observability/obs_event.h"
#include "core/utils/detach.h"
#include "core/utils/money_format.h"
#include "features/customers/presentation/customer_visit_labels.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/failure_text.h"

#include <QLocale>

#include <cmath>

namespace glimmerpad::customers {

namespace {

// These strings go out as option values in typeOptions() and come back through setTypeFilter(),
// which matches on them, so they stay the same in every language.
QString creditFilterName(CreditTypeFilter f) {
    switch (f) {
    case CreditTypeFilter::all: return QStringLiteral("all");
    case CreditTypeFilter::add: return QStringLiteral("add");
    case CreditTypeFilter::deduct: return QStringLiteral("deduct");
    case CreditTypeFilter::redeem: return QStringLiteral("redeem");
    case CreditTypeFilter::refund: return QStringLiteral("refund");
    }
    return QStringLiteral("all");
}

QString creditFilterText(CreditTypeFilter f) {
    switch (f) {
    case CreditTypeFilter::all: return tr3("All Types", "所有類型", "所有类型");
    case CreditTypeFilter::add: return tr3("Add Store Credit", "增加儲值金", "增加储值金");
    case CreditTypeFilter::deduct: return tr3("Deduct Store Credit", "扣除儲值金", "扣除储值金");
    case CreditTypeFilter::redeem: return tr3("Used at Checkout", "結帳使用", "结账使用");
    case CreditTypeFilter::refund: return tr3("Refund", "退款", "退款");
    }
    return {};
}

// The characters as staff see them: a surrogate pair counts once.
int creditVisibleLength(const QString& text) { return int(text.toUcs4().size()); }

// A blank name, or one that is just "…", falls back to the id, as in "customer #42", so the logged
// sentence still tells which customer was meant.
QString creditCustomerRef(const QString& name, std::int64_t id) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || trimmed == QStringLiteral("…"))
        return QStringLiteral("customer #") + QString::number(id);
    return QStringLiteral("customer ") + trimmed;
}

QString creditDollars(Money m) {
    const std::int64_t c = m.cents();
    const std::int64_t a = c < 0 ? -c : c;
    return (c < 0 ? QStringLiteral("-$") : QStringLiteral("$")) + QString::number(a / 100) + u'.' +
           QStringLiteral("%1").arg(a % 100, 2, 10, QLatin1Char('0'));
}

// "12.50": no sign, no grouping.
QString creditPlain(std::int64_t cents) {
    // The sign is lost here, so rows() puts its own in front: -1250 gives "12.50".
    const std::int64_t a = cents < 0 ? -cents : cents;
    return QString::number(a / 100) + u'.' + QStringLiteral("%1").arg(a % 100, 2, 10, QLatin1Char('0'));
}

// Digits, at most one point and two digits after it: the leading part of the text that fits.
QString creditFiltered(const QString& text) {
    // The scan stops at the first character that does not fit instead of skipping it: "12.345"
    // gives "12.34", "1a2" gives "1" and "$5" gives an empty text.
    QString out;
    bool point = false;
    int decimals = 0;
    for (const QChar c : text) {
        // isDigit() also accepts the digits of other scripts; the < 128 test shuts them out.
        if (c.isDigit() && c.unicode() < 128) {
            if (point && decimals == 2)
                break;
            if (point)
                ++decimals;
            out += c;
        } else if (c == u'.' && !point) {
            point = true;
            out += c;
        } else {
            break;
        }
    }
    return out;
}

// amountCents keeps its sign, so a deduction of $5.00 is recorded as -500 while the sentence
// beside it says "deducted".
nlohmann::ordered_json creditActionData(std::int64_t customerId, std::int64_t cents) {
    nlohmann::ordered_json data = nlohmann::ordered_json::object();
    data["action"] = "store_credit_adjusted";
    data["screen"] = "customers";
    data["customerId"] = customerId;
    data["amountCents"] = cents;
    return data;
}

} // namespace

// An entry of another type than adjust, redeem or refund shows under "all" alone, though
// creditEntryTypeLabel() still labels it by the sign of its amount.
bool creditEntryMatches(CreditTypeFilter filter, const StoreCreditHistoryEntryDto& entry) {
    switch (filter) {
    case CreditTypeFilter::all: return true;
    case CreditTypeFilter::add: return entry.type == u"adjust" && !entry.amount.isNegative();
    case CreditTypeFilter::deduct: return entry.type == u"adjust" && entry.amount.isNegative();
    case CreditTypeFilter::redeem: return entry.type == u"redeem";
    case CreditTypeFilter::refund: return entry.type == u"refund";
    }
    return true;
}

QString creditEntryTypeLabel(const StoreCreditHistoryEntryDto& entry) {
    if (entry.type == u"redeem")
        return creditFilterText(CreditTypeFilter::redeem);
    if (entry.type == u"refund")
        return creditFilterText(CreditTypeFilter::refund);
    return creditFilterText(entry.amount.isNegative() ? CreditTypeFilter::deduct : CreditTypeFilter::add);
}

std::optional<Money> creditTarget(const QString& text) {
    const QString t = text.trimmed();
    bool ok = false;
    const double dollars = t.toDouble(&ok);
    // NaN compares false with both bounds, so it takes the isfinite() test to turn it away. Zero
    // is a valid target, and the upper bound itself is still accepted.
    if (!ok || !std::isfinite(dollars) || dollars < 0 || dollars > 9999999.99)
        return std::nullopt;
    return Money::fromDollarsChecked(dollars);
}

StoreCreditDialogViewModel::StoreCreditDialogViewModel(ScreenServices services, std::int64_t customerId, QString customerName,
                                                       Money current, Ports ports, QObject* parent)
    : QObject(parent), services_(std::move(services)), customerId_(customerId), customerName_(std::move(customerName)),
      current_(current), ports_(std::move(ports)), amountText_(creditPlain(current.cents())),
      rangePicker_(new DateRangePickerModel(this)) {
    // A port the caller has set is kept. The defaults capture a copy of the services instead of
    // this, and ask for the client at each call, not once at construction.
    if (!ports_.setCredit) {
        const ScreenServices s = services_;
        ports_.setCredit = [s](std::int64_t id, QString reason, Money target) {
            return CustomerMembershipRepository(s.requireClient()).setStoreCredit(id, std::move(reason), target);
        };
    }
    if (!ports_.history) {
        const ScreenServices s = services_;
        ports_.history = [s](std::int64_t id) { return CustomerMembershipRepository(s.requireClient()).fetchStoreCreditHistory(id); };
    }
    rangePicker_->setFirstSelectable(QDate(2000, 1, 1));
    // A result without both ends leaves the current range as it is; going back to all time is done
    // by clearRange().
    connect(rangePicker_, &DateRangePickerModel::finished, this, [this](const QVariant& start, const QVariant& end) {
        if (start.isValid() && end.isValid())
            setRange(start.toDate(), end.toDate());
    });
    // Labels are translated when they are read, so after a language change it is enough to make
    // the bindings read again.
    services_.onLanguageChange(this, [this] { emit changed(); });
    // Started last because the coroutine runs up to its first suspension inside this call, and by
    // then the ports and the picker must be in place.
    utils::detach(loadHistory(), [](std::exception_ptr) {});
}

// The coroutines share this bool, so they can still read it after the object itself is gone.
StoreCreditDialogViewModel::~StoreCreditDialogViewModel() { *alive_ = false; }

QCoro::Task<> StoreCreditDialogViewModel::loadHistory() {
    // Copied into the coroutine frame before the await: the flag must be readable without this,
    // and the copied port keeps its captures alive while the call is pending.
    const auto alive = alive_;
    const FetchHistory fetch = ports_.history;
    const std::int64_t id = customerId_;
    std::optional<std::vector<StoreCreditHistoryEntryDto>> entries;
    try {
        entries = co_await fetch(id);
    } catch (...) {
    }
    if (!*alive)
        co_return;
    // A failed read leaves history_ without a value; the flag is what moves historyState() on from
    // "loading" to "empty".
    historyFailed_ = !entries.has_value();
    history_ = std::move(entries);
    emit changed();
}

QString StoreCreditDialogViewModel::memoCounter() const {
    return QString::number(creditVisibleLength(memo_)) + QStringLiteral("/") + QString::number(kMemoLimit);
}

QString StoreCreditDialogViewModel::currentText() const { return utils::formatMoney(current_.dollars()); }

// Text that cannot be read counts as no change, which keeps canSave() false. With a balance of
// $20.00, "25" gives $25.00, while an empty field gives $20.00 again.
Money StoreCreditDialogViewModel::target() const { return creditTarget(amountText_).value_or(current_); }

QString StoreCreditDialogViewModel::newText() const { return utils::formatMoney(target().dollars()); }

bool StoreCreditDialogViewModel::targetDiffers() const { return target() != current_; }

QString StoreCreditDialogViewModel::typeFilterText() const { return creditFilterText(filter_); }

QVariantList StoreCreditDialogViewModel::typeOptions() const {
    QVariantList out;
    for (CreditTypeFilter f : {CreditTypeFilter::all, CreditTypeFilter::add, CreditTypeFilter::deduct, CreditTypeFilter::redeem,
                               CreditTypeFilter::refund})
        out << QVariantMap{{QStringLiteral("value"), creditFilterName(f)},
                           {QStringLiteral("label"), creditFilterText(f)},
                           {QStringLiteral("current"), f == filter_}};
    return out;
}

QString StoreCreditDialogViewModel::rangeLabel() const {
    // The two ends are set together in setRange() and reset together in clearRange().
    if (!rangeStart_ || !rangeEnd_)
        return tr3("All Time", "所有時間", "所有时间");
    return customerEnglishDate(QDateTime(*rangeStart_, QTime(0, 0))) + QString::fromUtf8(" – ") +
           customerEnglishDate(QDateTime(*rangeEnd_, QTime(0, 0)));
}

QString StoreCreditDialogViewModel::historyState() const {
    // With neither entries nor a failure the read is still pending. After that "empty" covers
    // three cases: no history, a failed read, and filters that hide every entry.
    if (!history_ && !historyFailed_)
        return QStringLiteral("loading");
    return rows().isEmpty() ? QStringLiteral("empty") : QStringLiteral("rows");
}

QVariantList StoreCreditDialogViewModel::rows() const {
    QVariantList out;
    if (!history_)
        return out;
    for (const StoreCreditHistoryEntryDto& e : *history_) {
        if (!creditEntryMatches(filter_, e))
            continue;
        // Whole days are compared and both ends are included, so a range that ends on the 3rd
        // keeps an entry made at 23:59 that day.
        const QDate day = e.createdAt.date();
        if (rangeStart_ && rangeEnd_ && (day < *rangeStart_ || day > *rangeEnd_))
            continue;
        const QString reason = e.reason.value_or(QString()).trimmed();
        // Zero counts as plus here, in line with the add filter and the type label.
        const bool plus = !e.amount.isNegative();
        // The earlier balance is not read from the entry but worked out: 50.00 after a change of
        // -12.50 shows as a step from 62.50 to 50.00.
        out << QVariantMap{{QStringLiteral("id"), qint64(e.id)},
                           {QStringLiteral("when"), customerEnglishDate(e.createdAt) + u' ' + customerEnglishTime(e.createdAt)},
                           {QStringLiteral("type"), creditEntryTypeLabel(e)},
                           {QStringLiteral("details"), reason.isEmpty() ? QStringLiteral("-") : reason},
                           {QStringLiteral("staff"), e.staffName ? *e.staffName : tr3("System", "系統", "系统")},
                           {QStringLiteral("amount"), (plus ? QStringLiteral("+") : QStringLiteral("-")) + creditPlain(e.amount.cents())},
                           {QStringLiteral("plus"), plus},
                           {QStringLiteral("balance"), utils::formatMoney((e.balanceAfter - e.amount).dollars()) +
                                                           QString::fromUtf8(" → ") + utils::formatMoney(e.balanceAfter.dollars())}};
    }
    return out;
}

void StoreCreditDialogViewModel::setAmountText(const QString& text) {
    const QString kept = creditFiltered(text);
    // The comparison is made with the filtered text, so a keystroke that is filtered away emits
    // nothing.
    if (kept == amountText_)
        return;
    amountText_ = kept;
    emit changed();
}

void StoreCreditDialogViewModel::setMemo(const QString& text) {
    QString kept = text;
    // Counted and cut in code points, so a surrogate pair is never split: 200 emoji that take two
    // QChars each are all kept, although QString counts 400.
    const QList<uint> chars = text.toUcs4();
    if (chars.size() > kMemoLimit)
        kept = QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()), kMemoLimit);
    if (kept == memo_)
        return;
    memo_ = kept;
    emit changed();
}

void StoreCreditDialogViewModel::setTypeFilter(const QString& name) {
    for (CreditTypeFilter f : {CreditTypeFilter::all, CreditTypeFilter::add, CreditTypeFilter::deduct, CreditTypeFilter::redeem,
                               CreditTypeFilter::refund})
        if (creditFilterName(f) == name && f != filter_) {
            filter_ = f;
            emit changed();
        }
}

void StoreCreditDialogViewModel::clearRange() {
    rangeStart_.reset();
    rangeEnd_.reset();
    emit changed();
}

void StoreCreditDialogViewModel::setRange(const QDate& start, const QDate& end) {
    // An invalid or reversed range is dropped whole and the old one stays; equal ends are allowed
    // and mean one day.
    if (!start.isValid() || !end.isValid() || end < start)
        return;
    rangeStart_ = start;
    rangeEnd_ = end;
    emit changed();
}

void StoreCreditDialogViewModel::openRangePicker() {
    // Taken afresh at each opening, so a dialog left open past midnight works with the new day,
    // which is also passed on as the last selectable one.
    const QDate today = services_.now().date();
    rangePicker_->setToday(today);
    rangePicker_->setLastSelectable(today);
    rangePicker_->open(rangeStart_ ? QVariant(*rangeStart_) : QVariant(), rangeEnd_ ? QVariant(*rangeEnd_) : QVariant());
}

// The task's result is dropped here; the outcome reaches the screen through the signals and the
// toasts.
void StoreCreditDialogViewModel::saveBalance() { utils::detach(save(), [](std::exception_ptr) {}); }

void StoreCreditDialogViewModel::logAdjusted(Money applied) const {
    if (!ports_.userAction)
        return;
    // The balance is already saved at this point, so an exception from the action must not get
    // into save(), where it would skip the toast and the closing.
    try {
        // The direction is put into words and the amount made positive: -500 reads "deducted
        // $5.00".
        const QString sentence = QStringLiteral("Adjusted store credit for ") + creditCustomerRef(customerName_, customerId_) +
                                 QStringLiteral(": ") + (applied.isNegative() ? QStringLiteral("deducted") : QStringLiteral("added")) +
                                 u' ' + creditDollars(applied.isNegative() ? Money::fromCents(-applied.cents()) : applied);
        ports_.userAction(creditActionData(customerId_, applied.cents()), sentence.toStdString());
    } catch (...) {
    }
}

QCoro::Task<bool> StoreCreditDialogViewModel::save() {
    // Also stops a second press while a save is running, since canSave() is false as long as
    // saving_ is set.
    if (!canSave())
        co_return false;
    const auto alive = alive_;
    // Read before the await, so edits made while the request runs do not change what is sent.
    const Money targetBalance = target();
    const std::int64_t id = customerId_;
    const QString reason = memo_.trimmed();
    const SetCredit setCredit = ports_.setCredit;
    // Used after the await without a look at the alive flag, so that a failure is announced even
    // when the dialog is gone; the notifier therefore has to outlive the request.
    network::MoneyFailureNotifier* failures = ports_.failures;
    saving_ = true;
    emit changed();
    std::exception_ptr failure;
    StoreCreditResult result;
    try {
        result = co_await setCredit(id, reason, targetBalance);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        // The balance was saved even if the dialog has gone, so the answer is still true.
        if (!*alive)
            co_return true;
        // The logged change is the one in the reply, not a difference worked out here from
        // current_; a reply without it leaves no breadcrumb.
        if (result.applied)
            logAdjusted(*result.applied);
        // Set before close(), which emits it. saving_ stays true on this path, so no further save
        // can start.
        saved_ = true;
        if (services_.toast)
            services_.toast->success(tr3("Store credit updated", "店鋪積分已更新", "店铺积分已更新"));
        close();
        co_return true;
    }
    // This one refusal gets its own event and its own wording; other failures go to the notifier
    // when there is one.
    const bool insufficient =
        network::replyStatus(failure) == 409 && network::replyCode(failure) == "store_credit_insufficient";
    if (insufficient) {
        obs::ObsEventDraft draft;
        draft.type = "error";
        draft.severity = obs::ObsSeverity::error;
        std::string what = "unknown";
        try {
            // Rethrown to get at the message; an exception not derived from std::exception leaves
            // "unknown".
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        draft.message = "StoreCreditDialog._save failed: " + what;
        draft.context["status"] = 409;
        draft.context["customerId"] = id;
        draft.error = failure;
        services_.file(std::move(draft));
    } else if (failures) {
        failures->report(network::classifyMoneyFailure(failure, "customer.storeCredit"));
    }
    if (!*alive)
        co_return false;
    // Unlocks the form with the typed amount and memo still in place, so staff can try again.
    saving_ = false;
    emit changed();
    if (services_.toast) {
        // A notifier has already been told of any other failure, so the general toast is left for
        // the case without one, and the same failure is not shown twice.
        if (insufficient)
            services_.toast->error(tr3("Deduction exceeds current balance — nothing was deducted",
                                       "扣除金額超過當前餘額，未進行任何扣款", "扣除金额超过当前余额，未进行任何扣款"));
        else if (!failures)
            services_.toast->error(errorTextForStaff(failure));
    }
    co_return false;
}

void StoreCreditDialogViewModel::close() {
    // Emits closed once at most, so the call from save() does nothing if staff closed the dialog
    // while the request was running.
    if (closed_)
        return;
    closed_ = true;
    emit closed(saved_);
}

} // namespace glimmerpad::customers
