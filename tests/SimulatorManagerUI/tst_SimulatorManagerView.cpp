/*
 * Drives SimulatorManagerView over a ManagerFixture whose fake service and coordinator take the
 * place of simctl. It checks the list, the detail, the status line, the create and duplicate
 * sheets and the delete alert, and saves a gallery image of each look. The Shown helper owns a
 * fixture and a view built on its model. Its open() shows the view at its ideal size and waits
 * until the model's first load has finished, which most tests do before touching controls. Tests
 * of a running operation make the service hold listings or mutations, wait until heldCount reaches
 * one, inspect the interim state, then release it.
 */
#include "Look/Palette.h"
#include "Look/SymbolImages.h"
#include "ManagerFixture.h"
#include "Views/Simulators/CreateSimulatorSheet.h"
#include "Views/Simulators/DuplicateSimulatorSheet.h"
#include "Views/Simulators/SimulatorManagerDetail.h"
#include "Views/Simulators/SimulatorManagerView.h"
#include "Views/Simulators/SimulatorPlaceholder.h"
#include "Views/Simulators/SimulatorSheet.h"
#include "Views/Simulators/SimulatorStatePill.h"
#include "WidgetKit/SymbolResolver.h"
#include "WidgetKit/TextBlock.h"
#include "support/FocusLook.h"
#include "support/GalleryWriter.h"
#include "support/TestMain.h"

#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextDocumentFragment>
#include <QToolTip>

using namespace SampleSimulators;

namespace {

// Finds a descendant by object name and returns null when none matches; callers use the result
// without a check, so the named widget must exist.
template<typename Widget>
Widget *child(QWidget *parent, const char *name)
{
    return parent->findChild<Widget *>(QString::fromLatin1(name));
}

QPushButton *button(QWidget *parent, const char *name)
{
    return child<QPushButton>(parent, name);
}

QString statusLine(SimulatorManagerView &view)
{
    return child<TextBlock>(&view, "simulatorStatusLine")->text();
}

} // namespace

class SimulatorManagerViewTest : public QObject
{
    Q_OBJECT

    QuillstemTest::GalleryWriter m_gallery{QStringLiteral("simulator-manager")};

    // The sheet, shown over a manager whose first load has finished.
    struct Shown
    {
        ManagerFixture fixture;
        SimulatorManagerView view;

        // Starts with the Pro simulator selected by default, and with std::nullopt no simulator is
        // selected. The fixture member is declared first, so it is built before the view and the
        // view receives a live model.
        explicit Shown(std::optional<QString> initial = proUDID)
            : fixture(std::move(initial))
            , view(fixture.model)
        { }

        bool open()
        {
            QuillstemTest::GalleryWriter::showAtSize(
                    &view, SimulatorManagerView::idealWidth, SimulatorManagerView::idealHeight);
            // Returns false if the load has not finished within waitUntil's time, and the callers
            // turn that into a failure with QVERIFY.
            return QuillstemTest::waitUntil(
                    [&] { return fixture.model->didLoad() && !fixture.model->isLoading(); });
        }
    };

private Q_SLOTS:
    // Installs the symbol lookup once, before any view builds its icons.
    void initTestCase() { SymbolResolver::setResolver(&SymbolImages::icon); }

    void listWithABootedSimulatorSelected()
    {
        Shown shown;
        // Two saved configurations point at the Pro simulator, so the detail has configurations to
        // report in its usage notice.
        shown.fixture.save(QStringLiteral("App UI"), proUDID);
        shown.fixture.save(QStringLiteral("App"), proUDID);
        QVERIFY(shown.open());
        auto *list = child<QListWidget>(&shown.view, "simulatorList");
        // The list shows four simulators, and each item carries its UDID in Qt::UserRole, so the
        // selection is matched by UDID rather than by row text.
        QCOMPARE(list->count(), 4);
        QCOMPARE(list->currentItem()->data(Qt::UserRole).toString(), proUDID);
        auto *detail = child<SimulatorManagerDetail>(&shown.view, "simulatorDetail");
        QVERIFY(detail->isVisible());
        QCOMPARE(child<TextBlock>(detail, "simulatorDetailName")->text(),
                 QStringLiteral("iPhone 16 Pro"));
        auto *pill = child<SimulatorStatePill>(detail, "simulatorStatePill");
        QCOMPARE(pill->text(), QStringLiteral("Booted"));
        QVERIFY(child<QWidget>(detail, "simulatorUsageNotice")->isVisible());
        QVERIFY(!child<QWidget>(detail, "simulatorInUseNotice")->isVisible());
        QVERIFY(child<TextBlock>(detail, "simulatorPropertyLocalData")->isVisible());
        QCOMPARE(statusLine(shown.view), QStringLiteral("Managed by Xcode 16.4"));
        QVERIFY(m_gallery.save(&shown.view, QStringLiteral("list")));

        // Another row selects another simulator.
        list->setCurrentRow(2);
        // In the list's order, row 2 holds the iPhone 15. The model's selection is compared
        // straight after setCurrentRow, so the row change reaches the model without waiting on
        // events.
        QCOMPARE(shown.fixture.model->selectedDeviceID(), fifteenUDID);
        QCOMPARE(child<TextBlock>(detail, "simulatorDetailName")->text(),
                 QStringLiteral("iPhone 15"));
    }

    void noSimulators()
    {
        Shown shown(std::nullopt);
        // Clearing the catalog gives the empty case, and holding listings keeps the first load
        // pending so that the loading state can be inspected.
        shown.fixture.service.catalog.devices.clear();
        shown.fixture.service.holdsListings = true;
        QuillstemTest::GalleryWriter::showAtSize(
                &shown.view, SimulatorManagerView::idealWidth, SimulatorManagerView::idealHeight);
        // One held call means showing the view started one listing.
        QTRY_COMPARE(shown.fixture.service.heldCount, 1);
        // While loading the list stays blank and Done stays usable.
        auto *sidebar = child<QStackedWidget>(&shown.view, "simulatorSidebar");
        // While loading, the sidebar stays on the list page rather than switching to the No
        // Simulators placeholder before any answer has come.
        QCOMPARE(sidebar->currentWidget()->objectName(), QStringLiteral("simulatorList"));
        QVERIFY(button(&shown.view, "simulatorDone")->isEnabled());
        // Refresh is disabled while a load is running.
        QVERIFY(!button(&shown.view, "simulatorRefresh")->isEnabled());
        shown.fixture.service.release();
        QTRY_VERIFY(!shown.fixture.model->isLoading());

        auto *placeholder = child<SimulatorPlaceholder>(&shown.view, "simulatorNoSimulators");
        QCOMPARE(sidebar->currentWidget(), placeholder);
        QCOMPARE(placeholder->title(), QStringLiteral("No Simulators"));
        QCOMPARE(placeholder->description(),
                 QStringLiteral("Create a simulator from an installed runtime in Xcode 16.4."));
        // With no devices there is no selection either, so the detail side shows its own
        // placeholder.
        QVERIFY(child<SimulatorPlaceholder>(&shown.view, "simulatorNoSelection")->isVisible());
        QVERIFY(m_gallery.save(&shown.view, QStringLiteral("empty")));
    }

    void reopeningDoesNotLoadAgain()
    {
        Shown shown;
        QVERIFY(shown.open());
        // The count after the first load is the baseline; hiding and showing again must not start
        // another listing.
        const int listings = shown.fixture.service.listingCount;
        shown.view.hide();
        shown.view.show();
        QApplication::processEvents();
        QCOMPARE(shown.fixture.service.listingCount, listings);
    }

    void statusLineShowsTheErrorFirst()
    {
        Shown shown;
        QVERIFY(shown.open());
        shown.fixture.model->setStatusMessage(QStringLiteral("Deleted Old."));
        QCOMPARE(statusLine(shown.view), QStringLiteral("Deleted Old."));
        // With both messages set, the error wins over the status message; clearing both falls back
        // to the line naming the Xcode.
        shown.fixture.model->setErrorMessage(QStringLiteral("Broken."));
        QCOMPARE(statusLine(shown.view), QStringLiteral("Broken."));
        QVERIFY(m_gallery.save(&shown.view, QStringLiteral("error")));
        shown.fixture.model->setErrorMessage(std::nullopt);
        shown.fixture.model->setStatusMessage(std::nullopt);
        QCOMPARE(statusLine(shown.view), QStringLiteral("Managed by Xcode 16.4"));
    }

    void aCutErrorShowsWholeOnHoverAndCopies()
    {
        Shown shown;
        QVERIFY(shown.open());
        const QString error = QStringLiteral(
                "An error was encountered processing the command "
                "(domain=com.apple.CoreSimulator.SimError, code=405): Unable to delete a device "
                "in the current state: Booting. The device is still being prepared by "
                "CoreSimulatorService; shut it down or wait until it has finished booting, then "
                "try the deletion again.");
        shown.fixture.model->setErrorMessage(error);
        QApplication::processEvents();
        auto *line = child<TextBlock>(&shown.view, "simulatorStatusLine");
        // The long error wraps to two shown lines and is cut, which is the case where the tooltip
        // and the copy action matter.
        QCOMPARE(line->shownLineCount(), 2);
        QVERIFY(line->isTruncated());
        QVERIFY(m_gallery.save(&shown.view, QStringLiteral("error-cut")));

        const QPoint inside(20, 5);
        // A synthetic ToolTip help event at a point inside the line does the hovering.
        QHelpEvent hover(QEvent::ToolTip, inside, line->mapToGlobal(inside));
        QApplication::sendEvent(line, &hover);
        QTRY_VERIFY(QToolTip::isVisible());
        // The tooltip holds rich text, so it is turned back into plain text before it is compared
        // with the full error.
        QCOMPARE(QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText(), error);
        // Tooltips are top-level QTipLabel widgets; only a visible one is saved to the gallery.
        for (QWidget *tip : QApplication::topLevelWidgets()) {
            if (tip->inherits("QTipLabel") && tip->isVisible())
                QVERIFY(m_gallery.save(tip, QStringLiteral("error-tooltip")));
        }
        QToolTip::hideText();

        // A mouse context-menu event opens the TextBlock's menu as the active popup. Its
        // textBlockCopy action must put the whole error on the clipboard, not the cut text.
        QContextMenuEvent press(QContextMenuEvent::Mouse, inside, line->mapToGlobal(inside));
        QApplication::sendEvent(line, &press);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        menu->findChild<QAction *>(QStringLiteral("textBlockCopy"))->trigger();
        menu->close();
        QCOMPARE(QApplication::clipboard()->text(), error);
    }

    void everyControlShowsTheKeyboardFocus()
    {
        Shown shown;
        shown.fixture.save(QStringLiteral("App"), proUDID);
        QVERIFY(shown.open());
        // focusLookFaults names the controls whose focus look does not show; an empty list passes,
        // and otherwise the names become the failure message.
        QStringList unseen = QuillstemTest::focusLookFaults(&shown.view);
        QVERIFY2(unseen.isEmpty(), qPrintable(unseen.join(QStringLiteral(", "))));
        // And the sheets over it.
        for (const char *opens : {"simulatorCreate", "simulatorDuplicateButton"}) {
            button(&shown.view, opens)->click();
            SimulatorSheet *sheet = shown.view.sheet();
            QVERIFY2(sheet, opens);
            QTRY_VERIFY(sheet->isVisible());
            unseen = QuillstemTest::focusLookFaults(sheet);
            QVERIFY2(unseen.isEmpty(), qPrintable(unseen.join(QStringLiteral(", "))));
            const QPointer<SimulatorSheet> closing(sheet);
            sheet->cancelButton()->click();
            QTRY_VERIFY(!closing);
        }
    }

    void createIsHeldBackByAReview()
    {
        Shown shown;
        QVERIFY(shown.open());
        QPushButton *create = button(&shown.view, "simulatorCreate");
        QVERIFY(create->isEnabled());
        QCOMPARE(create->toolTip(), QStringLiteral("Create a simulator without opening Xcode"));
        // With an outcome-unknown failure the tool may or may not have created the simulator, so
        // the view asks for a refresh and review before another create.
        shown.fixture.service.mutationError = SimulatorMutationExecutionError::outcomeUnknown(
                toolFailure(QStringLiteral("Lost.")));
        // The failed create reports false, and from then on Create stays disabled with the review
        // tooltip.
        QCOMPARE(shown.fixture.create(QStringLiteral("Lost")), false);
        QVERIFY(!create->isEnabled());
        QCOMPARE(create->toolTip(),
                 QStringLiteral("Refresh and review the simulator list before creating another "
                                "simulator."));
        // A pending review holds back Duplicate, not Delete.
        QVERIFY(!button(&shown.view, "simulatorDuplicateButton")->isEnabled());
        QVERIFY(button(&shown.view, "simulatorDeleteButton")->isEnabled());
    }

    void unavailableAndInUseSimulators()
    {
        Shown shown(oldUDID);
        // The first selection is the old, unavailable device; marking the iPhone 15 as in use sets
        // up the second half of the test.
        shown.fixture.coordinator.inUse.insert(fifteenUDID);
        QVERIFY(shown.open());
        auto *detail = child<SimulatorManagerDetail>(&shown.view, "simulatorDetail");
        // The pill reads Unavailable while the State property still reads Shutdown, so
        // availability overrides the state only in the pill.
        QCOMPARE(child<SimulatorStatePill>(detail, "simulatorStatePill")->text(),
                 QStringLiteral("Unavailable"));
        QCOMPARE(child<TextBlock>(detail, "simulatorPropertyState")->text(),
                 QStringLiteral("Shutdown"));
        QVERIFY(!child<TextBlock>(detail, "simulatorPropertyLocalData")->isVisible());
        // An unavailable simulator can be deleted but not duplicated.
        QVERIFY(!button(detail, "simulatorDuplicateButton")->isEnabled());
        QVERIFY(button(detail, "simulatorDeleteButton")->isEnabled());
        QVERIFY(m_gallery.save(&shown.view, QStringLiteral("unavailable")));

        shown.fixture.model->setSelectedDeviceID(fifteenUDID);
        QVERIFY(child<QWidget>(detail, "simulatorInUseNotice")->isVisible());
        QPushButton *remove = button(detail, "simulatorDeleteButton");
        QVERIFY(!remove->isEnabled());
        QCOMPARE(remove->toolTip(),
                 QStringLiteral("Stop the active Quillstem operation before deleting this "
                                "simulator."));
        // The run ends: the coordinator's change redraws the detail.
        shown.fixture.coordinator.inUse.clear();
        // The button is checked right after the emit, with no events processed in between, so the
        // detail redraws while the signal is handled.
        Q_EMIT shown.fixture.coordinator.simulatorDestinationLifecycleChanged();
        QVERIFY(remove->isEnabled());
    }

    void createSheet()
    {
        Shown shown;
        QVERIFY(shown.open());
        // An old error is set so that opening the sheet can be seen to clear it.
        shown.fixture.model->setErrorMessage(QStringLiteral("Old error."));
        button(&shown.view, "simulatorCreate")->click();
        auto *sheet = qobject_cast<CreateSimulatorSheet *>(shown.view.sheet());
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->isVisible());
        QCOMPARE(shown.fixture.model->errorMessage(), std::nullopt);
        auto *name = child<QLineEdit>(sheet, "createSimulatorName");
        // The sheet fills in from the selected simulator: its name, its runtime and its device
        // type.
        QCOMPARE(name->text(), QStringLiteral("iPhone 16 Pro"));
        QCOMPARE(child<QComboBox>(sheet, "createSimulatorRuntime")->currentText(),
                 QStringLiteral("iOS 18.4"));
        QCOMPARE(child<QComboBox>(sheet, "createSimulatorDeviceType")->currentText(),
                 QStringLiteral("iPhone 16 Pro"));
        QVERIFY(m_gallery.save(sheet, QStringLiteral("create-sheet")));

        name->clear();
        // A name made only of spaces counts as empty and keeps Create disabled.
        QTest::keyClicks(name, QStringLiteral("   "));
        QVERIFY(!sheet->submitButton()->isEnabled());
        name->clear();
        QTest::keyClicks(name, QStringLiteral("Team Phone"));
        QVERIFY(sheet->submitButton()->isEnabled());

        // While the creation runs only Cancel is left to press.
        shown.fixture.service.holdsMutations = true;
        // Return submits; the mutation is held so that the submitting state can be checked.
        QTest::keyClick(name, Qt::Key_Return);
        QTRY_COMPARE(shown.fixture.service.heldCount, 1);
        QVERIFY(sheet->isSubmitting());
        QVERIFY(!sheet->submitButton()->isEnabled());
        QVERIFY(sheet->cancelButton()->isEnabled());
        // No stop is requested while the sheet stays open during the run.
        QVERIFY(!shown.fixture.service.lastMutationStop.stop_requested());
        const QPointer<CreateSimulatorSheet> closing(sheet);
        shown.fixture.service.release();
        QTRY_VERIFY(!closing);
        // The fake service records each mutation as text; a create records the name, then the
        // device-type and runtime identifiers.
        QCOMPARE(shown.fixture.service.mutations.last(),
                 QStringLiteral("create Team Phone %1 %2").arg(iPhone16Pro, ios184));
        QCOMPARE(statusLine(shown.view), QStringLiteral("Created Team Phone."));
    }

    // Rows cover Cancel, Escape and closing the window for a create, and Cancel for a duplicate,
    // so both sheet kinds go through the same leaving path.
    void leavingASubmissionStopsTheTool_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("duplicates");
        QTest::newRow("Cancel, create") << QStringLiteral("cancel") << false;
        QTest::newRow("Escape, create") << QStringLiteral("escape") << false;
        QTest::newRow("window closed, create") << QStringLiteral("close") << false;
        QTest::newRow("Cancel, duplicate") << QStringLiteral("cancel") << true;
    }

    // A simctl that never answers must not hold the user: the sheet goes at once and the tool is
    // told to stop, while the model finishes the operation on its own.
    void leavingASubmissionStopsTheTool()
    {
        QFETCH(QString, how);
        QFETCH(bool, duplicates);
        Shown shown;
        QVERIFY(shown.open());
        button(&shown.view, duplicates ? "simulatorDuplicateButton" : "simulatorCreate")->click();
        const QPointer<SimulatorSheet> sheet = shown.view.sheet();
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->isVisible());
        shown.fixture.service.holdsMutations = true;
        sheet->submitButton()->click();
        QTRY_COMPARE(shown.fixture.service.heldCount, 1);

        if (how == u"cancel")
            sheet->cancelButton()->click();
        else if (how == u"escape")
            QTest::keyClick(sheet, Qt::Key_Escape);
        else
            sheet->close();
        // The sheet is destroyed while the mutation is still held by the service.
        QTRY_VERIFY(!sheet);
        // Leaving has requested a stop on the token the tool was given, yet the model still
        // reports that it is working.
        QVERIFY(shown.fixture.service.lastMutationStop.stop_requested());
        QVERIFY(shown.fixture.model->isWorking());
        QVERIFY(shown.view.isVisible());

        shown.fixture.service.release();
        QTRY_VERIFY(!shown.fixture.model->isWorking());
        // Once released, the model finishes on its own and Refresh is usable again.
        QVERIFY(button(&shown.view, "simulatorRefresh")->isEnabled());
    }

    void createSheetStaysOpenOnFailure()
    {
        Shown shown;
        QVERIFY(shown.open());
        button(&shown.view, "simulatorCreate")->click();
        auto *sheet = qobject_cast<CreateSimulatorSheet *>(shown.view.sheet());
        QTRY_VERIFY(sheet->isVisible());
        Command command;
        // The failing command names xcrun; the message shows only its file name, as "Unable to
        // launch xcrun: gone".
        command.executableURL = QUrl::fromLocalFile(QStringLiteral("/usr/bin/xcrun"));
        // A notStarted failure is one where the tool never ran. The sheet stays open and shows the
        // error inline rather than closing.
        shown.fixture.service.mutationError = SimulatorMutationExecutionError::notStarted(
                CommandRunnerError::unableToLaunch(command, QStringLiteral("gone")));
        sheet->submitButton()->click();
        QTRY_VERIFY(!sheet->isSubmitting());
        QVERIFY(sheet->isVisible());
        QCOMPARE(child<TextBlock>(sheet, "sheetError")->text(),
                 QStringLiteral("Unable to launch xcrun: gone"));
        QVERIFY(child<TextBlock>(sheet, "sheetError")->isVisible());
        QVERIFY(m_gallery.save(sheet, QStringLiteral("create-sheet-error")));
        sheet->cancelButton()->click();
        // Cancel after a failure closes the sheet and leaves the view with none.
        QTRY_VERIFY(!shown.view.sheet());
    }

    void duplicateSheet()
    {
        Shown shown;
        QVERIFY(shown.open());
        // A status message set beforehand lets the test see the sheet clear it on opening.
        shown.fixture.model->setStatusMessage(QStringLiteral("Earlier."));
        button(&shown.view, "simulatorDuplicateButton")->click();
        auto *sheet = qobject_cast<DuplicateSimulatorSheet *>(shown.view.sheet());
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->isVisible());
        QCOMPARE(shown.fixture.model->statusMessage(), std::nullopt);
        auto *name = child<QLineEdit>(sheet, "duplicateSimulatorName");
        // The proposed name is the source's name followed by Copy, and the field takes focus so
        // the name can be edited at once.
        QCOMPARE(name->text(), QStringLiteral("iPhone 16 Pro Copy"));
        QTRY_VERIFY(name->hasFocus());
        QCOMPARE(child<TextBlock>(sheet, "sheetTitle")->text(),
                 QStringLiteral("Duplicate iPhone 16 Pro"));
        QVERIFY(m_gallery.save(sheet, QStringLiteral("duplicate-sheet")));

        const QPointer<DuplicateSimulatorSheet> closing(sheet);
        // Return with the proposed name submits; the mutation is not held, so the sheet closes
        // when it completes.
        QTest::keyClick(name, Qt::Key_Return);
        QTRY_VERIFY(!closing);
        // A duplicate is recorded as a clone of the source UDID with the new name.
        QCOMPARE(shown.fixture.service.mutations.last(),
                 QStringLiteral("clone %1 iPhone 16 Pro Copy").arg(proUDID));
        QCOMPARE(statusLine(shown.view),
                 QStringLiteral("Duplicated iPhone 16 Pro as iPhone 16 Pro Copy."));
    }

    void deleteAlert()
    {
        Shown shown;
        shown.fixture.save(QStringLiteral("App UI"), proUDID);
        shown.fixture.save(QStringLiteral("App"), proUDID);
        QVERIFY(shown.open());
        button(&shown.view, "simulatorDeleteButton")->click();
        QMessageBox *alert = shown.view.deleteAlert();
        QVERIFY(alert);
        QTRY_VERIFY(alert->isVisible());
        QCOMPARE(alert->text(), QStringLiteral("Delete iPhone 16 Pro?"));
        // The alert lists the configurations that use the simulator as App, App UI, although they
        // were saved in the other order.
        QVERIFY(alert->informativeText().endsWith(
                QStringLiteral("until you choose a replacement: App, App UI.")));
        // Delete looks like what it does; Cancel stays the plain default.
        const QPalette destructive = child<QPushButton>(alert, "simulatorDeleteConfirm")->palette();
        QCOMPARE(destructive.color(QPalette::ButtonText), Palette::destructive());
        QVERIFY(m_gallery.save(alert, QStringLiteral("delete-alert")));

        // Cancel changes nothing.
        child<QPushButton>(alert, "simulatorDeleteCancel")->click();
        QTRY_VERIFY(!shown.view.deleteAlert());
        // Cancel leaves no deletion recorded.
        QVERIFY(shown.fixture.service.deletions.isEmpty());

        // Delete keeps everything but Done disabled until the model's deletion returns.
        shown.fixture.service.holdsMutations = true;
        button(&shown.view, "simulatorDeleteButton")->click();
        QTRY_VERIFY(shown.view.deleteAlert());
        child<QPushButton>(shown.view.deleteAlert(), "simulatorDeleteConfirm")->click();
        QTRY_COMPARE(shown.fixture.service.heldCount, 1);
        // With the deletion held, the view reports a deletion in flight.
        QVERIFY(shown.view.isDeleteInFlight());
        // Each action button is checked by name, and that name is the failure message.
        for (const char *name : {"simulatorRefresh",
                                 "simulatorCreate",
                                 "simulatorDeleteButton",
                                 "simulatorDuplicateButton"})
            QVERIFY2(!button(&shown.view, name)->isEnabled(), name);
        // Disabled, Delete… looks disabled like its neighbours, not red.
        QPushButton *remove = button(&shown.view, "simulatorDeleteButton");
        QPushButton *duplicate = button(&shown.view, "simulatorDuplicateButton");
        // In the Disabled group Delete's text matches Duplicate's, while the Active group keeps
        // the destructive colour derived from the button's own palette.
        QCOMPARE(remove->palette().color(QPalette::Disabled, QPalette::ButtonText),
                 duplicate->palette().color(QPalette::Disabled, QPalette::ButtonText));
        QCOMPARE(remove->palette().color(QPalette::Active, QPalette::ButtonText),
                 Palette::destructive(remove->palette()));
        QVERIFY(m_gallery.save(&shown.view, QStringLiteral("deleting")));
        QVERIFY(button(&shown.view, "simulatorDone")->isEnabled());
        shown.fixture.service.release();
        QTRY_VERIFY(!shown.view.isDeleteInFlight());
        QVERIFY(button(&shown.view, "simulatorDone")->isEnabled());
        QCOMPARE(statusLine(shown.view), QStringLiteral("Deleted iPhone 16 Pro."));
        // The catalog goes from four devices to three once the deletion returns.
        QCOMPARE(shown.fixture.model->catalog().devices.size(), 3);
    }

    // Rows cover three ways to leave the view during a deletion: Done, Escape, and closing the
    // window.
    void leavingADeletionStopsTheTool_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Done") << QStringLiteral("done");
        QTest::newRow("Escape") << QStringLiteral("escape");
        QTest::newRow("window closed") << QStringLiteral("close");
    }

    void leavingADeletionStopsTheTool()
    {
        QFETCH(QString, how);
        Shown shown;
        QVERIFY(shown.open());
        shown.fixture.service.holdsMutations = true;
        button(&shown.view, "simulatorDeleteButton")->click();
        QTRY_VERIFY(shown.view.deleteAlert());
        child<QPushButton>(shown.view.deleteAlert(), "simulatorDeleteConfirm")->click();
        QTRY_COMPARE(shown.fixture.service.heldCount, 1);

        if (how == u"done")
            button(&shown.view, "simulatorDone")->click();
        else if (how == u"escape")
            QTest::keyClick(&shown.view, Qt::Key_Escape);
        else
            shown.view.close();
        // The view hides at once even though the deletion is still held.
        QTRY_VERIFY(!shown.view.isVisible());
        QVERIFY(shown.fixture.service.lastMutationStop.stop_requested());

        // The model still learns what became of the simulator.
        shown.fixture.service.release();
        QTRY_VERIFY(!shown.fixture.model->isWorking());
        // The status message is set after the view has gone, so the outcome is not lost.
        QCOMPARE(shown.fixture.model->statusMessage(), QStringLiteral("Deleted iPhone 16 Pro."));
    }
};

QS_REGISTER_TEST(SimulatorManagerViewTest);
#include "tst_SimulatorManagerView.moc"
