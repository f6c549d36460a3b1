/*
 * Builds the two callables that account flows hold: one answers the cloud address, the other
 * whether the device is online. Both ask their sources anew at each call, so a change of role,
 * settings or network shows without rebuilding them.
 */
#include "core/cloud/cloud_providers.h"

#include <QNetworkInformation>

#include <algorithm>

namespace glimmerpad::network {

namespace {

QCoro::Task<std::string> endpointOf(std::shared_ptr<CloudSyncConfig> config, bool primary) {
    // Another device returns here without reading the configuration's stored address.
    if (!primary)
        co_return config->defaultEndpoint();
    const std::optional<std::string> address = co_await config->endpoint();
    std::string chosen = address.value_or(config->defaultEndpoint());
    co_return chosen;
}

// What QNetworkInformation says, as a list of kinds: no network at all is `none`.
std::vector<ConnectionKind> platformConnections() {
    if (!QNetworkInformation::instance())
        QNetworkInformation::loadDefaultBackend();
    const QNetworkInformation* info = QNetworkInformation::instance();
    if (!info)
        return {ConnectionKind::other};   // nothing known: counted as online
    // Only a definite Disconnected counts as offline; local, site or unknown reachability goes on
    // to the medium.
    if (info->reachability() == QNetworkInformation::Reachability::Disconnected)
        return {ConnectionKind::none};
    switch (info->transportMedium()) {
    case QNetworkInformation::TransportMedium::WiFi:
        return {ConnectionKind::wifi};
    case QNetworkInformation::TransportMedium::Ethernet:
        return {ConnectionKind::ethernet};
    case QNetworkInformation::TransportMedium::Cellular:
        return {ConnectionKind::mobile};
    case QNetworkInformation::TransportMedium::Bluetooth:
        return {ConnectionKind::bluetooth};
    default:
        return {ConnectionKind::other};
    }
}

} // namespace

CloudEndpointSource cloudEndpointProvider(std::shared_ptr<CloudSyncConfig> config, std::function<bool()> isPrimary) {
    // An empty `isPrimary` counts as not primary.
    return [config, isPrimary] { return endpointOf(config, isPrimary && isPrimary()); };
}

bool isOnline(const std::vector<ConnectionKind>& kinds) {
    // An empty list therefore counts as online.
    return std::find(kinds.begin(), kinds.end(), ConnectionKind::none) == kinds.end();
}

OnlineCheck onlineCheckProvider(std::function<std::vector<ConnectionKind>()> kinds) {
    if (!kinds)
        kinds = platformConnections;
    return [kinds] {
        const bool online = isOnline(kinds());
        // The value goes in as a parameter, which the coroutine's frame copies; a capture would
        // die with this temporary lambda.
        return [](bool value) -> QCoro::Task<bool> { co_return value; }(online);
    };
}

} // namespace glimmerpad::network
