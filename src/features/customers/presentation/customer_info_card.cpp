/*
 * Feeds the customer card in two steps: setCustomer shows the given customer at once, then
 * loadSummary fetches the recent visits through the loader and emits changed again. generation_
 * ties the steps together: a load or a sample takes a new number, and an answer carrying an older
 * number is dropped. The loader has to be set before the customer, because setting the same
 * customer again starts no load.
 */
#include "features/customers/presentation/customer_info_card.h"

#include "core/utils/english_date_format.h"
#include "features/customers/presentation/customer_dialogs.h"

#include <QPointer>
#include <QVariantMap>

namespace glimmerpad {

CustomerSpendLoader customerSpendLoader(std::shared_ptr<customers::CustomerSpendRepository> repository) {
    return [repository](std::int64_t customerId) {
        // The id and repository are passed as parameters because a coroutine keeps its parameters
        // in its own frame, while captures live in the lambda object, which may be gone once the
        // call is suspended.
        return [](std::decay_t<decltype(repository)> repository,
                  std::int64_t customerId) -> QCoro::Task<models::CustomerSpendSummaryDto> {
            co_return co_await repository->spendSummary(customerId);
        }(repository, std::move(customerId));
    };
}

QVariantList customerCardVisitLines(const models::CustomerSpendSummaryDto& summary) {
    QVariantList out;
    for (const auto& visit : summary.recentVisits) {
        if (out.size() == 2)
            break;
        QVariantMap line;
        line[QStringLiteral("service")] =
            visit.serviceNames.isEmpty() ? QStringLiteral("—") : visit.serviceNames.front();
        // A visit without a date keeps its line, with an empty date.
        line[QStringLiteral("date")] = visit.visitDate ? utils::formatEnglishMonthDay(*visit.visitDate) : QString();
        out.push_back(line);
    }
    return out;
}

void CustomerInfoCardModel::setCustomer(models::CustomerDto customer) {
    // Compared before the move below replaces the stored customer. The same id refreshes the
    // fields but keeps the visits on show and starts no new load.
    const bool sameCustomer = customer_ && customer_->id == customer.id;
    customer_ = std::move(customer);
    ui_ = models::CustomerUiModel::fromDto(*customer_);
    if (!sameCustomer)
        visits_.clear();
    emit changed();
    if (!sameCustomer)
        loadSummary();
}

QColor CustomerInfoCardModel::avatarBackground() const {
    return tierAwareAvatarColors(ui_.initials, ui_.tier).first;
}

QColor CustomerInfoCardModel::avatarForeground() const {
    return tierAwareAvatarColors(ui_.initials, ui_.tier).second;
}

QString CustomerInfoCardModel::birthday() const {
    if (!customer_ || !customer_->birthday)
        return {};
    return utils::formatEnglishMonthDay(*customer_->birthday);
}

QCoro::Task<> CustomerInfoCardModel::loadSummary() {
    // Raised before the early return, so even a call that loads nothing outdates a load still
    // running.
    const int generation = ++generation_;
    if (!loader_ || !customer_)
        co_return;
    QPointer<CustomerInfoCardModel> self(this);
    // The running call uses its own copy, as the model may be destroyed or given another loader
    // meanwhile.
    auto loader = loader_;
    QVariantList lines;
    try {
        const auto loaderResult = co_await loader(customer_->id);
        lines = customerCardVisitLines(loaderResult);
    } catch (...) {
        // A summary that cannot be read leaves the section out; the card needs nothing else of it.
    }
    // self is tested first, since generation_ can be read only while the model exists.
    if (!self || generation != generation_)
        co_return;
    visits_ = lines;
    emit changed();
}

void CustomerInfoCardModel::showSample() {
    models::CustomerDto c;
    c.id = 7;
    c.name = QStringLiteral("Ann Lee <b>Park</b>");
    c.tags = QStringList{QStringLiteral("VIP")};
    c.allergyNotes = {QStringLiteral("Latex")};
    c.tier = models::MembershipTierDto{1, QStringLiteral("Gold"), Money::zero(), 0, QStringLiteral("#C9A96E"), QString()};
    c.birthday = QDateTime(QDate(1990, 5, 14), QTime(0, 0));
    // Outdates a running load, which would otherwise replace the sample's visits when it answers.
    ++generation_;
    customer_ = c;
    ui_ = models::CustomerUiModel::fromDto(c);
    models::CustomerSpendSummaryDto s;
    const auto visit = [](QDate day, QStringList services) {
        models::CustomerVisitDto v;
        v.visitDate = QDateTime(day, QTime(10, 0));
        v.serviceNames = std::move(services);
        return v;
    };
    // The second visit has no service and shows the dash; the third is cut by the limit of two.
    s.recentVisits = {visit(QDate(2026, 3, 2), {QStringLiteral("Gel manicure")}), visit(QDate(2026, 2, 20), {}),
                      visit(QDate(2026, 1, 5), {QStringLiteral("Lash lift")})};
    visits_ = customerCardVisitLines(s);
    emit changed();
}

} // namespace glimmerpad
