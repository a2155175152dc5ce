#pragma once

#include "ViewModels/Configuration/ConfigurationNameEditingSession.h"

#include <QWidget>

class ConfigurationEditorModel;
class ConfigurationIconTile;
class ElidedText;
class QLineEdit;
class QToolButton;
class StatusPill;

// The strip along the top of the configuration form: the destination's tile, the name with its
// rename button (or the name editor while renaming) and the pill of the save state. Return,
// leaving the editor within the window or closing the window commits, Escape cancels, and
// switching to another configuration discards the edit; the window losing the keyboard leaves it
// open. It only ever calls the model's rename().
class ConfigurationDetailHeader : public QWidget
{
    Q_OBJECT

public:
    explicit ConfigurationDetailHeader(ConfigurationEditorModel *model, QWidget *parent = nullptr);

    const ConfigurationNameEditingSession &session() const { return m_session; }

    void beginNameEditing();
    void commitNameEdit();
    void cancelNameEdit();

    // Parts, by object name: "configurationIconTile", "configurationName",
    // "configurationRename", "configurationNameEditor", "configurationStatusPill".
    QLineEdit *nameEditor() const { return m_nameEditor; }

    static constexpr int rowHeight = 46;
    static constexpr int horizontalInset = 16;
    static constexpr int itemSpacing = 10;
    static constexpr int nameMaximumWidth = 300;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void refresh();
    void followSidebarItem();
    QString displayName() const;
    void endEditing(bool commit);

    ConfigurationEditorModel *m_model;
    ConfigurationNameEditingSession m_session;
    ConfigurationSidebarItem m_lastItem;
    ConfigurationIconTile *m_tile;
    QWidget *m_nameDisplay;
    ElidedText *m_name;
    QToolButton *m_rename;
    QLineEdit *m_nameEditor;
    StatusPill *m_pill;
    // The editor is being hidden by a commit or cancel: its loss of focus commits nothing more.
    bool m_isEnding = false;
};
