/*
 * Keeps the picker's selection as a list of distinct ids beside a fixed list of resources, and
 * hands both to QML as variant lists. Each toggle emits changed, which makes QML read selectedIds
 * again.
 */
#include "features/appointment/presentation/appt_resource_picker_view_model.h"

#include <QVariantMap>

#include <algorithm>

namespace glimmerpad::appointment {

ApptResourcePickerViewModel::ApptResourcePickerViewModel(std::vector<resources::ResourceDto> resources,
                                                         std::vector<std::int64_t> selected, QObject* parent)
    : QObject(parent), resources_(std::move(resources)) {
    // Drops repeats and keeps the first, so {5, 2, 5} becomes {5, 2}. toggle relies on this, as it
    // erases a single entry.
    for (std::int64_t id : selected)
        if (std::find(selected_.begin(), selected_.end(), id) == selected_.end())
            selected_.push_back(id);
}

QVariantList ApptResourcePickerViewModel::resources() const {
    QVariantList out;
    for (const auto& r : resources_) {
        QVariantMap m;
        m.insert(QStringLiteral("id"), qint64(r.id));
        m.insert(QStringLiteral("name"), r.name);
        m.insert(QStringLiteral("type"), r.type);
        out.push_back(m);
    }
    return out;
}

QVariantList ApptResourcePickerViewModel::selectedIds() const {
    QVariantList out;
    for (std::int64_t id : selected_)
        out.push_back(qint64(id));
    return out;
}

void ApptResourcePickerViewModel::toggle(qint64 resourceId) {
    auto it = std::find(selected_.begin(), selected_.end(), std::int64_t(resourceId));
    // A resource chosen again goes to the end: toggling 5 twice turns {5, 2} into {2, 5}.
    if (it == selected_.end())
        selected_.push_back(resourceId);
    else
        selected_.erase(it);
    emit changed();
}

} // namespace glimmerpad::appointment
