#include "Kivro/Platform/linux/LogindBacklight.h"

#include "Kivro/Platform/linux/DBusCalls.h"
#include "KivroCore/Media/BacklightLevel.h"

#include <QDBusMessage>
#include <QLoggingCategory>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <string_view>
#include <vector>

namespace kivro {

namespace {
Q_LOGGING_CATEGORY(lcBacklight, "com.nelu.kivro.backlight")

constexpr int kCallTimeoutMs = 2000;

std::string readSmallFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::string text;
    std::getline(in, text);
    return text;
}

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// A device name is one path component that sysfs could hold.
bool plainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}
} // namespace

LogindBacklight::LogindBacklight(std::filesystem::path root, QString session, QDBusConnection bus)
    : m_root(std::move(root)), m_session(std::move(session)), m_bus(std::move(bus)) {}

std::optional<std::string> LogindBacklight::builtin() {
    constexpr std::array<std::string_view, 3> kRanks{"firmware", "platform", "raw"};
    std::error_code error;
    std::vector<std::pair<std::size_t, std::string>> found;
    for (const auto& entry : std::filesystem::directory_iterator(m_root, error)) {
        const std::string name = entry.path().filename().string();
        const std::string type(trimmed(readSmallFile(entry.path() / "type")));
        const auto rank = std::find(kRanks.begin(), kRanks.end(), type);
        if (rank == kRanks.end() || !brightness(name))
            continue;
        found.emplace_back(static_cast<std::size_t>(rank - kRanks.begin()), name);
    }
    if (found.empty())
        return std::nullopt;
    return std::min_element(found.begin(), found.end())->second;
}

std::optional<long long> LogindBacklight::readNumber(const std::string& device, const char* file) const {
    if (!plainName(device))
        return std::nullopt;
    return BacklightLevel::parseNumber(readSmallFile(m_root / device / file));
}

std::optional<double> LogindBacklight::brightness(const std::string& device) {
    if (!plainName(device))
        return std::nullopt;
    return BacklightLevel::level(readSmallFile(m_root / device / "brightness"),
                                 readSmallFile(m_root / device / "max_brightness"));
}

bool LogindBacklight::setBrightness(const std::string& device, double level, std::function<void(bool)> done) {
    const auto max = readNumber(device, "max_brightness");
    if (m_refused || !max || *max <= 0 || !m_bus.isConnected())
        return false;
    const auto value = static_cast<quint32>(BacklightLevel::rawValue(level, *max));
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"), m_session,
                                                       QStringLiteral("org.freedesktop.login1.Session"),
                                                       QStringLiteral("SetBrightness"));
    call << QStringLiteral("backlight") << QString::fromStdString(device) << value;
    dbus::send(
        m_bus, call, &m_replies,
        [this, done = std::move(done)](const QDBusMessage& reply) {
            const bool taken = dbus::isReply(reply);
            if (!taken) {
                qCInfo(lcBacklight).noquote() << "brightness not set:" << reply.errorMessage();
                m_refused = true;
            }
            if (done)
                done(taken);
        },
        kCallTimeoutMs);
    return true;
}

namespace Platform::backend {
template <> std::unique_ptr<Backlight> make<Backlight>() {
    return std::make_unique<LogindBacklight>();
}
} // namespace Platform::backend

} // namespace kivro
