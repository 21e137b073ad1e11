#include "Kivro/Pet/PetModel.h"

#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/MicLevel.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Platform/InputIdle.h"
#include "Kivro/Platform/PowerSource.h"
#include "KivroCore/Mascot/Wardrobe.h"
#include "KivroCore/Support/Calendar.h"

#include <QLoggingCategory>

#include <sodium.h>

#include <algorithm>
#include <cmath>

namespace kivro {

Q_LOGGING_CATEGORY(lcPet, "com.nelu.kivro.pet")

namespace {

std::uint64_t secureSeed() {
    if (sodium_init() < 0)
        qFatal("libsodium could not start; no secure random source for the pet's seed");
    std::uint64_t seed = 0;
    randombytes_buf(&seed, sizeof seed);
    return seed;
}

std::string toStd(const QByteArray& bytes) {
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}
} // namespace

PetModel::PetModel(Settings& settings, HUDModel& hud, QObject* parent)
    : QObject(parent), m_settings(settings), m_hud(hud) {
    load();
    m_settings.watch(Keys::petName, this, [this] { emit nameChanged(); });
}

PetModel::~PetModel() = default;

TimePoint PetModel::now() const {
    return dates::fromReferenceSeconds(Platform::clock().date());
}

float PetModel::micLevel() const {
    return m_micLevel ? m_micLevel->value() : 0.0f;
}

void PetModel::readQuiet() {
    m_brain.quiet = m_settings.value(Keys::petQuiet);
}

void PetModel::keepCorrupt(const SettingKey<QByteArray>& key, const AsideKey& aside,
                           const std::string& reason) {
    // Kept aside before the fresh value overwrites it, so the old progress can still be rescued.
    m_settings.keepAside(key, aside);
    qCWarning(lcPet).noquote() << "stored" << settingName(key) << "could not be read ("
                               << QString::fromStdString(reason) << "); kept as"
                               << QString::fromUtf8(aside.name.data(), qsizetype(aside.name.size()));
}

void PetModel::load() {
    const TimePoint start = now();

    std::optional<PetGenome> genome;
    if (m_settings.contains(Keys::petGenome)) {
        const auto data = m_settings.value(Keys::petGenome);
        auto decoded = data ? PetGenome::decode(toStd(*data))
                            : std::expected<PetGenome, std::string>(std::unexpected("not a data value"));
        if (decoded)
            genome = *decoded;
        else
            keepCorrupt(Keys::petGenome, Keys::petGenomeCorrupt, decoded.error());
    }
    m_genome = genome ? *genome : PetGenome::hatch(secureSeed());

    MascotStats stats;
    if (m_settings.contains(Keys::petStats)) {
        const auto data = m_settings.value(Keys::petStats);
        auto decoded = data ? MascotStats::decode(toStd(*data))
                            : std::expected<MascotStats, std::string>(std::unexpected("not a data value"));
        if (decoded)
            stats = *decoded;
        else
            keepCorrupt(Keys::petStats, Keys::petStatsCorrupt, decoded.error());
    }
    if (!stats.hatched)
        stats.hatched = start;

    m_brain = MascotBrain(std::move(stats));
    readQuiet();

    const auto hat = hatFromString(m_settings.value(Keys::petHat).toStdString());
    m_hat = Hat::none;
    if (hat) {
        const auto owned = Wardrobe::owned(m_brain.stats, start, Calendar::current());
        if (std::find(owned.begin(), owned.end(), *hat) != owned.end())
            m_hat = *hat;
    }
    m_character =
        characterFromString(m_settings.value(Keys::petCharacter).toStdString()).value_or(defaultCharacter);

    setSkinID(m_settings.find(Keys::petSkin));
    save();
}

void PetModel::save() {
    m_settings.set(Keys::petGenome, QByteArray::fromStdString(m_genome.encoded()));
    m_settings.set(Keys::petStats, QByteArray::fromStdString(m_brain.stats.encoded()));
}

void PetModel::setHat(Hat hat) {
    m_settings.set(Keys::petHat, QString::fromUtf8(toString(hat)));
    if (hat == m_hat)
        return;
    m_hat = hat;
    emit hatChanged();
}

void PetModel::setCharacter(PetCharacter character) {
    m_settings.set(Keys::petCharacter, QString::fromUtf8(toString(character)));
    if (character == m_character)
        return;
    m_character = character;
    emit characterChanged();
}

void PetModel::setSkinID(const std::optional<QString>& id) {
    if (id)
        m_settings.set(Keys::petSkin, *id);
    else
        m_settings.remove(Keys::petSkin);
    if (id == m_skinID)
        return;
    m_skinID = id;
    emit skinIDChanged();
}

QString PetModel::name() const {
    const QString stored = m_settings.value(Keys::petName);
    return stored.isEmpty() ? QStringLiteral("Tuk") : stored;
}

double PetModel::typingHeat(double at) const {
    const auto recent =
        std::count_if(m_keyTimes.begin(), m_keyTimes.end(), [at](double t) { return at - t < kKeyWindow; });
    return static_cast<double>(recent) / 14.0;
}

void PetModel::start() {
    if (m_timer)
        return;
    sample();
    m_timer = Platform::clock().schedule(kSampleInterval, true, [this] { sample(); });
}

void PetModel::sample() {
    const TimePoint at = now();
    readQuiet();
    // Without an X display there is no idle time: no idle signal and no active day.
    const std::optional<double> idle = Platform::inputIdle().secondsSinceLastInput();
    if (idle)
        m_brain.handle(MascotSignal::userIdle(*idle), at);
    if (const auto battery = Platform::powerSource().read())
        m_brain.handle(MascotSignal::battery(battery->level, battery->charging), at);
    if (const auto load = m_cpu.sample())
        m_brain.handle(MascotSignal::cpuLoad(*load), at);
    if (idle && *idle < kActiveWithin && m_brain.stats.recordActiveDay(at, Calendar::current())) {
        checkWardrobe();
        save();
    }
    brainDidChange();
    refresh();
}

void PetModel::send(const MascotSignal& signal) {
    const TimePoint at = now();
    readQuiet();
    const MascotStats before = m_brain.stats;
    m_brain.handle(signal, at);
    // Haptic feedback for `petted` has no counterpart on a Linux desktop.
    if (const auto m = MascotBrain::milestone(before.filesKivroed, m_brain.stats.filesKivroed)) {
        m_brain.handle(MascotSignal::milestone(), at);
        m_hud.show({QStringLiteral("party.popper.fill"), std::nullopt,
                    QString::number(*m) + QStringLiteral(" files!"), Palette::gold()},
                   3.0);
    }
    checkWardrobe();
    if (m_brain.stats != before)
        save();
    brainDidChange();
    refresh();
    emit signalHandled(signal);
}

void PetModel::checkWardrobe() {
    const TimePoint at = now();
    const auto fresh = Wardrobe::newlyUnlocked(m_brain.stats, at, Calendar::current());
    if (fresh.empty())
        return;
    for (Hat hat : fresh)
        m_brain.stats.collected.emplace_back(toString(hat));
    if (m_hat == Hat::none)
        setHat(fresh.front());
    m_brain.handle(MascotSignal::celebrate(), at);
    m_hud.show(
        {QStringLiteral("gift.fill"), std::nullopt, QString::fromUtf8(title(fresh.front())), Palette::gold()},
        3.5);
    save();
    brainDidChange();
}

void PetModel::refresh() {
    const TimePoint at = now();
    const Mood next = m_brain.mood(at);
    if (next != m_mood) {
        m_mood = next;
        qCDebug(lcPet) << "mood" << toString(next).data();
        emit moodChanged();
    }
    m_refreshTask.cancel();
    if (const auto change = m_brain.nextChange(at)) {
        const double wait = std::chrono::duration<double>(*change - at).count() + 0.05;
        m_refreshTask.start(std::max(wait, 0.0), [this] { refresh(); });
    }
}

void PetModel::keyPressed() {
    const double at = Platform::clock().date();
    if (!m_keyTimes.empty() && at - m_keyTimes.back() < kBurstGap)
        ++m_typedCount;
    else
        m_typedCount = 1;
    m_keyTimes.push_back(at);
    while (!m_keyTimes.empty() && at - m_keyTimes.front() > kKeyWindow)
        m_keyTimes.pop_front();
    readQuiet();
    m_brain.handle(MascotSignal::keyPressed(), dates::fromReferenceSeconds(at));
    brainDidChange();
    refresh();
}

void PetModel::rehatch() {
    m_genome = PetGenome::hatch(secureSeed());
    emit genomeChanged();
    MascotStats stats;
    stats.hatched = now();
    m_brain = MascotBrain(std::move(stats));
    brainDidChange();
    setHat(Hat::none);
    save();
    send(MascotSignal::celebrate());
}

void PetModel::wakeIfSleeping() {
    if (m_mood != Mood::sleeping)
        return;
    m_brain.handle(MascotSignal::userIdle(0), now());
    brainDidChange();
    refresh();
}

void PetModel::pointerMoved(double look, double lookY) {
    m_look = look;
    m_lookY = lookY;
    if (!m_lookActive) {
        m_lookActive = true;
        emit lookActiveChanged();
    }
    m_lookRestTask.start(kLookRest, [this] {
        m_lookActive = false;
        emit lookActiveChanged();
    });
}

} // namespace kivro
