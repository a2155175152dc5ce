/*
 * Builds a log window controller over a LogWindowModel reading a RunLogStore in a temporary
 * folder. The tests drive the window and check what it shows and how it behaves. The copy button
 * and text view are found by object name. The tests cover the placeholder and copy button,
 * following the store while open, replacing the text when a new run begins, and catching up when
 * shown again. They also check plain text with sideways scrolling, selection and copying, and line
 * ends made of carriage returns. Other tests cover size limits, reusing one window, activation,
 * building through the application table, closing keys, placement beside a floating panel, and
 * focus looks. cleanup() closes every top-level window so no test starts with another's windows
 * open.
 */
#include "App/AppWindowTable.h"
#include "App/AppWindows.h"
#include "App/ApplicationMenuBar.h"
#include "App/ApplicationMenuController.h"
#include "App/WindowContext.h"
#include "Models/RunnerConfiguration.h"
#include "Platform/AppPaths.h"
#include "RunProgressModel/ProgressModelFixtures.h"
#include "Services/RunLogStore.h"
#include "ViewModels/Log/LogWindowModel.h"
#include "Views/Log/LogTextView.h"
#include "Views/Log/LogView.h"
#include "Views/Log/LogWindowController.h"
#include "support/FocusLook.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

struct LogWindowUnderTest
{
    QTemporaryDir folder;
    RunLogStore logStore{AppPaths(folder.filePath(QStringLiteral("Quillstem")))};
    // Members are built in declaration order: folder, then store, then controller. The controller
    // is destroyed first, and the store outlives the model that reads it.
    LogWindowController controller{std::make_unique<LogWindowModel>(&logStore)};

    LogView *view() const { return controller.view(); }
    QPushButton *copy() const
    {
        return controller.window()->findChild<QPushButton *>(u"copyButton"_qs);
    }
    LogTextView *text() const
    {
        return controller.window()->findChild<LogTextView *>(u"logText"_qs);
    }
};

} // namespace

class TestLogWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void emptyLogHasNothingToCopy();
    void copyPutsExactlyTheLogOnTheClipboard();
    void followsTheStoreWhileOpen();
    void aNewRunReplacesTheText();
    void aHiddenWindowCatchesUpWhenShown();
    void textIsShownAsItIs();
    void longLinesScrollSideways();
    void textCanBeSelectedAndCopied();
    void carriageReturnsEndLinesAsTheLogCountsThem();
    void neverSmallerThanItsContent();
    void reopeningShowsTheSameWindow();
    void showingBringsItToTheFront();
    void theApplicationTableBuildsIt();
    void closesWithTheKeys_data();
    void closesWithTheKeys();
    void opensBesideAFloatingPanel();
    void aPanelWithNoRoomBesideLeavesTheControlsClear();
    void everyControlShowsTheKeyboardFocus();
};

void TestLogWindow::cleanup()
{
    // Closes windows a test left open, such as the log window or a panel, before the next test
    // starts.
    QApplication::closeAllWindows();
}

void TestLogWindow::emptyLogHasNothingToCopy()
{
    LogWindowUnderTest test;
    test.controller.showWindow();
    QVERIFY(test.view()->isShowingPlaceholder());
    QCOMPARE(test.view()->shownText(), QStringLiteral("No build log is available."));
    QVERIFY(!test.copy()->isEnabled());
    QCOMPARE(test.controller.window()->windowTitle(), QStringLiteral("Quillstem Build Log"));
}

void TestLogWindow::copyPutsExactlyTheLogOnTheClipboard()
{
    LogWindowUnderTest test;
    // The markup-like line checks that the copy carries the store's text exactly, tags included.
    test.logStore.append(u"Compiling View.swift\n<b>not markup</b>\n"_qs);
    test.controller.showWindow();
    QVERIFY(test.copy()->isEnabled());
    QApplication::clipboard()->setText(u"something else"_qs);
    test.copy()->click();
    const QMimeData *copied = QApplication::clipboard()->mimeData();
    QCOMPARE(copied->text(), test.logStore.text());
    // Plain text is the only format placed, so the markup-like line is never offered to other
    // applications as HTML.
    QCOMPARE(copied->formats(), QStringList{u"text/plain"_qs});
}

void TestLogWindow::followsTheStoreWhileOpen()
{
    LogWindowUnderTest test;
    test.controller.showWindow();
    test.logStore.append(u"first piece, "_qs);
    test.logStore.append(u"second piece\nthird"_qs);
    // The view may take up the store's appends after an event-loop turn, so this polls until the
    // text matches or the timeout ends.
    QTRY_COMPARE(test.view()->shownText(), test.logStore.text());
    QVERIFY(!test.view()->isShowingPlaceholder());
    QVERIFY(test.copy()->isEnabled());
    test.logStore.append(u" line\n"_qs);
    QTRY_COMPARE(test.view()->shownText(), test.logStore.text());
}

void TestLogWindow::aNewRunReplacesTheText()
{
    LogWindowUnderTest test;
    // The earlier text is longer than the new run's header. If only the start of the text were
    // replaced, leftover old text would show.
    test.logStore.append(
            u"the last run's output that is much longer than the next run's header\n"_qs);
    test.controller.showWindow();
    // Beginning a run with a fresh ID clears the store's earlier text, and the new text starts
    // with the "Quillstem" header line.
    test.logStore.begin(QUuid::createUuid(), ProgressModelTest::configuration());
    test.logStore.append(u"new run\n"_qs);
    QTRY_COMPARE(test.view()->shownText(), test.logStore.text());
    QVERIFY(!test.view()->shownText().contains(u"the last run"_qs));
    QVERIFY(test.view()->shownText().startsWith(u"Quillstem\n"_qs));
}

void TestLogWindow::aHiddenWindowCatchesUpWhenShown()
{
    LogWindowUnderTest test;
    test.controller.showWindow();
    test.controller.window()->close();
    test.logStore.append(u"written while closed\n"_qs);
    test.controller.showWindow();
    // A plain comparison without polling: showWindow() itself must bring the view up to date with
    // what was appended while the window was closed.
    QCOMPARE(test.view()->shownText(), test.logStore.text());
}

void TestLogWindow::textIsShownAsItIs()
{
    LogWindowUnderTest test;
    const QString markup = u"<h1>Title</h1> &amp; <a href=\"x\">link</a>\n"_qs;
    test.logStore.append(markup);
    test.controller.showWindow();
    QCOMPARE(test.view()->shownText(), markup);
}

void TestLogWindow::longLinesScrollSideways()
{
    LogWindowUnderTest test;
    test.logStore.append(QString(5000, u'x') + u"\nshort\n"_qs);
    test.controller.showWindow();
    // The 5000-character line must give a scroll range above 28000 pixels, so it is not wrapped to
    // the window's width.
    QVERIFY(test.text()->horizontalScrollBar()->maximum() > 4000 * 7);
    // Three lines: the long one, "short", and the empty line after the final line feed.
    QCOMPARE(test.text()->lineCount(), 3);
}

void TestLogWindow::textCanBeSelectedAndCopied()
{
    LogWindowUnderTest test;
    test.logStore.append(u"Compiling View.swift\nLinking App\n"_qs);
    test.controller.showWindow();
    LogTextView *text = test.text();
    const QFontMetricsF metrics(text->font());
    // The width of one column is taken from 'M' in the view's own font.
    const int column = qRound(metrics.horizontalAdvance(QLatin1Char('M')));
    // Half a line height below the top padding lands in the middle of the first line.
    const int firstLine = LogTextView::padding + metrics.lineSpacing() / 2;
    // Pressed at the start of the first line, dragged to the seventh column of the second.
    const QPoint start(LogTextView::padding, firstLine);
    // Seven columns into the second line reaches the end of "Linking", which is seven characters
    // long.
    const QPointF end(LogTextView::padding + 7 * column, firstLine + metrics.lineSpacing());
    QTest::mousePress(text->viewport(), Qt::LeftButton, {}, start);
    // The move event is built by hand so that it carries the held left button, which makes the
    // view treat it as a drag.
    QMouseEvent drag(QEvent::MouseMove,
                     end,
                     text->viewport()->mapToGlobal(end),
                     Qt::NoButton,
                     Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(text->viewport(), &drag);
    QTest::mouseRelease(text->viewport(), Qt::LeftButton, {}, end.toPoint());
    QCOMPARE(text->selectedText(), QStringLiteral("Compiling View.swift\nLinking"));
    QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Compiling View.swift\nLinking"));
    QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
    // Ctrl+A selects the whole log, not just the visible part.
    QCOMPARE(text->selectedText(), test.logStore.text());
}

void TestLogWindow::carriageReturnsEndLinesAsTheLogCountsThem()
{
    LogWindowUnderTest test;
    test.controller.showWindow();
    // A pair split between two pieces is one line end.
    test.logStore.append(u"one\r\ntwo\r"_qs);
    QTRY_COMPARE(test.view()->shownText(), test.logStore.text());
    // Lone carriage returns also end lines. The text is one, two, three, " 50%", "100%": five
    // lines.
    test.logStore.append(u"\nthree\r 50%\r100%\n"_qs);
    QTRY_COMPARE(test.view()->shownText(), test.logStore.text());
    // The view has one block more than the store counts lines: the empty block after the final
    // line feed.
    QCOMPARE(test.text()->lineCount() - 1, test.logStore.lineCount());
    test.text()->selectAll();
    QTest::keyClick(test.text(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), test.logStore.text());
}

void TestLogWindow::neverSmallerThanItsContent()
{
    LogWindowUnderTest test;
    test.controller.showWindow();
    // Made at 800 by 520, where the screen has room for that.
    QWidget *window = test.controller.window();
    // The frame size is the difference between the outer and inner size. It is taken off the
    // screen's free area, so the expected 800 by 520 is clipped only on a small screen.
    const QSize frame = window->frameGeometry().size() - window->size();
    QCOMPARE(window->size(),
             QSize(800, 520).boundedTo(window->screen()->availableGeometry().size() - frame));
    // The request for 300 by 200 is held at the minimum of 720 by 460.
    test.controller.window()->resize(300, 200);
    QVERIFY(test.controller.window()->width() >= 720);
    QVERIFY(test.controller.window()->height() >= 460);
}

void TestLogWindow::reopeningShowsTheSameWindow()
{
    LogWindowUnderTest test;
    test.controller.showWindow();
    QWidget *window = test.controller.window();
    // Placed 30 and 40 pixels in from the corner of the free area, at 730 by 480, a size above the
    // minimum, so the geometry check below compares values the window actually took.
    window->setGeometry(QRect(window->screen()->availableGeometry().topLeft() + QPoint(30, 40),
                              QSize(730, 480)));
    const QRect placed = window->geometry();
    QVERIFY(window->close());
    QVERIFY(!window->isVisible());
    test.controller.showWindow();
    // Closing hides the window rather than deleting it, so showing it again returns the same
    // widget.
    QCOMPARE(test.controller.window(), window);
    QVERIFY(window->isVisible());
    QCOMPARE(window->geometry(), placed);
}

void TestLogWindow::showingBringsItToTheFront()
{
    LogWindowUnderTest test;
    test.controller.showWindow();
    QWidget other;
    other.resize(200, 200);
    other.show();
    other.activateWindow();
    // Activation is asynchronous on most window systems, so both checks poll.
    QTRY_COMPARE(QApplication::activeWindow(), &other);
    test.controller.showWindow();
    QTRY_COMPARE(QApplication::activeWindow(), test.controller.window());
}

void TestLogWindow::theApplicationTableBuildsIt()
{
    QTemporaryDir folder;
    RunLogStore logStore{AppPaths(folder.filePath(QStringLiteral("Quillstem")))};
    logStore.append(u"from the application's store\n"_qs);
    WindowContext context;
    context.logStore = &logStore;
    // Only the log store is set in the context. The application table must build the log window
    // from that alone.
    const std::shared_ptr<WindowControlling> window
            = AppWindowTable::standard().build(AppWindows::log, context);
    // The built object must be a LogWindowController, not some other window controller.
    auto *controller = dynamic_cast<LogWindowController *>(window.get());
    QVERIFY(controller);
    controller->showWindow();
    QCOMPARE(controller->view()->shownText(), logStore.text());
}

void TestLogWindow::closesWithTheKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier);
    QTest::newRow("Ctrl+W of the main menu") << int(Qt::Key_W) << int(Qt::ControlModifier);
}

void TestLogWindow::closesWithTheKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    ApplicationMenuBar menuBar;
    // Installing the application menu provides the Ctrl+W row's shortcut. The remaining arguments
    // are left empty.
    ApplicationMenuController menu(&menuBar, {}, {}, {});
    menu.install();
    LogWindowUnderTest test;
    test.controller.showWindow();
    QWidget *window = test.controller.window();
    QVERIFY(QTest::qWaitForWindowActive(window));
    // Keys go to the focused widget inside the window, or to the window itself when nothing has
    // focus.
    QWidget *focused = QApplication::focusWidget() ? QApplication::focusWidget() : window;
    QTest::keyClick(focused, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTRY_VERIFY(!window->isVisible());
    // Closing only hid it: showing it again brings back the same window.
    test.controller.showWindow();
    QVERIFY(window->isVisible());
}

void TestLogWindow::opensBesideAFloatingPanel()
{
    // A tool window that stays on top, as a floating progress panel is.
    QWidget panel(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
    panel.setObjectName(u"floatingPanel"_qs);
    const QRect area = panel.screen()->availableGeometry();
    // A progress panel in the middle of the screen, where the log window would open; the screen
    // leaves no room beside it for the log window's smallest size.
    QRect frame(QPoint(0, 0), QSize(area.width() / 4, area.height() / 6));
    // A quarter of the width and a sixth of the height, centered over where the log window would
    // open.
    frame.moveCenter(area.center());
    panel.setGeometry(frame);
    panel.show();

    LogWindowUnderTest test;
    test.controller.showWindow();
    QWidget *window = test.controller.window();
    QVERIFY(window->isVisible());
    const auto describe = [](const QRect &r) {
        return u"%1,%2 %3x%4"_qs.arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    QVERIFY2(area.contains(window->frameGeometry()),
             qPrintable(describe(window->frameGeometry()) + u" in "_qs + describe(area)));
    // On failure the message shows the window, the panel and the window's smallest size.
    QVERIFY2(!window->frameGeometry().intersects(panel.frameGeometry()),
             qPrintable(describe(window->frameGeometry()) + u" under "_qs
                        + describe(panel.frameGeometry()) + u", at least "_qs
                        + describe(QRect(QPoint(), window->minimumSizeHint()))));
    QVERIFY(window->width() >= window->minimumSizeHint().width());
    QVERIFY(window->height() >= window->minimumSizeHint().height());
    // The panel stepped aside, still on the screen.
    QVERIFY(area.contains(panel.frameGeometry()));

    // Without a panel in the way, it comes back where the user left it.
    panel.hide();
    // At its minimum size near the corner, the window would not overlap the hidden panel, so it
    // must reopen exactly there.
    window->resize(window->minimumSize());
    window->move(area.topLeft() + QPoint(20, 20));
    const QRect left = window->frameGeometry();
    window->close();
    test.controller.showWindow();
    QCOMPARE(window->frameGeometry(), left);
}

void TestLogWindow::aPanelWithNoRoomBesideLeavesTheControlsClear()
{
    QWidget panel(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
    const QRect area = panel.screen()->availableGeometry();
    // As wide as a progress panel is on a small screen: no corner of the screen leaves the log
    // window's smallest size beside it, nor above or below it.
    QRect frame(QPoint(0, 0), QSize(area.width() * 5 / 8, area.height() / 2));
    frame.moveCenter(area.center());
    panel.setGeometry(frame);
    panel.show();

    LogWindowUnderTest test;
    // 400 lines make the text taller than the window, so the vertical scroll bar appears and its
    // placement can be checked.
    test.logStore.append(QString(u"a line of the build log\n"_qs).repeated(400));
    test.controller.showWindow();
    QWidget *window = test.controller.window();
    QVERIFY(area.contains(window->frameGeometry()));
    QVERIFY(area.contains(panel.frameGeometry()));
    QVERIFY(window->frameGeometry().intersects(panel.frameGeometry()));
    // The rectangle of a child widget in screen coordinates, to compare with the panel's frame.
    const auto global = [](const QWidget *widget) {
        return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    };
    // The copy button and the scroll bar must stay clear of the panel, even though the two windows
    // overlap.
    QVERIFY(!global(test.copy()).intersects(panel.frameGeometry()));
    QVERIFY(test.text()->verticalScrollBar()->isVisible());
    QVERIFY(!global(test.text()->verticalScrollBar()).intersects(panel.frameGeometry()));
}

void TestLogWindow::everyControlShowsTheKeyboardFocus()
{
    LogWindowUnderTest test;
    test.logStore.append(u"Compiling View.swift\n"_qs);
    test.controller.showWindow();
    // Lists every control in the window that shows no keyboard focus; the list must be empty.
    const QStringList unseen = QuillstemTest::focusLookFaults(test.controller.window());
    QVERIFY2(unseen.isEmpty(), qPrintable(unseen.join(u", "_qs)));
}

QS_REGISTER_TEST(TestLogWindow);
#include "tst_LogWindow.moc"
