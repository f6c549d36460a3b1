/*
 * Picks this device's own IPv4 address and assembles the locator that searches for the store's
 * primary. The system's interface list is first reduced to plain facts, so the choice itself works
 * on any list given to it. The locator joins a scanner, which gets the address source and health
 * probe, with a verifier for the candidates; inputs left empty get the defaults here.
 */
#include "core/sync/primary_locator_provider.h"

#include <QHostAddress>
#include <QNetworkInterface>

namespace glimmerpad::sync {

// Two passes make wireless win whatever the order: with a wired interface listed first and a
// wireless one second, both usable, the wireless address is returned. The wired one is taken only
// when no wireless one is usable.
std::optional<std::string> pickOwnIpv4(const std::vector<InterfaceFacts>& interfaces) {
    auto usable = [](const InterfaceFacts& i) { return i.up && i.running && !i.loopback && !i.ipv4.empty(); };
    for (const auto& i : interfaces)
        if (usable(i) && i.wireless)
            return i.ipv4.front();
    for (const auto& i : interfaces)
        if (usable(i))
            return i.ipv4.front();
    return std::nullopt;
}

std::optional<std::string> deviceIpv4Address() {
    std::vector<InterfaceFacts> facts;
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        InterfaceFacts f;
        const auto flags = iface.flags();
        f.up = flags.testFlag(QNetworkInterface::IsUp);
        f.running = flags.testFlag(QNetworkInterface::IsRunning);
        f.loopback = flags.testFlag(QNetworkInterface::IsLoopBack) || iface.type() == QNetworkInterface::Loopback;
        f.wireless = iface.type() == QNetworkInterface::Wifi;
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            // An interface with only IPv6 addresses keeps an empty list, which the choice above
            // skips before it calls front().
            if (ip.protocol() == QAbstractSocket::IPv4Protocol && !ip.isLoopback())
                f.ipv4.push_back(ip.toString().toStdString());
        }
        facts.push_back(std::move(f));
    }
    return pickOwnIpv4(facts);
}

std::shared_ptr<network::PrimaryLocator> primaryLocatorProvider(PrimaryLocatorInputs in) {
    std::function<std::optional<std::string>()> ownAddress = in.ownAddress;
    if (!ownAddress)
        ownAddress = [] { return deviceIpv4Address(); };
    network::HealthProbe probe = in.probe ? in.probe : network::discoveryHealthProbe(in.apiPort);
    network::ClientSource clients = in.candidateClients;
    // The port is captured by value because the verifier keeps this function after the inputs are
    // gone.
    if (!clients)
        clients = [port = in.apiPort](const std::string& host) { return network::discoveryProbeClient(host, port); };
    auto scanner = std::make_shared<network::LanPrimaryScanner>(std::move(ownAddress), std::move(probe), in.batchSize);
    auto verify = network::makeCandidateVerifier(in.ownDeviceId, std::move(clients), *in.keypair, *in.roster,
                                                 std::move(in.reportEvent));
    return std::make_shared<network::PrimaryLocator>(std::move(scanner), std::move(verify));
}

} // namespace glimmerpad::sync
