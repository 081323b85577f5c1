#include "gui/tool_bar.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFrame>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QShowEvent>
#include <QToolButton>
#include <QWindow>
#include <algorithm>

#include "app/command_table.h"
#include "gui/qt_text.h"

namespace orv::gui {

namespace {
constexpr int kTopBorder = 5;
constexpr int kBottomBorder = 3;
constexpr int kIndent = 3;
constexpr int kSeparatorWidth = 8;
constexpr int kChevronWidth = 14;
const QColor kLineColour(0xA0, 0xA0, 0xA0);
}  // namespace

ToolBar::ToolBar(QWidget* parent) : QWidget(parent), background_(0xE0, 0xF8, 0xFF) {
    setObjectName(QStringLiteral("toolBar"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    chevron_ = new QToolButton(this);
    chevron_->setAutoRaise(true);
    chevron_->setArrowType(Qt::NoArrow);
    chevron_->setText(QStringLiteral("\u00BB"));
    chevron_->hide();
    connect(chevron_, &QToolButton::clicked, this, &ToolBar::show_chevron_menu);
}

QSize ToolBar::button_size() const {
    const int icon = large_ ? 24 : 16;
    return QSize(icon + 10, icon + 10);
}

void ToolBar::set_actions(const std::vector<QAction*>& actions) {
    for (Item& item : items_) delete item.widget;
    items_.clear();
    for (QAction* a : actions) {
        Item item;
        item.action = a;
        if (a) {
            auto* b = new QToolButton(this);
            b->setDefaultAction(a);
            b->setAutoRaise(true);
            b->setToolButtonStyle(Qt::ToolButtonIconOnly);
            b->setFocusPolicy(Qt::NoFocus);
            item.widget = b;
        } else {
            auto* line = new QFrame(this);
            line->setFrameShape(QFrame::VLine);
            line->setFrameShadow(QFrame::Sunken);
            item.widget = line;
        }
        items_.push_back(item);
    }
    set_large(large_);
}

void ToolBar::set_large(bool large) {
    large_ = large;
    const int icon = large_ ? 24 : 16;
    for (Item& item : items_) {
        if (auto* b = qobject_cast<QToolButton*>(item.widget)) b->setIconSize(QSize(icon, icon));
    }
    relayout();
}

void ToolBar::set_wrap(bool wrap) {
    wrap_ = wrap;
    relayout();
}

void ToolBar::set_spacing(int pixels) {
    spacing_ = std::clamp(pixels, 0, 9);
    relayout();
}

void ToolBar::relayout() {
    const int h = arrange(width(), true);
    if (h != height()) setFixedHeight(h);
    update();
}

void ToolBar::set_background(const QColor& colour) {
    background_ = colour;
    update();
}

// The width all buttons need in one row, up to the right edge of the last.
int ToolBar::one_row_width() const {
    const QSize bs = button_size();
    int x = kIndent;
    int end = x;
    for (const Item& item : items_) {
        const int w = item.action ? bs.width() : kSeparatorWidth;
        end = x + w;
        x += w + (item.action ? spacing_ : 0);
    }
    return end;
}

// Places the buttons for a width; returns the height the band needs.
int ToolBar::arrange(int width, bool apply) {
    const QSize bs = button_size();
    int x = kIndent;
    int y = kTopBorder;
    std::vector<int> tops{y};
    bool cut = false;
    // In one row the chevron takes its room only when a button is cut off
    // anyway; buttons that fit the whole width all show.
    const int limit = wrap_ || one_row_width() <= width ? width : width - kChevronWidth;
    for (Item& item : items_) {
        const int w = item.action ? bs.width() : kSeparatorWidth;
        if (wrap_ && x + w > width && x > kIndent) {
            x = kIndent;
            y += bs.height();
            tops.push_back(y);
        }
        const bool fits = wrap_ || (!cut && x + w <= limit);
        if (!fits) cut = true;
        if (apply) {
            if (fits) {
                if (item.action) {
                    item.widget->setGeometry(x, y, bs.width(), bs.height());
                } else {
                    item.widget->setGeometry(x + 2, y + 3, kSeparatorWidth - 4, bs.height() - 6);
                }
                item.widget->show();
            } else {
                item.widget->hide();
            }
        }
        x += w + (item.action ? spacing_ : 0);
    }
    if (apply) {
        row_tops_ = tops;
        chevron_->setVisible(cut);
        if (cut)
            chevron_->setGeometry(width - kChevronWidth, kTopBorder, kChevronWidth, bs.height());
    }
    return y + bs.height() + kBottomBorder;
}

std::vector<QAction*> ToolBar::hidden_actions() const {
    std::vector<QAction*> out;
    for (const Item& item : items_) {
        if (item.widget->isHidden()) out.push_back(item.action);
    }
    return out;
}

QToolButton* ToolBar::button_for(const QAction* action) const {
    for (const Item& item : items_) {
        if (item.action == action) return qobject_cast<QToolButton*>(item.widget);
    }
    return nullptr;
}

QSize ToolBar::sizeHint() const {
    const int w = parentWidget() ? parentWidget()->width() : 640;
    return QSize(w, const_cast<ToolBar*>(this)->arrange(w, false));
}

QSize ToolBar::minimumSizeHint() const {
    return QSize(kIndent + kChevronWidth, button_size().height() + kTopBorder + kBottomBorder);
}

void ToolBar::resizeEvent(QResizeEvent*) {
    relayout();
}

void ToolBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), background_);
    p.setPen(kLineColour);
    p.drawLine(0, 0, width(), 0);
    p.setPen(Qt::white);
    p.drawLine(0, 1, width(), 1);
    // Each button row: the toolbar colour, a little darker towards its foot.
    const int bh = button_size().height();
    for (int top : row_tops_) {
        QColor c = background_;
        const int mid = top + bh / 2;
        for (int y = top; y < top + bh + kBottomBorder && y < height(); ++y) {
            if (y >= mid) {
                const int k = y - mid;
                c = QColor(std::max(0, background_.red() - 24 - k),
                           std::max(0, background_.green() - 8 - k / 2),
                           std::max(0, background_.blue() - 16 - k));
            }
            p.setPen(c);
            p.drawLine(0, y, width(), y);
        }
    }
}

void ToolBar::contextMenuEvent(QContextMenuEvent* event) {
    if (chevron_->isVisible() && chevron_->geometry().contains(event->pos())) {
        show_chevron_menu();
        return;
    }
    Q_EMIT menuRequested(event->globalPos());
}

// The window system hands nothing to a disabled button, not even a
// right-click; the toolbar watches its window's presses so that a right-click
// on a disabled button shows the toolbar's menu as well.
void ToolBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (QWindow* handle = window()->windowHandle()) handle->installEventFilter(this);
}

bool ToolBar::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseButtonPress || !isVisible())
        return QWidget::eventFilter(watched, event);
    const auto* press = static_cast<QMouseEvent*>(event);
    if (press->button() != Qt::RightButton) return false;
    const QPoint global = press->globalPosition().toPoint();
    const QWidget* child = childAt(mapFromGlobal(global));
    if (!child || child->isEnabled() || !rect().contains(mapFromGlobal(global))) return false;
    Q_EMIT menuRequested(global);
    return true;
}

namespace {
// A command's name in the chevron's menu: its menu text without the access
// key ("(&O)" or "&"), without the key shown after a tab, and with a literal
// "&" kept as one.
QString chevron_text(const QString& menu_text) {
    const QString plain = qs(app::plain_menu_text(u8(menu_text.section(QLatin1Char('\t'), 0, 0))));
    return QString(plain).replace(QLatin1Char('&'), QStringLiteral("&&"));
}
}  // namespace

// The buttons cut off at the right end, as items of their own (their
// commands' plain names, images and states); the chosen one's command runs
// once the menu is closed.
void ToolBar::show_chevron_menu() {
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("chevronMenu"));
    for (QAction* a : hidden_actions()) {
        if (!a) {
            menu.addSeparator();
            continue;
        }
        QAction* item = menu.addAction(a->icon(), chevron_text(a->text()));
        item->setEnabled(a->isEnabled());
        item->setStatusTip(a->statusTip());
        item->setData(QVariant::fromValue(static_cast<QObject*>(a)));
    }
    QAction* chosen = menu.exec(chevron_->mapToGlobal(QPoint(0, chevron_->height())));
    if (chosen == nullptr) return;
    if (auto* a = qobject_cast<QAction*>(chosen->data().value<QObject*>())) a->trigger();
}

ButtonHeldDown::ButtonHeldDown(const ToolBar* bar, const QAction* action)
    : button_(bar && action ? bar->button_for(action) : nullptr) {
    if (!button_ || button_->isHidden()) {
        button_ = nullptr;
        return;
    }
    button_->setDown(true);
    button_->repaint();
}

ButtonHeldDown::~ButtonHeldDown() {
    if (button_) button_->setDown(false);
}

}  // namespace orv::gui
