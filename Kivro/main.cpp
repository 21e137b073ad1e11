#include "Kivro/App/CommandLine.h"

#include <QStringList>

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

// The app beside the program: lib/kivro/kivro-app.so, one folder up, both installed and in the build tree.
std::filesystem::path appLibrary() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return "kivro-app.so";
    return program.parent_path().parent_path() / "lib" / "kivro" / "kivro-app.so";
}

} // namespace

int main(int argc, char** argv) {
    // Help, the version and usage errors are answered without loading the app and its libraries.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const kivro::CommandLine::Check check = kivro::CommandLine::check(arguments);
    switch (check.action) {
    case kivro::CommandLine::Check::Action::help:
    case kivro::CommandLine::Check::Action::version:
        std::fputs(qUtf8Printable(check.text), stdout);
        return 0;
    case kivro::CommandLine::Check::Action::usageError:
        std::fputs(qUtf8Printable(check.text), stderr);
        return check.exitCode;
    case kivro::CommandLine::Check::Action::run:
        break;
    }

    const std::filesystem::path library = appLibrary();
    void* app = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!app) {
        std::fprintf(stderr, "Kivro: cannot load the app (%s); reinstall Kivro\n", ::dlerror());
        return 1;
    }
    using Entry = int (*)(int, char**);
    const auto entry = reinterpret_cast<Entry>(::dlsym(app, "kivro_app_main"));
    if (!entry) {
        std::fprintf(stderr, "Kivro: %s is not Kivro's app (%s); reinstall Kivro\n", library.c_str(),
                     ::dlerror());
        return 1;
    }
    return entry(argc, argv);
}
