#pragma once

// How the resources page orders and groups the store's resources: the type order (rooms, chairs,
// equipment, then any other type as it first appears), the browse view's visible resources and
// groups, and the sort orders a drag within one type's group sends.

#include "features/resources/data/resource_repository.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace glimmerpad::resources {

// "room", "chair", "equipment", then each other type of the resources in order of first appearance.
QStringList reorderTypeOrder(const std::vector<ResourceDto>& resources);

// The item of `group` at `oldIndex` moved to `newIndex` (one less when it moves down), and every
// active resource of `all`, in its order, given its position as sort order: the group's places
// taken by the reordered group, every other resource keeping its place.
std::vector<ResourceOrder> reorderWithinGroup(const std::vector<ResourceDto>& all, const std::vector<ResourceDto>& group,
                                              int oldIndex, int newIndex);

// The browse view: the resources shown (active ones only unless `showDeactivated`, then those whose
// lower-cased name holds the trimmed, lower-cased query), grouped by type in the type order; a
// non-empty query gives one group of every match without a type ("").
struct ResourceGroup {
    QString type;
    std::vector<ResourceDto> resources;
};
std::vector<ResourceGroup> browseGroups(const std::vector<ResourceDto>& all, bool showDeactivated, const QString& query);

} // namespace glimmerpad::resources
