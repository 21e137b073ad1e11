#include "Kivro/Memory/SearchPane.h"

#include "Kivro/Kit/Palette.h"
#include "Kivro/Kit/SymbolImage.h"
#include "Kivro/Memory/MemoryModel.h"
#include "Kivro/Memory/SemanticIndex.h"

#include "KivroCore/Memory/Recall/RecallFormat.h"
#include "KivroCore/Memory/Recall/RecallText.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace kivro {

SearchPane::Services SearchPane::Services::app(MemoryModel& memory, SemanticIndex& index) {
    Services services;
    services.store = [&memory] { return memory.store(); };
    services.meaningSearch = [&index](std::string_view query, int limit) {
        return index.search(query, limit);
    };
    services.source = [](const MemoryHit& hit) {
        const RecallFormat format(Calendar::current());
        return MemoryRecall::source(hit, format);
    };
    return services;
}

SearchPane::SearchPane(Services services, QWidget* parent)
    : QWidget(parent), m_services(std::move(services)) {
    setObjectName(QStringLiteral("searchPane"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(12, 12, 12, 12);
    bar->setSpacing(10);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("query"));
    // Focusing the pane puts the caret in its field.
    setFocusProxy(m_field);
    m_field->setClearButtonEnabled(true);
    bar->addWidget(m_field, 1);
    m_byMeaning = new QCheckBox(QStringLiteral("By meaning"), this);
    m_byMeaning->setObjectName(QStringLiteral("byMeaning"));
    m_byMeaning->setToolTip(
        QStringLiteral("Find things that mean the same, even with different words (on this computer)"));
    bar->addWidget(m_byMeaning);
    column->addLayout(bar);

    auto* stack = new QGridLayout;
    stack->setContentsMargins(0, 0, 0, 0);
    m_results = new QTextEdit(this);
    m_results->setObjectName(QStringLiteral("results"));
    m_results->setReadOnly(true);
    m_results->setAcceptRichText(false);
    m_results->setFrameShape(QFrame::NoFrame);
    m_results->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_results->document()->setDocumentMargin(16);
    stack->addWidget(m_results, 0, 0);
    m_noMatches = new QLabel(QStringLiteral("No matches"), this);
    m_noMatches->setObjectName(QStringLiteral("noMatches"));
    m_noMatches->setAlignment(Qt::AlignCenter);
    QPalette pal = m_noMatches->palette();
    pal.setColor(QPalette::WindowText, Palette::textSecondary());
    m_noMatches->setPalette(pal);
    m_noMatches->setAttribute(Qt::WA_TransparentForMouseEvents);
    stack->addWidget(m_noMatches, 0, 0, Qt::AlignCenter);
    m_hint = new QWidget(this);
    m_hint->setObjectName(QStringLiteral("searchHint"));
    m_hint->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* hint = new QVBoxLayout(m_hint);
    hint->setSpacing(8);
    hint->addWidget(new SymbolImage(QStringLiteral("magnifyingglass"), 32, Palette::textTertiary(), m_hint));
    auto* hintText =
        Palette::label(QStringLiteral("Type a word, a name or a site to find it in what Kivro saw "
                                      "in your apps. By meaning also finds things said in other "
                                      "words."),
                       Palette::font(13), Palette::textSecondary(), m_hint);
    hintText->setObjectName(QStringLiteral("hintText"));
    hintText->setWordWrap(true);
    hintText->setAlignment(Qt::AlignCenter);
    hintText->setFixedWidth(380);
    hint->addWidget(hintText, 0, Qt::AlignHCenter);
    stack->addWidget(m_hint, 0, 0, Qt::AlignCenter);
    column->addLayout(stack, 1);

    connect(m_field, &QLineEdit::textChanged, this, [this] { run(); });
    connect(m_byMeaning, &QCheckBox::toggled, this, [this] { run(); });
    // Opens empty: nothing searches until the query or the mode changes.
    render();
}

std::vector<SearchPane::Run> SearchPane::highlighted(const QString& snippet) {
    std::vector<Run> runs;
    QString buffer;
    bool bold = false;
    const auto flush = [&] {
        if (!buffer.isEmpty())
            runs.push_back({buffer, bold});
        buffer.clear();
    };
    for (const QChar c : snippet) {
        if (c == QLatin1Char('[') || c == QLatin1Char(']')) {
            flush();
            bold = c == QLatin1Char('[');
        } else {
            buffer += c;
        }
    }
    flush();
    return runs;
}

void SearchPane::run() {
    const QString query = m_field->text();
    const std::string text = query.toStdString();
    std::vector<MemoryHit> hits;
    if (m_byMeaning->isChecked()) {
        if (query.size() > 2 && m_services.meaningSearch)
            hits = m_services.meaningSearch(text, 60);
    } else if (const auto store = m_services.store ? m_services.store() : nullptr) {
        try {
            hits = store->recall().search(text, 80);
        } catch (const std::exception&) {
            hits.clear();
        }
    }
    m_hits = std::move(hits);
    render();
}

void SearchPane::render() {
    m_field->setPlaceholderText(m_byMeaning->isChecked()
                                    ? QStringLiteral("Describe what you're looking for")
                                    : QStringLiteral("Search everything Kivro remembers"));
    m_noMatches->setVisible(m_hits.empty() && !m_field->text().isEmpty());
    m_hint->setVisible(m_field->text().isEmpty());
    // Captured text goes in through the cursor as plain characters: markup in it stays literal.
    m_results->clear();
    QTextCursor cursor(m_results->document());
    QTextCharFormat caption;
    caption.setFont(Palette::font(11));
    caption.setForeground(Palette::textSecondary());
    QTextCharFormat body;
    body.setFont(Palette::font(13));
    body.setForeground(Palette::text());
    QTextCharFormat bold = body;
    bold.setFontWeight(QFont::Bold);
    QTextBlockFormat first;
    first.setTopMargin(6);
    QTextBlockFormat second;
    second.setTopMargin(3);
    second.setBottomMargin(4);
    bool start = true;
    for (const MemoryHit& hit : m_hits) {
        if (!start)
            cursor.insertBlock(first);
        else
            cursor.setBlockFormat(first);
        start = false;
        const std::string source = m_services.source ? m_services.source(hit) : hit.app;
        cursor.insertText(QString::fromStdString(source), caption);
        cursor.insertBlock(second);
        for (const Run& run : highlighted(QString::fromStdString(hit.snippet)))
            cursor.insertText(run.text, run.bold ? bold : body);
    }
    m_results->moveCursor(QTextCursor::Start);
}

} // namespace kivro
