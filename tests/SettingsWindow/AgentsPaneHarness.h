#pragma once

#include "SettingsWindowFixture.h"
#include "Views/Form/StatusPill.h"
#include "Views/Settings/SettingsAgentsPane.h"
#include "Views/Settings/SettingsWindowController.h"
#include "WidgetKit/CardMessage.h"
#include "WidgetKit/CardSubRow.h"
#include "WidgetKit/SidebarSplitView.h"
#include "support/GalleryWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>

#include <memory>

// The settings window opened on the Agents pane over a fixture, with the ways the pane's tests
// find its parts by object name and draw it for the gallery.
class AgentsPaneHarness
{
public:
    AgentsPaneHarness()
        : fixture(std::make_unique<SettingsWindowFixture>())
    { }

    ~AgentsPaneHarness()
    {
        // The window goes before the models it shows.
        controller.reset();
    }

    std::unique_ptr<SettingsWindowFixture> fixture;
    std::unique_ptr<SettingsWindowController> controller;

    // Builds the window and shows the Agents pane, which reads its models again.
    QWidget *open()
    {
        controller = std::make_unique<SettingsWindowController>(fixture->models());
        controller->showWindow();
        controller->window()->splitView()->setSelection(QStringLiteral("agents"));
        QCoreApplication::processEvents();
        return pane();
    }

    // Hides the window and shows it again: the pane comes on screen once more.
    void reshow()
    {
        controller->window()->hide();
        controller->showWindow();
        QCoreApplication::processEvents();
    }

    QWidget *pane() const { return controller->window()->splitView()->detail(); }

    template<typename T = QWidget>
    T *find(const QString &name, QWidget *root = nullptr) const
    {
        return (root ? root : pane())->findChild<T *>(name);
    }

    bool shown(const QString &name, QWidget *root = nullptr) const
    {
        QWidget *widget = find(name, root);
        return widget && widget->isVisibleTo(pane());
    }

    // The block of one tracked skill location.
    QWidget *block(const QUuid &id) const
    {
        return find(QStringLiteral("skillItem-") + id.toString(QUuid::WithoutBraces));
    }

    QString labelOf(const QString &subRow, QWidget *root = nullptr) const
    {
        auto *row = find<CardSubRow>(subRow, root);
        return row ? row->label().value_or(QString()) : QString();
    }

    // The texts of the message rows under a root that are on screen, top to bottom.
    QStringList shownMessages(QWidget *root) const
    {
        QList<CardMessage *> messages = root->findChildren<CardMessage *>();
        messages.removeIf([this](CardMessage *message) { return !message->isVisibleTo(pane()); });
        std::sort(messages.begin(), messages.end(), [root](QWidget *one, QWidget *other) {
            return one->mapTo(root, QPoint()).y() < other->mapTo(root, QPoint()).y();
        });
        QStringList texts;
        for (CardMessage *message : std::as_const(messages))
            texts.append(message->message());
        return texts;
    }

    // The whole window, as a reviewer sees it, tall enough for the pane's content.
    bool draw(const QString &name)
    {
        QWidget *window = controller->window();
        window->resize(window->width(), 1100);
        QCoreApplication::processEvents();
        return m_gallery.save(window, name);
    }

private:
    QuillstemTest::GalleryWriter m_gallery{QStringLiteral("settings-agents")};
};
