#include "PaletteFollower.h"

#include "Look/SymbolImages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QPalette>
#include <QPointer>
#include <QWidget>

#include <utility>

namespace {

class Follower final : public QObject
{
public:
    Follower(QWidget *widget, std::function<void()> apply)
        : QObject(widget)
        , m_widget(widget)
        , m_apply(std::move(apply))
    {
        widget->installEventFilter(this);
        run();
    }

    void setApply(std::function<void()> apply)
    {
        m_apply = std::move(apply);
        run();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_widget && !m_running
            && (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange))
            run();
        return false;
    }

private:
    void run()
    {
        m_running = true;
        m_apply();
        m_running = false;
    }

    QWidget *m_widget;
    std::function<void()> m_apply;
    bool m_running = false;
};

// The one follower that keeps a widget's symbols, found again when the symbols change.
Follower *symbolFollower(QWidget *widget, std::function<void()> apply)
{
    const QString name = QStringLiteral("paletteFollowerSymbols");
    if (auto *follower = widget->findChild<Follower *>(name, Qt::FindDirectChildrenOnly)) {
        follower->setApply(std::move(apply));
        return follower;
    }
    auto *follower = new Follower(widget, std::move(apply));
    follower->setObjectName(name);
    return follower;
}

} // namespace

namespace PaletteFollower {

void follow(QWidget *widget, std::function<void()> apply)
{
    new Follower(widget, std::move(apply));
}

void derive(QWidget *widget, std::function<void(QPalette &)> change)
{
    follow(widget, [widget, change = std::move(change)] {
        QPalette own = inherited(widget);
        own.setResolveMask(0);
        change(own);
        widget->setPalette(own);
    });
}

QPalette inherited(const QWidget *widget)
{
    const QWidget *parent = widget->isWindow() ? nullptr : widget->parentWidget();
    return parent ? parent->palette() : QApplication::palette(widget);
}

void setSymbol(QAbstractButton *button, const QIcon &symbol)
{
    symbolFollower(button, [button, symbol] {
        button->setIcon(SymbolImages::tinted(
                symbol, button->palette().color(QPalette::Active, button->foregroundRole())));
    });
}

void setSymbols(QComboBox *box, const QList<QIcon> &symbols)
{
    symbolFollower(box, [box, symbols] {
        const QColor color = box->palette().color(QPalette::Active, QPalette::ButtonText);
        for (int index = 0; index < std::min(box->count(), int(symbols.size())); ++index)
            box->setItemIcon(index, SymbolImages::tinted(symbols.at(index), color));
    });
}

} // namespace PaletteFollower
