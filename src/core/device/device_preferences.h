#pragma once

#include <QString>

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::device {

// The device-local preferences store (role, primary address, device id, roster cache).
class DevicePreferences {
public:
    virtual ~DevicePreferences() = default;
    virtual std::optional<std::string> get(const std::string& key) const = 0;
    // Throws std::runtime_error when the value cannot be stored.
    virtual void set(const std::string& key, const std::string& value) = 0;
    // Removes the key; a removal that cannot be stored goes unnoticed.
    virtual void remove(const std::string& key) = 0;
    // Removes the key; throws std::runtime_error when the removal cannot be stored, as set does.
    virtual void removeChecked(const std::string& key) = 0;
    // The stored keys that begin with the prefix, in no particular order.
    virtual std::vector<std::string> keysWithPrefix(const std::string& prefix) const = 0;
};

class InMemoryDevicePreferences : public DevicePreferences {
public:
    std::optional<std::string> get(const std::string& key) const override;
    void set(const std::string& key, const std::string& value) override;
    void remove(const std::string& key) override;
    void removeChecked(const std::string& key) override;
    std::vector<std::string> keysWithPrefix(const std::string& prefix) const override;

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::string> values_;
};

// An INI file in the data directory; every write is synced to disk before it returns.
class FileDevicePreferences : public DevicePreferences {
public:
    // The file is kept readable and writable by its owner alone (it holds the device's pairing).
    explicit FileDevicePreferences(QString path);
    std::optional<std::string> get(const std::string& key) const override;
    void set(const std::string& key, const std::string& value) override;
    void remove(const std::string& key) override;
    void removeChecked(const std::string& key) override;
    std::vector<std::string> keysWithPrefix(const std::string& prefix) const override;

private:
    mutable std::mutex mutex_;
    QString path_;
};

} // namespace glimmerpad::device
