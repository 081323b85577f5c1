/*
 * Builds the find or replace dialog from the stored tools::FindState. The edits and three check
 * boxes start from that state, and only the Replace mode creates the replace edit. OK follows
 * whether the find text is empty. state() starts from the stored copy and overwrites only what the
 * dialog shows, so fields without a control pass through unchanged.
 */
#include "gui/find_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/command_table.h"
#include "app/commands.h"
#include "gui/dialog_texts.h"
#include "gui/icons.h"
#include "gui/qt_text.h"

namespace orv::gui {

namespace {

QLineEdit* make_edit(QWidget* parent, const char* name, const std::u16string& text) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    // The limit is the core's kMaxFindUnits; QLineEdit counts UTF-16 units, the same unit as the
    // std::u16string the state keeps.
    edit->setMaxLength(static_cast<int>(tools::kMaxFindUnits));
    edit->setMinimumWidth(280);
    edit->setText(qs(text));
    return edit;
}

QCheckBox* make_box(QWidget* parent, const char* name, const QString& text, bool checked) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setChecked(checked);
    return box;
}

}  // namespace

FindDialog::FindDialog(Mode mode, const tools::FindState& state, QWidget* parent)
    : Faded<QDialog>(parent), mode_(mode), stored_(state) {
    const bool replace = mode == Mode::Replace;
    const int command = replace ? app::cmd::kReplace : app::cmd::kFind;
    setObjectName(replace ? QStringLiteral("replaceDialog") : QStringLiteral("findDialog"));
    setWindowTitle(qs(app::dialog_title(command, strings::language())));
    setWindowIcon(toolbar_icon(app::command_image(command)));

    auto* grid = new QGridLayout;
    find_ = make_edit(this, "findText", state.find_text);
    auto* find_label = new QLabel(in_language("尋找(&F):", "&Find:"), this);
    find_label->setBuddy(find_);
    grid->addWidget(find_label, 0, 0);
    grid->addWidget(find_, 0, 1);
    if (replace) {
        replace_ = make_edit(this, "replaceText", state.replace_text);
        auto* replace_label = new QLabel(in_language("取代為(&R):", "&Replace with:"), this);
        replace_label->setBuddy(replace_);
        grid->addWidget(replace_label, 1, 0);
        grid->addWidget(replace_, 1, 1);
    }
    grid->setColumnStretch(1, 1);

    case_ = make_box(this, "caseSensitive",
                     in_language("英文字大小寫有分別(&C)", "Match &case"), state.case_sensitive);
    names_ = make_box(this, "namesOnly", in_language("只找名稱欄位(&N)", "Search &names only"),
                      state.names_only);
    all_ = make_box(this, "all",
                    replace ? in_language("取代全部符合的資料(&A)", "Replace &all matches")
                            : in_language("選取全部符合的景點(&S)", "&Select all matching POIs"),
                    state.all);

    // ok_cancel_buttons stores the OK button in ok_, which update_ok needs.
    QDialogButtonBox* buttons = ok_cancel_buttons(this, &ok_);

    auto* all = new QVBoxLayout(this);
    all->addLayout(grid);
    all->addSpacing(4);
    all->addWidget(case_);
    all->addWidget(names_);
    all->addWidget(all_);
    all->addStretch(1);
    all->addWidget(buttons);
    // With a fixed size constraint the dialog keeps the size its layout asks for and cannot be
    // resized.
    all->setSizeConstraint(QLayout::SetFixedSize);

    connect(find_, &QLineEdit::textChanged, this, &FindDialog::update_ok);
    // The stored text is selected, so typing replaces it at once.
    find_->selectAll();
    find_->setFocus();
    // The edit got its text before the connect, so OK's first state is set here explicitly.
    update_ok();
}

void FindDialog::update_ok() {
    ok_->setEnabled(!find_->text().isEmpty());
}

tools::FindState FindDialog::state() const {
    tools::FindState s = stored_;
    // Without a replace edit, the stored replace text is passed back unchanged.
    s.set_texts(u16(find_->text()), replace_ ? u16(replace_->text()) : stored_.replace_text);
    s.case_sensitive = case_->isChecked();
    s.names_only = names_->isChecked();
    s.all = all_->isChecked();
    return s;
}

}  // namespace orv::gui
