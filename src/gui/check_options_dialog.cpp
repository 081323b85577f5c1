/*
 * Builds the dialog for the three checks from the choices last confirmed. offer turns off and
 * disables any check that cannot apply to the current table. update_enabling ties the distance
 * edit and unit buttons to the near-distances box, and OK to at least one ticked box. accept
 * copies the boxes into the choices and reads the distance only when near distances are ticked.
 */
#include "gui/check_options_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/command_table.h"
#include "app/commands.h"
#include "base/string_ids.h"
#include "gui/dialog_texts.h"
#include "gui/icons.h"
#include "gui/prompts.h"
#include "gui/qt_text.h"
#include "tools/check_scan.h"

namespace orv::gui {

namespace {

// The distance edit takes up to nine characters.
constexpr int kDistanceChars = 9;

// The label is in the current language; the object name finds the box independently of that text.
QCheckBox* make_box(QWidget* parent, const char* name, const char* zh, const char* en, bool on) {
    auto* box = new QCheckBox(in_language(zh, en), parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setChecked(on);
    return box;
}

// A box whose check cannot apply to this table is shown off and disabled.
void offer(QCheckBox* box, bool applies) {
    // A box that applies is left as it was set from the saved choices.
    if (applies) return;
    box->setChecked(false);
    box->setEnabled(false);
}

}  // namespace

CheckOptionsDialog::CheckOptionsDialog(const app::AppState& app, QWidget* parent)
    : Faded<QDialog>(parent), choices_(app.check_choices) {
    setObjectName(QStringLiteral("checkOptionsDialog"));
    setWindowTitle(qs(app::dialog_title(app::cmd::kCheckPois, strings::language())));
    setWindowIcon(toolbar_icon(app::command_image(app::cmd::kCheckPois)));

    similar_ =
        make_box(this, "similarNames", "相似的名稱(&S)", "&Similar names", choices_.similar_names);
    near_ = make_box(this, "nearDistances", "相近的距離(&N)", "&Near distances",
                     choices_.near_distances);
    empty_ = make_box(this, "emptyCoordinates", "空白的座標(&E)", "&Empty coordinates",
                      choices_.empty_coordinates);

    distance_ = new QLineEdit(QString::number(choices_.distance), this);
    distance_->setObjectName(QStringLiteral("distance"));
    distance_->setMaxLength(kDistanceChars);
    distance_->setAlignment(Qt::AlignRight);
    const QFontMetrics fm(distance_->font());
    // The edit is as wide as ten zeros, one more than it may hold, plus 16 px.
    distance_->setFixedWidth(fm.horizontalAdvance(QString(kDistanceChars + 1, QLatin1Char('0'))) +
                             16);
    const bool metric = app.metric();
    // The unit labels follow the unit system: km and m when metric, mi and ft otherwise.
    large_ = new QRadioButton(metric ? QStringLiteral("km") : QStringLiteral("mi"), this);
    small_ = new QRadioButton(metric ? QStringLiteral("m") : QStringLiteral("ft"), this);
    large_->setObjectName(QStringLiteral("largeUnit"));
    small_->setObjectName(QStringLiteral("smallUnit"));
    // The group makes the two unit buttons exclusive.
    auto* units = new QButtonGroup(this);
    units->addButton(large_);
    units->addButton(small_);
    (choices_.large_unit ? large_ : small_)->setChecked(true);

    const table::TableKind kind = app.table().kind();
    // Comparing names or distances needs at least two rows, while empty coordinates can be found
    // in one.
    const bool two_rows = app.table().size() >= 2;
    // Similar names do not apply to a speed-camera table; near distances and empty coordinates do
    // not apply to a phonebook.
    offer(similar_, kind != table::TableKind::SpeedCamera && two_rows);
    offer(near_, kind != table::TableKind::Phonebook && two_rows);
    offer(empty_, kind != table::TableKind::Phonebook);

    // ok_cancel_buttons also stores the OK button in ok_, which update_enabling and accept use.
    QDialogButtonBox* buttons = ok_cancel_buttons(this, &ok_);

    auto* grid = new QGridLayout;
    grid->addWidget(similar_, 0, 0);
    grid->addWidget(near_, 1, 0);
    auto* distance_row = new QHBoxLayout;
    distance_row->addWidget(distance_);
    distance_row->addWidget(large_);
    distance_row->addWidget(small_);
    distance_row->addStretch(1);
    grid->addLayout(distance_row, 1, 1);
    grid->addWidget(empty_, 2, 0);
    grid->setColumnStretch(1, 1);
    grid->setHorizontalSpacing(12);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(8);
    layout->addWidget(buttons);
    // The dialog keeps the size its layout asks for and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    for (QCheckBox* box : {similar_, near_, empty_})
        connect(box, &QCheckBox::toggled, this, &CheckOptionsDialog::update_enabling);
    // Run once so the controls fit the starting state before any box is toggled.
    update_enabling();
}

void CheckOptionsDialog::update_enabling() {
    const bool near = near_->isChecked();
    distance_->setEnabled(near);
    large_->setEnabled(near);
    small_->setEnabled(near);
    ok_->setEnabled(similar_->isChecked() || near || empty_->isChecked());
}

void CheckOptionsDialog::accept() {
    // Enter can reach accept while OK is disabled, so an empty set of checks is never accepted.
    if (!ok_->isEnabled()) return;
    choices_.similar_names = similar_->isChecked();
    choices_.near_distances = near_->isChecked();
    choices_.empty_coordinates = empty_->isChecked();
    // With near distances off, the distance and unit last confirmed stay unchanged.
    if (choices_.near_distances) {
        const auto value = tools::parse_check_distance(u16(distance_->text()));
        if (!value) {
            // On a bad distance, choices_ already holds the new boxes but the dialog stays open
            // with the text selected.
            show_message(this, str::kMsgBadDistance, QString(), PromptIcon::Warning);
            distance_->setFocus();
            distance_->selectAll();
            return;
        }
        choices_.distance = *value;
        choices_.large_unit = large_->isChecked();
    }
    QDialog::accept();
}

}  // namespace orv::gui
