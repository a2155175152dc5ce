#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class DisclosureHeader;
class ElidedText;
class QVBoxLayout;

// A collapsible section of the configuration form: a 44-point header with a chevron, the title
// and a one-line summary, and, while expanded, a divider and the caller's content lined up with
// the title. Whether it is expanded is the caller's value: the header flips it (isExpandedChanged
// after the user's click) and the caller may set it at any time, without the header's animation.
class ConfigurationDisclosureSection : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool isExpanded READ isExpanded WRITE setExpanded NOTIFY isExpandedChanged)

public:
    ConfigurationDisclosureSection(const QString &title,
                                   const QString &summary,
                                   bool isExpanded,
                                   const QList<QWidget *> &content,
                                   QWidget *parent = nullptr);

    bool isExpanded() const { return m_isExpanded; }
    void setExpanded(bool expanded);
    QString summary() const;
    void setSummary(const QString &summary);

    // Parts, by object name: "disclosureHeader" (the button), "disclosureSummary",
    // "disclosureDivider" and "disclosureBody" (hidden while collapsed).
    DisclosureHeader *header() const { return m_header; }
    ElidedText *summaryText() const { return m_summary; }
    QWidget *body() const { return m_body; }

    static constexpr int headerHeight = 44;
    static constexpr int bodyLeadingPadding = 31;
    static constexpr int bodyTrailingPadding = 14;
    static constexpr int bodyTopPadding = 12;
    static constexpr int bodyBottomPadding = 16;
    static constexpr int bodySpacing = 14;

Q_SIGNALS:
    // Only after the user toggled the header; setExpanded() is silent.
    void isExpandedChanged(bool expanded);

private:
    void apply(bool animated);
    // What a screen reader says of the header.
    void describe();

    QString m_title;
    bool m_isExpanded;
    DisclosureHeader *m_header;
    ElidedText *m_summary;
    QWidget *m_divider;
    QWidget *m_body;
};
