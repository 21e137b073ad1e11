#pragma once

// What the benchmarks that run the app on a desktop share: they run inside the test rig, which
// they start themselves, with a private home.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace kivro::bench {

// Re-runs this program inside tools/test-session.sh unless `marker` says it already is there:
// returns true inside the rig, false when the rig cannot be started.
inline bool enterRig(int argc, char** argv, const char* marker) {
    if (std::getenv(marker))
        return true;
    ::setenv(marker, "1", 1);
    std::vector<char*> args{const_cast<char*>(KIVRO_SOURCE_DIR "/tools/test-session.sh")};
    for (int i = 0; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    std::perror("tools/test-session.sh");
    return false;
}

// A fresh home with its XDG folders and runtime folder (the app's single-instance socket lives
// there), set in the environment; empty when it cannot be made.
inline std::string privateHome() {
    std::string home = (std::filesystem::temp_directory_path() / "kivro-bench-home.XXXXXX").string();
    if (!::mkdtemp(home.data()))
        return {};
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
    const std::string runtime = home + "/runtime";
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    return home;
}

// Runs the benchmarks this program registered on the rig's private desktop, never the user's own,
// with a private home removed afterwards. False when the rig or the home cannot be had, or when
// `missing` names what the benchmarks need of the desktop and lack (said on standard error; null
// when nothing is).
inline bool runInRig(int argc, char** argv, const char* marker, const std::function<const char*()>& missing) {
    if (!enterRig(argc, argv, marker))
        return false;
    const std::string home = privateHome();
    if (home.empty())
        return false;
    if (const char* lack = missing()) {
        std::fprintf(stderr, "%s: %s\n", std::filesystem::path(argv[0]).filename().c_str(), lack);
        return false;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    return true;
}

} // namespace kivro::bench
