#pragma once

#include <QObject>

// Keeps the application's palette readable as the desktop gives it: the selection deepened where
// its text would not read on it (Palette::readable), at start and after every change
// of the desktop's palette, its colour scheme switched while we run included; after a change the
// palettes widgets are drawn with are those a start in that scheme gives. Main thread only;
// lives as long as the application.
class ReadableApplicationPalette final : public QObject
{
    Q_OBJECT

public:
    explicit ReadableApplicationPalette(QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void apply();

    bool m_applying = false;
    // A change was told of and is made readable once the event loop comes back.
    bool m_isPending = false;
};
