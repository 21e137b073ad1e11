#pragma once

#include <QObject>

#include <memory>

namespace kivro {

class EditSession;
class NotchController;
class NotchPages;

// The features the app builds itself, each made on first use with what it needs handed in, and
// what they contribute to the notch. Owned by KivroApp; GUI thread only.
class Features final : public QObject {
    Q_OBJECT
public:
    explicit Features(NotchController& notch, QObject* parent = nullptr);
    ~Features() override;

    EditSession& editSession();

    // Gives each tab of the expanded notch its page and the features that open or collapse the
    // notch their way to it; before the notch starts.
    void plugIntoNotch();
    // Each feature's page of the expanded notch.
    void addNotchPages(NotchPages& pages);

private:
    NotchController& m_notch;
    std::unique_ptr<EditSession> m_editSession;
};

} // namespace kivro
