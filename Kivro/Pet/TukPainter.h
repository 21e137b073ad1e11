#pragma once

#include "KivroCore/Mascot/Hat.h"
#include "KivroCore/Mascot/Mood.h"
#include "KivroCore/Mascot/PetCharacter.h"

#include <QColor>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <vector>

class QPainter;

namespace kivro {

struct PetSkin;

// The colours of one skin.
struct TukColors {
    QColor top;
    QColor bottom;
    // Carried, not drawn with.
    std::optional<QColor> face;
    std::optional<QColor> cheeks;
    // The face's lines, glow and lights; absent means the palette's accent.
    std::optional<QColor> glow;

    // A colour text that does not parse gives gray for the body colours and nothing for the rest.
    static TukColors fromSkin(const PetSkin& skin);

    bool operator==(const TukColors&) const = default;
};

// Everything one frame of the pet is drawn from, gathered by the view; the painter reads nothing
// else, so any thread can draw a frame.
struct TukFrame {
    Mood mood = Mood::idle;
    // Hue 0 to 1 of the species; used only without skin colours.
    double hue = 0;
    bool shiny = false;
    int stage = 0;
    Hat hat = Hat::none;
    PetCharacter character = defaultCharacter;
    std::optional<TukColors> colors;
    // Animation time in seconds.
    double t = 0;
    double look = 0;
    double lookY = 0;
    bool anticipating = false;
    // The mood effects; the view sets it from 40 points up.
    bool extras = false;
    // Age in seconds of each recent key press, oldest first (typing only).
    std::vector<double> keyAges;
    // Key presses in the last 2 s divided by 14 (typing only).
    double heat = 0;
    // Boot progress 0 to 1 of the screen; absent means booted.
    std::optional<double> boot;
    // Characters typed in the current burst (typing only).
    std::int64_t typed = 0;
    // The microphone level 0 to 1 (listening only).
    double micLevel = 0;

    bool operator==(const TukFrame&) const = default;
};

// Draws the pet with vector paths. Every length is a multiple of s, the side of the pet's square,
// so one set of numbers serves every size; text and fine details are left out below 40. Hats and
// mood effects reach past that square: the square is made as large as the canvas allows with all
// of them inside it.
class TukPainter final {
public:
    // How far a drawing reaches past the pet's square, as fractions of the square's side.
    struct Reach {
        double left = 0;
        double top = 0;
        double right = 0;
        double bottom = 0;
    };

    // The face values the hat painter places sunglasses by.
    struct Face {
        double eyeY = 0;
        double spread = 0;
        double eyeSize = 0;
    };

    // How far the pet with this hat, shininess and effects can reach in any mood at any moment, so
    // an animated pet keeps one size whatever it does.
    static Reach reach(const TukFrame& frame);
    // How far this one frame reaches, found by drawing it: for a still picture.
    static Reach reachOf(const TukFrame& frame);
    // The pet's square in a canvas of `size` (origin at its top left): bottom-centred, as large as
    // `reach` leaves room for, with a pixel of air at each edge.
    static QRectF square(QSizeF size, const Reach& reach);
    // The canvas a pet in `square` needs; drawn into it, the pet fills `square`.
    static QRectF canvas(const QRectF& square, const Reach& reach);
    // The canvas for a pet of at most `side` standing on the bottom centre of `room`: `side` where
    // the room holds all it draws, smaller where it does not.
    static QRectF canvasIn(const QRectF& room, double side, const Reach& reach);
    // Draws one frame into a canvas of `size` at the painter's origin; nothing leaves the canvas.
    static void draw(QPainter& painter, QSizeF size, const TukFrame& frame);
    static void draw(QPainter& painter, QSizeF size, const TukFrame& frame, const Reach& reach);

private:
    struct Rects {
        QRectF body;
        QRectF screen;
    };

    TukPainter(QPainter& painter, const TukFrame& frame, double s) : p(painter), f(frame), s(s) {}

    // The pet in its square of side `s` at the painter's origin.
    static void drawSquare(QPainter& painter, double s, const TukFrame& frame);

    QColor glowColor() const;
    Rects drawClassic(double sq, QPointF base);
    Rects drawCompact(double sq, QPointF base);
    Rects drawCandy(double sq, QPointF base);
    void drawDisk(const QRectF& slot, double size);
    void drawDisc(const QRectF& tray, double d, const QColor& bottom);
    Face drawScreen(const QRectF& screen);
    void drawFace(const QRectF& screen, const Face& face, double alpha);
    void drawBoot(const QRectF& screen, double progress);
    void drawMatrix(const QRectF& screen);
    void drawTyped(const QRectF& screen);
    void drawWaveform(const QRectF& screen);
    void drawHat(const QRectF& body, const Face& face);
    void drawSparkles(const QRectF& body);
    void drawSweat(const QRectF& body);
    void drawExtras(const QRectF& body);

    QPainter& p;
    const TukFrame& f;
    const double s;
};

} // namespace kivro
