#pragma once

#include <QWidget>

#include <functional>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kivro {

class HUDModel;
class PetModel;
class RarityChip;
class Settings;
class SkinLibrary;
class TukView;

// The "Pet" section at the top of Settings: a live preview with species, level, rarity and
// counters, the pet's name, body, skin and hat, its streak, three behaviour switches, and the
// buttons that share its card or unbox a new computer. Everything it shows follows the pet model
// and the skin library as they change.
class PetSettingsSection final : public QWidget {
    Q_OBJECT
public:
    PetSettingsSection(PetModel& pet, SkinLibrary& skins, Settings& settings, HUDModel& hud,
                       QWidget* parent = nullptr);

    // Runs after "React when I type" changed: the accessibility prompt when it was turned on
    // without trust, then the typing monitor's apply.
    void setPrompt(std::function<void(bool on)> prompt) { m_prompt = std::move(prompt); }

    TukView* preview() const { return m_preview; }
    QLabel* title() const { return m_title; }
    QLabel* counters() const { return m_counters; }
    QLineEdit* nameField() const { return m_name; }
    QComboBox* characterPicker() const { return m_character; }
    QComboBox* skinPicker() const { return m_skin; }
    QPushButton* makeSkinButton() const { return m_makeSkin; }
    QPushButton* importButton() const { return m_import; }
    QPushButton* shareSkinButton() const { return m_shareSkin; }
    QPushButton* deleteSkinButton() const { return m_deleteSkin; }
    QComboBox* hatPicker() const { return m_hat; }
    // The "Next hat" row's value; hidden with its title once every everyday hat is owned.
    QWidget* nextHatRow() const { return m_nextHatRow; }
    QLabel* nextHat() const { return m_nextHat; }
    QLabel* streak() const { return m_streak; }
    QCheckBox* showPet() const { return m_showPet; }
    QCheckBox* reactToTyping() const { return m_typing; }
    QLabel* footer() const { return m_footer; }
    QPushButton* rehatchButton() const { return m_rehatch; }

    // The rehatch confirmation; "Unbox" replaces the pet. Returns whether it did (tests answer it
    // through `confirm`).
    void setConfirm(std::function<bool(const QString& title, const QString& message)> confirm) {
        m_confirm = std::move(confirm);
    }
    void askRehatch();
    void showSkinEditor();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void refreshSkins();
    void refreshHats();

    PetModel& m_pet;
    SkinLibrary& m_skins;
    Settings& m_settings;
    HUDModel& m_hud;
    std::function<void(bool)> m_prompt;
    std::function<bool(const QString&, const QString&)> m_confirm;
    bool m_filling = false;

    QFormLayout* m_form;
    TukView* m_preview;
    QLabel* m_title;
    RarityChip* m_chip;
    QLabel* m_counters;
    QLineEdit* m_name;
    QComboBox* m_character;
    QComboBox* m_skin;
    QPushButton* m_makeSkin;
    QPushButton* m_import;
    QPushButton* m_shareSkin;
    QPushButton* m_deleteSkin;
    QComboBox* m_hat;
    QWidget* m_nextHatRow;
    QLabel* m_nextHat;
    QLabel* m_streak;
    QCheckBox* m_showPet;
    QCheckBox* m_quiet;
    QCheckBox* m_typing;
    QLabel* m_footer;
    QPushButton* m_shareCard;
    QPushButton* m_rehatch;
};

} // namespace kivro
