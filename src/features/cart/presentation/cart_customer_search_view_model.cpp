/*
 * Holds the state of a customer search and runs its asynchronous actions. Typing starts a search
 * whose answer counts only while its generation is the newest. Choosing and adding meet in
 * runSelect, which runs the alerts and then either changes the cart or, without a change callback,
 * keeps the choice; the picker path changes the cart directly. The busy flag keeps the invokable
 * actions from overlapping but does not block typing. Coroutines hold a copy of the alive flag to
 * learn after an await whether the object still exists.
 */
#include "features/cart/presentation/cart_customer_search_view_model.h"

#include "core/utils/name_utils.h"
#include "core/utils/phone.h"
#include "shared/l10n/app_localizations.h"

#include <QDebug>

namespace glimmerpad::checkin {

CartCustomerSearchViewModel::CartCustomerSearchViewModel(Deps deps, QObject* parent)
    : QObject(parent), deps_(std::move(deps)) {}

void CartCustomerSearchViewModel::setQuery(const QString& query) {
    if (query == query_)
        return;
    query_ = query;
    // Raised for blank text too, so a search still running for the old text cannot refill the
    // emptied list. On a new object, typing "an" and then "ann" gives generations 1 and 2, and the
    // answer to 1 is dropped even if it arrives last.
    const int generation = ++generation_;
    const QString text = query.trimmed();
    results_.clear();
    status_ = text.isEmpty() || !deps_.search ? Status::Idle : Status::Loading;
    emit changed();
    if (status_ == Status::Loading)
        runSearch(text, generation);
}

QCoro::Task<> CartCustomerSearchViewModel::runSearch(QString text, int generation) {
    // The copy keeps the shared flag readable after the destructor has set it to false, when no
    // member may be touched any more.
    auto alive = alive_;
    std::vector<models::CustomerDto> found;
    bool failed = false;
    try {
        found = co_await deps_.search(text);
    } catch (...) {
        failed = true;
    }
    // Only the newest query's answer is shown.
    if (!*alive || generation != generation_)
        co_return;
    results_ = std::move(found);
    status_ = failed ? Status::Failed : Status::Ready;
    emit changed();
}

QVariantList CartCustomerSearchViewModel::results() const {
    QVariantList out;
    // This cap and the one in select() must stay equal, because the index chosen refers to this
    // list: with 8 matches, index 4 is accepted and index 5 is ignored.
    for (std::size_t k = 0; k < results_.size() && k < 5; ++k) {
        const auto& c = results_[k];
        out.push_back(QVariantMap{{"name", c.name},
                                  {"initials", utils::initialsOf(c.name)},
                                  {"phone", utils::formatPhone(c.phone.value_or(QString()))},
                                  {"allergy", !c.allergyNotes.isEmpty()},
                                  {"vip", models::CustomerUiModel::fromDto(c).isVip}});
    }
    return out;
}

QString CartCustomerSearchViewModel::addText() const {
    const QString text = query_.trimmed();
    if (text.isEmpty())
        return tr3("Add new customer", "新增客戶", "新增客户");
    return tr3("Add \"", "將「", "将「") + text + tr3("\" as new customer", "」新增為新客戶", "」新增为新客户");
}

void CartCustomerSearchViewModel::select(int index) {
    if (busy_ || index < 0 || index >= static_cast<int>(std::min<std::size_t>(results_.size(), 5)))
        return;
    runSelect(results_[static_cast<std::size_t>(index)]);
}

// Takes the customer by value: select() passes an element of results_, and typing during an await
// clears that list.
QCoro::Task<bool> CartCustomerSearchViewModel::runSelect(models::CustomerDto customer) {
    auto alive = alive_;
    busy_ = true;
    emit changed();
    bool landed = false;
    try {
        bool go = true;
        if (deps_.alerts)
            go = co_await deps_.alerts(customer.id);
        // The alive flag is tested first, since the alerts may outlast this object and deps_ is
        // one of its members.
        if (*alive && go && !deps_.change) {
            chosen_ = customer;
            landed = true;
        } else if (*alive && go) {
            const CartCustomerChange changed = co_await deps_.change(customer);
            landed = changed == CartCustomerChange::landed;
        }
    } catch (...) {
        qWarning() << "[CartCustomerSearch] choosing a customer failed";
    }
    if (!*alive)
        co_return false;
    busy_ = false;
    if (landed) {
        // The result list goes; the block shows the customer now.
        query_.clear();
        // Makes a search still in flight stale, so its matches cannot appear under the cleared
        // query.
        ++generation_;
        results_.clear();
        status_ = Status::Idle;
    }
    emit changed();
    if (landed)
        emit picked();
    co_return landed;
}

void CartCustomerSearchViewModel::addNew(bool withQuery) {
    if (busy_ || !deps_.quickAdd)
        return;
    const QString text = query_.trimmed();
    runAdd(withQuery && !text.isEmpty() ? std::optional<QString>(text) : std::nullopt);
}

QCoro::Task<bool> CartCustomerSearchViewModel::runAdd(std::optional<QString> name) {
    auto alive = alive_;
    busy_ = true;
    emit changed();
    std::optional<models::CustomerDto> added;
    try {
        added = co_await deps_.quickAdd(std::move(name));
    } catch (...) {
        qWarning() << "[CartCustomerSearch] adding a customer failed";
    }
    if (!*alive)
        co_return false;
    // Released here because runSelect sets the flag again for its own span; a cancelled add must
    // also leave the actions usable.
    busy_ = false;
    emit changed();
    if (!added)
        co_return false;
    // The new customer, or the one already on that phone, passes the alerts of their own notes.
    co_return co_await runSelect(*added);
}

void CartCustomerSearchViewModel::pickFromDialog() {
    if (busy_ || !deps_.pickFromDialog)
        return;
    runPick();
}

QCoro::Task<bool> CartCustomerSearchViewModel::runPick() {
    auto alive = alive_;
    busy_ = true;
    emit changed();
    bool landed = false;
    try {
        const std::optional<models::CustomerDto> customer = co_await deps_.pickFromDialog();
        if (*alive && customer && deps_.change) {
            const CartCustomerChange changed = co_await deps_.change(*customer);
            landed = changed == CartCustomerChange::landed;
        }
    } catch (...) {
        // A failed change was reported where it happened.
        qWarning() << "[CartCustomerSearch] choosing a customer in the picker failed";
    }
    if (!*alive)
        co_return false;
    busy_ = false;
    emit changed();
    co_return landed;
}

void CartCustomerSearchViewModel::clearCustomer() {
    if (busy_ || !deps_.change)
        return;
    // The lambda is a temporary that is gone while its coroutine waits, so the object and its
    // alive flag go in as parameters, which the coroutine's frame keeps.
    [](CartCustomerSearchViewModel* self, std::shared_ptr<bool> alive) -> QCoro::Task<> {
        self->busy_ = true;
        emit self->changed();
        try {
            co_await self->deps_.change(std::nullopt);
        } catch (...) {
            qWarning() << "[CartCustomerSearch] taking the customer off failed";
        }
        if (!*alive)
            co_return;
        self->busy_ = false;
        emit self->changed();
    }(this, alive_);
}

} // namespace glimmerpad::checkin
