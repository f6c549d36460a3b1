/*
 * Holds each screen's needs under its key and answers what is asked of them by calling the two
 * functions stored with that key. Both gather the needs afresh on every call, so nothing is kept
 * from one page to the next.
 */
#include "shared/boot/screen_needs.h"

namespace glimmerpad::boot {

QStringList ScreenNeedsRegistry::keys() const {
    QStringList out;
    for (const auto& [key, entry] : entries_)
        out << key;
    return out;
}

void ScreenNeedsRegistry::insert(const QString& key, Entry entry) {
    // Checked first because emplace would keep the older entry and drop this one silently.
    if (has(key))
        throw std::logic_error("the needs of screen " + key.toStdString() + " are registered already");
    entries_.emplace(key, std::move(entry));
}

const ScreenNeedsRegistry::Entry& ScreenNeedsRegistry::entry(const QString& key) const {
    const auto it = entries_.find(key);
    if (it == entries_.end())
        throw UnregisteredScreenNeeds("no module registered the needs of screen " + key.toStdString());
    return it->second;
}

QVariantMap ScreenNeedsRegistry::properties(const QString& key, const ScreenScope& scope) const {
    return entry(key).make(scope);
}

std::vector<std::string> ScreenNeedsRegistry::emptyRequiredPortsOf(const QString& key, const ScreenScope& scope) const {
    return entry(key).check(scope);
}

} // namespace glimmerpad::boot
