/*
 * Puts resources in order for browsing and for manual sorting. reorderTypeOrder() ranks the types,
 * and browseGroups() splits the visible resources by that ranking; reorderWithinGroup() turns a
 * move inside one group into positions for the whole list's active resources. Nothing is kept
 * between calls.
 */
#include "features/resources/data/resource_order.h"

#include <algorithm>

namespace glimmerpad::resources {

QStringList reorderTypeOrder(const std::vector<ResourceDto>& resources) {
    // These lead even with no resource of their type; other types follow as first met.
    QStringList order{QStringLiteral("room"), QStringLiteral("chair"), QStringLiteral("equipment")};
    for (const auto& r : resources)
        if (!order.contains(r.type))
            order.push_back(r.type);
    return order;
}

std::vector<ResourceOrder> reorderWithinGroup(const std::vector<ResourceDto>& all, const std::vector<ResourceDto>& group,
                                              int oldIndex, int newIndex) {
    std::vector<ResourceDto> moved = group;
    if (oldIndex >= 0 && oldIndex < static_cast<int>(moved.size())) {
        const ResourceDto item = moved[static_cast<std::size_t>(oldIndex)];
        moved.erase(moved.begin() + oldIndex);
        // newIndex counts positions before the removal, so a downward move loses one: in A, B, C,
        // moving 0 to 2 gives B, A, C.
        const int at = std::clamp(newIndex > oldIndex ? newIndex - 1 : newIndex, 0, static_cast<int>(moved.size()));
        moved.insert(moved.begin() + at, item);
    }
    const auto inGroup = [&group](const ResourceDto& r) {
        return std::any_of(group.begin(), group.end(), [&r](const ResourceDto& g) { return g.id == r.id; });
    };
    std::vector<ResourceOrder> out;
    std::size_t next = 0;
    for (const auto& r : all) {
        if (!r.isActive)
            continue;
        // Members of the group refill their own slots in the new order: with A, X, B in all and B,
        // A in moved, out is B, X, A.
        const std::int64_t id = inGroup(r) && next < moved.size() ? moved[next++].id : r.id;
        out.push_back({id, static_cast<std::int64_t>(out.size())});
    }
    return out;
}

std::vector<ResourceGroup> browseGroups(const std::vector<ResourceDto>& all, bool showDeactivated, const QString& query) {
    const QString needle = query.trimmed().toLower();
    std::vector<ResourceDto> visible;
    for (const auto& r : all)
        if ((showDeactivated || r.isActive) && (needle.isEmpty() || r.name.toLower().contains(needle)))
            visible.push_back(r);
    if (visible.empty())
        return {};
    // A search gives one unnamed group, in the order received.
    if (!needle.isEmpty())
        return {{QString(), visible}};
    std::vector<ResourceGroup> out;
    for (const QString& type : reorderTypeOrder(visible)) {
        ResourceGroup group{type, {}};
        for (const auto& r : visible)
            if (r.type == type)
                group.resources.push_back(r);
        if (!group.resources.empty())
            out.push_back(std::move(group));
    }
    return out;
}

} // namespace glimmerpad::resources
