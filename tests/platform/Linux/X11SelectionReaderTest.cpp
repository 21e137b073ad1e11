#include "Kivro/Platform/linux/X11SelectionReader.h"
#include "Kivro/Platform/SystemClipboard.h"

#include "ClipOffer.h"
#include "TestEnv.h"

#include <QMimeData>
#include <QString>
#include <QStringList>

#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <random>
#include <thread>

using namespace kivro;
namespace fs = std::filesystem;

namespace {

QByteArray noise(int size, unsigned seed) {
    std::mt19937 random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = static_cast<char>(random());
    return bytes;
}

// What the reader makes of `type` on another thread.
std::optional<QByteArray> readOnAWorker(const QString& type, double seconds) {
    std::optional<QByteArray> read;
    std::thread([&] { read = X11SelectionReader::read(type.toStdString(), seconds); }).join();
    return read;
}

} // namespace

TEST(X11SelectionReader, ReadsAnotherProgramsBytesWholeFromAnyThread) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "no X display";
    struct Case {
        const char* name;
        QString type;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"a short text", "text/plain", "copied words"},
        {"a 5 MB picture", "image/png", noise(5 << 20, 1)},
        // Past what one request may carry: the owner hands it over in pieces.
        {"24 MB", "application/x-kivro-test", noise(24 << 20, 2)},
    };
    for (const Case& c : cases) {
        const fs::path file = test::makeTempDir("offer") / "bytes";
        test::writeFile(file, c.bytes.toStdString());
        test::ClipOffer offer({c.type + "=@" + QString::fromStdString(file.string())});
        ASSERT_TRUE(offer.ready()) << c.name;
        const std::optional<QByteArray> read = readOnAWorker(c.type, 5);
        ASSERT_TRUE(read) << c.name;
        EXPECT_EQ(read->size(), c.bytes.size()) << c.name;
        EXPECT_TRUE(*read == c.bytes) << c.name;
        EXPECT_FALSE(readOnAWorker("image/x-never-offered", 5)) << c.name << ": a type it does not offer";
    }
}

TEST(X11SelectionReader, AnOwnerThatNeverAnswersIsLeftAfterTheWait) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "no X display";
    test::ClipOffer hung({QStringLiteral("--hang"), QStringLiteral("image/png=never sent")});
    ASSERT_TRUE(hung.ready());
    EXPECT_FALSE(readOnAWorker("image/png", 0.5));
}

TEST(X11SelectionReader, TheClipboardReadsAnotherProgramsBytesWhereItsReaderRunsAndItsOwnAtHand) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "no X display";
    SystemClipboard& clipboard = Platform::systemClipboard();
    const QByteArray photo = noise(3 << 20, 3);
    const fs::path file = test::makeTempDir("offer") / "photo.png";
    test::writeFile(file, photo.toStdString());
    {
        test::ClipOffer offer({QStringLiteral("image/png=@") + QString::fromStdString(file.string())});
        ASSERT_TRUE(offer.ready());
        const auto read = clipboard.reader(QStringLiteral("image/png"));
        std::optional<QByteArray> bytes;
        std::thread([&] { bytes = read(); }).join();
        EXPECT_TRUE(bytes && *bytes == photo);
    }

    // Kivro's own copy is not asked of the display, whose owner, this GUI thread, waits here.
    auto* own = new QMimeData;
    own->setData(QStringLiteral("image/png"), "own bytes");
    clipboard.copy(own);
    QTest::qWait(100);
    const auto read = clipboard.reader(QStringLiteral("image/png"));
    std::optional<QByteArray> bytes;
    std::thread([&] { bytes = read(); }).join();
    EXPECT_EQ(bytes, QByteArray("own bytes"));
}
