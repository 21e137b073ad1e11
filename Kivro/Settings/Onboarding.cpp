#include "Kivro/Settings/Onboarding.h"

#include "Kivro/Base/NotchHost.h"
#include "Kivro/Base/SessionKeys.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Kit/PrimaryButton.h"
#include "Kivro/Kit/Spring.h"
#include "Kivro/Kit/SymbolImage.h"
#include "Kivro/Platform/HotKeys.h"
#include "Kivro/Settings/PermissionsStep.h"

#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

namespace kivro {

namespace {

void paintBlack(QWidget* widget) {
    widget->setAutoFillBackground(true);
    QPalette p = widget->palette();
    p.setColor(QPalette::Window, Qt::black);
    p.setColor(QPalette::WindowText, Palette::text());
    p.setColor(QPalette::Text, Palette::text());
    p.setColor(QPalette::ButtonText, Palette::text());
    widget->setPalette(p);
}

QLabel* textLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    QLabel* label = Palette::label(text, font, color, parent);
    label->setWordWrap(true);
    return label;
}

class Dot final : public QWidget {
public:
    explicit Dot(QWidget* parent) : QWidget(parent) { setFixedSize(6, 6); }
    void setLit(bool lit) {
        m_lit = lit;
        update();
    }
    bool lit() const { return m_lit; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_lit ? Palette::accent() : Palette::wellHover());
        painter.drawEllipse(rect());
    }

private:
    bool m_lit = false;
};

class TourWindow final : public QWidget {
public:
    TourWindow(Settings& settings, const SettingsHooks& hooks, WelcomeParts parts, std::function<void()> done)
        : QWidget(nullptr,
                  Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint) {
        setWindowTitle(QStringLiteral("Welcome to Kivro"));
        setObjectName(QStringLiteral("welcomeTour"));
        // Closing hides the tour on its page; only finishing it ends it.
        setAttribute(Qt::WA_DeleteOnClose, false);
        setAttribute(Qt::WA_QuitOnClose, false);
        setFixedSize(Onboarding::kWidth, Onboarding::kHeight);
        paintBlack(this);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new OnboardingView(settings, hooks, std::move(parts), std::move(done), this));
    }
};

} // namespace

Onboarding::Onboarding(Settings& settings, const SettingsHooks& hooks, WelcomeParts parts,
                       std::function<NotchHost&()> notch)
    : m_settings(settings), m_hooks(hooks), m_parts(std::move(parts)), m_notch(std::move(notch)) {}

Onboarding::~Onboarding() {
    delete m_window;
}

void Onboarding::show() {
    QWidget* window = m_window;
    if (!window) {
        window = new TourWindow(m_settings, m_hooks, m_parts, [this] { finish(); });
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame(QPoint(), window->size());
            frame.moveCenter(screen->availableGeometry().center());
            window->move(frame.topLeft());
        }
        m_window = window;
    }
    window->show();
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->raise();
    window->activateWindow();
}

void Onboarding::finish() {
    m_settings.set(Keys::onboarded, true);
    if (QWidget* window = m_window) {
        window->hide();
        window->deleteLater();
        m_window = nullptr;
    }
    if (m_notch)
        m_notch().open(NotchTab::home, false);
}

// ---- the pager ----------------------------------------------------------------------------------

OnboardingView::OnboardingView(Settings& settings, const SettingsHooks& hooks, WelcomeParts parts,
                               std::function<void()> done, QWidget* parent)
    : QWidget(parent), m_settings(settings), m_hooks(hooks), m_parts(std::move(parts)),
      m_done(std::move(done)) {
    paintBlack(this);
    setFixedSize(Onboarding::kWidth, Onboarding::kHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(36, 40, 36, 28);
    column->setSpacing(0);
    m_pageHolder = new QWidget(this);
    auto* holder = new QVBoxLayout(m_pageHolder);
    holder->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_pageHolder, 1);

    m_footer = new QWidget(this);
    auto* footer = new QHBoxLayout(m_footer);
    footer->setContentsMargins(0, 0, 0, 0);
    footer->setSpacing(6);
    for (auto& dot : m_dots) {
        dot = new Dot(m_footer);
        footer->addWidget(dot, 0, Qt::AlignVCenter);
    }
    footer->addStretch(1);
    m_button = new PrimaryButton(QStringLiteral("Continue"), m_footer);
    m_button->setObjectName(QStringLiteral("tourButton"));
    footer->addWidget(m_button, 0, Qt::AlignVCenter);
    column->addWidget(m_footer);
    connect(m_button, &QAbstractButton::clicked, this, &OnboardingView::advance);
    setStep(0);
}

void OnboardingView::setStep(int step) {
    if (step <= m_step)
        return;
    m_step = step;
    if (m_page) {
        m_page->hide();
        m_page->deleteLater();
    }
    const WelcomeParts& parts = m_parts;
    if (step == 0)
        m_page = parts.unbox ? parts.unbox([this] { setStep(1); }, m_pageHolder) : nullptr;
    else if (step == 1)
        m_page = new PermissionsStep(m_settings, m_hooks, parts, m_pageHolder);
    else
        m_page = new TipsStep(m_settings, parts, m_pageHolder);
    if (!m_page) {
        // Without the pet's unboxing the tour opens on its permissions.
        setStep(step + 1);
        return;
    }
    m_pageHolder->layout()->addWidget(m_page);
    // The new page fades in as it settles.
    auto* fade = new QGraphicsOpacityEffect(m_page);
    fade->setOpacity(0);
    m_page->setGraphicsEffect(fade);
    auto* animation = new QPropertyAnimation(fade, "opacity", m_page);
    animation->setDuration(static_cast<int>(Animation::tuk().settlingTime(0.01) * 1000));
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation, &QPropertyAnimation::finished, m_page,
            [page = m_page] { page->setGraphicsEffect(nullptr); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    m_page->show();

    m_footer->setVisible(step >= 1);
    for (int i = 0; i < 3; ++i)
        static_cast<Dot*>(m_dots[static_cast<std::size_t>(i)])->setLit(i == step);
    m_button->setText(step >= 2 ? QStringLiteral("Let's go") : QStringLiteral("Continue"));
    m_button->updateGeometry();
    if (step >= 1)
        m_button->setFocus();
}

void OnboardingView::advance() {
    if (m_step >= 2) {
        if (m_done)
            m_done();
        return;
    }
    setStep(m_step + 1);
}

void OnboardingView::keyPressEvent(QKeyEvent* event) {
    // Return is the pages' default action; page 0 handles its own.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_step >= 1) {
        m_button->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---- tips ---------------------------------------------------------------------------------------

TipsStep::TipsStep(Settings& settings, WelcomeParts parts, QWidget* parent)
    : QWidget(parent), m_parts(std::move(parts)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    m_title = textLabel(QString(), Palette::font(22, QFont::Bold), Palette::text(), this);
    column->addWidget(m_title);
    column->addWidget(
        tip(QStringLiteral("tray.and.arrow.down.fill"), QStringLiteral("Drop files on the notch"),
            QStringLiteral("Tuk keeps them on the shelf until you drag them out. Right-click a file to "
                           "convert, compress or copy its text.")));
    column->addWidget(tip(QStringLiteral("doc.on.clipboard.fill"), QString(),
                          QStringLiteral("Everything you copied, searchable. Passwords are never saved."),
                          &m_clipboardTip));
    connect(&Platform::hotKeys(), &HotKeys::reachChanged, this, &TipsStep::nameClipboardKey);
    nameClipboardKey();
    column->addWidget(
        tip(QStringLiteral("hand.tap.fill"), QStringLiteral("Hover the notch, click Tuk"),
            QStringLiteral("Music, your next meeting, a focus timer, and one very happy pet.")));
    // Where the menu is, with Settings in it: a new user has no other way to learn it.
    column->addWidget(
        tip(QStringLiteral("gearshape.fill"), QStringLiteral("Right-click the notch for the menu"),
            QSystemTrayIcon::isSystemTrayAvailable()
                ? QStringLiteral("Settings are in it, and Tuk's card to show off. The tray icon "
                                 "opens the same menu.")
                : QStringLiteral("Settings are in it, and Tuk's card to show off.")));
    column->addStretch(1);
    const auto refresh = [this] {
        m_title->setText(QStringLiteral("How ") + m_parts.pet() + QStringLiteral(" helps"));
    };
    settings.watch(Keys::petName, this, refresh);
    refresh();
}

void TipsStep::nameClipboardKey() {
    const SessionKeys::Key key = SessionKeys::of(SessionKeys::action("clipboard"), Platform::hotKeys());
    switch (key.reach) {
    case SessionKeys::Reach::everyApp:
        m_clipboardTip->setText(key.key + QStringLiteral(" opens your clipboard"));
        break;
    case SessionKeys::Reach::x11Apps:
        m_clipboardTip->setText(key.key + QStringLiteral(" opens your clipboard in X11 apps"));
        break;
    case SessionKeys::Reach::unset:
    case SessionKeys::Reach::none:
        m_clipboardTip->setText(QStringLiteral("The notch keeps your clipboard"));
        break;
    }
}

QWidget* TipsStep::tip(const QString& symbol, const QString& title, const QString& detail,
                       QLabel** titleLabel) {
    auto* row = new QWidget(this);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    auto* icon = new SymbolImage(symbol, 16, Palette::accent(), row);
    icon->setFixedWidth(30);
    line->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* heading = textLabel(title, Palette::font(13.5, QFont::DemiBold), Palette::text(), row);
    m_titles.push_back(heading);
    if (titleLabel)
        *titleLabel = heading;
    texts->addWidget(heading);
    texts->addWidget(textLabel(detail, Palette::font(12), Palette::textSecondary(), row));
    line->addLayout(texts, 1);
    return row;
}

QStringList TipsStep::tipTitles() const {
    QStringList titles;
    for (const QLabel* title : m_titles)
        titles << title->text();
    return titles;
}

} // namespace kivro
