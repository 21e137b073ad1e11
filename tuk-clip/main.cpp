// Exports one promo clip of a pet without a window: the MP4 and the GIF the pet corner's clip menu
// writes, for checking the clips and for the docs.
#include "Kivro/Pet/ClipEncoders.h"
#include "Kivro/Pet/ClipFrame.h"
#include "Kivro/Pet/ClipRender.h"
#include "KivroCore/Mascot/ClipStudio.h"
#include "KivroCore/Mascot/Hat.h"
#include "KivroCore/Mascot/MascotStats.h"
#include "KivroCore/Mascot/PetCharacter.h"
#include "KivroCore/Mascot/PetGenome.h"
#include "KivroCore/Support/Paths.h"

#include <QCommandLineParser>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <future>

using namespace kivro;

namespace {

[[noreturn]] void fail(const QString& message) {
    std::fprintf(stderr, "tuk-clip: %s\n", qPrintable(message));
    std::exit(1);
}

template <typename All, typename Name> QString names(const All& all, Name name) {
    QStringList list;
    for (const auto& item : all)
        list << QString::fromUtf8(std::string(name(item)));
    return list.join(QStringLiteral(", "));
}

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("tuk-clip"));

    QCommandLineParser args;
    args.setApplicationDescription(
        QStringLiteral("Exports a six-second promo clip of Tuk, the Kivro pet, as an MP4 and a GIF."));
    args.addHelpOption();
    args.addOptions({
        {QStringLiteral("scene"), QStringLiteral("Scene: snack, dance, pet, agent or levelUp (snack)."),
         QStringLiteral("scene"), QStringLiteral("snack")},
        {QStringLiteral("out-dir"), QStringLiteral("Folder the two files go to (Downloads)."),
         QStringLiteral("folder")},
        {QStringLiteral("name"), QStringLiteral("The pet's name (Tuk)."), QStringLiteral("name"),
         QStringLiteral("Tuk")},
        {QStringLiteral("seed"), QStringLiteral("Genome seed: species and shininess (1)."),
         QStringLiteral("number"), QStringLiteral("1")},
        {QStringLiteral("level"), QStringLiteral("The pet's level (1)."), QStringLiteral("level"),
         QStringLiteral("1")},
        {QStringLiteral("hat"), QStringLiteral("Hat to wear (none)."), QStringLiteral("hat"),
         QStringLiteral("none")},
        {QStringLiteral("character"), QStringLiteral("Body: classic, retro or candy (retro)."),
         QStringLiteral("name"), QStringLiteral("retro")},
    });
    if (!args.parse(QCoreApplication::arguments()))
        fail(args.errorText());
    if (args.isSet(QStringLiteral("help"))) {
        std::fputs(qPrintable(args.helpText()), stdout);
        return 0;
    }
    if (!args.positionalArguments().isEmpty())
        fail(QStringLiteral("unexpected argument \"%1\"").arg(args.positionalArguments().first()));

    const auto scene = ClipStudio::sceneFromString(args.value(QStringLiteral("scene")).toStdString());
    if (!scene)
        fail(QStringLiteral("--scene is one of: ") +
             names(ClipStudio::allScenes(), [](auto s) { return ClipStudio::toString(s); }));
    ClipPet pet;
    pet.name = args.value(QStringLiteral("name"));
    bool ok = false;
    const qulonglong seed = args.value(QStringLiteral("seed")).toULongLong(&ok);
    if (!ok)
        fail(QStringLiteral("--seed wants a whole number from 0 to 18446744073709551615"));
    pet.genome = PetGenome::hatch(seed);
    const qlonglong level = args.value(QStringLiteral("level")).toLongLong(&ok);
    if (!ok || level < 1 || level > 1'000'000)
        fail(QStringLiteral("--level wants a whole number from 1 to 1000000"));
    MascotStats stats;
    stats.xp = 10 * (level - 1) * (level - 1);
    pet.level = stats.level();
    pet.stage = stats.stage();
    const auto hat = hatFromString(args.value(QStringLiteral("hat")).toStdString());
    if (!hat)
        fail(QStringLiteral("--hat is one of: ") + names(allHats(), [](auto h) { return toString(h); }));
    pet.hat = *hat;
    const auto character = characterFromString(args.value(QStringLiteral("character")).toStdString());
    if (!character)
        fail(QStringLiteral("--character is one of: ") +
             names(allCharacters(), [](auto c) { return toString(c); }));
    pet.character = *character;

    const std::filesystem::path folder =
        args.isSet(QStringLiteral("out-dir"))
            ? std::filesystem::path(args.value(QStringLiteral("out-dir")).toStdString())
            : paths::downloadsFolder();
    ClipRender::Job job;
    job.scene = *scene;
    job.pet = pet;
    job.assets = ClipAssets::load();
    try {
        const auto files = ClipStudio::reserveClipFiles(folder, pet.name.toStdString(), *scene);
        job.video = files.video;
        job.gif = files.gif;
    } catch (const std::exception& e) {
        fail(QString::fromUtf8(e.what()));
    }
    const auto video = job.video;
    const auto gif = job.gif;
    std::promise<std::optional<std::string>> result;
    ClipEncoderModule encoders;
    ClipRender render(std::move(job), encoders);
    render.start([&result](std::optional<std::string> error) { result.set_value(std::move(error)); });
    const auto error = result.get_future().get();
    render.wait();
    if (error)
        fail(QString::fromStdString(*error));
    std::printf("%s\n%s\n", video.c_str(), gif.c_str());
    return 0;
}
