// Runs the stand-in AI service by hand; point "aiBaseURL" at the address it prints. The writing
// and chat paths answer with a short streamed text.
#include "FakeAIServer.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv) {
    std::string prefix;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--prefix") == 0 && i + 1 < argc) {
            prefix = argv[++i];
        } else {
            std::fprintf(stderr, "usage: %s [--prefix /path]\n", argv[0]);
            return 2;
        }
    }
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr); // before the server's threads start

    kivro::test::FakeAIServer server(prefix);
    const auto answer = kivro::test::FakeAIServer::Answer::events(
        {"event: delta\ndata: {\"text\":\"Hello from the \"}\n\n",
         "event: delta\ndata: {\"text\":\"stand-in service.\"}\n\n", "event: done\ndata: {}\n\n"});
    for (const char* path : {"/v1/chat", "/v1/write", "/v1/edit", "/v1/cleanup", "/v1/brief"})
        server.setFallback(path, answer);
    // The human check passes at once: the page posts one token.
    server.servePage("/verify", "<!doctype html><html><body style='background:transparent'>"
                                "<script>window.webkit.messageHandlers.kivro.postMessage('stand-in-check');"
                                "</script></body></html>");
    std::printf("%s\n", server.baseURL().c_str());
    std::fflush(stdout);

    int received = 0;
    sigwait(&signals, &received);
    return 0;
}
