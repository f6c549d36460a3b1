/*
 * Runs the customer search behind a picker and answers one customer id, or nothing, through
 * finished. Each changed text starts a read with a higher generation number, and its answer counts
 * only while that number is the newest. Adding a customer waits for a dialog and also ends in
 * finished once there is an id. Both waits can outlast the picker, so they hold the shared alive
 * flag, which the destructor turns false, and test it before touching members again.
 */
#include "features/ticket/presentation/ticket_customer_picker_view_model.h"

#include "core/utils/phone.h"
#include "shared/l10n/app_localizations.h"

namespace glimmerpad::ticket {

TicketCustomerPickerViewModel::TicketCustomerPickerViewModel(Deps deps, const ScreenServices& services, QObject* parent)
    : QObject(parent), deps_(std::move(deps)) {
    services.onLanguageChange(this, [this] { emit changed(); });
}

void TicketCustomerPickerViewModel::load() {
    read(query_, ++generation_);
}

void TicketCustomerPickerViewModel::setQuery(const QString& text) {
    const QString trimmed = text.trimmed();
    // Compared after trimming, so "ann" followed by "ann " asks nothing new.
    if (trimmed == query_)
        return;
    query_ = trimmed;
    // Every change asks again; an answer for an earlier text is dropped.
    read(query_, ++generation_);
    emit changed();
}

QCoro::Task<> TicketCustomerPickerViewModel::read(QString query, quint64 generation) {
    const auto alive = alive_;
    if (!deps_.search)
        co_return;
    state_ = QStringLiteral("loading");
    emit changed();
    // The copy lives in the coroutine's frame, so the callable stays valid if the picker goes away
    // during the wait.
    const auto search = deps_.search;
    try {
        auto found = co_await search(query);
        // The flag comes first because generation_ is itself a member. If load took 1, "an" 2 and
        // "ann" 3, a late answer for 2 stops here.
        if (!*alive || generation != generation_)
            co_return;
        rows_ = std::move(found);
        state_ = QStringLiteral("ready");
    } catch (...) {
        if (!*alive || generation != generation_)
            co_return;
        // A failed list shows an empty area and is not reported.
        rows_.clear();
        state_ = QStringLiteral("failed");
    }
    emit changed();
}

QVariantList TicketCustomerPickerViewModel::rows() const {
    QVariantList out;
    // During a new search rows_ still holds the previous answer, which stays hidden until the
    // state is ready again.
    if (state_ != QLatin1String("ready"))
        return out;
    for (const auto& r : rows_)
        out << QVariantMap{{"id", QVariant::fromValue<qlonglong>(r.id)},
                           {"name", r.name},
                           {"phone", r.phone && !r.phone->isEmpty() ? utils::formatPhone(*r.phone) : QString()}};
    return out;
}

QString TicketCustomerPickerViewModel::addText() const {
    if (query_.isEmpty() || !deps_.addCustomer)
        return {};
    return tr3("Add \"%1\" as new customer", "將「%1」新增為新客戶", "将「%1」新增为新客户").arg(query_);
}

QVariantMap TicketCustomerPickerViewModel::texts() const {
    return {{"title", tr3("Select customer", "選擇客戶", "选择客户")},
            {"hint", tr3("Search by name or phone", "以姓名或電話搜尋", "以姓名或电话搜寻")},
            {"cancel", tr3("Cancel", "取消", "取消")}};
}

void TicketCustomerPickerViewModel::choose(qlonglong customerId) {
    emit finished(QVariant::fromValue<qlonglong>(customerId));
}

void TicketCustomerPickerViewModel::cancel() {
    emit finished(QVariant());
}

void TicketCustomerPickerViewModel::addNew() {
    runAddNew();
}

QCoro::Task<> TicketCustomerPickerViewModel::runAddNew() {
    // adding_ keeps a second press from opening another add while one is waiting.
    if (adding_ || query_.isEmpty() || !deps_.addCustomer)
        co_return;
    const auto alive = alive_;
    adding_ = true;
    std::optional<std::int64_t> added;
    try {
        added = co_await deps_.addCustomer(query_);
    } catch (...) {
    }
    if (!*alive)
        co_return;
    adding_ = false;
    // A cancelled add leaves the picker open.
    if (added)
        emit finished(QVariant::fromValue<qlonglong>(*added));
}

} // namespace glimmerpad::ticket
