#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QString name = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName();
    QTextStream(stderr) << name << QStringLiteral(": the stand-in toolchain does not answer this yet\n");
    return 64;
}
