// Makes the certificates that the tests' device fixtures share, once per build instead of once per
// test process: a JSON array of {"certPem", "keyPem"}, written whole or not at all.

#include "core/network/crypto/crypto.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <output.json> <count>\n", argv[0]);
        return 2;
    }
    const std::string out = argv[1];
    std::vector<glimmerpad::network::CertificatePems> made(static_cast<std::size_t>(std::stoi(argv[2])));
    std::vector<std::thread> threads;
    for (auto& slot : made)
        threads.emplace_back(
            [&slot] { slot = glimmerpad::network::makeSelfSignedCertificate("glimmerpad-primary", 3650); });
    for (auto& t : threads)
        t.join();

    nlohmann::json pool = nlohmann::json::array();
    for (const auto& m : made)
        pool.push_back({{"certPem", m.certPem}, {"keyPem", m.keyPem}});
    const std::string partial = out + ".partial";
    {
        std::ofstream file(partial, std::ios::trunc);
        file << pool.dump();
        if (!file.flush()) {
            std::fprintf(stderr, "cannot write %s\n", partial.c_str());
            return 1;
        }
    }
    return std::rename(partial.c_str(), out.c_str()) == 0 ? 0 : 1;
}
