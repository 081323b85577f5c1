/*
 * Builds the preferences dialog and its digit-only number field. The constructor makes one check
 * box per kOptions entry, stored by the flag's numeric value in boxes_, and two UpDownEdit fields
 * filled from the current preferences. It then lays everything out through build_general and
 * build_map; these must run after the boxes and fields exist because they place them in grids.
 * Toggling any of four master boxes reruns update_enabling. On OK, accept copies every box into a
 * new Preferences and reads each number only while its box is checked. It stores the result in
 * chosen_ only when every read succeeds; otherwise the dialog stays open.
 */
#include "gui/preferences_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "app/command_table.h"
#include "app/commands.h"
#include "base/string_ids.h"
#include "gui/dialog_texts.h"
#include "gui/icons.h"
#include "gui/prompts.h"
#include "gui/qt_text.h"
#include "map/map_region.h"

namespace orv::gui {

using app::Flag;

// ---- UpDownEdit ----

UpDownEdit::UpDownEdit(int minimum, int maximum, QWidget* parent)
    : QAbstractSpinBox(parent),
      minimum_(minimum),
      maximum_(maximum),
      digits_(static_cast<int>(QString::number(maximum).size())) {
    // The field takes at most as many characters as the maximum has digits: a maximum of 99 gives
    // digits_ = 2.
    lineEdit()->setMaxLength(digits_);
    setAlignment(Qt::AlignRight);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
}

void UpDownEdit::set_value(int value) {
    // Values outside the range are clamped before they are shown, so on a 1..99 field set_value(0)
    // shows 1 and set_value(120) shows 99.
    lineEdit()->setText(QString::number(std::clamp(value, minimum_, maximum_)));
}

std::optional<int> UpDownEdit::typed() const {
    bool ok = false;
    // Surrounding spaces are ignored; an empty or non-numeric text sets ok to false and yields
    // nullopt.
    const int v = text().trimmed().toInt(&ok);
    if (!ok) return std::nullopt;
    return v;
}

std::optional<int> UpDownEdit::value() const {
    const auto v = typed();
    // A typed 0 or 100 on a 1..99 field gives nullopt, which read_number then reports.
    if (!v || *v < minimum_ || *v > maximum_) return std::nullopt;
    return v;
}

// The arrows step from the typed number, brought into range first.
void UpDownEdit::stepBy(int steps) {
    // A missing number starts from the minimum, and one out of range is clamped first. With 150
    // typed on a 1..99 field, one step up clamps to 99, adds 1, and set_value clamps the 100 back
    // to 99.
    const int from = std::clamp(typed().value_or(minimum_), minimum_, maximum_);
    set_value(from + steps);
    // Selecting the new text lets the next typed digits replace it.
    lineEdit()->selectAll();
}

QAbstractSpinBox::StepEnabled UpDownEdit::stepEnabled() const {
    const auto v = typed();
    // With no number typed, both arrows stay usable, since stepBy then starts from the minimum.
    if (!v) return StepUpEnabled | StepDownEnabled;
    StepEnabled e = StepNone;
    // Each arrow is disabled only at its own end of the range. A value outside the range still
    // enables the arrow pointing back into it: 150 on a 1..99 field enables only down.
    if (*v < maximum_) e |= StepUpEnabled;
    if (*v > minimum_) e |= StepDownEnabled;
    return e;
}

// Digits only, as many as the largest value has; whether they make a number
// in range is asked when the dialog is confirmed.
QValidator::State UpDownEdit::validate(QString& input, int&) const {
    // An empty text also passes; value() then reports it as missing.
    if (input.size() > digits_) return QValidator::Invalid;
    for (const QChar c : input) {
        if (!c.isDigit()) return QValidator::Invalid;
    }
    return QValidator::Acceptable;
}

// Nothing is rewritten, so whatever digits were typed stay for accept to judge.
void UpDownEdit::fixup(QString&) const {}

QSize UpDownEdit::sizeHint() const {
    // Polishing first makes font() reflect the style before the text is measured.
    ensurePolished();
    const QFontMetrics fm(font());
    // The text area is wide enough for one digit more than the maximum has, plus a margin.
    // sizeFromContents then adds the style's frame and arrow buttons around it.
    const QSize text(fm.horizontalAdvance(QString(digits_ + 1, QLatin1Char('0'))) + 6,
                     lineEdit()->sizeHint().height());
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    return style()->sizeFromContents(QStyle::CT_SpinBox, &option, text, this);
}

QSize UpDownEdit::minimumSizeHint() const {
    // The field never shrinks below its natural width.
    return sizeHint();
}

// ---- the dialog ----

namespace {

// One check box's flag and its label in each language, with & marking the mnemonic letter.
struct OptionText {
    Flag flag;
    const char* zh;
    const char* en;
};

// The 24 boxes in the order of the flags.
constexpr std::array<OptionText, app::kFlagCount> kOptions{{
    {Flag::ShowMenuBar, "顯示功能表列(&M)", "Show &menu bar"},
    {Flag::ShowToolbar, "顯示工具列(&L)", "Show too&lbar"},
    {Flag::LargeToolbar, "使用大圖示工具列(&B)", "&Big toolbar icons"},
    {Flag::WrapToolbar, "工具列圖示自動換列(&P)", "Wra&p toolbar icons"},
    {Flag::LngFirst, "經度欄位排在前面(&C)", "Longitude &column first"},
    {Flag::DmsFormat, "座標使用度分秒格式(&F)", "Coordinates in DMS &format"},
    {Flag::CompassDirection, "座標使用指北針方位(&E)", "Compass l&etters in coordinates"},
    {Flag::AutoColumn, "自動調整欄位的寬度(&W)", "Fit column &widths automatically"},
    {Flag::ShowDistance, "顯示距離欄位(&D)", "Show &distance column"},
    {Flag::MetricUnit, "使用公制計算距離(&U)", "&Use metric units for distances"},
    {Flag::RecentFile, "常用檔案列表(&R)", "&Recent file list"},
    {Flag::FadeWindow, "視窗以淡入淡出呈現(&O)", "Fade windows in and &out"},
    {Flag::ShadeTable, "表格塗上分隔色彩(&H)", "S&hade alternate table rows"},
    {Flag::ShowStatusBar, "顯示狀態列(&A)", "Show st&atus bar"},
    {Flag::SignalMark, "儲存檔案的標籤資料(&K)", "Write the file stamp mar&k"},
    {Flag::OptimisePoi, "最佳化景點的資料(&Z)", "Optimi&ze the POI data"},
    {Flag::CheckName, "檢查相同的景點名稱(&N)", "Check for same POI &names"},
    {Flag::AutoBp, "自動插入我的基準點(&I)", "&Insert my base point automatically"},
    {Flag::OpenLast, "自動開啟最後的檔案(&V)", "Open the last file at start (&V)"},
    {Flag::TranslateName, "自動轉換檔案名稱(&T)", "&Translate file names for the device"},
    {Flag::BackupFile, "自動儲存檔案(&S)", "&Save files automatically every"},
    {Flag::GoogleMapsCookie, "使用 Cookie 設定", "Keep the map's settings in cookies"},
    {Flag::GoogleMapsMemo, "更新備註資訊", "Update memos with addresses"},
    {Flag::GoogleMapsRoute, "閃爍 IQ Routes", "Blink IQ Routes"},
}};

// A box with a number field after it.
QHBoxLayout* with_field(QWidget* box, QWidget* field, QWidget* after = nullptr) {
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    row->addWidget(box);
    row->addWidget(field);
    if (after) row->addWidget(after);
    // The trailing stretch keeps the box and field packed to the left of their cell.
    row->addStretch(1);
    return row;
}

}  // namespace

PreferencesDialog::PreferencesDialog(const app::Preferences& current, bool phonebook,
                                     QWidget* parent)
    : Faded<QDialog>(parent), chosen_(current), phonebook_(phonebook) {
    setObjectName(QStringLiteral("preferencesDialog"));
    setWindowTitle(qs(app::dialog_title(app::cmd::kPreferences, strings::language())));
    setWindowIcon(toolbar_icon(app::command_image(app::cmd::kPreferences)));

    // Each box takes its flag's key as its object name and is stored at the flag's numeric value,
    // which option() indexes.
    for (const OptionText& o : kOptions) {
        auto* box = new QCheckBox(in_language(o.zh, o.en), this);
        box->setObjectName(QString::fromLatin1(app::flag_key(o.flag).data(),
                                               static_cast<int>(app::flag_key(o.flag).size())));
        box->setChecked(current.flag(o.flag));
        boxes_[static_cast<std::size_t>(o.flag)] = box;
    }
    // The recent-file count runs from 1 to app::kMaxRecentFiles and the interval from 1 to 99;
    // set_value clamps the stored values into these ranges.
    file_count_ = new UpDownEdit(1, app::kMaxRecentFiles, this);
    file_count_->setObjectName(QStringLiteral("fileCount"));
    file_count_->set_value(current.file_count);
    interval_ = new UpDownEdit(1, 99, this);
    interval_->setObjectName(QStringLiteral("backupInterval"));
    interval_->set_value(current.backup_interval);

    QPushButton* ok = nullptr;
    QDialogButtonBox* buttons = ok_cancel_buttons(this, &ok);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(build_general());
    layout->addWidget(build_map());
    layout->addSpacing(4);
    layout->addWidget(buttons);
    // SetFixedSize holds the dialog at its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Only these four boxes drive update_enabling; the call after the loop sets the starting state
    // from the loaded values.
    for (Flag master : {Flag::ShowToolbar, Flag::ShowDistance, Flag::RecentFile, Flag::BackupFile})
        connect(option(master), &QCheckBox::toggled, this, &PreferencesDialog::update_enabling);
    update_enabling();
}

// "一般": the first 21 boxes in two columns, each column in the order of
// the flags, with the recent-file count and the interval after their boxes.
QWidget* PreferencesDialog::build_general() {
    auto* group = new QGroupBox(in_language("一般", "General"), this);
    auto* grid = new QGridLayout(group);
    grid->setHorizontalSpacing(18);
    grid->setVerticalSpacing(4);
    int row = 0;
    // Left column: every flag from ShowMenuBar up to, but not including, RecentFile, one per row,
    // relying on those flags lying in that range of the enum.
    for (int f = static_cast<int>(Flag::ShowMenuBar); f < static_cast<int>(Flag::RecentFile); ++f)
        grid->addWidget(option(Flag(f)), row++, 0);
    // RecentFile comes on the row after them, with the count field beside it.
    grid->addLayout(with_field(option(Flag::RecentFile), file_count_), row, 0);
    row = 0;
    // The right column starts again at row 0 and holds FadeWindow up to, but not including,
    // BackupFile.
    for (int f = static_cast<int>(Flag::FadeWindow); f < static_cast<int>(Flag::BackupFile); ++f)
        grid->addWidget(option(Flag(f)), row++, 1);
    minutes_ = new QLabel(in_language("分鐘", "minutes"), group);
    grid->addLayout(with_field(option(Flag::BackupFile), interval_, minutes_), row, 1);
    // An empty stretching row below the right column's last row takes any spare height.
    grid->setRowStretch(row + 1, 1);
    return group;
}

// "Google 地圖": the region (its page language and first view) and the
// three options of the map page.
QWidget* PreferencesDialog::build_map() {
    auto* group = new QGroupBox(in_language("&Google 地圖", "&Google Maps"), this);
    region_ = new QComboBox(group);
    region_->setObjectName(QStringLiteral("mapRegion"));
    // Items are added in map_regions() order, so the combo index is the region number stored in
    // map_region.
    for (const map::MapRegion& r : map::map_regions()) region_->addItem(tr_id(r.name_id));
    // A stored region outside 0..kMapRegionCount-1 is clamped; for example, -1 selects the first
    // region.
    region_->setCurrentIndex(std::clamp(chosen_.map_region, 0, map::kMapRegionCount - 1));
    auto* label = new QLabel(in_language("地圖區域:", "Map region:"), group);
    label->setBuddy(region_);
    auto* grid = new QGridLayout(group);
    grid->setHorizontalSpacing(18);
    grid->setVerticalSpacing(4);
    auto* region_row = new QHBoxLayout;
    region_row->addWidget(label);
    region_row->addWidget(region_);
    region_row->addStretch(1);
    // The region row spans both option columns, and the stretch on column 2 keeps those columns at
    // their natural width.
    grid->addLayout(region_row, 0, 0, 1, 2);
    grid->addWidget(option(Flag::GoogleMapsCookie), 1, 0);
    grid->addWidget(option(Flag::GoogleMapsMemo), 2, 0);
    grid->addWidget(option(Flag::GoogleMapsRoute), 1, 1);
    grid->setColumnStretch(2, 1);
    return group;
}

// The controls that depend on a box are usable only while it is checked; a
// phonebook has no distance column, and rows are not shaded in this look.
void PreferencesDialog::update_enabling() {
    const bool toolbar = option(Flag::ShowToolbar)->isChecked();
    option(Flag::LargeToolbar)->setEnabled(toolbar);
    option(Flag::WrapToolbar)->setEnabled(toolbar);
    // AutoBp follows ShowDistance's checked state, even while ShowDistance itself is disabled for
    // a phonebook.
    option(Flag::AutoBp)->setEnabled(option(Flag::ShowDistance)->isChecked());
    const bool recent = option(Flag::RecentFile)->isChecked();
    file_count_->setEnabled(recent);
    option(Flag::OpenLast)->setEnabled(recent);
    const bool backup = option(Flag::BackupFile)->isChecked();
    interval_->setEnabled(backup);
    minutes_->setEnabled(backup);
    // Disabling keeps the box's checked state, and accept still saves it.
    option(Flag::ShowDistance)->setEnabled(!phonebook_);
    option(Flag::ShadeTable)->setEnabled(false);
}

bool PreferencesDialog::read_number(UpDownEdit* field, int message_id, int& out) {
    // On success the number is written to out; otherwise out is left unchanged.
    if (const auto v = field->value()) {
        out = *v;
        return true;
    }
    show_message(this, message_id, QString(), PromptIcon::Information);
    field->setFocus();
    field->selectAll();
    return false;
}

void PreferencesDialog::accept() {
    // Starting from chosen_ keeps any values the dialog does not edit.
    app::Preferences p = chosen_;
    for (int f = 0; f < app::kFlagCount; ++f) p.set_flag(Flag(f), option(Flag(f))->isChecked());
    // An unchecked box skips its number, so the stored count stays as it was even if its field
    // holds bad text.
    if (p.flag(Flag::RecentFile) && !read_number(file_count_, str::kMsgBadFileCount, p.file_count))
        return;
    if (p.flag(Flag::BackupFile) &&
        !read_number(interval_, str::kMsgBadBackupInterval, p.backup_interval))
        return;
    p.map_region = region_->currentIndex();
    // chosen_ changes only here, after both numbers pass, so Cancel or a failed read leaves the
    // original values.
    chosen_ = p;
    QDialog::accept();
}

}  // namespace orv::gui
