#include "ScratchDisk.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/mount.h>
#include <unistd.h>

namespace kivro::test {

namespace fs = std::filesystem;

namespace {
constexpr const char* kFiller = ".filler";
constexpr unsigned long kFlags = MS_NOSUID | MS_NODEV;
} // namespace

ScratchDisk::ScratchDisk(fs::path where, std::size_t bytes) : m_path(std::move(where)) {
    fs::create_directories(m_path);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    if (::mount("kivro-test", m_path.c_str(), "tmpfs", kFlags, options.c_str()) != 0) {
        m_whyNot = "cannot mount a small disk on " + m_path.string() + " (" + std::strerror(errno) +
                   "); this test needs the right to mount, as root has";
        return;
    }
    m_mounted = true;
}

ScratchDisk::~ScratchDisk() {
    if (m_mounted)
        ::umount2(m_path.c_str(), MNT_DETACH);
}

void ScratchDisk::fill() {
    const fs::path filler = m_path / kFiller;
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error("cannot fill " + m_path.string() + ": " + std::strerror(errno));
    static const char block[4096] = {};
    while (::write(fd, block, sizeof block) > 0) {
    }
    // The last partial page.
    while (::write(fd, block, 1) > 0) {
    }
    ::close(fd);
}

void ScratchDisk::unfill() {
    ::unlink((m_path / kFiller).c_str());
}

void ScratchDisk::setReadOnly(bool readOnly) {
    const unsigned long flags = MS_REMOUNT | kFlags | (readOnly ? MS_RDONLY : 0);
    if (::mount(nullptr, m_path.c_str(), nullptr, flags, nullptr) != 0)
        throw std::runtime_error("cannot remount " + m_path.string() + ": " + std::strerror(errno));
}

void ScratchDisk::refuse(Refusal refusal) {
    if (refusal == Refusal::full)
        fill();
    else
        setReadOnly(true);
}

void ScratchDisk::allow(Refusal refusal) {
    if (refusal == Refusal::full)
        unfill();
    else
        setReadOnly(false);
}

const char* name(Refusal refusal) {
    return refusal == Refusal::full ? "full" : "read-only";
}

SaveFailure::Kind kind(Refusal refusal) {
    return refusal == Refusal::full ? SaveFailure::Kind::diskFull : SaveFailure::Kind::readOnly;
}

} // namespace kivro::test
