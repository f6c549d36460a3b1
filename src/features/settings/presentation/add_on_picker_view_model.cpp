/*
 * Builds what the picker shows from the service and category reads of CatalogueQueries, joined
 * with its own search text, category and picked ids. Chips, rows and states are not stored: they
 * are worked out at each read, and the one changed signal, raised by both reads, the setters and
 * toggle, tells QML to read them again. toggle edits picked_, which the owner takes back through
 * picked().
 */
#include "features/settings/presentation/add_on_picker_view_model.h"

#include "core/utils/money_format.h"
#include "features/settings/data/catalogue_queries.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/failure_text.h"

#include <algorithm>

namespace glimmerpad::settings {

namespace {

constexpr std::size_t kAddOnLimit = 10;

// Without an own id no service is left out for being itself. chips and rows share this test, so a
// category gets a chip by the same rule that lets its services be listed.
bool isCandidate(const models::ServiceDto& s, const std::optional<std::int64_t>& own) {
    return s.isActive && s.priceType != u"open" && (!own || s.id != *own);
}

} // namespace

AddOnPickerViewModel::AddOnPickerViewModel(CatalogueQueries* queries, std::optional<std::int64_t> ownId,
                                           std::vector<std::int64_t> picked, QObject* parent)
    : QObject(parent), queries_(queries), ownId_(ownId), picked_(std::move(picked)) {
    if (queries_) {
        // The watch handles are kept in watches_, so they last as long as this model does.
        watches_.push_back(queries_->watchPickableServices());
        connect(queries_, &CatalogueQueries::pickableServicesChanged, this, &AddOnPickerViewModel::changed);
        auto& categories = queries_->categoriesByType(QStringLiteral("service"));
        connect(&categories, &CatalogueReadBase::changed, this, &AddOnPickerViewModel::changed);
        watches_.push_back(categories.watch());
    }
}

void AddOnPickerViewModel::setQuery(const QString& q) {
    query_ = q;
    emit changed();
}

void AddOnPickerViewModel::setCategoryId(double id) {
    categoryId_ = static_cast<std::int64_t>(id);
    emit changed();
}

QVariantList AddOnPickerViewModel::chips() const {
    QVariantList out;
    if (!queries_)
        return out;
    auto& categories = queries_->categoriesByType(QStringLiteral("service"));
    if (!categories.value() || categories.failed())
        return out;
    const PickableServicesState services = queries_->pickableServices();
    out.append(QVariantMap{{"value", 0.0}, {"label", tr3("All", "全部", "全部")}});
    for (const CategoryDto& c : *categories.value()) {
        // Until the services have loaded nobody can tell which categories have a candidate, so
        // each one counts as a member; once they are there, a category without a candidate loses
        // its chip.
        bool member = !services.value;
        if (services.value)
            for (const auto& s : *services.value)
                member = member || (s.categoryId == c.id && isCandidate(s, ownId_));
        if (member)
            out.append(QVariantMap{{"value", static_cast<double>(c.id)}, {"label", c.name}});
    }
    return out;
}

QVariantList AddOnPickerViewModel::chipValues() const {
    QVariantList out;
    for (const QVariant& c : chips())
        out.append(c.toMap().value(QStringLiteral("value")));
    return out;
}

QString AddOnPickerViewModel::chipLabel(double value) const {
    for (const QVariant& c : chips())
        if (c.toMap().value(QStringLiteral("value")).toDouble() == value)
            return c.toMap().value(QStringLiteral("label")).toString();
    return QString();
}

QString AddOnPickerViewModel::listState() const {
    if (!queries_)
        return QStringLiteral("loading");
    const PickableServicesState services = queries_->pickableServices();
    // The status matters only while there is no list: one already held is still shown when the
    // read reports a failure.
    if (!services.value)
        return services.status == CatalogueReadBase::Status::failed ? QStringLiteral("error") : QStringLiteral("loading");
    return rows().isEmpty() ? QStringLiteral("empty") : QStringLiteral("rows");
}

QString AddOnPickerViewModel::errorText() const {
    if (!queries_)
        return QString();
    const PickableServicesState services = queries_->pickableServices();
    return services.failure ? errorTextForStaff(services.failure) : QString();
}

QVariantList AddOnPickerViewModel::rows() const {
    QVariantList out;
    if (!queries_)
        return out;
    const PickableServicesState services = queries_->pickableServices();
    if (!services.value)
        return out;
    // The search ignores case and outer spaces and matches anywhere in the name: " GEL " finds
    // "Soft gel set". An empty search lets each name through.
    const QString q = query_.trimmed().toLower();
    for (const auto& s : *services.value) {
        if (!isCandidate(s, ownId_))
            continue;
        if (categoryId_ != 0 && s.categoryId != categoryId_)
            continue;
        if (!q.isEmpty() && !s.name.toLower().contains(q))
            continue;
        const bool picked = std::find(picked_.begin(), picked_.end(), s.id) != picked_.end();
        out.append(QVariantMap{{"id", static_cast<double>(s.id)},
                               {"name", s.name},
                               {"price", utils::formatMoney(s.price.dollars())},
                               {"picked", picked}});
    }
    return out;
}

// With ten picked, a new id is not added and limit_ turns on; unpicking one makes nine and turns
// it off again. An id already picked is looked for first, so it can be removed at the limit too.
void AddOnPickerViewModel::toggle(qint64 id) {
    const auto it = std::find(picked_.begin(), picked_.end(), id);
    if (it != picked_.end()) {
        picked_.erase(it);
        limit_ = false;
    } else if (picked_.size() < kAddOnLimit) {
        picked_.push_back(id);
    } else {
        limit_ = true;
    }
    emit changed();
}

} // namespace glimmerpad::settings
