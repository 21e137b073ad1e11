#pragma once

#include <QObject>

#include <memory>

namespace kivro {

class AppParts;
class EditSession;
class NotchController;
class NotchPages;
class Settings;
class SettingsPages;
class WriteAction;

// The features the app builds itself, each made on first use with what it needs handed in, and
// what they contribute to the notch. Owned by KivroApp; GUI thread only.
class Features final : public QObject {
    Q_OBJECT
public:
    Features(AppParts& parts, NotchController& notch, QObject* parent = nullptr);
    ~Features() override;

    EditSession& editSession();
    WriteAction& writeAction();

    // Gives each tab of the expanded notch its page and the features that open or collapse the
    // notch their way to it; before the notch starts.
    void plugIntoNotch();
    // Each feature's page of the expanded notch, and the pet of its collapsed bar.
    void addNotchPages(NotchPages& pages);
    // Each feature's section of the Settings window, over the app's shared models.
    static void addSettingsPages(AppParts& parts, SettingsPages& pages);

private:
    AppParts& m_parts;
    NotchController& m_notch;
    std::unique_ptr<EditSession> m_editSession;
    std::unique_ptr<WriteAction> m_writeAction;
};

} // namespace kivro
