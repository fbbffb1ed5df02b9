// QVNetServer [--address A] [--port N] [--per-address N] [--idle-minutes N]: the relay server of
// the network simulation.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vnet/server/VNetServer.h"

namespace {
// Shared by the signal handler and Run. The handler only stores into this atomic flag, because
// little else may be done inside a signal handler.
std::atomic<bool> g_stop{false};
void OnSignal(int) {
    g_stop = true;
}
}  // namespace

int main(int argc, char** argv) {
    VNetServerOptions options;
    // An option that comes last without its value matches no branch and ends in the usage text
    // with exit code 2. When an option is repeated, the last value wins.
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--port") && i + 1 < argc) {
            // Digits only: a text that is no number is refused, not taken as port 0.
            const char* text = argv[++i];
            char* end = nullptr;
            errno = 0;
            const long port = std::strtol(text, &end, 10);
            // strtol by itself would take leading blanks or a sign, so the first character must be
            // a digit; errno catches numbers too large for a long. Port 0 passes.
            if (!*text || *end || errno || !std::isdigit(static_cast<unsigned char>(*text)) || port < 0 ||
                port > 65535) {
                std::fprintf(stderr, "QVNetServer: bad port\n");
                return 2;
            }
            options.port = static_cast<std::uint16_t>(port);
        } else if (!std::strcmp(argv[i], "--address") && i + 1 < argc) {
            options.bindAddress = argv[++i];
        } else if ((!std::strcmp(argv[i], "--per-address") || !std::strcmp(argv[i], "--idle-minutes")) &&
                   i + 1 < argc) {
            const bool perAddress = !std::strcmp(argv[i], "--per-address");
            char* end = nullptr;
            const long value = std::strtol(argv[++i], &end, 10);
            // A value without digits makes strtol return 0, which the lower bound refuses.
            if (*end || value < 1 || value > 100000) {
                std::fprintf(stderr, "QVNetServer: bad %s\n", perAddress ? "connection limit" : "idle time");
                return 2;
            }
            if (perAddress)
                options.maxClientsPerAddress = static_cast<size_t>(value);
            else
                options.idleTimeoutMs = static_cast<int>(std::min<long>(value * 60000L, 0x7FFFFFFF));
        } else {
            std::fprintf(stderr, "usage: QVNetServer [--address A] [--port N] [--per-address N] [--idle-minutes N]\n");
            return 2;
        }
    }
    // Installed before Listen, so a signal during start-up sets the flag instead of ending the
    // process.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    // Writing to a connection the peer has closed then fails with an error instead of killing the
    // whole server.
    std::signal(SIGPIPE, SIG_IGN);
    VNetServer server(options);
    if (!server.Listen()) {
        std::fprintf(stderr, "QVNetServer: cannot listen on %s port %u\n", options.bindAddress.c_str(), options.port);
        return 1;
    }
    server.Run(g_stop);
    return 0;
}
