/*
 * Builds dialog 6001, which lists the device's POI sets in a seven-column tree, and dialog 6003,
 * which picks the related files saved with a document. Each row stores its listing position and
 * its raw device name as item data. The position drives the date sort and marks the single
 * Favorites row with kFavoritesRow, which keeps that row first. Sorting takes every row out,
 * stable-sorts them with compare_rows and puts them back. OK and double-click end with Accepted,
 * Delete ends with kDelete after a prompt, and Refresh ends with kRefresh; chosen_ is filled only
 * for the first two.
 */
#include "gui/device_list_dialog.h"

#include <QCheckBox>
#include <QCollator>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "base/string_ids.h"
#include "base/strings.h"
#include "gui/dialog_texts.h"
#include "gui/icons.h"
#include "gui/prompts.h"
#include "gui/qt_text.h"

namespace orv::gui {

namespace {
constexpr int kIconSize = 22;
constexpr int kColumns = 7;   // name, date, size, bmp, ogg, rpf, vif
// Item data role holding the set's index in the listing, or kFavoritesRow.
constexpr int kPosition = Qt::UserRole;
// Holds the name exactly as the device gives it, while column 0 shows the display form.
constexpr int kDeviceName = Qt::UserRole + 1;
constexpr int kMinWidth = 480;
constexpr int kMinHeight = 360;

bool is_favourites(std::u16string_view name) {
    // Matches the translated Favorites name, ignoring case.
    return qs(name).compare(tr_id(str::kFavoritesName), Qt::CaseInsensitive) == 0;
}

QIcon row_icon(const QImage& image, FileIcon fallback) {
    // With no picture, the row gets the fallback file icon at 22 pixels.
    if (image.isNull()) return QIcon(file_icon_pixmap(fallback, kIconSize));
    // Any other size is stretched to 22 by 22, ignoring the aspect ratio.
    const QImage scaled = image.size() == QSize(kIconSize, kIconSize)
                              ? image
                              : image.scaled(kIconSize, kIconSize, Qt::IgnoreAspectRatio,
                                             Qt::SmoothTransformation);
    return QIcon(QPixmap::fromImage(scaled));
}

// The comparison of two rows by a column, before the direction.
int compare_rows(QTreeWidgetItem* a, QTreeWidgetItem* b, int column, const QCollator& natural) {
    // The date column sorts by listing position, not by its text.
    if (column == 1) {
        const int pa = a->data(0, kPosition).toInt();
        const int pb = b->data(0, kPosition).toInt();
        return pa < pb ? -1 : (pa > pb ? 1 : 0);
    }
    const QString ta = a->text(column);
    const QString tb = b->text(column);
    if (column == 0) {
        // Uses numeric, case-insensitive order ("set2" before "set10"). Only names that compare
        // equal fall back to a case-sensitive comparison, so two distinct names never tie.
        const int c = natural.compare(ta, tb);
        return c != 0 ? c : QString::compare(ta, tb, Qt::CaseSensitive);
    }
    if (column == 2) {
        const double x = listed_size_bytes(ta);
        const double y = listed_size_bytes(tb);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // The marks: empty cells first.
    return static_cast<int>(!ta.isEmpty()) - static_cast<int>(!tb.isEmpty());
}
}  // namespace

double listed_size_bytes(const QString& text) {
    // Static, so the pattern is compiled once.
    static const QRegularExpression number(QStringLiteral("[0-9]+(\\.[0-9]+)?"));
    const QRegularExpressionMatch m = number.match(text);
    // Only the first number counts; text without digits counts as 0.
    double value = m.hasMatch() ? m.captured(0).toDouble() : 0.0;
    // A k or m anywhere in the text scales the number: "2.5 MB" gives 2.5 × 1048576 = 2621440, and
    // "1k" gives 1024.
    if (text.contains(QLatin1Char('k'), Qt::CaseInsensitive)) value *= 1024.0;
    if (text.contains(QLatin1Char('m'), Qt::CaseInsensitive)) value *= 1048576.0;
    return value;
}

// ---- dialog 6001 ----

DeviceListDialog::DeviceListDialog(const device::PoiListing& listing,
                                   const std::map<int, QImage>& icons,
                                   const app::OpenDeviceSettings& size, QWidget* parent)
    : Faded<QDialog>(parent) {
    setObjectName(QStringLiteral("deviceListDialog"));
    setWindowTitle(in_language("開啟導航裝置", "Open from the Navigation Device"));
    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("poiSets"));
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setAllColumnsShowFocus(true);
    list_->setIconSize(QSize(kIconSize, kIconSize));
    QStringList headers;
    // The column titles are the consecutive string ids from kDeviceColName through kDeviceColVif,
    // one per column.
    for (int id = str::kDeviceColName; id <= str::kDeviceColVif; ++id) headers << tr_id(id);
    list_->setHeaderLabels(headers);
    list_->headerItem()->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    for (int c = 3; c < kColumns; ++c) list_->headerItem()->setTextAlignment(c, Qt::AlignCenter);

    auto* buttons = new QDialogButtonBox(this);
    delete_ = buttons->addButton(in_language("刪除", "Delete"), QDialogButtonBox::ActionRole);
    delete_->setObjectName(QStringLiteral("deleteButton"));
    refresh_ = buttons->addButton(in_language("刷新", "Refresh"), QDialogButtonBox::ActionRole);
    refresh_->setObjectName(QStringLiteral("refreshButton"));
    ok_ = buttons->addButton(dialog_text(DialogText::Ok), QDialogButtonBox::AcceptRole);
    ok_->setObjectName(QStringLiteral("okButton"));
    ok_->setDefault(true);
    buttons->addButton(dialog_text(DialogText::Cancel), QDialogButtonBox::RejectRole);
    auto* all = new QVBoxLayout(this);
    all->addWidget(list_, 1);
    all->addWidget(buttons);

    // OK goes through finish so that chosen_ is filled; Refresh ends the dialog directly and
    // leaves it empty.
    connect(ok_, &QPushButton::clicked, this, [this] { finish(Accepted); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(delete_, &QPushButton::clicked, this, &DeviceListDialog::ask_delete);
    connect(refresh_, &QPushButton::clicked, this, [this] { done(kRefresh); });
    connect(list_, &QTreeWidget::itemSelectionChanged, this, &DeviceListDialog::update_buttons);
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] {
        // Double-click accepts only when OK is enabled, so it does nothing without a selection.
        if (ok_->isEnabled()) finish(Accepted);
    });
    connect(list_->header(), &QHeaderView::sectionClicked, this, &DeviceListDialog::sort_by);

    fill(listing, icons);
    setMinimumSize(kMinWidth, kMinHeight);
    // A stored size below the minimum is raised to it.
    resize(std::max(size.width, kMinWidth), std::max(size.height, kMinHeight));
    // Runs after fill so the buttons match the selection of the first row.
    update_buttons();
}

void DeviceListDialog::fill(const device::PoiListing& listing, const std::map<int, QImage>& icons) {
    bool favourites_seen = false;
    int others = 0;
    const QString mark = tr_id(str::kDeviceMark);
    for (std::size_t i = 0; i < listing.sets.size(); ++i) {
        const device::PoiSet& set = listing.sets[i];
        // Sets without an ov2 file are not listed.
        if (!set.has(device::RelatedFile::Ov2)) continue;
        auto* item = new QTreeWidgetItem;
        item->setText(0, qs(device::display_name(set.name)));
        item->setData(0, kDeviceName, qs(set.name));
        item->setText(1, qs(set.date()));
        item->setText(2, qs(set.size()));
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        for (int c = 3; c < kColumns; ++c) item->setTextAlignment(c, Qt::AlignCenter);
        // Only the first set with the Favorites name gets the special row; a later one is listed
        // as an ordinary set.
        const bool favourites = !favourites_seen && is_favourites(set.name);
        // icons is keyed by the listing index, the same i that is stored under kPosition.
        const auto icon = icons.find(static_cast<int>(i));
        const bool own_icon = icon != icons.end() && !icon->second.isNull();
        if (favourites) {
            favourites_seen = true;
            item->setData(0, kPosition, kFavoritesRow);
            item->setIcon(0, row_icon(QImage(), FileIcon::Favourites));
            // Inserted at the top instead of appended, so the row leads even before any sort.
            list_->insertTopLevelItem(0, item);
        } else {
            ++others;
            item->setData(0, kPosition, static_cast<int>(i));
            item->setIcon(0, row_icon(own_icon ? icon->second : QImage(), FileIcon::PoiFile));
            list_->addTopLevelItem(item);
        }
        // The bmp column is marked only when the icon could be shown.
        if (set.has(device::RelatedFile::Bmp) && own_icon && !favourites) item->setText(3, mark);
        // Related files from index 2 on go to column index + 2, so file 2 lands in column 4 and
        // file 4 in column 6. Ov2 has no column, and bmp is handled just above.
        for (int k = 2; k < device::kRelatedFileCount; ++k)
            if (set.has(static_cast<device::RelatedFile>(k))) item->setText(k + 2, mark);
    }
    for (int c = 0; c <= 3; ++c) list_->resizeColumnToContents(c);
    // Mark columns 4 to 6 copy column 3's width so that all mark columns line up.
    for (int c = 4; c < kColumns; ++c) list_->setColumnWidth(c, list_->columnWidth(3));
    // Sorting needs two rows besides the Favorites row; otherwise the header
    // only resizes columns.
    sortable_ = others >= 2;
    list_->header()->setSectionsClickable(sortable_);
    if (sortable_) {
        list_->header()->setSortIndicatorShown(true);
        sort_rows();
    }
    if (list_->topLevelItemCount() > 0) {
        // The first row, which is the Favorites row when there is one, starts out current and
        // selected.
        list_->setCurrentItem(list_->topLevelItem(0));
        list_->topLevelItem(0)->setSelected(true);
    }
}

void DeviceListDialog::sort_by(int column) {
    if (!sortable_ || column < 0 || column >= kColumns) return;
    // Clicking the sorted column again reverses the order; a new column starts ascending.
    if (column == sort_column_) {
        ascending_ = !ascending_;
    } else {
        sort_column_ = column;
        ascending_ = true;
    }
    sort_rows();
}

// The Favorites row stays first in either direction.
void DeviceListDialog::sort_rows() {
    QTreeWidgetItem* current = list_->currentItem();
    std::vector<QTreeWidgetItem*> rows;
    while (list_->topLevelItemCount() > 0) rows.push_back(list_->takeTopLevelItem(0));
    QCollator natural;
    natural.setNumericMode(true);
    natural.setCaseSensitivity(Qt::CaseInsensitive);
    const int column = sort_column_;
    const bool up = ascending_;
    std::stable_sort(rows.begin(), rows.end(), [&](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        const bool fa = a->data(0, kPosition).toInt() == kFavoritesRow;
        const bool fb = b->data(0, kPosition).toInt() == kFavoritesRow;
        // A Favorites row comes before any other row in either direction.
        if (fa != fb) return fa;
        const int c = compare_rows(a, b, column, natural);
        // The direction flips the comparison instead of reversing the list, so rows that compare
        // equal keep their earlier order under stable_sort.
        return up ? c < 0 : c > 0;
    });
    for (QTreeWidgetItem* r : rows) list_->addTopLevelItem(r);
    list_->header()->setSortIndicator(column, up ? Qt::AscendingOrder : Qt::DescendingOrder);
    // Keeps the previously current row in view after the rows move.
    if (current) list_->scrollToItem(current);
}

bool DeviceListDialog::favourites_selected() const {
    const QTreeWidgetItem* item = list_->currentItem();
    return item && item->data(0, kPosition).toInt() == kFavoritesRow;
}

void DeviceListDialog::update_buttons() {
    const bool selected = !list_->selectedItems().isEmpty();
    ok_->setEnabled(selected);
    // The Favorites row can be opened but not deleted.
    delete_->setEnabled(selected && !favourites_selected());
}

void DeviceListDialog::finish(int result) {
    const QList<QTreeWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty()) return;
    // Takes the raw device name from the item data, not the display text.
    chosen_ = u16(selected.front()->data(0, kDeviceName).toString());
    done(result);
}

// "Delete these related files? ov2 | bmp ...", then the dialog ends with kDelete.
void DeviceListDialog::ask_delete() {
    const QList<QTreeWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty() || favourites_selected()) return;
    QString text = tr_id(str::kMsgDeviceDeleteConfirm);
    for (int c = 3; c < kColumns; ++c) {
        // For every marked column from 3 to 6, appends " | " and that column's header title after
        // the question.
        if (!selected.front()->text(c).isEmpty()) text += QStringLiteral(" | ") + list_->headerItem()->text(c);
    }
    Prompt p;
    p.string_id = str::kMsgDeviceDeleteConfirm;
    p.text = text;
    p.icon = PromptIcon::Question;
    p.buttons = PromptButtons::OkCancel;
    // On Cancel the list dialog stays open.
    if (ask(this, p) == PromptAnswer::Ok) finish(kDelete);
}

app::OpenDeviceSettings DeviceListDialog::size_setting() const {
    return app::OpenDeviceSettings{width(), height()};
}

// ---- dialog 6003 ----

RelatedFilesDialog::RelatedFilesDialog(const QString& document_path, QWidget* parent)
    : Faded<QDialog>(parent) {
    setObjectName(QStringLiteral("relatedFilesDialog"));
    setWindowTitle(in_language("儲存導航裝置", "Save to the Navigation Device"));
    auto* group = new QGroupBox(in_language("相關檔案", "Related files"), this);
    auto* column = new QVBoxLayout(group);
    static const char* const kLabels[device::kRelatedFileCount] = {"&ov2", "&bmp", "o&gg", "&rpf",
                                                                  "&vif"};
    const QFileInfo doc(document_path);
    // completeBaseName drops only the last suffix, so "a.b.ov2" leads to files named "a.b." plus
    // each related extension.
    const QString base = doc.path() + QLatin1Char('/') + doc.completeBaseName();
    for (int k = 0; k < device::kRelatedFileCount; ++k) {
        boxes_[k] = new QCheckBox(QString::fromLatin1(kLabels[k]), group);
        boxes_[k]->setObjectName(QStringLiteral("related") + QString::number(k));
        column->addWidget(boxes_[k]);
        // Box 0 stays enabled; only the other boxes depend on a file existing.
        if (k == 0) continue;
        const QFileInfo file(base + QLatin1Char('.') + qs(device::kRelatedExtensions[k]));
        // A directory with the matching name does not count.
        boxes_[k]->setEnabled(file.exists() && !file.isDir());
        connect(boxes_[k], &QCheckBox::toggled, this, &RelatedFilesDialog::update_ok);
    }
    boxes_[0]->setChecked(true);
    // Connected after the initial tick so that setChecked does not call update_ok while ok_ is
    // still null; ok_cancel_buttons fills ok_ on the next line.
    connect(boxes_[0], &QCheckBox::toggled, this, &RelatedFilesDialog::update_ok);
    QDialogButtonBox* buttons = ok_cancel_buttons(this, &ok_);
    auto* all = new QVBoxLayout(this);
    all->addWidget(group);
    all->addWidget(buttons);
    setMinimumWidth(260);
}

unsigned RelatedFilesDialog::mask() const {
    unsigned m = 0;
    for (int k = 0; k < device::kRelatedFileCount; ++k)
        if (boxes_[k]->isEnabled() && boxes_[k]->isChecked()) m |= 1u << k;
    return m;
}

void RelatedFilesDialog::update_ok() {
    // OK stays enabled only while at least one enabled box is ticked.
    ok_->setEnabled(mask() != 0);
}

}  // namespace orv::gui
