#pragma once

#include "SidebarSection.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QListWidget;
class QListWidgetItem;
class QSplitter;
class SidebarRow;

// The settings window's two columns: a sidebar of sections of entries and, beside it, the pane
// for the selected entry. The selection is the caller's value and is never empty: choosing an
// entry changes it, asking the list to clear it changes nothing. Neither column can be
// collapsed; the sidebar stays between its minimum and maximum width and opens at its minimum.
class SidebarSplitView : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString selection READ selection WRITE setSelection NOTIFY selectionChanged)

public:
    // Builds the pane for an entry id; called with the current selection at creation and after
    // every change of the selection. The previous pane is deleted.
    using DetailBuilder = std::function<QWidget *(const QString &id)>;

    SidebarSplitView(const QList<SidebarSection> &sections,
                     const QString &selection,
                     DetailBuilder detail,
                     QWidget *parent = nullptr);

    [[nodiscard]] QString selection() const { return m_selection; }
    void setSelection(const QString &selection);
    [[nodiscard]] QList<SidebarSection> sections() const { return m_sections; }

    // Parts, by object name: "settingsSplitter", "settingsSidebar" (the list),
    // "settingsDetail" (the column holding the current pane).
    [[nodiscard]] QSplitter *splitter() const { return m_splitter; }
    [[nodiscard]] QListWidget *sidebar() const { return m_sidebar; }
    [[nodiscard]] QWidget *detail() const { return m_detail; }
    [[nodiscard]] SidebarRow *sidebarRow(const QString &id) const;
    [[nodiscard]] int sidebarWidth() const;
    [[nodiscard]] bool hasSetInitialWidth() const { return m_hasSetInitialWidth; }

Q_SIGNALS:
    void selectionChanged(const QString &selection);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildSidebar();
    void showSelection();
    void rebuildDetail();
    void sidebarSelectionChanged();
    [[nodiscard]] QListWidgetItem *itemFor(const QString &id) const;

    QList<SidebarSection> m_sections;
    QString m_selection;
    DetailBuilder m_detailBuilder;
    QSplitter *m_splitter;
    QListWidget *m_sidebar;
    QWidget *m_detailColumn;
    QPointer<QWidget> m_detail;
    bool m_hasSetInitialWidth = false;
    bool m_updatingSidebar = false;
};
