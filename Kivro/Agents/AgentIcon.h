#pragma once

#include "KivroCore/Agents/AgentEvent.h"

#include <QPainterPath>
#include <QWidget>

namespace kivro {

// Grok's mark: a circle crossed by one diagonal from the lower left to the upper right.
class GrokMark final {
public:
    GrokMark() = delete;
    static QPainterPath path(const QRectF& rect);
};

// The 26 × 26 badge of one coding agent.
class AgentIcon final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSize = 26;

    explicit AgentIcon(AgentEvent::Source source, QWidget* parent = nullptr);

    AgentEvent::Source source() const { return m_source; }
    QSize sizeHint() const override { return {kSize, kSize}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AgentEvent::Source m_source;
};

} // namespace kivro
