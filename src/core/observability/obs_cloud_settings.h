#pragma once

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <string>

namespace glimmerpad::obs {

// Reads a setting or credential at the moment of use; none when it is not set.
using TextSource = std::function<std::optional<std::string>()>;

// The same for a value that has to be fetched (a store setting is read on the store thread): the
// caller goes on when it arrives.
using SettingSource = std::function<QCoro::Task<std::optional<std::string>>()>;

// A setting at hand (a preference, a fixed value) as a SettingSource.
SettingSource immediateSetting(TextSource read);

// The cloud settings the observability uploads need, read on every use.
struct ObsCloudSettings {
    SettingSource endpoint;     // the cloud base address
    SettingSource storeId;
    SettingSource deviceToken;  // the device token, or the fallback token when none is stored
};

struct ObsCloudTarget {
    std::string endpoint;
    std::string storeId;
    std::string deviceToken;
};

// The three settings, each read once; none when any of them is missing or empty. The settings
// outlive the read.
QCoro::Task<std::optional<ObsCloudTarget>> readCloudTarget(const ObsCloudSettings& settings);

} // namespace glimmerpad::obs
