/*
 * Edits a walk-in's selection as staff tap service chips and package cards. The selection is the
 * one shared state: the picked services in tap order, plus maps from service to staff and from
 * service to package. Capacity is worked out afresh from that package map, so a staging counts
 * against its card as soon as it is written. The selected card decides whether a chip tap redeems
 * or simply toggles.
 */
#include "features/check_in/data/checkin_package_staging.h"

#include <algorithm>

namespace glimmerpad::checkin {

namespace {

// Used as the session limit of a package without a count, so the same minimum and subtraction work
// for it. Daily and weekly limits still lower it.
constexpr std::int64_t kUnlimitedSessions = 1'073'741'824;

bool isPicked(const WalkInSelection& selection, std::int64_t serviceId) {
    return std::find(selection.picked.begin(), selection.picked.end(), serviceId) != selection.picked.end();
}

const WalkInService* offeredService(const PackageStagingContext& context, std::int64_t serviceId) {
    const auto found = std::find_if(context.services.begin(), context.services.end(),
                                    [&](const WalkInService& s) { return s.id == serviceId; });
    return found == context.services.end() ? nullptr : &*found;
}

// A card tied to one service covers that service alone and its categories are not looked at.
// Otherwise an empty category list covers every service.
bool cardCovers(const models::CustomerPackageDto& card, const WalkInService& service) {
    if (card.serviceId)
        return *card.serviceId == service.id;
    return card.categoryIds.empty() ||
           std::find(card.categoryIds.begin(), card.categoryIds.end(), service.categoryId) != card.categoryIds.end();
}

} // namespace

std::map<std::int64_t, std::int64_t> stagedCounts(const WalkInSelection& selection) {
    std::map<std::int64_t, std::int64_t> out;
    for (const auto& [service, package] : selection.packageByService)
        ++out[package];
    return out;
}

std::int64_t stagedFor(const WalkInSelection& selection, std::int64_t packageId) {
    return std::count_if(selection.packageByService.begin(), selection.packageByService.end(),
                         [&](const auto& entry) { return entry.second == packageId; });
}

// Staged services are subtracted once, after the tightest limit is found. With 5 sessions left, a
// daily limit of 2, 1 redeemed today and 1 staged, the limit is min(5, 1) = 1 and the answer is 0.
std::int64_t packageCapacity(const models::CustomerPackageDto& package, const WalkInSelection& selection) {
    std::int64_t limit = package.remainingSessions ? *package.remainingSessions : kUnlimitedSessions;
    if (package.dailyLimit)
        limit = std::min<std::int64_t>(limit, *package.dailyLimit - package.redeemedToday);
    if (package.weeklyLimit)
        limit = std::min<std::int64_t>(limit, *package.weeklyLimit - package.redeemedThisWeek);
    return std::max<std::int64_t>(0, limit - stagedFor(selection, package.id));
}

void toggleWalkInService(WalkInSelection& selection, std::int64_t serviceId) {
    auto& picked = selection.picked;
    const auto it = std::find(picked.begin(), picked.end(), serviceId);
    if (it != picked.end()) {
        // Staff and package go with the service, so picking it again starts without either.
        picked.erase(it);
        selection.staffByService.erase(serviceId);
        selection.packageByService.erase(serviceId);
    } else {
        picked.push_back(serviceId);
    }
}

void selectAndRedeem(WalkInSelection& selection, std::int64_t serviceId, std::int64_t packageId) {
    if (!isPicked(selection, serviceId))
        selection.picked.push_back(serviceId);
    // Replaces a package already staged on the service, which frees a place on the other card.
    selection.packageByService[serviceId] = packageId;
}

void setPackageForService(WalkInSelection& selection, std::int64_t serviceId, std::optional<std::int64_t> packageId) {
    if (packageId)
        selection.packageByService[serviceId] = *packageId;
    else
        selection.packageByService.erase(serviceId);
}

void onServiceChipTapped(WalkInSelection& selection, const std::optional<models::CustomerPackageDto>& selectedCard,
                         const PackageStagingContext& context, std::int64_t serviceId) {
    if (!selectedCard) {
        toggleWalkInService(selection, serviceId);
        return;
    }
    const auto staged = selection.packageByService.find(serviceId);
    // This must come before the capacity test. A one-session card staged here has capacity 0, so a
    // second tap would otherwise fall through to the toggle and drop the service instead of just
    // releasing the package.
    if (staged != selection.packageByService.end() && staged->second == selectedCard->id) {
        setPackageForService(selection, serviceId, std::nullopt);
        return;
    }
    const WalkInService* service = offeredService(context, serviceId);
    if (service && cardCovers(*selectedCard, *service) && packageCapacity(*selectedCard, selection) > 0) {
        selectAndRedeem(selection, serviceId, selectedCard->id);
        return;
    }
    // Reached when the card does not cover the service or has no room. The tap then acts as it
    // does without a card, so a service already picked is removed.
    toggleWalkInService(selection, serviceId);
}

std::optional<QString> onPackageCardSelected(WalkInSelection& selection,
                                             std::optional<models::CustomerPackageDto>& selectedCard,
                                             const PackageStagingContext& context,
                                             const models::CustomerPackageDto& card) {
    if (selectedCard && selectedCard->id == card.id) {
        selectedCard.reset();
        // Iterates over a copy because clearing a package erases from the map being walked.
        const auto entries = selection.packageByService;
        for (const auto& [service, package] : entries)
            if (package == card.id)
                setPackageForService(selection, service, std::nullopt);
        return std::nullopt;
    }
    // Stagings of a previously selected card stay in place; only the card in hand changes.
    selectedCard = card;
    std::int64_t room = packageCapacity(card, selection);
    int staged = 0;
    const auto picked = selection.picked;
    for (const std::int64_t id : picked) {
        if (room < 1)
            break;
        // Services already staged on a package keep it; a newly selected card fills only the free
        // ones.
        if (selection.packageByService.count(id))
            continue;
        const WalkInService* service = offeredService(context, id);
        if (!service || !cardCovers(card, *service))
            continue;
        selectAndRedeem(selection, id, card.id);
        // Each staging here takes one place, so counting down matches a fresh capacity. With room
        // for 2 and three free covered services, the first two in tap order are staged.
        --room;
        ++staged;
    }
    if (staged >= 1)
        return std::nullopt;
    // A single-service card that staged nothing brings in its own service, adding it if needed.
    // With no room the selection stays as it is.
    if (card.serviceId) {
        if (room > 0)
            selectAndRedeem(selection, *card.serviceId, card.id);
        return std::nullopt;
    }
    // The first of the card's categories that the screen knows is answered; the selection is not
    // changed.
    for (const std::int64_t category : card.categoryIds)
        if (const auto known = context.serviceCategories.find(category); known != context.serviceCategories.end())
            return known->second;
    return std::nullopt;
}

} // namespace glimmerpad::checkin
