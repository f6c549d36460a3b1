/*
 * Keeps the customer, date range, search and page of a visits list, and turns each accepted change
 * of them into a new page fetch through refetch(). The getters hold no copy of the result: they
 * work out rows, messages and page buttons from the query's present value whenever changed makes
 * the view read them again. Typed text and the search in force are kept apart, with a timer
 * between them. The detail drawer runs beside this as a coroutine, and drawerTicket_ tells both it
 * and print() which visit the open drawer belongs to.
 */
#include "features/customers/presentation/customer_visits_view_model.h"

#include "core/utils/date_time_text.h"
#include "core/models/payment_method_label.h"

#include "core/models/data_domain.h"
#include "core/observability/obs_event.h"
#include "core/printing/receipt_service.h"
#include "core/utils/money_format.h"
#include "features/customers/data/customer_list_logic.h"
#include "features/customers/data/customer_spend_repository.h"
#include "features/customers/presentation/customer_dialogs.h"
#include "features/customers/presentation/customer_visit_detail_view_model.h"
#include "features/customers/presentation/customer_visit_labels.h"
#include "features/customers/presentation/customers_screen_support.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/kit_dialogs.h"

#include <QLocale>

#include <algorithm>

namespace glimmerpad::customers {

namespace {

QString visitsGrouped(qint64 n) { return QLocale(QLocale::English, QLocale::UnitedStates).toString(n); }

QDateTime visitsDayStart(const QDate& d) { return QDateTime(d, QTime(0, 0)); }

} // namespace

QString visitsRangeLabel(const QDate& from, const QDate& to) {
    const QDateTime a = visitsDayStart(from), b = visitsDayStart(to);
    // The first date drops its year when the second one carries the same year.
    const QString first = from.year() == to.year() ? dateTimeText(a, DateTimePattern::MonthDay, AppLanguage::English)
                                                   : customerEnglishDate(a);
    return first + QStringLiteral(" - ") + customerEnglishDate(b);
}

CustomerVisitsViewModel::CustomerVisitsViewModel(ScreenServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)),
      query__(new QueryOf<CustomerVisitsPageDto>(QStringLiteral("customerVisits"), this)),
      rangePicker_(new DateRangePickerModel(this)) {
    rangePicker_->setFirstSelectable(QDate(2000, 1, 1));
    // A finish without both dates leaves the range as it is.
    connect(rangePicker_, &DateRangePickerModel::finished, this, [this](const QVariant& start, const QVariant& end) {
        if (start.isValid() && end.isValid())
            setRange(start.toDate(), end.toDate());
    });
    // Single shot, and start() on a running timer begins the wait again, so keys typed less than
    // 300 ms apart lead to one search.
    debounce_.setSingleShot(true);
    debounce_.setInterval(300);
    connect(&debounce_, &QTimer::timeout, this, &CustomerVisitsViewModel::flushSearch);
    query__->watch(services_, {models::DataDomain::membership});
    // The getters read the query's value, so a change of the query is a change of this object too.
    connect(query__, &Query::changed, this, &CustomerVisitsViewModel::changed);
    // The texts are built when read, so telling the view to read again is enough to switch their
    // language.
    services_.onLanguageChange(this, [this] { emit changed(); });
}

// Coroutines still waiting hold their own reference to this flag, so they can read it after the
// object is gone.
CustomerVisitsViewModel::~CustomerVisitsViewModel() { *alive_ = false; }

void CustomerVisitsViewModel::showCustomer(std::optional<qint64> customerId) {
    // A search still waiting for its pause belongs to the previous customer and must not run for
    // this one.
    debounce_.stop();
    customerId_ = customerId;
    const QDate today = services_.now().date();
    from_ = QDate(today.year(), 1, 1);
    to_ = today;
    searchText_.clear();
    query_.clear();
    page_ = 1;
    // Another customer's visits: a drawer still open goes.
    if (drawer_)
        drawer_->close();
    // Reset here and not left to visitFlow(), which resumes only when its dialog has answered.
    // From now on openVisit() accepts a visit again, and visitFlow() finds that the ticket is no
    // longer its own.
    drawerTicket_.reset();
    refetch();
}

// A snapshot of what is asked for. Both dates are always set, as midnight of their day, and
// refetch() relies on that when it reads them. The customer is 0 when there is none, a case
// refetch() handles before it asks for a key.
CustomerVisitsKey CustomerVisitsViewModel::key() const {
    CustomerVisitsKey k;
    k.customerId = customerId_.value_or(0);
    k.from = visitsDayStart(from_);
    k.to = visitsDayStart(to_);
    k.query = query_;
    k.page = page_;
    return k;
}

void CustomerVisitsViewModel::refetch() {
    // Without a customer there is nothing to ask for, so the fetch is emptied and no reload is
    // started.
    if (!customerId_) {
        query__->setFetch({});
        emit changed();
        return;
    }
    const ScreenServices s = services_;
    const CustomerVisitsKey k = key();
    // The services and key are copied, so a fetch under way keeps the key it started with. They go
    // in as parameters of the inner lambda and not as its captures: parameters are copied into the
    // coroutine's frame, while captures would die with the temporary lambda at the first
    // suspension.
    query__->setFetch([s, k]() {
        return [](std::decay_t<decltype(s)> s, std::decay_t<decltype(k)> k) -> QCoro::Task<CustomerVisitsPageDto> {
            CustomerMembershipRepository repository(s.requireClient());
            co_return co_await repository.fetchVisits(k.customerId, k.from->date(), k.to->date(), k.query, k.offset());
        }(s, k);
    });
    query__->reload();
    emit changed();
}

// Stores the text and announces it at once so the field follows the typing; query_, and with it
// the rows, waits for the timer.
void CustomerVisitsViewModel::setSearchText(const QString& text) {
    searchText_ = text;
    debounce_.start();
    emit changed();
}

void CustomerVisitsViewModel::flushSearch() {
    // When called directly, the timer may still be running and would fetch the same search a
    // second time. The page goes back to 1 because the old page number may not exist in the new
    // result.
    debounce_.stop();
    query_ = searchText_.trimmed();
    page_ = 1;
    refetch();
}

void CustomerVisitsViewModel::setRange(const QDate& from, const QDate& to) {
    // A reversed range is ignored without a signal; from and to on the same day are a valid range
    // of one day.
    if (!from.isValid() || !to.isValid() || to < from)
        return;
    from_ = from;
    to_ = to;
    page_ = 1;
    refetch();
}

void CustomerVisitsViewModel::openRangePicker() {
    const QDate today = services_.now().date();
    rangePicker_->setToday(today);
    rangePicker_->setLastSelectable(std::max(to_, today));
    rangePicker_->open(from_, to_);
}

void CustomerVisitsViewModel::setPage(int page) {
    // Pages count from 1, and asking for the page already shown does not fetch again.
    if (page < 1 || page == page_)
        return;
    page_ = page;
    refetch();
}

QString CustomerVisitsViewModel::state() const {
    // A value wins over a failure: "error" shows only while there is no value to show.
    const auto& value = query__->value();
    if (!value)
        return query__->failed() ? QStringLiteral("error") : QStringLiteral("loading");
    return value->rows.empty() ? QStringLiteral("empty") : QStringLiteral("rows");
}

QString CustomerVisitsViewModel::message() const {
    const QString s = state();
    if (s == u"error")
        return tr3("We couldn't load the visits. Check the connection and try again.",
                   "無法載入到店紀錄，請檢查連線後再試。", "无法载入到店纪录，请检查连接后再试。");
    // Looks at the search in force and not at the text in the field, so the message fits the
    // result even while staff are typing.
    if (s == u"empty")
        return query_.isEmpty()
                   ? tr3("No visits in this period.", "這段期間沒有到店紀錄。", "这段期间没有到店纪录。")
                   : tr3("No visits match your search.", "沒有符合搜尋的到店紀錄。", "没有符合搜寻的到店纪录。");
    return {};
}

QVariantList CustomerVisitsViewModel::rows() const {
    QVariantList out;
    const auto& value = query__->value();
    if (!value)
        return out;
    for (const CustomerVisitRowDto& r : value->rows) {
        QVariantMap m;
        m[QStringLiteral("ticketId")] = qint64(r.ticketId);
        m[QStringLiteral("date")] = customerEnglishDate(r.visitDate);
        m[QStringLiteral("services")] = r.serviceNames.join(QStringLiteral(" + "));
        m[QStringLiteral("staff")] = visitStaffLabel(r.staffNames);
        // A guest visit was paid by someone else, so it names the payer and leaves the total
        // empty; an own visit shows its method and amount.
        m[QStringLiteral("payBy")] = r.isGuestVisit ? visitPaidByLabel(r.paidBy) : visitPayByLabel(r.payMethods);
        m[QStringLiteral("total")] = r.isGuestVisit ? QString() : utils::formatMoney(r.totalAmount.dollars());
        m[QStringLiteral("guest")] = r.isGuestVisit;
        out << m;
    }
    return out;
}

int CustomerVisitsViewModel::pageCount() const {
    const auto& value = query__->value();
    // A negative total is raised to 0 before the cast, which would otherwise turn -1 into a huge
    // unsigned count. Until a value arrives there is one page.
    return value ? customerPageCount(std::size_t(std::max<std::int64_t>(0, value->total))) : 1;
}

QString CustomerVisitsViewModel::paginationText() const {
    const auto& value = query__->value();
    if (!value || value->rows.empty())
        return {};
    const qint64 total = value->total;
    // With twenty to a page, page 3 of 45 visits starts at 2 * 20 + 1 = 41 and ends at min(60, 45)
    // = 45.
    const qint64 start = qint64(page_ - 1) * kCustomerPageSize + 1;
    const qint64 end = std::min<qint64>(qint64(page_) * kCustomerPageSize, total);
    // The end is never below the start, even if the total is smaller than the page asked for would
    // need.
    const QString a = visitsGrouped(start), b = visitsGrouped(std::max(start, end)), n = visitsGrouped(total);
    return tr3(QStringLiteral("%1–%2 of %3").arg(a, b, n), QStringLiteral("%1–%2／共 %3").arg(a, b, n),
               QStringLiteral("%1–%2／共 %3").arg(a, b, n));
}

QVariantList CustomerVisitsViewModel::pageButtons() const {
    QVariantList out;
    // A single page needs no buttons, and neither do the loading, error and empty states.
    if (state() != u"rows" || pageCount() <= 1)
        return out;
    for (int p : customerPageButtons(page_, pageCount()))
        out << p;
    return out;
}

// The pointer leads into the query's current value, so use it at once and do not keep it across a
// co_await or a reload. Null means the ticket is not on the page shown.
const CustomerVisitRowDto* CustomerVisitsViewModel::rowOf(std::int64_t ticketId) const {
    const auto& value = query__->value();
    if (!value)
        return nullptr;
    for (const auto& r : value->rows)
        if (r.ticketId == ticketId)
            return &r;
    return nullptr;
}

void CustomerVisitsViewModel::openVisit(qint64 ticketId) {
    const CustomerVisitRowDto* row = rowOf(ticketId);
    // A ticket that is not on this page has no row and still opens; the guest check can only speak
    // for rows at hand.
    if ((row != nullptr && row->isGuestVisit) || drawerTicket_ || ticketId <= 0)
        return;
    // Not awaited. A QCoro task runs at once up to its first suspension, so drawerTicket_ is
    // already set when this returns and a second tap is refused.
    visitFlow(ticketId);
}

// Lives as long as the drawer: makes its view-model, marks the ticket as open, waits for the
// dialog's answer, then cleans up and passes on a request for the full ticket.
QCoro::Task<> CustomerVisitsViewModel::visitFlow(std::int64_t ticketId) {
    KitDialogs* dialogs = services_.dialogs;
    if (!dialogs)
        co_return;
    // Taken before the wait, because this object may be destroyed during it.
    const auto alive = alive_;
    FetchTicket fetch = fetchTicket_;
    if (!fetch) {
        const ScreenServices s = services_;
        fetch = [s](std::int64_t id) { return fetchVisitTicket(s.requireClient(), id); };
    }
    // A child of this object, so it may be deleted while the dialog is awaited; the QPointer then
    // reads null.
    QPointer<CustomerVisitDetailViewModel> drawer = new CustomerVisitDetailViewModel(services_, ticketId, std::move(fetch), this);
    connect(drawer, &CustomerVisitDetailViewModel::printRequested, this, [this, ticketId] { print(ticketId); });
    drawer_ = drawer;
    drawerTicket_ = ticketId;
    const QVariant answer =
        co_await dialogs->showAt(customerDialogUrl("CustomerVisitDetailDrawer.qml"), customersDialogProperties(drawer));
    // Touches the local pointer only, so it can come before the check of the flag.
    if (drawer)
        drawer->deleteLater();
    if (!*alive)
        co_return;
    // showCustomer() may have reset the ticket, and another drawer may have opened since; that
    // drawer's state must stay.
    if (drawerTicket_ == ticketId) {
        drawerTicket_.reset();
        drawer_.clear();
    }
    // A valid answer is the id of the ticket to open in full; closing the drawer without that
    // request gives none.
    if (answer.isValid() && !answer.isNull())
        emit openTicketRequested(answer.toLongLong());
}

QCoro::Task<> CustomerVisitsViewModel::print(std::int64_t ticketId) {
    if (!print_)
        co_return;
    const auto alive = alive_;
    // A copy, so the callable lives through the await even if setPrintReceipt() replaces the
    // member meanwhile.
    const PrintReceipt print = print_;
    QString code;
    std::exception_ptr failure;
    // Only a receipt print failure is turned into a report and a toast; any other exception leaves
    // through the task.
    try {
        co_await print(ticketId);
    } catch (const printing::ReceiptPrintException& e) {
        code = e.code();
        failure = std::current_exception();
    }
    if (failure) {
        obs::ObsEventDraft draft;
        draft.type = "error";
        draft.severity = obs::ObsSeverity::warning;
        draft.message = "VisitDetailDrawer print failed: " + code.toStdString();
        draft.context["kind"] = "ReceiptPrintException";
        draft.context["ticketId"] = ticketId;
        draft.error = failure;
        services_.file(std::move(draft));
    }
    // The outcome is toasted only while the drawer of this very ticket is open; the report above
    // is filed for a closed drawer as well.
    if (!*alive || drawerTicket_ != ticketId || !services_.toast)
        co_return;
    if (!failure)
        services_.toast->success(tr3("Reprint Receipt", "重印收據", "重印收据"));
    else
        services_.toast->error(printing::printFailureText(activeLanguage(), failure));
}

} // namespace glimmerpad::customers
