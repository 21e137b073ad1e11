#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class QAbstractButton;
class QButtonGroup;
class QHBoxLayout;
class QLabel;
class QLineEdit;

namespace kivro {

class ClockTimer;
class PetModel;
class RarityChip;
class Settings;
class SkinLibrary;
class UnboxScene;

// The welcome tour's first page: the new pet arrives in a cardboard box. "Open the box" plays the
// unboxing; 3.8 s later the page reveals the pet's species and rarity, lets the user pick its body
// and name it, and "That's my computer" (or Return) moves the tour on with `next`.
class UnboxStep final : public QWidget {
    Q_OBJECT
public:
    UnboxStep(std::function<void()> next, PetModel& pet, const SkinLibrary& skins, Settings& settings,
              QWidget* parent = nullptr);
    ~UnboxStep() override;

    // Starts the unboxing; the open button is disabled from then on.
    void open();
    bool isRevealed() const { return m_revealed; }

    UnboxScene* scene() const { return m_scene; }
    QLabel* title() const { return m_title; }
    QAbstractButton* openButton() const { return m_openButton; }
    QLabel* revealTitle() const { return m_revealTitle; }
    RarityChip* chip() const { return m_chip; }
    QLabel* rarityLine() const { return m_rarityLine; }
    QButtonGroup* characters() const { return m_characters; }
    QLineEdit* nameField() const { return m_name; }
    QAbstractButton* doneButton() const { return m_done; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void reveal();
    void refreshReveal();
    void placeTitle();
    void finish();

    std::function<void()> m_next;
    PetModel& m_pet;
    Settings& m_settings;
    bool m_opened = false;
    bool m_revealed = false;
    std::unique_ptr<ClockTimer> m_revealTimer;

    UnboxScene* m_scene;
    QWidget* m_before;
    QLabel* m_title;
    QAbstractButton* m_openButton;
    QWidget* m_after;
    QHBoxLayout* m_titleRow;
    QHBoxLayout* m_chipRow;
    QLabel* m_revealTitle;
    RarityChip* m_chip;
    QLabel* m_rarityLine;
    QButtonGroup* m_characters;
    QLineEdit* m_name;
    QAbstractButton* m_done;
};

} // namespace kivro
