/*
 * Tests which folder the project open panel starts in. The panel options' own starting folder
 * comes first even though that folder is never created here. Otherwise the last chosen folder is
 * used if it still exists on disk. Otherwise the home folder is used. Each row names its expected
 * folder by a key that is mapped to a path inside a temporary directory.
 */
#include "Services/ProjectSelectionService.h"
#include "Views/Configuration/ConfigurationOpenPanel.h"
#include "support/TestMain.h"

#include <QTemporaryDir>

class TestConfigurationOpenPanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startingFolder_data();
    void startingFolder();
};

void TestConfigurationOpenPanel::startingFolder_data()
{
    QTest::addColumn<bool>("optionsNameAFolder");
    // "" for no choice yet, "existing" or "gone".
    QTest::addColumn<QString>("lastChoice");
    QTest::addColumn<QString>("expected");
    QTest::newRow("first panel: home") << false << ""
                                       << "home";
    QTest::newRow("after a choice: its folder") << false << "existing"
                                                << "last";
    QTest::newRow("last folder removed since: home") << false << "gone"
                                                     << "home";
    QTest::newRow("the options' own folder wins") << true << "existing"
                                                  << "options";
}

void TestConfigurationOpenPanel::startingFolder()
{
    QFETCH(bool, optionsNameAFolder);
    QFETCH(QString, lastChoice);
    QFETCH(QString, expected);
    QTemporaryDir folder;
    const QString home = folder.filePath(QStringLiteral("home"));
    const QString options = folder.filePath(QStringLiteral("Applications"));
    const QString last = folder.filePath(QStringLiteral("Projects"));
    // Only the "existing" row creates the last folder. The "gone" row passes a path that never
    // exists, which stands for a folder removed since it was chosen.
    if (lastChoice == u"existing")
        QVERIFY(QDir().mkpath(last));

    ProjectSelectionService::PanelOptions panel;
    // The options folder is never created, so the row where the options win shows that no
    // existence check applies to it.
    if (optionsNameAFolder)
        panel.startingFolder = options;
    // A last choice is passed for both "existing" and "gone". Only the row with an empty
    // lastChoice passes none.
    const std::optional<QString> lastChosen
            = lastChoice.isEmpty() ? std::nullopt : std::optional<QString>(last);
    // Maps each row's expected key to the path it stands for.
    const QMap<QString, QString> folders{{QStringLiteral("home"), home},
                                         {QStringLiteral("last"), last},
                                         {QStringLiteral("options"), options}};
    QCOMPARE(ConfigurationOpenPanel::startingFolder(panel, lastChosen, home),
             folders.value(expected));
}

QS_REGISTER_TEST(TestConfigurationOpenPanel);
#include "tst_ConfigurationOpenPanel.moc"
