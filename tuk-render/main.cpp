// Draws Tuk into a PNG: one frame with the given options, with --sheet every body in every mood,
// with --card the pet's share card.
#include "Kivro/Pet/PetCard.h"
#include "Kivro/Pet/TukPainter.h"
#include "KivroCore/Mascot/PetGenome.h"
#include "KivroCore/Mascot/PetSkin.h"
#include "KivroCore/Mascot/Species.h"

#include <QCommandLineParser>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

using namespace kivro;

namespace {
constexpr int kUsageError = 2;

[[noreturn]] void fail(const QString& message) {
    std::fprintf(stderr, "tuk-render: %s\n(try --help)\n", qPrintable(message));
    std::exit(kUsageError);
}

double number(const QCommandLineParser& args, const QString& name, double low, double high) {
    bool ok = false;
    const double value = args.value(name).toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < low || value > high)
        fail(QStringLiteral("--%1 wants a number from %2 to %3, not \"%4\"")
                 .arg(name)
                 .arg(low)
                 .arg(high)
                 .arg(args.value(name)));
    return value;
}

std::optional<PetSkin> skinOption(const QString& value) {
    if (value.isEmpty())
        return std::nullopt;
    for (const PetSkin& skin : PetSkin::builtIn()) {
        if (QString::fromStdString(skin.id) == value)
            return skin;
    }
    QFile file(value);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("--skin is neither a built-in skin id nor a readable skin file: \"%1\"")
                 .arg(value));
    try {
        return PetSkin::decode(file.readAll().toStdString());
    } catch (const std::exception& e) {
        fail(QStringLiteral("%1: %2").arg(value, QString::fromUtf8(e.what())));
    }
}

void paint(QImage& image, const QRectF& cell, const TukFrame& frame) {
    QPainter painter(&image);
    painter.setClipRect(cell);
    painter.translate(cell.topLeft());
    TukPainter::draw(painter, cell.size(), frame);
}

QString names(auto all, auto name) {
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
    QGuiApplication::setApplicationName(QStringLiteral("tuk-render"));

    QCommandLineParser args;
    args.setApplicationDescription(QStringLiteral("Draws Tuk, the Kivro pet, into a PNG file."));
    args.addHelpOption();
    args.addOptions({
        {QStringLiteral("character"), QStringLiteral("Body: classic, retro or candy (retro)."),
         QStringLiteral("name"), QStringLiteral("retro")},
        {QStringLiteral("mood"), QStringLiteral("Mood to draw (idle)."), QStringLiteral("mood"),
         QStringLiteral("idle")},
        {QStringLiteral("seed"), QStringLiteral("Genome seed: species and shininess (1)."),
         QStringLiteral("number"), QStringLiteral("1")},
        {QStringLiteral("hat"), QStringLiteral("Hat to wear (none)."), QStringLiteral("hat"),
         QStringLiteral("none")},
        {QStringLiteral("skin"), QStringLiteral("Built-in skin id or a .tukskin file."),
         QStringLiteral("skin")},
        {QStringLiteral("size"), QStringLiteral("Side of the square image in pixels (230)."),
         QStringLiteral("pixels"), QStringLiteral("230")},
        {QStringLiteral("time"), QStringLiteral("Animation time in seconds (1)."), QStringLiteral("seconds"),
         QStringLiteral("1")},
        {QStringLiteral("boot"), QStringLiteral("Boot progress of the screen, 0 to 1."),
         QStringLiteral("progress")},
        {QStringLiteral("anticipating"), QStringLiteral("Waiting for a drop: mouth open, disk held out.")},
        {QStringLiteral("typed"), QStringLiteral("Characters typed in the burst (typing mood)."),
         QStringLiteral("count"), QStringLiteral("0")},
        {QStringLiteral("heat"), QStringLiteral("Typing heat: key presses in 2 s divided by 14."),
         QStringLiteral("heat"), QStringLiteral("0")},
        {QStringLiteral("sheet"), QStringLiteral("Every body in every mood on one contact sheet.")},
        {QStringLiteral("card"), QStringLiteral("The pet's 1080 by 1080 share card (with --name, --level).")},
        {QStringLiteral("name"), QStringLiteral("The pet's name on the card (Tuk)."), QStringLiteral("name"),
         QStringLiteral("Tuk")},
        {QStringLiteral("level"), QStringLiteral("The pet's level on the card (1)."), QStringLiteral("level"),
         QStringLiteral("1")},
        {{QStringLiteral("o"), QStringLiteral("output")},
         QStringLiteral("PNG file to write (tuk.png)."),
         QStringLiteral("file"),
         QStringLiteral("tuk.png")},
    });
    if (!args.parse(QCoreApplication::arguments()))
        fail(args.errorText());
    if (args.isSet(QStringLiteral("help"))) {
        std::fputs(qPrintable(args.helpText()), stdout);
        return 0;
    }
    if (!args.positionalArguments().isEmpty())
        fail(QStringLiteral("unexpected argument \"%1\"").arg(args.positionalArguments().first()));

    TukFrame frame;
    const auto character = characterFromString(args.value(QStringLiteral("character")).toStdString());
    if (!character)
        fail(QStringLiteral("--character is one of: ") +
             names(allCharacters(), [](auto c) { return toString(c); }));
    frame.character = *character;
    const auto mood = moodFromString(args.value(QStringLiteral("mood")).toStdString());
    if (!mood)
        fail(QStringLiteral("--mood is one of: ") + names(allMoods(), [](auto m) { return toString(m); }));
    frame.mood = *mood;
    bool seedOk = false;
    const qulonglong seed = args.value(QStringLiteral("seed")).toULongLong(&seedOk);
    if (!seedOk)
        fail(QStringLiteral("--seed wants a whole number from 0 to 18446744073709551615"));
    const PetGenome genome = PetGenome::hatch(seed);
    frame.hue = hue(genome.species);
    frame.shiny = genome.shiny;
    const auto hat = hatFromString(args.value(QStringLiteral("hat")).toStdString());
    if (!hat)
        fail(QStringLiteral("--hat is one of: ") + names(allHats(), [](auto h) { return toString(h); }));
    frame.hat = *hat;
    const std::optional<PetSkin> skin = skinOption(args.value(QStringLiteral("skin")));
    if (skin)
        frame.colors = TukColors::fromSkin(*skin);
    const int size = static_cast<int>(number(args, QStringLiteral("size"), 8, 4096));
    frame.t = number(args, QStringLiteral("time"), 0, 1e9);
    if (args.isSet(QStringLiteral("boot")))
        frame.boot = number(args, QStringLiteral("boot"), 0, 1);
    frame.anticipating = args.isSet(QStringLiteral("anticipating"));
    frame.typed = static_cast<std::int64_t>(number(args, QStringLiteral("typed"), 0, 1e9));
    frame.heat = number(args, QStringLiteral("heat"), 0, 100);
    // Presses spread over the last two seconds, as many as the heat says; the newest just now.
    const int presses = static_cast<int>(std::lround(frame.heat * 14));
    for (int i = presses - 1; i >= 0; --i)
        frame.keyAges.push_back(0.05 + 1.9 * i / std::max(presses, 1));
    frame.extras = size >= 40;
    const QString output = args.value(QStringLiteral("output"));

    QImage image;
    if (args.isSet(QStringLiteral("card"))) {
        PetCardView::Content card;
        card.name = args.value(QStringLiteral("name"));
        card.genome = genome;
        const auto level = static_cast<std::int64_t>(number(args, QStringLiteral("level"), 1, 10000));
        card.stats.xp = 10 * (level - 1) * (level - 1);
        card.hat = frame.hat;
        card.character = frame.character;
        card.skin = skin;
        card.now = dates::now();
        image = PetCardView(std::move(card)).render();
    } else if (args.isSet(QStringLiteral("sheet"))) {
        const int label = std::max(14, size / 8);
        const auto& moods = allMoods();
        const auto& characters = allCharacters();
        image =
            QImage(size * static_cast<int>(moods.size()),
                   (size + label) * static_cast<int>(characters.size()), QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(0x16, 0x16, 0x1A));
        QPainter text(&image);
        QFont font;
        font.setPixelSize(std::max(10, label * 2 / 3));
        text.setFont(font);
        text.setPen(QColor(0xED, 0xEE, 0xF0));
        for (std::size_t row = 0; row < characters.size(); ++row) {
            for (std::size_t column = 0; column < moods.size(); ++column) {
                TukFrame cell = frame;
                cell.character = characters[row];
                cell.mood = moods[column];
                const QRectF box(column * size, row * (size + label), size, size);
                text.drawText(
                    QRectF(box.left(), box.bottom(), size, label), Qt::AlignCenter,
                    QStringLiteral("%1 %2").arg(QString::fromUtf8(std::string(title(cell.character))),
                                                QString::fromUtf8(std::string(toString(cell.mood)))));
                if (cell.mood == Mood::typing) {
                    if (cell.typed == 0)
                        cell.typed = 12;
                    if (cell.keyAges.empty())
                        cell.keyAges = {0.5, 0.3, 0.1};
                }
                text.end();
                paint(image, box, cell);
                text.begin(&image);
                text.setFont(font);
                text.setPen(QColor(0xED, 0xEE, 0xF0));
            }
        }
    } else {
        image = QImage(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        paint(image, QRectF(0, 0, size, size), frame);
    }
    if (!image.save(output, "PNG")) {
        std::fprintf(stderr, "tuk-render: could not write %s\n", qPrintable(output));
        return 1;
    }
    return 0;
}
