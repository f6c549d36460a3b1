// glimmerpad-cloud: the stand-in for the store's cloud on this machine (127.0.0.1 only).
//
//   glimmerpad-cloud [--port N] [--dashboard-port N] [--data-dir DIR] [--demo] [--bind 127.0.0.1]
//
// The report dashboard listens with TLS on 127.0.0.1:--dashboard-port (8788; 0: a free port).
//
// Ends with 0 on SIGTERM or SIGINT, 2 on a bad command line (any other --bind), 1 when it cannot start.

#include "standin_cloud/frame/standin_server.h"
#include "standin_cloud/reports/reports_module.h"
#include "standin_cloud/standin_modules.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

namespace {

int usage(const char* why) {
    std::fprintf(stderr, "glimmerpad-cloud: %s\nusage: glimmerpad-cloud [--port N] [--dashboard-port N] [--data-dir DIR] [--demo]\n", why);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    glimmerpad::standin::StandinOptions options;
    std::string dataDirectory;
    std::uint16_t dashboardPort = glimmerpad::standin::ReportsModule::kDefaultDashboardPort;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // The value after the option, if there is one.
        const auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (arg == "--port") {
            const char* text = value();
            char* end = nullptr;
            const long port = text ? std::strtol(text, &end, 10) : -1;
            if (!text || *end != '\0' || port < 0 || port > 65535)
                return usage("--port needs a port number (0: a free port)");
            options.port = static_cast<std::uint16_t>(port);
        } else if (arg == "--dashboard-port") {
            const char* text = value();
            char* end = nullptr;
            const long port = text ? std::strtol(text, &end, 10) : -1;
            if (!text || *end != '\0' || port < 0 || port > 65535)
                return usage("--dashboard-port needs a port number (0: a free port)");
            dashboardPort = static_cast<std::uint16_t>(port);
        } else if (arg == "--data-dir") {
            const char* text = value();
            if (!text || !*text)
                return usage("--data-dir needs a directory");
            dataDirectory = text;
        } else if (arg == "--bind") {
            const char* text = value();
            if (!text || std::string(text) != "127.0.0.1")
                return usage("the stand-in cloud listens on 127.0.0.1 only");
        } else if (arg == "--demo") {
            options.demo = true;
        } else if (arg == "--help" || arg == "-h") {
            std::printf("usage: glimmerpad-cloud [--port N] [--dashboard-port N] [--data-dir DIR] [--demo]\n");
            return 0;
        } else {
            return usage(("unknown option " + arg).c_str());
        }
    }
    options.dataDirectory = dataDirectory.empty() ? glimmerpad::standin::defaultStandinDataDirectory() : dataDirectory;

    // The signals are waited for on this thread; every thread started after this leaves them alone.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        glimmerpad::standin::StandinServer server(options, glimmerpad::standin::standinModules(dashboardPort, true));
        server.start();
        std::printf("[stand-in cloud] state in %s\n", server.statePath().c_str());
        std::fflush(stdout);
        int signal = 0;
        sigwait(&stopSignals, &signal);
        server.stop();
        std::printf("[stand-in cloud] stopped\n");
        std::fflush(stdout);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "glimmerpad-cloud: %s\n", e.what());
        return 1;
    }
    return 0;
}
