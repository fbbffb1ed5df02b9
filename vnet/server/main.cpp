// QVNetServer [--address A] [--port N]: the relay server of the network simulation.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vnet/server/VNetServer.h"

namespace {
std::atomic<bool> g_stop{false};
void OnSignal(int) { g_stop = true; }
}  // namespace

int main(int argc, char** argv) {
    VNetServerOptions options;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--port") && i + 1 < argc) {
            const long port = std::strtol(argv[++i], nullptr, 10);
            if (port < 0 || port > 65535) {
                std::fprintf(stderr, "QVNetServer: bad port\n");
                return 2;
            }
            options.port = static_cast<std::uint16_t>(port);
        } else if (!std::strcmp(argv[i], "--address") && i + 1 < argc) {
            options.bindAddress = argv[++i];
        } else {
            std::fprintf(stderr, "usage: QVNetServer [--address A] [--port N]\n");
            return 2;
        }
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGPIPE, SIG_IGN);
    VNetServer server(options);
    if (!server.Listen()) {
        std::fprintf(stderr, "QVNetServer: cannot listen on %s port %u\n", options.bindAddress.c_str(), options.port);
        return 1;
    }
    server.Run(g_stop);
    return 0;
}
