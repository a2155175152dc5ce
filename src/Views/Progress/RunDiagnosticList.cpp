/*
 * Shows one filtered kind of diagnostic in a stacked widget inside the log field. The stack holds
 * either a list of rows drawn by RunDiagnosticRowDelegate or, when there is nothing to list, a
 * caption taken from the model. setDiagnostics feeds the model first and then picks the page. A
 * double click on a valid row passes that row's diagnostic to the open action.
 */
#include "RunDiagnosticList.h"

#include "Look/Palette.h"
#include "ViewModels/Progress/RunDiagnosticListModel.h"
#include "Views/Progress/RunDiagnosticRowDelegate.h"
#include "Views/Progress/RunProgressLogField.h"
#include "WidgetKit/KitStyle.h"
#include "WidgetKit/PaletteFollower.h"

#include <QLabel>
#include <QListView>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr int emptyTextPadding = 11;

} // namespace

RunDiagnosticList::RunDiagnosticList(OpenAction openDiagnosticAction, QWidget *parent)
    : QWidget(parent)
    , m_open(std::move(openDiagnosticAction))
    , m_model(new RunDiagnosticListModel(this))
    , m_stack(new QStackedWidget)
    , m_rows(new QListView)
    , m_empty(new QLabel)
{
    m_rows->setObjectName(QStringLiteral("diagnosticRows"));
    m_rows->setModel(m_model);
    m_rows->setItemDelegate(new RunDiagnosticRowDelegate(m_rows));
    m_rows->setFrameShape(QFrame::NoFrame);
    // Rows differ in height because messages wrap, so the view must ask the delegate for each
    // row's size.
    m_rows->setUniformItemSizes(false);
    m_rows->setWordWrap(true);
    m_rows->setResizeMode(QListView::Adjust);
    // Batched mode lays items out in batches rather than all at once, which keeps long lists
    // responsive.
    m_rows->setLayoutMode(QListView::Batched);
    m_rows->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // With no horizontal scrolling, rows take the viewport's width and the delegate wraps each
    // message to it.
    m_rows->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_rows->setSelectionMode(QAbstractItemView::NoSelection);
    m_rows->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_rows->viewport()->setAutoFillBackground(false);
    // A transparent base lets the log field behind the list show through the rows.
    QPalette transparent = m_rows->palette();
    transparent.setColor(QPalette::Base, Qt::transparent);
    m_rows->setPalette(transparent);
    // A double click opens the row; a single click does nothing.
    connect(m_rows, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        // The open action may be empty, in which case a double click does nothing.
        if (index.isValid() && m_open)
            m_open(m_model->diagnostic(index.row()));
    });

    m_empty->setObjectName(QStringLiteral("diagnosticsEmpty"));
    m_empty->setTextFormat(Qt::PlainText);
    m_empty->setFont(KitStyle::captionFont());
    m_empty->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    m_empty->setContentsMargins(
            emptyTextPadding, emptyTextPadding, emptyTextPadding, emptyTextPadding);
    PaletteFollower::derive(m_empty, [](QPalette &palette) {
        palette.setColor(QPalette::WindowText, Palette::secondaryColor(palette));
    });

    m_stack->addWidget(m_rows);
    m_stack->addWidget(m_empty);
    // The height stays fixed whether rows or the empty text show, so the disclosure does not
    // change size when the list empties.
    setFixedHeight(boxHeight);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new RunProgressLogField(m_stack));
}

void RunDiagnosticList::setDiagnostics(const QList<BuildDiagnostic> &diagnostics, RunLogFilter kind)
{
    m_model->setDiagnostics(diagnostics, kind);
    // Read after the model takes the new kind, so the text names the kind now shown.
    m_empty->setText(m_model->emptyText());
    // The page is chosen from the list as given; the cast gives both branches of the conditional
    // one type.
    m_stack->setCurrentWidget(diagnostics.isEmpty() ? static_cast<QWidget *>(m_empty) : m_rows);
}

bool RunDiagnosticList::isShowingEmptyText() const
{
    return m_stack->currentWidget() == m_empty;
}
