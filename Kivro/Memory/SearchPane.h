#pragma once

#include "KivroCore/Memory/Store/MemoryStore.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QTextEdit;

namespace kivro {

class MemoryModel;
class SemanticIndex;

// The Memory window's search: by words through the store's full-text index, or by meaning
// through the sentence vectors; every keystroke searches again.
class SearchPane final : public QWidget {
    Q_OBJECT
public:
    struct Services {
        std::function<std::shared_ptr<MemoryStore>()> store;
        std::function<std::vector<MemoryHit>(std::string_view query, int limit)> meaningSearch;
        // The source line of a hit: app, chat or site, and when.
        std::function<std::string(const MemoryHit&)> source;

        static Services app(MemoryModel& memory, SemanticIndex& index);
    };

    // One run of a snippet's text, bold between "[" and "]".
    struct Run {
        QString text;
        bool bold = false;
        bool operator==(const Run&) const = default;
    };

    explicit SearchPane(Services services, QWidget* parent = nullptr);

    // Every "[" starts bold text and every "]" ends it, whatever their pairing; brackets vanish.
    static std::vector<Run> highlighted(const QString& snippet);

    void run();
    const std::vector<MemoryHit>& hits() const { return m_hits; }
    QLineEdit* field() const { return m_field; }
    QCheckBox* byMeaning() const { return m_byMeaning; }
    QLabel* noMatches() const { return m_noMatches; }
    // What the pane says while the field is empty.
    QWidget* hint() const { return m_hint; }
    QTextEdit* results() const { return m_results; }

private:
    void render();

    Services m_services;
    std::vector<MemoryHit> m_hits;
    QLineEdit* m_field;
    QCheckBox* m_byMeaning;
    QTextEdit* m_results;
    QLabel* m_noMatches;
    QWidget* m_hint;
};

} // namespace kivro
