// The app's settings file as found on disk: loading it, changing a setting (which writes the file
// again) and loading that must neither crash nor lose the values that loaded.
#include "FuzzCheck.h"

#include "KivroCore/Support/SettingsStore.h"

#include <filesystem>
#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    using namespace kivro;
    auto file = fuzz::scratchFolder() / "settings.json";
    // The file and every copy a bad one left aside.
    for (const auto& entry : std::filesystem::directory_iterator(fuzz::scratchFolder()))
        std::filesystem::remove(entry.path());
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::vector<std::string> keys;
    {
        SettingsStore store(file);
        keys = store.keys();
        store.setBool("fuzz.touched", true);
        FUZZ_CHECK(store.lastError().empty());
    }
    SettingsStore again(file);
    FUZZ_CHECK(again.boolValue("fuzz.touched") == true);
    for (const auto& key : keys)
        FUZZ_CHECK(again.contains(key));
    return 0;
}
