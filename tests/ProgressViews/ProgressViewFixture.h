#pragma once

#include "Platform/AppPaths.h"
#include "Platform/UserDefaults.h"
#include "RunProgressModel/ProgressModelFixtures.h"
#include "Services/QuillstemPreferences.h"
#include "Services/RunLogStore.h"
#include "ViewModels/Progress/RunProgressLog.h"
#include "ViewModels/Progress/RunProgressViewModel.h"

#include <QStringList>
#include <QTemporaryDir>

// What a progress view observes, for real: a run log store in a temporary application folder,
// the preferences over a temporary settings file, the run log the views read them through, and
// a model on a clock the test moves.
struct ProgressViewFixture
{
    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath(QStringLiteral("Quillstem.conf"))};
    QuillstemPreferences preferences{&defaults};
    RunLogStore logStore{AppPaths(folder.filePath(QStringLiteral("Quillstem")))};
    RunProgressLog log{&logStore, &preferences};
    ProgressModelTest::ManualClock clock;
    RunProgressViewModel model{clock.function()};

    // Moves the model through the activities, as a panel forwards the run's changes.
    void run(const QList<RunnerActivity> &activities,
             const std::optional<QString> &failureText = std::nullopt)
    {
        for (const RunnerActivity &activity : activities)
            model.update(activity, std::nullopt, logStore.diagnostics(), failureText);
    }

    // Lines as the build tool prints them; each ends in a line feed.
    void appendLines(const QStringList &lines)
    {
        for (const QString &line : lines)
            logStore.append(QString(line + QLatin1Char('\n')));
    }

    static QString errorLine(const QString &message = QStringLiteral("cannot find 'x' in scope"))
    {
        return QStringLiteral("/Users/dev/App/View.swift:12:5: error: ") + message;
    }
    static QString warningLine(const QString &message
                               = QStringLiteral("variable 'y' was never used"))
    {
        return QStringLiteral("/Users/dev/App/Model.swift:3:9: warning: ") + message;
    }
};
