/*
 * Feeds two sale controls, a wrap of package chips and a toggle for one service line, from the
 * packages of a single customer. Both models inherit a source that reads the list through a
 * supplied loader and discards a result that a newer read, customer or sample has overtaken.
 * Chips, visibility and label are computed on each call from the packages, the staged sessions and
 * the selected id, so the setters emit changed to have them read again. A tap only reports the
 * choice; the selection moves when the owner sets the selected id.
 */
#include "features/customers/presentation/customer_packages.h"

#include "shared/l10n/app_localizations.h"
#include "shared/ui/sale_marks.h"

#include <QPointer>
#include <QVariantMap>

namespace glimmerpad {

using models::CustomerPackageDto;

namespace {

// Lives in static storage because packages() hands out a reference, which must stay valid after
// the call.
const std::vector<CustomerPackageDto>& noCustomerPackages() {
    static const std::vector<CustomerPackageDto> none;
    return none;
}

QString customerPackagesUseLabel() {
    return tr3(QStringLiteral("Use package"), QStringLiteral("套票折抵"), QStringLiteral("套票折抵"));
}

PackageChipFacts customerPackageFacts(const CustomerPackageDto& p) {
    PackageChipFacts f;
    f.type = p.type;
    f.remainingSessions = p.remainingSessions;
    f.dailyLimit = p.dailyLimit;
    f.weeklyLimit = p.weeklyLimit;
    f.redeemedToday = p.redeemedToday;
    f.redeemedThisWeek = p.redeemedThisWeek;
    return f;
}

std::vector<CustomerPackageDto> customerPackagesSamples() {
    std::vector<CustomerPackageDto> out;
    auto add = [&](std::int64_t id, const char* name, const char* type, std::optional<int> remaining, int addDays) {
        CustomerPackageDto p;
        p.id = id;
        p.name = QString::fromUtf8(name);
        p.type = QString::fromLatin1(type);
        p.remainingSessions = remaining;
        p.status = QStringLiteral("active");
        // Zero days leaves expiresAt unset, which gives a sample without an expiry.
        if (addDays > 0)
            p.expiresAt = QDateTime::currentDateTime().addDays(addDays);
        // The returned pointer is good only until the next add, as a further push_back may move
        // the elements. The period sample is therefore filled in before package 3 is added.
        out.push_back(p);
        return &out.back();
    };
    add(1, "Lash lift x5", "session", 3, 20);
    auto* month = add(2, "Brow month", "period", std::nullopt, 40);
    month->dailyLimit = 2;
    month->weeklyLimit = 5;
    month->redeemedToday = 1;
    month->redeemedThisWeek = 3;
    add(3, "Gel x10", "session", 1, 0);
    add(4, "Value card", "value", std::nullopt, 0);
    return out;
}

} // namespace

// Reads at once, so the loader and the customer id may be set in either order; load() returns
// early until both are there.
void CustomerPackagesSource::setLoader(CustomerPackagesLoader loader) {
    loader_ = std::move(loader);
    load();
}

void CustomerPackagesSource::setCustomerId(qint64 id) {
    // Folds every negative id into -1, so going from -1 to -5 counts as no change.
    if (id < 0)
        id = -1;
    if (id == customerId_)
        return;
    customerId_ = id;
    // Dropped before the read starts, so that the former customer's packages are not shown under
    // the new id while waiting.
    packages_.reset();
    emit customerChanged();
    emit changed();
    // Needed even when the customer was cleared: load() raises the generation first, which makes a
    // read still running for the former customer stale.
    load();
}

// An unread list and a read but empty one look the same here; loaded() tells them apart.
const std::vector<CustomerPackageDto>& CustomerPackagesSource::packages() const {
    return packages_ ? *packages_ : noCustomerPackages();
}

void CustomerPackagesSource::setStaged(models::StagedSessions staged) {
    staged_ = std::move(staged);
    emit changed();
}

void CustomerPackagesSource::setStagedMap(const QVariantMap& staged) {
    models::StagedSessions out;
    for (auto it = staged.begin(); it != staged.end(); ++it)
        out[it.key().toLongLong()] = it.value().toInt();
    setStaged(std::move(out));
}

void CustomerPackagesSource::setSample(std::vector<CustomerPackageDto> packages) {
    // Outdates a read still under way, which would otherwise replace the samples when it finishes.
    ++generation_;
    customerId_ = 1;
    packages_ = std::move(packages);
    emit customerChanged();
    emit changed();
}

QCoro::Task<> CustomerPackagesSource::load() {
    const int generation = ++generation_;
    if (!loader_ || customerId_ < 0)
        co_return;
    // The object can be destroyed and the loader replaced while the read is suspended. The guarded
    // pointer detects the first, and the local copy keeps the running callable alive through the
    // second.
    QPointer<CustomerPackagesSource> self(this);
    auto loader = loader_;
    std::optional<std::vector<CustomerPackageDto>> read;
    try {
        read = co_await loader(customerId_);
    } catch (...) {
        // A failed read shows no package control; the sale goes on without one.
    }
    // The pointer is tested first, since generation_ is a member and cannot be read once the
    // object is gone.
    if (!self || generation != generation_)
        co_return;
    // After a failed read this stores no value, so loaded() stays false and the controls stay
    // empty.
    packages_ = std::move(read);
    emit changed();
}

CustomerRedeemablePackagesPanelModel::CustomerRedeemablePackagesPanelModel(QObject* parent)
    : CustomerPackagesSource(parent) {}

void CustomerRedeemablePackagesPanelModel::setSelectedPackageId(qint64 id) {
    selected_ = id < 0 ? -1 : id;
    emit changed();
}

QVariantList CustomerRedeemablePackagesPanelModel::chips() const {
    QVariantList out;
    if (!hasCustomer() || !loaded())
        return out;
    for (const auto& card : models::redeemablePackagesForCustomer(packages(), staged())) {
        const bool selected = card.package.id == selected_;
        QVariantMap chip;
        chip[QStringLiteral("packageId")] = qint64(card.package.id);
        chip[QStringLiteral("label")] = card.package.name + QStringLiteral(" · ") +
                                        packageChipSuffix(customerPackageFacts(card.package), card.reason);
        chip[QStringLiteral("periodPackage")] = card.package.type == QLatin1String("period");
        chip[QStringLiteral("selected")] = selected;
        // The selected chip stays enabled even when its package is blocked, for instance after its
        // last session was staged, so that it can still be tapped.
        chip[QStringLiteral("enabled")] = card.reason == models::PackageBlockReason::none || selected;
        out.push_back(chip);
    }
    return out;
}

void CustomerRedeemablePackagesPanelModel::tap(qint64 packageId) {
    for (const auto& card : models::redeemablePackagesForCustomer(packages(), staged())) {
        if (card.package.id != packageId)
            continue;
        // The same rule as the chip's enabled flag, checked again here against the current staged
        // sessions. An id that is not in the redeemable list falls out of the loop without a
        // report.
        if (card.reason != models::PackageBlockReason::none && card.package.id != selected_)
            return;
        if (onSelect)
            onSelect(card.package);
        emit packageSelected(packageId);
        return;
    }
}

// Selects the period package and stages the single session left on package 3, so the samples cover
// a selected chip and a fully staged package.
void CustomerRedeemablePackagesPanelModel::showSample() {
    selected_ = 2;
    setStaged({{3, 1}});
    setSample(customerPackagesSamples());
}

PackageRedeemChipModel::PackageRedeemChipModel(QObject* parent) : CustomerPackagesSource(parent) {}

void PackageRedeemChipModel::setServiceId(qint64 id) {
    serviceId_ = id;
    emit changed();
}

void PackageRedeemChipModel::setCategoryId(qint64 id) {
    categoryId_ = id < 0 ? -1 : id;
    emit changed();
}

void PackageRedeemChipModel::setSelectedPackageId(qint64 id) {
    selected_ = id < 0 ? -1 : id;
    emit changed();
}

// Turns the -1 that QML uses for no category into an empty optional for the model function.
std::vector<CustomerPackageDto> PackageRedeemChipModel::eligible() const {
    return models::eligiblePackagesForService(categoryId_ < 0 ? std::nullopt : std::optional<std::int64_t>(categoryId_),
                                              packages(), staged(), serviceId_);
}

// An active selection keeps the toggle visible even when nothing is eligible any more, because
// tapping it is how the selection is cleared.
bool PackageRedeemChipModel::shown() const {
    if (!hasCustomer() || categoryId_ < 0 || !loaded())
        return false;
    return active() || !eligible().empty();
}

QString PackageRedeemChipModel::label() const {
    if (!shown())
        return {};
    if (active()) {
        for (const auto& p : packages()) {
            if (p.id == selected_ && !p.name.isEmpty())
                return p.name;
        }
        // Reached when the selected id is not in the list or its package has a blank name.
        return customerPackagesUseLabel();
    }
    // With a count of 4 the English label reads "Use package · 4"; without a count it is the bare
    // label.
    const auto sessions = models::redeemableSessionsAcross(eligible(), staged());
    return sessions ? customerPackagesUseLabel() + QStringLiteral(" · ") + QString::number(*sessions)
                    : customerPackagesUseLabel();
}

void PackageRedeemChipModel::tap() {
    if (!shown())
        return;
    if (active()) {
        emit selectionChanged(-1);
        return;
    }
    // Eligibility is worked out anew at the tap, and the first entry in the order the model
    // function returns is taken.
    const auto list = eligible();
    if (!list.empty())
        emit selectionChanged(list.front().id);
}

void PackageRedeemChipModel::showSample(bool activeSample) {
    categoryId_ = 5;
    serviceId_ = 40;
    selected_ = activeSample ? 1 : -1;
    setSample(customerPackagesSamples());
}

} // namespace glimmerpad
