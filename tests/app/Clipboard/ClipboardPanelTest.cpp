#include "Kivro/Clipboard/ClipboardPanel.h"
#include "Kivro/Base/AppActions.h"
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/NotchState.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Clipboard/ClipListModel.h"
#include "Kivro/Clipboard/ClipListView.h"
#include "Kivro/Clipboard/ClipRowDelegate.h"
#include "Kivro/Clipboard/ClipThumbnails.h"
#include "Kivro/Clipboard/ClipboardModel.h"
#include "Kivro/Kit/IconButton.h"
#include "Kivro/Kit/PillButton.h"
#include "Kivro/Platform/fake/FakeClock.h"
#include "Kivro/Platform/fake/FakeSystemClipboard.h"
#include "KivroCore/Clipboard/ClipboardStore.h"
#include "KivroCore/Support/Files.h"
#include "KivroCore/Support/RelativeDate.h"

#include "PngOf.h"
#include "TestEnv.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <filesystem>

using namespace kivro;
namespace fs = std::filesystem;

namespace {

// The process clock replaced for the life of a test: the rows' ages are read from it.
struct InstalledClock {
    InstalledClock() {
        auto owned = std::make_unique<FakeClock>();
        clock = owned.get();
        Platform::setClock(std::move(owned));
    }
    ~InstalledClock() { Platform::setClock(nullptr); }
    FakeClock* clock;
};

class ClipboardPanelTest : public ::testing::Test {
protected:
    ClipboardPanelTest()
        : settings(test::testHome() / "settings.json"),
          model(settings, hud, clipboard, test::testHome() / "Clipboard"), panel(state, model, actions) {
        model.start();
        panel.resize(600, 300);
        panel.show();
    }
    void copied(const QByteArray& text) {
        clipboard.offer({{"text/plain", text}});
        model.finishCapturing();
        panel.refreshNow();
    }
    QStringList shown() {
        QStringList out;
        const ClipListModel& rows = panel.list()->rows();
        for (int row = 0; row < rows.rowCount(); ++row)
            out << QString::fromStdString(rows.item(row) ? rows.item(row)->text : "<gone>");
        return out;
    }
    ClipListView& list() { return *panel.list(); }
    // The middle of `row` (its gap excluded), in the list's viewport.
    QPoint middleOf(int row) {
        const QRect band = list().visualRect(list().rows().index(row));
        return QPoint(band.center().x(), band.top() + ClipRowDelegate::kRowHeight / 2);
    }

    // A change made on another turn of the event loop, as the copy's reader makes it.
    void copiedLater(const QByteArray& text) {
        clipboard.offer({{"text/plain", text}});
        model.finishCapturing();
        QCoreApplication::processEvents();
    }

    InstalledClock installed;
    FakeClock& clock = *installed.clock;
    Settings settings;
    HUDModel hud;
    FakeSystemClipboard clipboard;
    ClipboardModel model;
    NotchState state;
    AppActions actions;
    ClipboardPanel panel;
};

} // namespace

TEST_F(ClipboardPanelTest, EmptyHistoryNamesTheLimitAndHasNoClear) {
    EXPECT_EQ(panel.emptyText(), "Copy something. Tuk keeps your last 200.");
    EXPECT_FALSE(panel.clearButton()->isVisibleTo(&panel));
    EXPECT_EQ(panel.searchField()->placeholderText(), "Search clipboard");
}

TEST_F(ClipboardPanelTest, SearchListsPinnedFirstAndSaysWhenNothingMatches) {
    copied("alpha");
    copied("beta");
    copied("gamma");
    model.togglePin(model.history().items[2]); // alpha
    panel.refreshNow();
    EXPECT_EQ(shown(), (QStringList{"alpha", "gamma", "beta"}));
    panel.searchField()->setText("  ");
    EXPECT_EQ(shown(), (QStringList{"alpha", "gamma", "beta"}));
    panel.searchField()->setText("A");
    EXPECT_EQ(shown(), (QStringList{"alpha", "gamma", "beta"}));
    panel.searchField()->setText("mm");
    EXPECT_EQ(shown(), (QStringList{"gamma"}));
    panel.searchField()->setText("zzz");
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_EQ(panel.emptyText(), "No matches");
    EXPECT_TRUE(panel.clearButton()->isVisibleTo(&panel));

    panel.searchField()->clear();
    panel.clearButton()->click();
    panel.refreshNow();
    EXPECT_EQ(shown(), (QStringList{"alpha"}));
}

TEST_F(ClipboardPanelTest, ReturnPicksTheFirstShownRow) {
    copied("older");
    copied("pinned one");
    copied("newest");
    model.togglePin(model.history().items[1]);
    panel.refreshNow();
    QTest::keyClick(panel.searchField(), Qt::Key_Return);
    EXPECT_EQ(clipboard.written->text(), "pinned one");
    panel.refreshNow();
    EXPECT_EQ(shown().front(), "pinned one");
    EXPECT_EQ(model.history().items.size(), 3u);

    panel.searchField()->setText("nothing like it");
    const int writes = clipboard.writes;
    QTest::keyClick(panel.searchField(), Qt::Key_Return);
    EXPECT_EQ(clipboard.writes, writes);
}

TEST_F(ClipboardPanelTest, RowsShowPinsWhenHoveredAndOpenOnlyWebLinks) {
    copied(" https://a.b ");
    copied("https://a.b/page");
    copied("javascript:alert(1)");
    copied("note");
    model.togglePin(model.history().items[0]);
    panel.refreshNow();
    ASSERT_EQ(list().rows().rowCount(), 4);
    EXPECT_TRUE(list().pinShown(0));
    EXPECT_FALSE(list().pinShown(1));
    ASSERT_TRUE(list().pinOf(0));
    EXPECT_TRUE(list().pinOf(0)->isVisible());
    EXPECT_EQ(list().pinOf(0)->toolTip(), "Unpin");
    EXPECT_EQ(list().pinOf(0)->accessibleName(), "Unpin");
    EXPECT_FALSE(list().pinOf(1)->isVisible());

    // The pointer on a row lights it and shows its pin; between rows, nothing is lit.
    QTest::mouseMove(list().viewport(), middleOf(1));
    EXPECT_EQ(list().hoveredRow(), 1);
    EXPECT_TRUE(list().pinShown(1));
    EXPECT_TRUE(list().pinOf(1)->isVisible());
    EXPECT_EQ(list().pinOf(1)->toolTip(), "Pin");
    QTest::mouseMove(list().viewport(), middleOf(1) + QPoint(0, ClipRowDelegate::kRowHeight / 2));
    EXPECT_EQ(list().hoveredRow(), -1);
    EXPECT_FALSE(list().pinOf(1)->isVisible());

    // A click on a pin pins its own row.
    QTest::mouseMove(list().viewport(), middleOf(1));
    QTest::mouseClick(list().pinOf(1), Qt::LeftButton, {}, list().pinOf(1)->rect().center());
    EXPECT_TRUE(model.history().items[1].pinned) << "javascript:alert(1)";

    EXPECT_EQ(list().menuEntries(0), (QStringList{"Copy", "Unpin", "", "Delete"}));
    panel.refreshNow();
    EXPECT_EQ(shown(), (QStringList{"note", "javascript:alert(1)", "https://a.b/page", " https://a.b "}));
    EXPECT_EQ(list().menuEntries(2), (QStringList{"Copy", "Pin", "Open Link", "", "Delete"}));
    EXPECT_FALSE(ClipListView::openableLink(*list().rows().item(3))) << "surrounding spaces";
    EXPECT_EQ(list().rows().item(1)->kind, ClipItem::Kind::text);
    EXPECT_FALSE(list().rows().data(list().rows().index(0), Qt::ToolTipRole).isValid());
    EXPECT_EQ(list().rows().data(list().rows().index(0), Qt::AccessibleTextRole), "note");
    EXPECT_FALSE(list().rows().data(list().rows().index(0), Qt::AccessibleDescriptionRole).isValid());
    list().trigger(3, "Delete");
    panel.refreshNow();
    EXPECT_EQ(list().rows().rowCount(), 3);
}

TEST_F(ClipboardPanelTest, AClickPicksItsRowAndARightClickIsTheRowsAlone) {
    copied("older");
    copied("newer");
    QSignalSpy collapsed(&state, &NotchState::collapseRequested);
    QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, middleOf(1));
    EXPECT_EQ(clipboard.written->text(), "older");
    EXPECT_EQ(collapsed.count(), 1);

    // A right press on a row or its pin is taken (the row's menu follows), so nothing behind the
    // list opens its own menu too; between rows it goes on.
    panel.refreshNow();
    model.togglePin(model.history().items[0]);
    panel.refreshNow();
    struct Case {
        const char* name;
        QPoint at;
        bool taken;
    };
    const Case cases[] = {
        {"on a row", middleOf(0), true},
        {"on its pin", list().pinOf(0)->geometry().center(), true},
        {"between rows", middleOf(0) + QPoint(0, ClipRowDelegate::kRowHeight / 2 + 1), false},
    };
    for (const Case& c : cases) {
        const QPoint at = list().viewport()->mapTo(&panel, c.at);
        QWidget* target = panel.childAt(at);
        ASSERT_TRUE(target) << c.name;
        QMouseEvent press(QEvent::MouseButtonPress, target->mapFrom(&panel, at), panel.mapToGlobal(at),
                          Qt::RightButton, Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        EXPECT_EQ(press.isAccepted(), c.taken) << c.name;
    }
}

TEST_F(ClipboardPanelTest, ARowsTooltipAndDescriptionSayWhereItWasCopiedFrom) {
    copied("no source");
    RunningApp textEditor;
    textEditor.name = "Text Editor";
    clipboard.owner = textEditor;
    copied("from the editor");
    const QModelIndex editor = list().rows().index(0);
    EXPECT_EQ(list().rows().data(editor, Qt::AccessibleDescriptionRole), "Copied from Text Editor");
    struct Case {
        const char* name;
        QPoint at;
        QString shown;
    };
    const Case cases[] = {
        {"on the row", middleOf(0), "Copied from Text Editor"},
        {"between rows", middleOf(0) + QPoint(0, ClipRowDelegate::kRowHeight / 2 + 1), ""},
        {"on a row without a source", middleOf(1), ""},
    };
    for (const Case& c : cases) {
        QToolTip::hideText();
        ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 3000));
        QHelpEvent help(QEvent::ToolTip, c.at, list().viewport()->mapToGlobal(c.at));
        QApplication::sendEvent(list().viewport(), &help);
        EXPECT_EQ((QToolTip::isVisible() ? QToolTip::text() : QString()).toStdString(), c.shown.toStdString())
            << c.name;
    }
    QToolTip::hideText();
}

TEST_F(ClipboardPanelTest, TabGoesThroughTheShownPinsScrollingToThoseOffScreen) {
    for (int i = 0; i < 30; ++i)
        copied(QByteArray("clip ") + QByteArray::number(i));
    // Twelve pinned rows, more than the list shows at once.
    for (int i = 0; i < 12; ++i)
        model.togglePin(model.history().items[static_cast<std::size_t>(i)]);
    panel.refreshNow();
    QApplication::setActiveWindow(&panel);
    list().setFocus(Qt::TabFocusReason);
    const int onScreen = list().viewport()->height() / (ClipRowDelegate::kRowHeight + ClipRowDelegate::kGap);
    ASSERT_LT(onScreen, 12);
    for (int row = 0; row < 12; ++row) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), list().pinOf(row)) << row;
        const QRect pin = list().pinOf(row)->geometry();
        EXPECT_TRUE(QRect(QPoint(), list().viewport()->size()).contains(pin))
            << row << ": scrolled into view";
    }
    EXPECT_GT(list().verticalScrollBar()->value(), 0);
    // Space on a pin unpins its row; Shift+Tab goes back up.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_FALSE(model.history().items[11].pinned);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), list().pinOf(10));

    // The wheel on a pin scrolls the list under it.
    const int scrolled = list().verticalScrollBar()->value();
    IconButton* pin = list().pinOf(10);
    QWheelEvent up(pin->rect().center(), pin->mapToGlobal(pin->rect().center()), QPoint(), QPoint(0, 120),
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(pin, &up);
    EXPECT_LT(list().verticalScrollBar()->value(), scrolled);
}

TEST_F(ClipboardPanelTest, AChangeWaitsWhileHiddenAndIsListedWhenShown) {
    copied("alpha");
    copied("beta");
    copied("gamma");
    IconButton* betaPin = list().pinOf(1);
    ASSERT_TRUE(betaPin);

    panel.hide();
    copiedLater("delta");
    model.togglePin(model.history().items[2]); // beta
    QCoreApplication::processEvents();
    EXPECT_EQ(list().rows().rowCount(), 3) << "not listed anew while hidden";
    EXPECT_EQ(shown(), (QStringList{"gamma", "beta", "alpha"}));

    panel.show();
    EXPECT_EQ(shown(), (QStringList{"beta", "delta", "gamma", "alpha"}));
    EXPECT_EQ(list().pinOf(0), betaPin) << "a row keeps its pin, and with it the focus, while on screen";
    EXPECT_TRUE(betaPin->isVisible());

    // Shown: a new copy is listed on the next turn.
    copiedLater("epsilon");
    EXPECT_EQ(shown(), (QStringList{"beta", "epsilon", "delta", "gamma", "alpha"}));
    EXPECT_EQ(list().pinOf(0), betaPin);

    // A search hides rows and clearing it brings them back.
    panel.searchField()->setText("lph");
    EXPECT_EQ(shown(), (QStringList{"alpha"}));
    panel.searchField()->clear();
    EXPECT_EQ(shown(), (QStringList{"beta", "epsilon", "delta", "gamma", "alpha"}));

    // A deleted item's row goes; the rest stay.
    list().trigger(4, "Delete");
    QCoreApplication::processEvents();
    EXPECT_EQ(shown(), (QStringList{"beta", "epsilon", "delta", "gamma"}));
}

TEST_F(ClipboardPanelTest, AnImageRowShowsItsThumbnailOnceItIsMade) {
    QImage picture(1200, 900, QImage::Format_RGB32);
    picture.fill(QColor(20, 140, 220));
    clipboard.offer({{"image/png", test::pngOf(picture)}});
    model.finishCapturing();
    panel.refreshNow();
    ASSERT_EQ(list().rows().rowCount(), 1);
    const auto middle = [this](bool delivered = true) {
        if (delivered)
            QCoreApplication::processEvents();
        const QRect icon =
            ClipRowDelegate::parts(list().visualRect(list().rows().index(0)), list().age(0)).icon;
        return list().viewport()->grab().toImage().pixelColor(icon.center());
    };
    EXPECT_NE(middle(false), QColor(20, 140, 220)) << "the placeholder until it is made";
    model.waitForThumbnails();
    EXPECT_EQ(middle(), QColor(20, 140, 220));
}

TEST_F(ClipboardPanelTest, ALongHistoryMakesWidgetsAndThumbnailsOnlyForTheRowsOnScreen) {
    // 2,000 items, every other one an image whose thumbnail was never made.
    const fs::path dir = test::testHome() / "Long";
    files::createDirectories(dir, 0700);
    QImage picture(64, 64, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const std::string png = test::pngOf(picture).toStdString();
    ClipboardHistory history;
    history.limit = ClipboardHistory::maxLimit;
    for (int i = 0; i < 2000; ++i) {
        ClipItem item;
        item.id = clipids::make();
        item.date = dates::now();
        if (i % 2) {
            item.kind = ClipItem::Kind::image;
            item.text = clipids::make() + ".png";
            item.digest = std::to_string(i);
            test::writeFile(dir / item.text, png);
        } else {
            item.text = "note " + std::to_string(i);
        }
        history.items.push_back(std::move(item));
    }
    test::writeFile(dir / std::string(ClipboardStore::kHistoryFile), history.encode());
    const auto thumbnails = [&dir] {
        int n = 0;
        for (const auto& entry : fs::directory_iterator(dir))
            n += entry.path().filename().string().ends_with(".thumb.png");
        return n;
    };

    ClipboardModel long_(settings, hud, clipboard, dir);
    ClipboardPanel open(state, long_, actions);
    open.resize(600, 300);
    open.show();
    QCoreApplication::processEvents();
    long_.waitForThumbnails();
    EXPECT_LT(open.findChildren<QWidget*>().size(), 80);
    EXPECT_GT(thumbnails(), 0);
    EXPECT_LE(thumbnails(), 10) << "the images on screen";

    // Scrolled to the end, the last rows' thumbnails are made in turn.
    QScrollBar* bar = open.findChild<QAbstractScrollArea*>()->verticalScrollBar();
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    long_.waitForThumbnails();
    EXPECT_TRUE(fs::exists(dir / ClipThumbnails::fileName(long_.history().items.back().text)));
    EXPECT_LE(thumbnails(), 20);
}

TEST_F(ClipboardPanelTest, AgesTickWhileShownAtThePaceOfTheirUnitAndNotWhileHidden) {
    copied("note");
    const ClipItem item = model.history().items[0];
    clock.setDate(dates::referenceSeconds(item.date) + 50.5);
    panel.hide();
    panel.show();
    const auto age = [this] { return list().age(0); };
    EXPECT_EQ(age(), QString::fromStdString(
                         dates::relativeNarrow(item.date, dates::fromReferenceSeconds(clock.date()))));
    const QString at50 = age();
    EXPECT_TRUE(at50.contains("50")) << at50.toStdString();
    EXPECT_EQ(clock.pendingCount(), 1);

    clock.advance(1);
    EXPECT_TRUE(age().contains("51")) << age().toStdString();
    clock.advance(9);
    const QString minute = age();
    EXPECT_TRUE(minute.contains("1") && !minute.contains("60")) << minute.toStdString();
    EXPECT_NE(minute, at50);

    // Past a minute it waits for the next minute, not the next second.
    clock.advance(30);
    EXPECT_EQ(age(), minute);
    clock.advance(31);
    EXPECT_TRUE(age().contains("2")) << age().toStdString();

    panel.hide();
    EXPECT_EQ(clock.pendingCount(), 0);
    const QString hidden = age();
    clock.advance(300);
    EXPECT_EQ(age(), hidden);
    panel.show();
    EXPECT_TRUE(age().contains("7")) << age().toStdString();
}

TEST_F(ClipboardPanelTest, TheSearchFieldsPageKeysMoveTheListAndANewSearchStartsAtTheTop) {
    for (int i = 0; i < 100; ++i)
        copied(QByteArray("clip ") + QByteArray::number(i));
    QApplication::setActiveWindow(&panel);
    QLineEdit* field = panel.searchField();
    field->setFocus(Qt::OtherFocusReason);
    QScrollBar* bar = list().verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    ASSERT_EQ(bar->value(), 0);

    // Each key moves the list the way it would move a page, and the field keeps the focus.
    QTest::keyClick(field, Qt::Key_PageDown);
    const int page = bar->value();
    EXPECT_GT(page, 0) << "Page Down";
    QTest::keyClick(field, Qt::Key_PageDown);
    EXPECT_GT(bar->value(), page) << "Page Down again";
    QTest::keyClick(field, Qt::Key_PageUp);
    EXPECT_EQ(bar->value(), page) << "Page Up";
    QTest::keyClick(field, Qt::Key_End);
    EXPECT_EQ(bar->value(), bar->maximum()) << "End";
    QTest::keyClick(field, Qt::Key_Home);
    EXPECT_EQ(bar->value(), 0) << "Home";
    EXPECT_EQ(QApplication::focusWidget(), field);

    // A search typed while the list is scrolled shows its newest match at the top.
    QTest::keyClick(field, Qt::Key_End);
    QTest::keyClicks(field, "1");
    ASSERT_GT(list().rows().rowCount(), 12);
    EXPECT_GT(bar->maximum(), 0) << "more matches than fit";
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(shown().front(), "clip 91");
    EXPECT_EQ(list().indexAt(QPoint(5, 5)).row(), 0);

    // Shift with Home still selects in the field, and the list stays where it is.
    QTest::keyClick(field, Qt::Key_PageDown);
    const int kept = bar->value();
    QTest::keyClick(field, Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(field->selectedText(), "1");
    EXPECT_EQ(bar->value(), kept);
    // Clearing the search is a new search too.
    field->clear();
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(shown().front(), "clip 99");
}

TEST_F(ClipboardPanelTest, TheArrowKeysMoveAnOutlinedRowAndReturnPicksIt) {
    for (int i = 0; i < 30; ++i)
        copied(QByteArray("clip ") + QByteArray::number(i));
    QApplication::setActiveWindow(&panel);
    QLineEdit* field = panel.searchField();
    field->setFocus(Qt::OtherFocusReason);
    // The outline is drawn where the row is: its pixels differ from an unmarked row's.
    const auto rowPixels = [this](int row) {
        QCoreApplication::processEvents();
        const QRect band = list().visualRect(list().rows().index(row));
        return list()
            .viewport()
            ->grab(QRect(band.topLeft(), QSize(band.width(), ClipRowDelegate::kRowHeight)))
            .toImage();
    };
    EXPECT_EQ(list().currentRow(), 0) << "Return's row, the first, is marked";
    const QImage unmarked = rowPixels(1);

    // In the search field, Down and Up move the marked row, and Return picks it.
    QTest::keyClick(field, Qt::Key_Down);
    QTest::keyClick(field, Qt::Key_Down);
    QTest::keyClick(field, Qt::Key_Up);
    ASSERT_EQ(list().currentRow(), 1);
    EXPECT_NE(rowPixels(1), unmarked);
    EXPECT_EQ(QApplication::focusWidget(), field);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(clipboard.written->text(), "clip 28");

    // Tabbed to, the list itself: Down past the rows on screen scrolls the marked row into view.
    panel.refreshNow();
    list().setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 15; ++i)
        QTest::keyClick(&list(), Qt::Key_Down);
    const int marked = list().currentRow();
    EXPECT_EQ(marked, 16);
    EXPECT_TRUE(QRect(QPoint(), list().viewport()->size())
                    .intersects(list().visualRect(list().rows().index(marked))));
    EXPECT_GT(list().verticalScrollBar()->value(), 0);
    QTest::keyClick(&list(), Qt::Key_Return);
    EXPECT_EQ(clipboard.written->text().toStdString(), list().rows().item(marked)->text);
}

TEST_F(ClipboardPanelTest, ThePinsStandInOneColumnWhateverTheirRowsAge) {
    const fs::path dir = test::testHome() / "Ages";
    ClipboardHistory seeded;
    for (const double ago : {3.0, 11 * 60.0, 8 * 3600.0, 40 * 86400.0}) {
        ClipItem item;
        item.id = clipids::make();
        item.text = "copied " + std::to_string(ago);
        item.date = dates::fromReferenceSeconds(clock.date() - ago);
        item.pinned = true;
        seeded.items.push_back(std::move(item));
    }
    files::createDirectories(dir, 0700);
    test::writeFile(dir / "history.json", seeded.encode());
    ClipboardModel aged(settings, hud, clipboard, dir);
    ClipboardPanel tab(state, aged, actions);
    tab.resize(600, 300);
    tab.show();
    QCoreApplication::processEvents();
    ClipListView& rows = *tab.list();
    for (int row = 1; row < 4; ++row) {
        ASSERT_TRUE(rows.pinOf(0) && rows.pinOf(row)) << row;
        EXPECT_NE(rows.age(row), rows.age(0));
        EXPECT_EQ(rows.pinOf(row)->x(), rows.pinOf(0)->x()) << rows.age(row).toStdString();
    }
}
