// A skin file from anywhere, read from disk as the skin library reads it, and its name made into a
// file name as sharing does: reading never exceeds its limit, what is read writes back to the same
// skin, and the file name is one harmless component within 255 bytes.
#include "FuzzCheck.h"

#include "KivroCore/Mascot/ClipStudio.h"
#include "KivroCore/Mascot/SkinFile.h"
#include "KivroCore/Support/Files.h"

#include <unicode/utf8.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const fs::path& scratch() {
    static const fs::path file = [] {
        const char* tmp = std::getenv("TMPDIR");
        fs::path dir =
            fs::path(tmp && *tmp ? tmp : "/tmp") / ("kivro-skinfile-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        return dir / "incoming.tukskin";
    }();
    return file;
}

bool isValidUtf8(const std::string& s) {
    int32_t i = 0;
    const auto length = static_cast<int32_t>(s.size());
    while (i < length) {
        UChar32 c = 0;
        U8_NEXT(s.data(), i, length, c);
        if (c < 0)
            return false;
    }
    return true;
}

void checkSafeName(std::string_view text, std::size_t reserved) {
    const std::string name = kivro::ClipStudio::safeNameComponent(text, "skin", reserved);
    FUZZ_CHECK(!name.empty());
    FUZZ_CHECK(name.size() + std::min(reserved, kivro::ClipStudio::kMaxFileNameBytes) <=
                   kivro::ClipStudio::kMaxFileNameBytes ||
               name == "skin");
    FUZZ_CHECK(name.front() != '.');
    FUZZ_CHECK(name.find('/') == std::string::npos);
    FUZZ_CHECK(isValidUtf8(name));
    for (unsigned char c : name)
        FUZZ_CHECK(c >= 0x20 && c != 0x7f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    using namespace kivro;
    const std::string_view bytes = fuzz::text(data, size);
    {
        std::ofstream out(scratch(), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    checkSafeName(bytes, 8 + ClipStudio::kNumberBytes);
    checkSafeName(bytes, size % 300);

    PetSkin skin;
    try {
        skin = SkinFile::read(scratch());
    } catch (const files::FileError&) {
        FUZZ_CHECK(size > SkinFile::kMaxBytes);
        return 0;
    } catch (const PetSkin::ReadError&) {
        return 0;
    } catch (const PetSkin::SkinError&) {
        return 0;
    }
    FUZZ_CHECK(size <= SkinFile::kMaxBytes);
    checkSafeName(skin.name, 8 + ClipStudio::kNumberBytes);
    std::string written;
    try {
        written = skin.encoded();
    } catch (const PetSkin::WriteError&) {
        return 0;
    }
    files::atomicWrite(scratch(), written, 0600);
    FUZZ_CHECK(SkinFile::read(scratch()) == skin);
    return 0;
}
