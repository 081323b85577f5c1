/*
 * Edits the toolbar's button list in a dialog with two lists: buttons that can still be added on
 * the left, the current toolbar on the right. The dialog keeps its own copy of the buttons. Each
 * add, remove or move changes that copy, writes it to the settings through store(), rebuilds both
 * lists with fill() and emits changed(), so the toolbar follows every step. Reset drops the stored
 * setting and returns to the default list.
 */
#include "gui/toolbar_dialog.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "app/commands.h"
#include "gui/dialog_texts.h"
#include "gui/icons.h"
#include "gui/qt_text.h"

namespace orv::gui {

namespace {
// A command's text id is this base plus the command id; it gives the list labels and the window
// title.
constexpr int kFirstTipId = 13000;

// Builds a list row that carries the button's image in Qt::UserRole and its command in UserRole +
// 1, which add() reads back to rebuild the button.
QListWidgetItem* make_item(const app::ToolbarButton& b) {
    auto* item = new QListWidgetItem;
    if (b.separator()) {
        item->setText(dialog_text(DialogText::ToolbarSeparator));
    } else {
        item->setText(tr_id(kFirstTipId + b.command));
        item->setIcon(toolbar_icon(b.image));
    }
    item->setData(Qt::UserRole, b.image);
    item->setData(Qt::UserRole + 1, b.command);
    return item;
}
}  // namespace

ToolbarDialog::ToolbarDialog(app::Settings& settings, QWidget* parent)
    : Faded<QDialog>(parent), settings_(settings), buttons_(app::toolbar_buttons(settings)) {
    setObjectName(QStringLiteral("toolbarDialog"));
    setWindowTitle(tr_id(kFirstTipId + app::cmd::kCustomizeToolbar));
    setWindowIcon(toolbar_icon(app::command_image(app::cmd::kCustomizeToolbar)));

    available_ = new QListWidget(this);
    current_ = new QListWidget(this);
    available_->setIconSize(QSize(16, 16));
    current_->setIconSize(QSize(16, 16));
    add_ = new QPushButton(dialog_text(DialogText::ToolbarAdd), this);
    remove_ = new QPushButton(dialog_text(DialogText::ToolbarRemove), this);
    up_ = new QPushButton(dialog_text(DialogText::ToolbarUp), this);
    down_ = new QPushButton(dialog_text(DialogText::ToolbarDown), this);
    reset_ = new QPushButton(dialog_text(DialogText::ToolbarReset), this);
    close_ = new QPushButton(tr_id(str::kButtonClose), this);
    spacing_ = new QSpinBox(this);
    available_->setObjectName(QStringLiteral("availableButtons"));
    current_->setObjectName(QStringLiteral("currentButtons"));
    add_->setObjectName(QStringLiteral("addButton"));
    remove_->setObjectName(QStringLiteral("removeButton"));
    close_->setObjectName(QStringLiteral("closeButton"));
    spacing_->setRange(0, 9);
    spacing_->setValue(settings_.toolbar_spacing);
    auto* spacing_label = new QLabel(tr_id(str::kLabelToolbarSpacing), this);
    spacing_label->setBuddy(spacing_);
    auto* available_label = new QLabel(dialog_text(DialogText::ToolbarAvailable), this);
    available_label->setBuddy(available_);
    auto* current_label = new QLabel(dialog_text(DialogText::ToolbarCurrent), this);
    current_label->setBuddy(current_);

    auto* middle = new QVBoxLayout;
    middle->addStretch(1);
    middle->addWidget(add_);
    middle->addWidget(remove_);
    middle->addStretch(1);
    auto* side = new QVBoxLayout;
    side->addWidget(close_);
    side->addWidget(reset_);
    side->addSpacing(12);
    side->addWidget(up_);
    side->addWidget(down_);
    side->addStretch(1);
    auto* spacing_row = new QHBoxLayout;
    spacing_row->addWidget(spacing_label);
    spacing_row->addWidget(spacing_);
    side->addLayout(spacing_row);
    auto* grid = new QGridLayout(this);
    grid->addWidget(available_label, 0, 0);
    grid->addWidget(current_label, 0, 2);
    grid->addWidget(available_, 1, 0);
    grid->addLayout(middle, 1, 1);
    grid->addWidget(current_, 1, 2);
    grid->addLayout(side, 1, 3);
    // fill() runs before fit_lists() so that the widths are measured from the real entries; the
    // width then follows the layout, and the height is set to 420.
    fill();
    fit_lists();
    resize(sizeHint().width(), 420);

    connect(add_, &QPushButton::clicked, this, &ToolbarDialog::add);
    connect(remove_, &QPushButton::clicked, this, &ToolbarDialog::remove);
    connect(up_, &QPushButton::clicked, this, [this] { move(-1); });
    connect(down_, &QPushButton::clicked, this, [this] { move(1); });
    connect(reset_, &QPushButton::clicked, this, &ToolbarDialog::reset);
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);
    connect(available_, &QListWidget::itemDoubleClicked, this, &ToolbarDialog::add);
    connect(current_, &QListWidget::itemDoubleClicked, this, &ToolbarDialog::remove);
    connect(available_, &QListWidget::currentRowChanged, this, &ToolbarDialog::update_buttons);
    connect(current_, &QListWidget::currentRowChanged, this, &ToolbarDialog::update_buttons);
    connect(spacing_, &QSpinBox::valueChanged, this, [this](int v) {
        settings_.toolbar_spacing = v;
        Q_EMIT changed();
    });
}

void ToolbarDialog::fill() {
    // The row is read before the lists are cleared so that the selection can be restored
    // afterwards, clamped to the new last row; an empty list gives -1, no selection.
    const int cur = current_->currentRow();
    available_->clear();
    current_->clear();
    // The separator entry always heads the available list, since any number of separators may be
    // added.
    available_->addItem(make_item(app::ToolbarButton{}));
    for (const app::ToolbarButton& b : app::default_toolbar()) {
        if (b.separator()) continue;
        // A default button whose command is already on the toolbar is not offered again.
        const bool present = std::any_of(buttons_.begin(), buttons_.end(),
                                         [&](const auto& x) { return x.command == b.command; });
        if (!present) available_->addItem(make_item(b));
    }
    for (const app::ToolbarButton& b : buttons_) current_->addItem(make_item(b));
    current_->setCurrentRow(std::min(cur, current_->count() - 1));
    update_buttons();
}

void ToolbarDialog::update_buttons() {
    const int cur = current_->currentRow();
    add_->setEnabled(available_->currentRow() >= 0);
    remove_->setEnabled(cur >= 0);
    up_->setEnabled(cur > 0);
    down_->setEnabled(cur >= 0 && cur + 1 < current_->count());
    reset_->setEnabled(settings_.toolbar_button.has_value());
    close_->setEnabled(may_close());
}

// True while at least one non-separator button remains; a list of separators alone counts as
// empty.
bool ToolbarDialog::may_close() const {
    return std::any_of(buttons_.begin(), buttons_.end(),
                       [](const auto& b) { return !b.separator(); });
}

void ToolbarDialog::reject() {
    if (may_close()) QDialog::reject();
}

void ToolbarDialog::closeEvent(QCloseEvent* event) {
    if (may_close()) {
        QDialog::closeEvent(event);
    } else {
        // Ignoring the event keeps the window open when its title-bar close is used with no
        // command button left.
        event->ignore();
    }
}

// Both lists as wide as their longest entry, so that no label is cut and no
// horizontal scroll bar appears.
void ToolbarDialog::fit_lists() {
    int width = 0;
    for (QListWidget* list : {available_, current_}) {
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        width = std::max(width, list->sizeHintForColumn(0));
    }
    for (QListWidget* list : {available_, current_}) {
        // Leaves room for the frame on both sides, for the vertical scroll bar a long list shows,
        // and a few pixels of slack.
        const int frame = 2 * list->frameWidth();
        const int bar = list->verticalScrollBar()->sizeHint().width();
        list->setMinimumWidth(width + frame + bar + 4);
    }
}

void ToolbarDialog::store() {
    settings_.toolbar_button = app::toolbar_setting(buttons_);
    // Rebuilds both lists, so that a command taken off the toolbar reappears on the available
    // side.
    fill();
    Q_EMIT changed();
}

void ToolbarDialog::add() {
    QListWidgetItem* item = available_->currentItem();
    if (!item) return;
    const app::ToolbarButton b{item->data(Qt::UserRole).toInt(),
                               item->data(Qt::UserRole + 1).toInt()};
    // The new button goes in front of the selected row, or at the end when none is selected, and
    // is selected after store() has rebuilt the lists; with rows 0 to 3 and row 2 selected, it
    // becomes row 2.
    int at = current_->currentRow();
    at = at < 0 ? static_cast<int>(buttons_.size()) : at;
    buttons_.insert(buttons_.begin() + at, b);
    store();
    current_->setCurrentRow(at);
}

void ToolbarDialog::remove() {
    const int at = current_->currentRow();
    if (at < 0) return;
    buttons_.erase(buttons_.begin() + at);
    store();
}

void ToolbarDialog::move(int delta) {
    const int at = current_->currentRow();
    const int to = at + delta;
    // A move past either end is ignored; because `to` is selected afterwards, repeated clicks
    // carry the same button along.
    if (at < 0 || to < 0 || to >= static_cast<int>(buttons_.size())) return;
    std::swap(buttons_[static_cast<std::size_t>(at)], buttons_[static_cast<std::size_t>(to)]);
    store();
    current_->setCurrentRow(to);
}

void ToolbarDialog::reset() {
    // With the stored setting gone, the Reset button is disabled again by update_buttons().
    buttons_.assign(app::default_toolbar().begin(), app::default_toolbar().end());
    settings_.toolbar_button.reset();
    fill();
    Q_EMIT changed();
}

}  // namespace orv::gui
