#pragma once

#include <QWidget>

class RunProgressViewModel;
class BusyIndicator;

// The glyph before a progress panel's headline: a spinner while the run is on its way, a green
// check mark once the app runs, a red cross after a failure.
class RunProgressStatusGlyph : public QWidget
{
    Q_OBJECT

public:
    enum class Glyph { spinner, checkmark, cross };

    explicit RunProgressStatusGlyph(RunProgressViewModel *model, QWidget *parent = nullptr);

    Glyph glyph() const { return m_glyph; }
    // Follows the model's activity.
    void refresh();

    static constexpr int side = 14;

    QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    RunProgressViewModel *m_model;
    BusyIndicator *m_spinner;
    Glyph m_glyph = Glyph::spinner;
};
