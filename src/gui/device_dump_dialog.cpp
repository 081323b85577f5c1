/*
 * A dialog that lists the device's screenshots and collects what to fetch: selected rows, a
 * destination folder, an optional size in pixels or percent of the native screen, a rotation and a
 * format. On OK it fills a DumpRequest and updates the settings copy. The constructor builds and
 * wires the widgets, fills the list, loads the settings, then sets OK's state. The flag following_
 * is shared by all handlers: it is set while code writes the spin boxes or radios, so their signal
 * handlers skip converting or following. pixel_mode_ records which unit the spin values are in.
 */
#include "gui/device_dump_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "base/string_ids.h"
#include "base/strings.h"
#include "gui/dialog_texts.h"
#include "gui/prompts.h"
#include "gui/qt_text.h"
#include "table/text_norm.h"

namespace orv::gui {

namespace dump_size {
// Scales value by other_native/this_native and rounds half up in tenths. With 480x272 native, a
// width of 240 gives 240·272·10/480 = 1360, then (1360+5)/10 = 136. A non-positive this_native
// returns value unchanged; the long long keeps the product from overflowing int.
int follow_pixels(int value, int this_native, int other_native) {
    if (this_native <= 0) return value;
    return static_cast<int>((static_cast<long long>(value) * other_native * 10 / this_native + 5) / 10);
}
// For example 50% of 480 is (24000+50)/100 = 240.
int percent_to_pixels(int percent, int native) {
    return static_cast<int>((static_cast<long long>(percent) * native + 50) / 100);
}
// For example 136 px of a 272 px side is 136·1000/272 = 500, then (500+5)/10 = 50. A non-positive
// native yields 100.
int pixels_to_percent(int pixels, int native) {
    if (native <= 0) return 100;
    return static_cast<int>((static_cast<long long>(pixels) * 1000 / native + 5) / 10);
}
}  // namespace dump_size

// Digits collect in the current slot and every non-digit moves to the next one. With "05/03/2010
// 14:22:59" the slots hold 05, 03, 2010, 14 and 22; the fifth non-digit ends the loop, so the
// seconds are dropped.
QString timestamp_suffix(const QString& date) {
    QString slots[5];
    int slot = 0;
    for (const QChar c : date) {
        if (slot >= 5) break;
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            slots[slot] += c;
        } else {
            ++slot;
        }
    }
    if (slots[2].isEmpty()) return {};
    QString out = QLatin1Char('-') + slots[2] + slots[1] + slots[0];
    if (!slots[4].isEmpty()) out += QLatin1Char('-') + slots[3] + slots[4];
    return out;
}

namespace {
// Every read of the folder text here passes through this. Checks, the request and the stored
// setting therefore all see one form.
QString normalised(const QString& text) {
    return qs(table::normalize(u16(text)));
}
// With autoDefault off, Enter does not press these list buttons when they have focus.
QPushButton* make_button(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}
QSpinBox* make_spin(QWidget* parent, const char* name) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    // Four digits can be typed; the mode's range is checked by OK.
    s->setRange(0, 9999);
    return s;
}
}  // namespace

// A non-positive native side falls back to 480x272, so percent and ratio conversions never divide
// by zero. build must precede fill, since fill reads the timestamp box's enabled state.
DumpDialog::DumpDialog(int kind, const std::vector<ScreenshotEntry>& entries, QSize native,
                       const app::DumpDeviceSettings& settings, QWidget* parent)
    : Faded<QDialog>(parent), native_(native), settings_(settings) {
    if (native_.width() <= 0 || native_.height() <= 0) native_ = QSize(480, 272);
    setObjectName(QStringLiteral("dumpDialog"));
    setWindowTitle(in_language("轉儲導航裝置", "Dump the Navigation Device"));
    build(kind);
    fill(entries);
    apply_settings(kind);
    update_ok();
}

void DumpDialog::build(int kind) {
    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("screenshots"));
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setHeaderLabels({tr_id(str::kDeviceColName), tr_id(str::kDeviceColDate)});
    list_->setMinimumSize(300, 200);
    timestamp_ = new QCheckBox(in_language("名稱附加時間戳記(&A)", "&Append the date to the name"), this);
    timestamp_->setObjectName(QStringLiteral("appendTimestamp"));
    select_all_ = make_button(this, "selectAllButton", in_language("全部選取", "Select All"));
    delete_all_ = make_button(this, "deleteAllButton", in_language("全部刪除", "Delete All"));
    refresh_ = make_button(this, "refreshButton", in_language("刷新", "Refresh"));

    auto* folder_label = new QLabel(in_language("目標資料夾(&D):", "&Destination folder:"), this);
    folder_ = new QLineEdit(this);
    folder_->setObjectName(QStringLiteral("folder"));
    folder_->setMaxLength(260);
    folder_label->setBuddy(folder_);
    browse_ = new QToolButton(this);
    browse_->setObjectName(QStringLiteral("browseButton"));
    browse_->setText(QStringLiteral("..."));

    specify_ = new QCheckBox(in_language("指定大小(&I)", "Spec&ify the size"), this);
    specify_->setObjectName(QStringLiteral("specifySize"));
    width_label_ = new QLabel(in_language("寬度:", "Width:"), this);
    height_label_ = new QLabel(in_language("高度:", "Height:"), this);
    width_ = make_spin(this, "width");
    height_ = make_spin(this, "height");
    pixels_ = new QRadioButton(in_language("像素(&P)", "&Pixels"), this);
    pixels_->setObjectName(QStringLiteral("pixels"));
    percent_ = new QRadioButton(in_language("百分比(&E)", "P&ercent"), this);
    percent_->setObjectName(QStringLiteral("percent"));
    keep_ = new QCheckBox(in_language("保持比例(&K)", "&Keep the proportions"), this);
    keep_->setObjectName(QStringLiteral("keepRatio"));
    size_label_ = new QLabel(this);
    size_label_->setObjectName(QStringLiteral("resultSize"));

    auto* rotation_label = new QLabel(in_language("旋轉(&R):", "&Rotate:"), this);
    rotation_ = new QComboBox(this);
    rotation_->setObjectName(QStringLiteral("rotation"));
    rotation_->addItems({QStringLiteral("0"), QStringLiteral("90"), QStringLiteral("180"),
                         QStringLiteral("270")});
    rotation_label->setBuddy(rotation_);
    auto* format_label = new QLabel(in_language("格式(&F):", "&Format:"), this);
    format_ = new QComboBox(this);
    format_->setObjectName(QStringLiteral("format"));
    // Items follow the ImageFormat order, so accept casts the combo index straight back to
    // ImageFormat.
    for (int i = 0; i < kImageFormatCount; ++i)
        format_->addItem(tr_id(image_format_string(static_cast<ImageFormat>(i))));
    format_label->setBuddy(format_);

    lay_out(rotation_label, format_label, folder_label);
    // The enabled state of this box stands for kind 2 from here on. fill, accept and the settings
    // write test it instead of kind.
    timestamp_->setEnabled(kind == 2);
    connect_controls();
}

void DumpDialog::connect_controls() {
    connect(select_all_, &QPushButton::clicked, list_, &QTreeWidget::selectAll);
    // Cancel at the prompt leaves the dialog open; Ok closes it with kDeleteAll.
    connect(delete_all_, &QPushButton::clicked, this, [this] {
        if (show_message(this, str::kMsgDeleteAllFiles, QString(), PromptIcon::Question,
                         PromptButtons::OkCancel) == PromptAnswer::Ok)
            done(kDeleteAll);
    });
    connect(refresh_, &QPushButton::clicked, this, [this] { done(kRefresh); });
    connect(browse_, &QToolButton::clicked, this, &DumpDialog::browse);
    connect(folder_, &QLineEdit::textChanged, this, &DumpDialog::update_ok);
    // Rewriting the text emits textChanged, which refreshes OK's state.
    connect(folder_, &QLineEdit::editingFinished, this,
            [this] { folder_->setText(normalised(folder_->text())); });
    connect(list_, &QTreeWidget::itemSelectionChanged, this, &DumpDialog::update_ok);
    connect(specify_, &QCheckBox::toggled, this, &DumpDialog::size_ticked);
    connect(pixels_, &QRadioButton::toggled, this, &DumpDialog::mode_changed);
    connect(keep_, &QCheckBox::toggled, this, &DumpDialog::keep_ticked);
    // Both boxes route through value_edited, which ignores writes made while following_ is set.
    connect(width_, &QSpinBox::valueChanged, this, [this] { value_edited(width_); });
    connect(height_, &QSpinBox::valueChanged, this, [this] { value_edited(height_); });
}

void DumpDialog::lay_out(QLabel* rotation_label, QLabel* format_label, QLabel* folder_label) {
    QDialogButtonBox* buttons = ok_cancel_buttons(this, &ok_);

    auto* list_buttons = new QHBoxLayout;
    list_buttons->addWidget(timestamp_);
    list_buttons->addStretch(1);
    list_buttons->addWidget(select_all_);
    list_buttons->addWidget(delete_all_);
    list_buttons->addWidget(refresh_);
    auto* folder_row = new QHBoxLayout;
    folder_row->addWidget(folder_label);
    folder_row->addWidget(folder_, 1);
    folder_row->addWidget(browse_);

    auto* size_box = new QGroupBox(this);
    auto* grid = new QGridLayout(size_box);
    grid->addWidget(specify_, 0, 0, 1, 3);
    grid->addWidget(width_label_, 1, 0);
    grid->addWidget(width_, 1, 1);
    grid->addWidget(pixels_, 1, 2);
    grid->addWidget(height_label_, 2, 0);
    grid->addWidget(height_, 2, 1);
    grid->addWidget(percent_, 2, 2);
    grid->addWidget(keep_, 3, 0, 1, 2);
    grid->addWidget(size_label_, 3, 2);
    auto* other_box = new QGroupBox(this);
    auto* other = new QGridLayout(other_box);
    other->addWidget(rotation_label, 0, 0);
    other->addWidget(rotation_, 0, 1);
    other->addWidget(format_label, 1, 0);
    other->addWidget(format_, 1, 1);
    other->setRowStretch(2, 1);
    auto* options = new QHBoxLayout;
    options->addWidget(size_box, 1);
    options->addWidget(other_box);

    auto* all = new QVBoxLayout(this);
    all->addWidget(list_, 1);
    all->addLayout(list_buttons);
    all->addLayout(folder_row);
    all->addLayout(options);
    all->addWidget(buttons);

}

void DumpDialog::fill(const std::vector<ScreenshotEntry>& entries) {
    // Rows keep the order of entries, so the indexes accept puts in picked are positions in
    // entries.
    for (const ScreenshotEntry& e : entries) new QTreeWidgetItem(list_, {e.name, e.date});
    list_->resizeColumnToContents(0);
    list_->resizeColumnToContents(1);
    if (list_->topLevelItemCount() > 0)
        list_->scrollToItem(list_->topLevelItem(list_->topLevelItemCount() - 1));
    select_all_->setEnabled(!entries.empty());
    // Delete All exists only for kind 1 and a non-empty list.
    delete_all_->setEnabled(!entries.empty() && !timestamp_->isEnabled());
}

void DumpDialog::apply_settings(int kind) {
    const app::DumpDeviceSettings& s = settings_;
    // Kind 1 never shows the saved timestamp choice.
    if (kind == 2) timestamp_->setChecked(s.append_timestamp);
    const QString folder = normalised(qs(s.dest_folder));
    // A saved folder is shown only if it still exists as a directory.
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) folder_->setText(folder);
    rotation_->setCurrentIndex(std::clamp(s.rotate_image, 0, 3));
    format_->setCurrentIndex(std::clamp(s.image_format, 0, kImageFormatCount - 1));
    // following_ stays set while the radio and values are written. This stops mode_changed from
    // converting the stored values and value_edited from rescaling them. It is cleared before
    // keep_ is ticked, so the saved height is recomputed from the width.
    following_ = true;
    if (s.specify_size) {
        specify_->setChecked(true);
        pixel_mode_ = s.image_pixel;
        (pixel_mode_ ? pixels_ : percent_)->setChecked(true);
        const int lo = pixel_mode_ ? dump_size::kMinPixels : dump_size::kMinPercent;
        const int hi = pixel_mode_ ? dump_size::kMaxPixels : dump_size::kMaxPercent;
        width_->setValue(std::clamp(s.image_width, lo, hi));
        height_->setValue(std::clamp(s.image_height, lo, hi));
        following_ = false;
        if (s.keep_ratio) keep_->setChecked(true);
    } else {
        following_ = false;
        // specify_ starts unchecked, so no toggled signal fires; the reset is called directly.
        size_ticked(false);
    }
    update_size_label();
}

// Cleared: the native size in pixels, proportions free, the controls off.
void DumpDialog::size_ticked(bool on) {
    // When turned on, only the controls are enabled and the current values are kept. When turned
    // off, following_ guards the resets so no conversion or following runs.
    for (QWidget* w : std::initializer_list<QWidget*>{width_label_, height_label_, width_, height_,
                                                      pixels_, percent_, keep_})
        w->setEnabled(on);
    if (on) return;
    following_ = true;
    pixels_->setChecked(true);
    pixel_mode_ = true;
    keep_->setChecked(false);
    width_->setValue(native_.width());
    height_->setValue(native_.height());
    following_ = false;
    update_size_label();
}

// Only pixels_ is connected, but its toggled fires on check and on uncheck alike. The pixel_mode_
// comparison drops the second call. With proportions kept, height is derived from the width:
// 240x136 of 480x272 becomes 50% for both, and back to pixels gives 240 and (50·272+50)/100 = 136.
void DumpDialog::mode_changed() {
    const bool pixels = pixels_->isChecked();
    if (following_ || pixels == pixel_mode_) return;
    pixel_mode_ = pixels;
    const int w = width_->value();
    const int h = height_->value();
    following_ = true;
    if (pixels) {
        width_->setValue(dump_size::percent_to_pixels(w, native_.width()));
        height_->setValue(dump_size::percent_to_pixels(keep_->isChecked() ? w : h, native_.height()));
    } else {
        const int wp = dump_size::pixels_to_percent(w, native_.width());
        width_->setValue(wp);
        height_->setValue(keep_->isChecked() ? wp : dump_size::pixels_to_percent(h, native_.height()));
    }
    following_ = false;
    update_size_label();
}

// With the proportions kept, the other value follows the one typed.
void DumpDialog::value_edited(QSpinBox* edited) {
    // In pixel mode the other side is scaled by the native ratio; in percent mode it simply copies
    // the value. following_ is held so the other box's valueChanged does not bounce back here.
    if (following_) return;
    if (keep_->isChecked()) {
        QSpinBox* other = edited == width_ ? height_ : width_;
        const int mine = edited == width_ ? native_.width() : native_.height();
        const int theirs = edited == width_ ? native_.height() : native_.width();
        following_ = true;
        other->setValue(pixel_mode_ ? dump_size::follow_pixels(edited->value(), mine, theirs)
                                    : edited->value());
        following_ = false;
    }
    update_size_label();
}

void DumpDialog::keep_ticked(bool on) {
    // Ticking keep rescales height from width, or width from height when width is 0.
    if (on && !following_) value_edited(width_->value() > 0 ? width_ : height_);
    update_size_label();
}

std::optional<QSize> DumpDialog::pixel_size() const {
    // A value is always returned; in percent mode both values are converted against the native
    // sides.
    if (pixel_mode_) return QSize(width_->value(), height_->value());
    return QSize(dump_size::percent_to_pixels(width_->value(), native_.width()),
                 dump_size::percent_to_pixels(height_->value(), native_.height()));
}

void DumpDialog::update_size_label() {
    const QSize s = *pixel_size();
    size_label_->setText(qs(strings::format(str::kImageSize, {std::to_string(s.width()),
                                                              std::to_string(s.height())})));
}

void DumpDialog::update_ok() {
    // OK needs a non-empty normalised folder and at least one selected screenshot.
    ok_->setEnabled(!normalised(folder_->text()).isEmpty() && !list_->selectedItems().isEmpty());
}

void DumpDialog::browse() {
    FolderDialogRequest r;
    r.title_id = str::kTitleDestinationFolder;
    const QString current = normalised(folder_->text());
    // The folder chooser starts at the typed folder only if it exists.
    if (QFileInfo(current).isDir()) r.directory = current;
    if (const auto chosen = choose_folder(this, r)) folder_->setText(QDir::toNativeSeparators(*chosen));
}

// A missing folder is made, with its parents, when the user agrees.
bool DumpDialog::make_folder() {
    const QString folder = normalised(folder_->text());
    if (QFileInfo(folder).isDir()) return true;
    if (show_message(this, str::kMsgCreateFolder, QString(), PromptIcon::Question,
                     PromptButtons::OkCancel) == PromptAnswer::Ok) {
        if (QDir().mkpath(folder)) return true;
        show_message(this, str::kMsgCannotCreateFolder, QString(), PromptIcon::Information);
    }
    // On refusal or failure the folder text is focused and selected, and accept leaves the dialog
    // open.
    folder_->setFocus();
    folder_->selectAll();
    return false;
}

// The limits follow the current mode: 16..4096 pixels or 10..1000 percent. The spin boxes allow
// 0..9999, so values outside this range are caught here. The message receives both bounds.
bool DumpDialog::check_range(QSpinBox* box) {
    const int lo = pixel_mode_ ? dump_size::kMinPixels : dump_size::kMinPercent;
    const int hi = pixel_mode_ ? dump_size::kMaxPixels : dump_size::kMaxPercent;
    if (box->value() >= lo && box->value() <= hi) return true;
    show_message(this, pixel_mode_ ? str::kMsgBadPixels : str::kMsgBadPercent,
                 {std::to_string(lo), std::to_string(hi)}, PromptIcon::Information);
    box->setFocus();
    box->selectAll();
    return false;
}

void DumpDialog::accept() {
    // Checks run in order: folder first (possibly creating it), then both sizes. Any failure
    // returns before request_ or settings_ change.
    if (!ok_->isEnabled() || !make_folder()) return;
    const bool sized = specify_->isChecked();
    if (sized && (!check_range(width_) || !check_range(height_))) return;
    request_ = DumpRequest();
    request_.folder = normalised(folder_->text());
    for (int i = 0; i < list_->topLevelItemCount(); ++i)
        if (list_->topLevelItem(i)->isSelected()) request_.picked.push_back(i);
    request_.append_timestamp = timestamp_->isEnabled() && timestamp_->isChecked();
    request_.rotation = rotation_->currentIndex();
    request_.format = static_cast<ImageFormat>(format_->currentIndex());
    // A size is sent only when it differs from native. For example, 100% of 480x272 gives exactly
    // 480x272 and leaves size empty.
    if (sized && *pixel_size() != native_) request_.size = pixel_size();

    settings_.dest_folder = u8(request_.folder);
    // In kind 1 the stored timestamp choice is left as it was.
    if (timestamp_->isEnabled()) settings_.append_timestamp = timestamp_->isChecked();
    settings_.specify_size = sized;
    settings_.image_pixel = pixel_mode_;
    // The raw spin values are stored in the current unit, and image_pixel records which one.
    // apply_settings reloads them that way.
    settings_.image_width = width_->value();
    settings_.image_height = height_->value();
    settings_.keep_ratio = keep_->isChecked();
    settings_.rotate_image = request_.rotation;
    settings_.image_format = format_->currentIndex();
    Faded<QDialog>::accept();
}

}  // namespace orv::gui
