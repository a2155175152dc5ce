#pragma once

#include <QWidget>

class DisclosureHeader;
class RunProgressLogField;
class RunProgressViewModel;
class RunTextField;

// "Show Full Error" under a failed run's headline: a disclosure over the whole failure text in a
// 130-point box, selectable. Whether it is open is the model's, so it closes with every new run
// and every new failure.
class RunFailureDetails : public QWidget
{
    Q_OBJECT

public:
    explicit RunFailureDetails(RunProgressViewModel *model, QWidget *parent = nullptr);

    void refresh();

    // Parts, by object name: "showFullErrorHeader", "fullErrorText".
    DisclosureHeader *header() const { return m_header; }
    RunTextField *text() const { return m_text; }

    static constexpr int leadingPadding = 57;
    static constexpr int trailingPadding = 14;
    static constexpr int bottomPadding = 12;
    static constexpr int fieldHeight = 130;
    static constexpr int leastFieldHeight = 48;
    static constexpr int fieldTopPadding = 7;

private:
    RunProgressViewModel *m_model;
    DisclosureHeader *m_header;
    RunProgressLogField *m_field;
    RunTextField *m_text;
    bool m_animateNextToggle = false;
};
