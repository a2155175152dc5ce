#pragma once

#include <QApplication>
#include <QByteArray>
#include <QEvent>
#include <QObject>
#include <QString>
#include <QTest>

#include <cstdio>

// Fails the running widget test on any warning of a painter opened on a device another painter
// is already drawing on ("QPainter::begin: A paint device can only be painted by one painter at
// a time."): such a drawing is lost, and everything drawn after it in that paint event with it.
//
// Qt Test puts its own message handler in place for each test class it runs, and passes nothing
// on; ours goes in front of it again before each paint event, the only place such a warning
// comes from, and hands every message on to it.
namespace QuillstemTest {

class PainterWarnings final : public QObject
{
public:
    PainterWarnings() { qApp->installEventFilter(this); }
    ~PainterWarnings() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint || event->type() == QEvent::UpdateRequest)
            keepInFront();
        return false;
    }

private:
    static QtMessageHandler &next()
    {
        static QtMessageHandler handler = nullptr;
        return handler;
    }

    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        // Between two test classes Qt Test's handler hands messages back to the one it found,
        // which may be this one.
        static thread_local bool handing = false;
        if (handing) {
            std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
            return;
        }
        if (type == QtWarningMsg && message.startsWith(QLatin1String("QPainter::begin"))) {
            const QByteArray text
                    = ("A device was painted by two painters at once: " + message).toUtf8();
            QTest::qFail(text.constData(), __FILE__, __LINE__);
        }
        if (QtMessageHandler handler = next()) {
            handing = true;
            handler(type, context, message);
            handing = false;
        } else {
            std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
        }
    }

    static void keepInFront()
    {
        const QtMessageHandler current = qInstallMessageHandler(&handle);
        if (current != &handle)
            next() = current;
    }
};

} // namespace QuillstemTest
