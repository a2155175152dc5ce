#include "PaletteFollower.h"

#include "Look/Palette.h"
#include "Look/SymbolImages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QPalette>
#include <QPointer>
#include <QWidget>

#include <array>
#include <utility>

namespace {

// Runs a rule now and again after a change of the widget's palette or its parent's. The parent's
// counts too: a rule that reads a colour it also sets (a wash of the inherited accent) makes
// that colour the widget's own, and a change of it further up then no longer reaches the
// widget itself.
class Follower final : public QObject
{
public:
    Follower(QWidget *widget, std::function<void()> apply)
        : QObject(widget)
        , m_widget(widget)
        , m_apply(std::move(apply))
    {
        widget->installEventFilter(this);
        watchParent();
        run();
    }

    void setApply(std::function<void()> apply)
    {
        m_apply = std::move(apply);
        run();
    }

    void run()
    {
        if (m_running)
            return;
        m_running = true;
        m_apply();
        m_running = false;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_running)
            return false;
        if (watched == m_widget && event->type() == QEvent::ParentChange) {
            watchParent();
            run();
        } else if (watched == m_widget && event->type() == QEvent::EnabledChange) {
            // A colour read while the widget was disabled is the disabled one: a form disabled
            // during its first load would otherwise keep it once the load enables it.
            run();
        } else if (event->type() == QEvent::PaletteChange
                   && (watched == m_widget || watched == m_parent) && !m_scheduled) {
            // Once the change has reached every widget: a palette set while Qt still hands the
            // window's new one down would be overwritten on the way to this widget's children.
            m_scheduled = true;
            QMetaObject::invokeMethod(
                    this,
                    [this] {
                        m_scheduled = false;
                        run();
                    },
                    Qt::QueuedConnection);
        }
        return false;
    }

private:
    void watchParent()
    {
        if (m_parent)
            m_parent->removeEventFilter(this);
        m_parent = m_widget->parentWidget();
        if (m_parent)
            m_parent->installEventFilter(this);
    }

    QWidget *m_widget;
    QPointer<QWidget> m_parent;
    std::function<void()> m_apply;
    bool m_running = false;
    bool m_scheduled = false;
};

// The name of the follower that sets a widget's own palette: a widget has one such rule.
const QString paletteRule = QStringLiteral("paletteFollowerPalette");

// The colour group a widget is drawn with: disabled, or the window's active or inactive one.
QPalette::ColorGroup drawnGroup(const QWidget *widget)
{
    return widget->palette().currentColorGroup();
}

// Which bit of a palette's resolve mask each colour of each group sets, learnt from Qt itself
// rather than from the layout of a mask that differs between its versions.
QPalette::ResolveMask resolveBit(QPalette::ColorGroup group, QPalette::ColorRole role)
{
    static const auto bits = [] {
        std::array<std::array<QPalette::ResolveMask, QPalette::NColorRoles>, QPalette::NColorGroups>
                table{};
        for (int g = 0; g < QPalette::NColorGroups; ++g) {
            for (int r = 0; r < QPalette::NColorRoles; ++r) {
                if (QPalette::ColorRole(r) == QPalette::NoRole)
                    continue;
                QPalette probe;
                probe.setResolveMask(0);
                probe.setColor(QPalette::ColorGroup(g), QPalette::ColorRole(r), Qt::red);
                table[g][r] = probe.resolveMask();
            }
        }
        return table;
    }();
    return bits[group][role];
}

// The colours `change` sets on `inherited`, worked out once per colour group from that group's
// own colours: a rule reading "the text colour" reads the disabled one only for the disabled
// group, so the widget draws right whether it is enabled, disabled or in an inactive window.
QPalette derivedPalette(QPalette inherited, const std::function<void(QPalette &)> &change)
{
    inherited.setResolveMask(0);
    QPalette own = inherited;
    for (const QPalette::ColorGroup group :
         {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        QPalette trial = inherited;
        trial.setCurrentColorGroup(group);
        change(trial);
        const QPalette::ResolveMask set = trial.resolveMask();
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto colorRole = QPalette::ColorRole(role);
            if (colorRole != QPalette::NoRole && (set & resolveBit(group, colorRole)))
                own.setBrush(group, colorRole, trial.brush(group, colorRole));
        }
    }
    return own;
}

// The one follower of a widget for one purpose, found again when what it applies changes.
void namedFollower(QWidget *widget, const QString &name, std::function<void()> apply)
{
    if (auto *follower = widget->findChild<Follower *>(name, Qt::FindDirectChildrenOnly)) {
        follower->setApply(std::move(apply));
        return;
    }
    auto *follower = new Follower(widget, std::move(apply));
    follower->setObjectName(name);
}

} // namespace

namespace PaletteFollower {

void follow(QWidget *widget, std::function<void()> apply)
{
    new Follower(widget, std::move(apply));
}

void derive(QWidget *widget, std::function<void(QPalette &)> change)
{
    namedFollower(widget, paletteRule, [widget, change = std::move(change)] {
        widget->setPalette(derivedPalette(inherited(widget), change));
    });
}

void refresh(QWidget *widget)
{
    // In the order they were made; a palette set here reaches the symbols by its own event.
    const QList<Follower *> followers
            = widget->findChildren<Follower *>(QString(), Qt::FindDirectChildrenOnly);
    for (Follower *follower : followers)
        follower->run();
}

QPalette inherited(const QWidget *widget)
{
    const QWidget *parent = widget->isWindow() ? nullptr : widget->parentWidget();
    QPalette palette = parent ? parent->palette() : QApplication::palette(widget);
    // In the group the widget itself is drawn with, whatever its parent's is.
    palette.setCurrentColorGroup(drawnGroup(widget));
    return palette;
}

void setSymbol(QAbstractButton *button, const QIcon &symbol)
{
    namedFollower(button, QStringLiteral("paletteFollowerSymbols"), [button, symbol] {
        button->setIcon(SymbolImages::tinted(
                symbol, button->palette().color(QPalette::Active, button->foregroundRole())));
    });
}

void setDestructive(QAbstractButton *button, bool destructive)
{
    namedFollower(button, paletteRule, [button, destructive] {
        QPalette own = inherited(button);
        own.setResolveMask(0);
        if (destructive) {
            const QColor title = Palette::destructive(own);
            own.setColor(QPalette::Active, QPalette::ButtonText, title);
            own.setColor(QPalette::Inactive, QPalette::ButtonText, title);
        }
        button->setPalette(own);
    });
}

void setSymbols(QComboBox *box, const QList<QIcon> &symbols)
{
    namedFollower(box, QStringLiteral("paletteFollowerSymbols"), [box, symbols] {
        const QColor color = box->palette().color(QPalette::Active, QPalette::ButtonText);
        for (int index = 0; index < std::min(box->count(), int(symbols.size())); ++index)
            box->setItemIcon(index, SymbolImages::tinted(symbols.at(index), color));
    });
}

} // namespace PaletteFollower
