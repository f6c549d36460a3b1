/*
 * Stores text values by key, either in a map in memory or in an INI file. The file store keeps no
 * copy of its own: each call opens the settings at path_, so a read sees what the last write
 * synced. In both stores one mutex guards each whole call, but nothing spans two calls, so a get
 * followed by a set is not atomic.
 */
#include "core/device/device_preferences.h"

#include "core/storage/app_paths.h"

#include <QSettings>

#include <stdexcept>

namespace glimmerpad::device {

std::optional<std::string> InMemoryDevicePreferences::get(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end())
        return std::nullopt;
    return it->second;
}

void InMemoryDevicePreferences::set(const std::string& key, const std::string& value) {
    std::lock_guard lock(mutex_);
    values_[key] = value;
}

void InMemoryDevicePreferences::remove(const std::string& key) {
    std::lock_guard lock(mutex_);
    values_.erase(key);
}

void InMemoryDevicePreferences::removeChecked(const std::string& key) { remove(key); }

std::vector<std::string> InMemoryDevicePreferences::keysWithPrefix(const std::string& prefix) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> keys;
    // The map is sorted, so matches lie together: with "a1", "b1", "b2", "c1" and prefix "b" the
    // loop starts at "b1" and stops at "c1". An empty prefix returns all keys.
    for (auto it = values_.lower_bound(prefix); it != values_.end() && it->first.starts_with(prefix); ++it)
        keys.push_back(it->first);
    return keys;
}

FileDevicePreferences::FileDevicePreferences(QString path) : path_(std::move(path)) {
    storage::makeOwnerOnly(path_);
}

std::optional<std::string> FileDevicePreferences::get(const std::string& key) const {
    std::lock_guard lock(mutex_);
    QSettings s(path_, QSettings::IniFormat);
    const QVariant v = s.value(QString::fromStdString(key));
    // Only an absent key gives an invalid variant; a stored empty text comes back as an empty
    // string.
    if (!v.isValid())
        return std::nullopt;
    return v.toString().toStdString();
}

void FileDevicePreferences::set(const std::string& key, const std::string& value) {
    std::lock_guard lock(mutex_);
    QSettings s(path_, QSettings::IniFormat);
    s.setValue(QString::fromStdString(key), QString::fromStdString(value));
    // QSettings buffers writes, so without the sync status() could not yet report a failed write.
    s.sync();
    if (s.status() != QSettings::NoError)
        throw std::runtime_error("device preferences cannot be written");
    // Syncing can put a new file in place of the old one, so the permissions are set again after
    // each write.
    storage::makeOwnerOnly(path_);
}

void FileDevicePreferences::remove(const std::string& key) {
    std::lock_guard lock(mutex_);
    QSettings s(path_, QSettings::IniFormat);
    // QSettings also removes the keys below this one: removing "a" takes "a/b" with it.
    s.remove(QString::fromStdString(key));
    s.sync();
    storage::makeOwnerOnly(path_);
}

void FileDevicePreferences::removeChecked(const std::string& key) {
    std::lock_guard lock(mutex_);
    QSettings s(path_, QSettings::IniFormat);
    s.remove(QString::fromStdString(key));
    s.sync();
    if (s.status() != QSettings::NoError)
        throw std::runtime_error("device preferences cannot be written");
    storage::makeOwnerOnly(path_);
}

std::vector<std::string> FileDevicePreferences::keysWithPrefix(const std::string& prefix) const {
    std::lock_guard lock(mutex_);
    QSettings s(path_, QSettings::IniFormat);
    std::vector<std::string> keys;
    const QString wanted = QString::fromStdString(prefix);
    for (const QString& key : s.allKeys())
        if (key.startsWith(wanted))
            keys.push_back(key.toStdString());
    return keys;
}

} // namespace glimmerpad::device
