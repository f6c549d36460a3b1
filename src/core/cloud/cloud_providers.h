#pragma once

// What the device's account flows (sign-in, enrolment, the owner's PIN reset) read of the cloud: the
// address to call, and whether the device is on a network at all.

#include "core/cloud/cloud_sync_config.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace glimmerpad::network {

// The cloud address, computed at each call: the store's configured address (else the built-in one)
// on the primary, which owns the store's settings; the built-in address on any other device, whose
// own database holds no settings of the store. An address the cloud client would refuse counts as
// none: the built-in address then.
using CloudEndpointSource = std::function<QCoro::Task<std::string>()>;
CloudEndpointSource cloudEndpointProvider(std::shared_ptr<CloudSyncConfig> config, std::function<bool()> isPrimary);

// The kinds of connection the platform reports; `none` means no network at all.
enum class ConnectionKind { none, wifi, ethernet, mobile, bluetooth, other };
// True unless the list holds `none`.
bool isOnline(const std::vector<ConnectionKind>& kinds);

using OnlineCheck = std::function<QCoro::Task<bool>()>;
// The platform's connectivity (one shared reader, loaded at the first check); a test hands its own
// list of kinds.
OnlineCheck onlineCheckProvider(std::function<std::vector<ConnectionKind>()> kinds = {});

} // namespace glimmerpad::network
