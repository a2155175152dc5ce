/*
 * Shows one simulator in the detail column from a State value. The constructor builds every widget
 * once. setState only rewrites texts, visibility, enabled states and tooltips, so it can be called
 * again on each model change. Property rows live in m_rows in the order of the Row enum, which
 * setState indexes by. The Duplicate and Delete buttons emit signals carrying the device from the
 * last setState.
 */
#include "Views/Simulators/SimulatorManagerDetail.h"

#include "Look/Palette.h"
#include "Look/SymbolImages.h"
#include "ViewModels/Simulators/SimulatorManagerTexts.h"
#include "Views/Form/ConfigurationIconTile.h"
#include "Views/Simulators/SimulatorStatePill.h"
#include "WidgetKit/ContinuousShape.h"
#include "WidgetKit/ControlStates.h"
#include "WidgetKit/KitStyle.h"
#include "WidgetKit/PaletteFollower.h"
#include "WidgetKit/SymbolImageView.h"
#include "WidgetKit/TextBlock.h"

#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Indices into m_rows. They must stay in the order of the addPropertyRow calls in the constructor.
enum Row { runtimeRow, deviceTypeRow, stateRow, localDataRow, identifierRow };

// A tinted rounded panel behind a notice. Its wash is the surface its symbol and text are made
// legible on.
class NoticePanel : public QWidget
{
public:
    explicit NoticePanel(const QColor &tint)
    {
        // The wash is the tint at 10% opacity laid over the palette's own Window colour, then
        // stored back as Window. Children reading Window therefore see the washed surface.
        PaletteFollower::derive(this, [tint](QPalette &palette) {
            palette.setColor(QPalette::Window,
                             Palette::over(Palette::withOpacity(tint, 0.1),
                                           palette.color(QPalette::Window)));
        });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Only the rounded path, radius 9, is filled with the derived colour. The area outside the
        // corners is left unpainted.
        painter.fillPath(ContinuousShape::continuousRoundedRect(rect(), 9),
                         palette().color(QPalette::Window));
    }
};

// A plain HLine frame draws with WindowText, so setting WindowText to the separator colour makes
// the line a separator.
QFrame *divider()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    PaletteFollower::derive(line, [](QPalette &palette) {
        palette.setColor(QPalette::WindowText, Palette::separatorColor(palette));
    });
    return line;
}

QPushButton *actionButton(const QString &objectName,
                          const QString &title,
                          const QString &symbolName)
{
    auto *button = new QPushButton(title);
    PaletteFollower::setSymbol(button, SymbolImages::icon(symbolName));
    button->setObjectName(objectName);
    // With autoDefault off, a focused Duplicate or Delete button does not become the dialog's
    // default button that Return presses.
    button->setAutoDefault(false);
    return button;
}

} // namespace

SimulatorManagerDetail::SimulatorManagerDetail(QWidget *parent)
    : QScrollArea(parent)
{
    setObjectName(QStringLiteral("simulatorDetail"));
    // Together with the horizontal bar turned off, the content widget is held to the viewport's
    // width and scrolls only vertically.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // Tab goes to the detail's controls, which the area scrolls into view; the area itself is
    // no stop of its own, where the focus would be invisible.
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(spacing);

    m_tile = new ConfigurationIconTile(QStringLiteral("iphone"), 42, true);
    m_name = new TextBlock(QString(), KitStyle::systemFont(17, QFont::DemiBold));
    m_name->setObjectName(QStringLiteral("simulatorDetailName"));
    m_name->setMaximumLineCount(2);
    m_subtitle = new TextBlock(QString(), KitStyle::bodyFont(), TextBlock::Tone::secondary);
    m_subtitle->setObjectName(QStringLiteral("simulatorDetailSubtitle"));
    m_subtitle->setMaximumLineCount(2);
    m_pill = new SimulatorStatePill;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(m_name);
    titles->addWidget(m_subtitle);
    auto *header = new QHBoxLayout;
    header->setSpacing(14);
    header->addWidget(m_tile, 0, Qt::AlignVCenter);
    header->addLayout(titles, 1);
    header->addSpacing(12);
    header->addWidget(m_pill, 0, Qt::AlignVCenter);
    column->addLayout(header);

    auto *group = new QGroupBox(QStringLiteral("Simulator"));
    group->setObjectName(QStringLiteral("simulatorPropertyGroup"));
    auto *rows = new QVBoxLayout(group);
    rows->setContentsMargins(0, 2, 0, 2);
    rows->setSpacing(0);
    // m_rows is still empty during these five calls, because it is assigned only after all of them
    // return. addPropertyRow's divider test therefore rests on layout->count(). The first
    // (Runtime) row gets no divider, and each later row gets one above it.
    m_rows = {addPropertyRow(rows, QStringLiteral("Runtime"), false),
              addPropertyRow(rows, QStringLiteral("Device Type"), false),
              addPropertyRow(rows, QStringLiteral("State"), false),
              addPropertyRow(rows, QStringLiteral("Local Data"), false),
              addPropertyRow(rows, QStringLiteral("Identifier"), true)};
    column->addWidget(group);

    TextBlock *inUseMessage = nullptr;
    // notice returns the message block through the out-parameter. The in-use text never changes,
    // so it is set once and only a local pointer is kept. The usage text is kept in m_usageMessage
    // because setState rewrites it.
    m_inUseNotice = notice(QStringLiteral("simulatorInUseNotice"),
                           QStringLiteral("stop.circle.fill"),
                           Palette::systemOrange(),
                           &inUseMessage);
    inUseMessage->setText(QStringLiteral("Quillstem is currently using this simulator. Stop that "
                                         "operation before deleting it."));
    column->addWidget(m_inUseNotice);
    m_usageNotice = notice(QStringLiteral("simulatorUsageNotice"),
                           QStringLiteral("link.circle.fill"),
                           Palette::systemBlue(),
                           &m_usageMessage);
    column->addWidget(m_usageNotice);

    m_duplicate = actionButton(QStringLiteral("simulatorDuplicateButton"),
                               QStringLiteral("Duplicate…"),
                               QStringLiteral("plus.square.on.square"));
    m_duplicate->setToolTip(QStringLiteral("Duplicate this simulator and its current local state"));
    connect(m_duplicate, &QPushButton::clicked, this, [this] {
        // Reads m_state at click time, so it reports the device from the most recent setState, not
        // one captured when the button was built.
        Q_EMIT duplicateRequested(m_state.device);
    });
    m_delete = actionButton(QStringLiteral("simulatorDeleteButton"),
                            QStringLiteral("Delete…"),
                            QStringLiteral("trash"));
    PaletteFollower::setDestructive(m_delete);
    connect(m_delete, &QPushButton::clicked, this, [this] {
        Q_EMIT deleteRequested(m_state.device);
    });
    auto *actions = new QHBoxLayout;
    actions->setSpacing(10);
    actions->addWidget(m_duplicate);
    actions->addWidget(m_delete);
    actions->addStretch(1);
    column->addLayout(actions);
    // The trailing stretch keeps the content at the top when it is shorter than the viewport.
    column->addStretch(1);

    setWidget(content);
}

// Adds a secondary label on the left and a selectable value on the right. The value's object name
// is "simulatorProperty" plus the label without spaces: "Device Type" gives
// "simulatorPropertyDeviceType". A row's divider sits above it, so hiding the row and its divider
// removes both together.
SimulatorManagerDetail::PropertyRow SimulatorManagerDetail::addPropertyRow(QLayout *layout,
                                                                           const QString &label,
                                                                           bool monospaced)
{
    PropertyRow row;
    // True for every row except the first one added to an empty layout. That first row's divider
    // stays null.
    if (!m_rows.isEmpty() || layout->count() > 0) {
        row.divider = divider();
        layout->addWidget(row.divider);
    }
    row.row = new QWidget;
    auto *title = new TextBlock(label, KitStyle::bodyFont(), TextBlock::Tone::secondary);
    row.value = new TextBlock(QString(),
                              monospaced ? KitStyle::monospacedFont(12) : KitStyle::calloutFont());
    row.value->setObjectName(QStringLiteral("simulatorProperty")
                             + QString(label).remove(QLatin1Char(' ')));
    row.value->setSelectable(true);
    auto *line = new QHBoxLayout(row.row);
    line->setContentsMargins(12, 9, 12, 9);
    line->setSpacing(16);
    line->addWidget(title, 0, Qt::AlignTop);
    // The stretch pushes the value to the right edge. The fixed spacing keeps a minimum gap from
    // the label when the value is long.
    line->addStretch(1);
    line->addSpacing(12);
    line->addWidget(row.value, 0, Qt::AlignTop | Qt::AlignRight);
    layout->addWidget(row.row);
    return row;
}

// message must point to a valid TextBlock pointer, which receives the new block. The symbol, 15
// px, uses the same tint as the panel's wash.
QWidget *SimulatorManagerDetail::notice(const QString &objectName,
                                        const QString &symbolName,
                                        const QColor &tint,
                                        TextBlock **message)
{
    auto *panel = new NoticePanel(tint);
    panel->setObjectName(objectName);
    *message = new TextBlock(QString(), KitStyle::calloutFont());
    auto *layout = new QHBoxLayout(panel);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);
    layout->addWidget(new SymbolImageView(symbolName, tint, 15), 0, Qt::AlignTop);
    layout->addWidget(*message, 1);
    return panel;
}

void SimulatorManagerDetail::setState(const State &state)
{
    // The stored copy is what the button handlers emit later.
    m_state = state;
    const SimulatorDevice &device = state.device;
    m_tile->setSymbolName(device.symbolName());
    m_name->setText(device.name);
    m_subtitle->setText(device.subtitle());
    m_pill->setDevice(device);

    // When localDataText gives no value, both the Local Data row and its divider are hidden, so no
    // stray line is left between State and Identifier. Only this row's divider is dereferenced,
    // and it is never null because it is not the first row.
    const std::optional<QString> localData = SimulatorManagerTexts::localDataText(device);
    m_rows[runtimeRow].value->setText(device.runtimeName);
    m_rows[deviceTypeRow].value->setText(SimulatorManagerTexts::deviceTypeText(device));
    m_rows[stateRow].value->setText(device.state);
    m_rows[localDataRow].value->setText(localData.value_or(QString()));
    m_rows[localDataRow].row->setVisible(localData.has_value());
    m_rows[localDataRow].divider->setVisible(localData.has_value());
    m_rows[identifierRow].value->setText(device.udid);

    m_inUseNotice->setVisible(state.isUsedByActiveOperation);
    // The usage notice appears when at least one saved configuration is affected. Its message is
    // rewritten even when it is hidden.
    m_usageNotice->setVisible(!state.affectedConfigurations.isEmpty());
    m_usageMessage->setText(SimulatorManagerTexts::usageMessage(state.affectedConfigurations));

    // Duplicate needs an idle manager, no pending mutation review and an available device. Delete
    // stays enabled for unavailable devices and during a mutation review. It is blocked only while
    // busy or while an active operation uses the device, and its tooltip explains the in-use case.
    m_duplicate->setEnabled(!state.isBusy && !state.requiresMutationReview && device.isAvailable);
    m_delete->setEnabled(!state.isBusy && !state.isUsedByActiveOperation);
    m_delete->setToolTip(SimulatorManagerTexts::deleteHelpText(state.isUsedByActiveOperation));
}
