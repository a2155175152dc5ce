#pragma once

#include "ViewModels/Configuration/ConfigurationFormValues.h"

#include <QString>

#include <optional>

struct RunnerConfiguration;

// What the editor's saving and its actions on whole configurations ask of the editor they work
// for: its form as it stands, and the few changes to it that are theirs to make.
class ConfigurationEditorHost
{
public:
    virtual ~ConfigurationEditorHost() = default;

    virtual ConfigurationFormValues formValues() const = 0;
    // A load or an inspection of the toolchain choices is at work.
    virtual bool isLoading() const = 0;
    virtual std::optional<QString> errorMessage() const = 0;
    virtual void showErrorMessage(std::optional<QString> message) = 0;
    // The name field shows a name the user did not type there (the one stored, say).
    virtual void showName(QString name) = 0;
    // The destination list shows a stored configuration's destination as it was stored.
    virtual void refreshDestinationEntry(const RunnerConfiguration &stored) = 0;
    // The editor moves to another configuration, or to a new draft.
    virtual void load(const RunnerConfiguration &configuration) = 0;
    virtual void newDraft() = 0;

protected:
    ConfigurationEditorHost() = default;
    ConfigurationEditorHost(const ConfigurationEditorHost &) = default;
    ConfigurationEditorHost &operator=(const ConfigurationEditorHost &) = default;
};
