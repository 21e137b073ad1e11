// A player on the session bus that sends what no well-behaved player would: the adapter reads
// what it can, stays responsive and bounded, and never blocks on the art URL.
#include "MediaPlayers.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QImage>

#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

using namespace kivro;
using namespace kivro::test;

namespace {

const QString kPath = "/org/mpris/MediaPlayer2";
const QString kPlayer = "org.mpris.MediaPlayer2.Player";

class FakePlayer final : public QDBusVirtualObject {
public:
    explicit FakePlayer(const QString& name)
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-player-" + name)) {
        m_bus.registerVirtualObject(kPath, this);
        m_bus.registerService("org.mpris.MediaPlayer2." + name);
    }
    ~FakePlayer() override {
        m_bus.unregisterObject(kPath);
        QDBusConnection::disconnectFromBus(m_bus.name());
    }

    // Sets Player properties and tells the bus they changed.
    void set(const QVariantMap& changed) {
        {
            std::lock_guard lock(m_mutex);
            for (auto it = changed.begin(); it != changed.end(); ++it)
                m_props[it.key()] = it.value();
        }
        QDBusMessage signal =
            QDBusMessage::createSignal(kPath, "org.freedesktop.DBus.Properties", "PropertiesChanged");
        signal << kPlayer << changed << QStringList();
        m_bus.send(signal);
    }

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        QDBusMessage reply = message.createReply();
        if (message.interface() == "org.freedesktop.DBus.Properties") {
            const QString interface = message.arguments().value(0).toString();
            std::lock_guard lock(m_mutex);
            const QVariantMap props = interface == kPlayer ? m_props : QVariantMap{{"Identity", "Fake"}};
            if (message.member() == "GetAll")
                reply << props;
            else if (message.member() == "Get")
                reply << QVariant::fromValue(
                    QDBusVariant(props.value(message.arguments().value(1).toString())));
        }
        connection.send(reply);
        return true;
    }

private:
    QDBusConnection m_bus;
    std::mutex m_mutex;
    QVariantMap m_props{{"PlaybackStatus", "Playing"}, {"Rate", 1.0}, {"Position", qlonglong(0)}};
};

QVariantMap metadata(const QVariantMap& m) {
    return {{"Metadata", m}};
}

TEST(BadPlayer, WrongTypesAreReadAsAbsentAndHugeTextsAreCut) {
    FakePlayer player("kivrobad");
    player.set(
        metadata({{"xesam:title", 5}, {"xesam:artist", QStringList{"A", "B"}}, {"mpris:length", "long"}}));
    AdapterStream stream;
    ASSERT_TRUE(waitUntil([&] { return stream.current().artist == "A, B"; }));
    EXPECT_FALSE(stream.current().title);
    EXPECT_FALSE(stream.current().duration);

    player.set({{"Metadata", "not a map"}, {"PlaybackStatus", 7}, {"Rate", "fast"}});
    ASSERT_TRUE(waitUntil([&] { return !stream.current().artist; }));
    EXPECT_FALSE(stream.current().playing);
    EXPECT_FALSE(stream.current().playbackRate);

    player.set(metadata({{"xesam:title", QString(1'000'000, QChar(0x00e9))},
                         {"xesam:artist", "Solo"},
                         {"mpris:length", qlonglong(90'000'000)}}));
    ASSERT_TRUE(waitUntil([&] { return stream.current().title.has_value(); }));
    EXPECT_EQ(QString::fromStdString(*stream.current().title).size(), 4096);
    EXPECT_EQ(stream.current().artist, "Solo");
    EXPECT_EQ(stream.current().duration, 90.0);
}

TEST(BadPlayer, ArtURLsThatAreNoImageFileNeverBlockTheStream) {
    const auto dir = makeTempDir("art");
    const auto fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto big = dir / "big.png";
    ASSERT_EQ(::truncate((writeFile(big, ""), big).c_str(), 1LL << 30), 0);
    const auto cover = dir / "cover.png";
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    image.save(QString::fromStdString(cover.string()));

    FakePlayer player("kivroart");
    AdapterStream stream;
    int n = 0;
    const std::vector<std::string> urls = {"file:///dev/zero", "file://" + fifo.string(),
                                           "file://" + big.string(), "http://127.0.0.1:9/cover.png",
                                           "file://" + cover.string()};
    for (const std::string& url : urls) {
        const std::string title = "Track " + std::to_string(++n);
        player.set(metadata(
            {{"xesam:title", QString::fromStdString(title)}, {"mpris:artUrl", QString::fromStdString(url)}}));
        ASSERT_TRUE(waitUntil([&] { return stream.current().title == title; })) << url;
        if (n < 5) {
            QCoreApplication::processEvents();
            waitUntil([] { return false; }, 300);
            EXPECT_FALSE(stream.current().artworkData) << url;
        }
    }
    ASSERT_TRUE(waitUntil([&] { return stream.current().artworkData.has_value(); }));
    EXPECT_EQ(*stream.current().artworkData, readFile(cover));
}

TEST(BadPlayer, ThousandsOfChangesASecondGiveAFewLines) {
    FakePlayer player("kivrobusy");
    AdapterStream stream;
    ASSERT_TRUE(waitUntil([&] { return !stream.lines().empty(); }));
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < 3000; ++i)
        player.set(metadata({{"xesam:title", QString("Change %1").arg(i)}}));
    const std::size_t before = stream.lines().size();
    ASSERT_TRUE(waitUntil([&] { return stream.current().title == "Change 2999"; }, 20000));
    const double seconds = std::max<qint64>(timer.elapsed(), 1000) / 1000.0;
    // One line per debounce period at most, with room for a slow machine.
    EXPECT_LE(static_cast<double>(stream.lines().size() - before), seconds * 1000 / 80 + 5);
    EXPECT_EQ(stream.process().state(), QProcess::Running);
}

} // namespace
