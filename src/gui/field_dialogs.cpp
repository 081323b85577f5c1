/*
 * Builds the merge and clear field dialogs from small helpers for combos, edits and the OK and
 * Cancel row. In the merge dialog, prefix_part or suffix_part maps each combo index to a
 * tools::MergePart. part_changed reconfigures the paired edit, and update_ok asks
 * tools::merge_ready about choice() whenever a combo or edit changes. The clear dialog makes six
 * check boxes, enabled by tools::clear_offered for the list kind, and enables OK while
 * choice().any() holds. In both dialogs OK starts disabled.
 */
#include "gui/field_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "app/command_table.h"
#include "app/commands.h"
#include "base/string_ids.h"
#include "gui/dialog_texts.h"
#include "gui/icons.h"
#include "gui/qt_text.h"

namespace orv::gui {

namespace {

using tools::MergePart;

// Length limit for a typed prefix or suffix text.
constexpr int kTextLimit = 255;
// A serial has at most nine digits; the largest, 999999999, stays below the 32-bit signed maximum
// of 2147483647.
constexpr int kSerialLimit = 9;

// The trailing empty return covers a value outside the listed cases.
QString part_text(MergePart p) {
    switch (p) {
        case MergePart::Text:
            return tr_id(str::kMergeText);
        case MergePart::Serial:
            return tr_id(str::kMergeSerial);
        case MergePart::Name:
            return tr_id(str::kColName);
        case MergePart::Phone:
            return tr_id(str::kColPhone);
        case MergePart::Memo:
            return tr_id(str::kColMemo);
    }
    return {};
}

// The other parts name a column, and their edit stays disabled.
bool takes_edit(MergePart p) {
    return p == MergePart::Text || p == MergePart::Serial;
}

// Item i shows part(i); choice and part_changed map the current index back through the same
// function, so the combo order and the mapping always agree.
QComboBox* make_combo(QWidget* parent, const char* name, MergePart (*part)(int)) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    for (int i = 0; i < tools::kMergeParts; ++i) combo->addItem(part_text(part(i)));
    return combo;
}

QLineEdit* make_edit(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMinimumWidth(220);
    return edit;
}

// OK and Cancel; returns OK, which starts disabled.
QPushButton* add_buttons(QDialog* dlg, QLayout* layout) {
    QPushButton* ok = nullptr;
    layout->addWidget(ok_cancel_buttons(dlg, &ok));
    ok->setEnabled(false);
    return ok;
}

}  // namespace

// ---- merge fields ----

MergeFieldsDialog::MergeFieldsDialog(bool favourites, QWidget* parent)
    : Faded<QDialog>(parent), favourites_(favourites) {
    setObjectName(QStringLiteral("mergeFieldsDialog"));
    setWindowTitle(in_language("合併欄位資料", "Merge Field Data"));
    setWindowIcon(toolbar_icon(app::command_image(app::cmd::kMergeFields)));

    prefix_ = make_combo(this, "prefix", tools::prefix_part);
    suffix_ = make_combo(this, "suffix", tools::suffix_part);
    prefix_edit_ = make_edit(this, "prefixText");
    suffix_edit_ = make_edit(this, "suffixText");
    auto* prefix_label =
        new QLabel(in_language("前置文字/欄位(&F)", "&Front text or column"), this);
    auto* suffix_label = new QLabel(in_language("後置文字/欄位(&B)", "&Back text or column"), this);
    prefix_label->setBuddy(prefix_);
    suffix_label->setBuddy(suffix_);

    auto* grid = new QGridLayout;
    grid->addWidget(prefix_label, 0, 0, 1, 2);
    grid->addWidget(prefix_, 1, 0);
    grid->addWidget(prefix_edit_, 1, 1);
    grid->addWidget(suffix_label, 2, 0, 1, 2);
    grid->addWidget(suffix_, 3, 0);
    grid->addWidget(suffix_edit_, 3, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowMinimumHeight(2, 28);
    grid->setAlignment(suffix_label, Qt::AlignBottom);
    auto* all = new QVBoxLayout(this);
    all->addLayout(grid);
    all->addSpacing(6);
    ok_ = add_buttons(this, all);

    // These calls run before the connects, to set each edit's validator, limit and enabled state
    // for the combo's first part.
    part_changed(prefix_, prefix_edit_, true);
    part_changed(suffix_, suffix_edit_, false);
    connect(prefix_, &QComboBox::currentIndexChanged, this,
            [this] { part_changed(prefix_, prefix_edit_, true); });
    connect(suffix_, &QComboBox::currentIndexChanged, this,
            [this] { part_changed(suffix_, suffix_edit_, false); });
    connect(prefix_edit_, &QLineEdit::textChanged, this, &MergeFieldsDialog::update_ok);
    connect(suffix_edit_, &QLineEdit::textChanged, this, &MergeFieldsDialog::update_ok);
    update_ok();
}

void MergeFieldsDialog::part_changed(QComboBox* combo, QLineEdit* edit, bool prefix) {
    const int i = combo->currentIndex();
    const MergePart p = prefix ? tools::prefix_part(i) : tools::suffix_part(i);
    // The edit's textChanged is held while its text is reset, so update_ok runs once, at the end,
    // with the edit fully set up.
    const QSignalBlocker block(edit);
    // The old validator is deleted only after the edit has its replacement, so the edit never
    // points at a freed validator; deleting null is a no-op.
    const QValidator* old = edit->validator();
    if (p == MergePart::Serial) {
        // Digits only, as a number field.
        edit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
        edit->setMaxLength(kSerialLimit);
        // A serial starts at "01".
        edit->setText(QStringLiteral("01"));
    } else {
        edit->setValidator(nullptr);
        edit->setMaxLength(kTextLimit);
        edit->clear();
    }
    delete old;
    // A disabled edit may still hold text, but choice ignores it through takes_edit.
    edit->setEnabled(takes_edit(p));
    update_ok();
}

tools::MergeChoice MergeFieldsDialog::choice() const {
    tools::MergeChoice c;
    c.prefix = tools::prefix_part(prefix_->currentIndex());
    c.suffix = tools::suffix_part(suffix_->currentIndex());
    if (takes_edit(c.prefix)) c.prefix_text = u16(prefix_edit_->text());
    if (takes_edit(c.suffix)) c.suffix_text = u16(suffix_edit_->text());
    return c;
}

void MergeFieldsDialog::update_ok() {
    // favourites_ is passed on because the allowed combinations depend on the list being a
    // favourites list.
    ok_->setEnabled(tools::merge_ready(choice(), favourites_));
}

// ---- clear fields ----

ClearFieldsDialog::ClearFieldsDialog(table::TableKind kind, QWidget* parent)
    : Faded<QDialog>(parent) {
    setObjectName(QStringLiteral("clearFieldsDialog"));
    setWindowTitle(in_language("清除欄位資料", "Clear Field Data"));
    setWindowIcon(toolbar_icon(app::command_image(app::cmd::kClearFields)));

    struct Box {
        const char* name;
        const char* zh;
        const char* en;
    };
    // One row per box, in the same order as enabled, boxes_ and the ClearChoice fields built in
    // choice(); reordering one of these alone would tie a label to the wrong field.
    constexpr Box kBoxes[6] = {
        {"leadingSerial", "名稱/前置序號(&E)", "Name: l&eading serial number"},
        {"trailingSerial", "名稱/後置序號(&R)", "Name: t&railing serial number"},
        {"longitude", "經度(&L)", "&Longitude"},
        {"latitude", "緯度(&A)", "L&atitude"},
        {"phone", "電話/速限(&T)", "Phone or speed limi&t"},
        {"memo", "備註/照相/圖示(&M)", "&Memo, camera kind or icon"},
    };
    const tools::ClearChoice offered = tools::clear_offered(kind);
    const bool enabled[6] = {offered.leading_serial, offered.trailing_serial, offered.longitude,
                             offered.latitude,       offered.phone,           offered.memo};
    auto* all = new QVBoxLayout(this);
    for (int i = 0; i < 6; ++i) {
        boxes_[i] = new QCheckBox(in_language(kBoxes[i].zh, kBoxes[i].en), this);
        boxes_[i]->setObjectName(QString::fromLatin1(kBoxes[i].name));
        boxes_[i]->setEnabled(enabled[i]);
        connect(boxes_[i], &QCheckBox::toggled, this, &ClearFieldsDialog::update_ok);
        all->addWidget(boxes_[i]);
    }
    all->addSpacing(6);
    ok_ = add_buttons(this, all);
    setMinimumWidth(280);
}

tools::ClearChoice ClearFieldsDialog::choice() const {
    // A disabled box counts as unticked even if checked, so a field the list kind does not offer
    // is never cleared.
    auto ticked = [this](int i) { return boxes_[i]->isEnabled() && boxes_[i]->isChecked(); };
    // Positional initialisation: box i fills the i-th ClearChoice field.
    return tools::ClearChoice{ticked(0), ticked(1), ticked(2), ticked(3), ticked(4), ticked(5)};
}

void ClearFieldsDialog::update_ok() {
    // With no box ticked there is nothing to clear, so OK is disabled.
    ok_->setEnabled(choice().any());
}

}  // namespace orv::gui
