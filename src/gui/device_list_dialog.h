// Dialog 6001 lists the POI sets on the device (name, date, size and which
// related files each has, with the set's icon) to open or delete one;
// dialog 6003 picks the related files that go with a document saved to the
// device.
#pragma once

#include <QDialog>
#include <QImage>
#include <QString>
#include <map>
#include <string>

#include "app/settings.h"
#include "device/nav3_client.h"
#include "gui/window_effects.h"

class QCheckBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace orv::gui {

class DeviceListDialog : public Faded<QDialog> {
    Q_OBJECT
  public:
    // Results besides Accepted (open) and Rejected.
    static constexpr int kDelete = 5054;
    static constexpr int kRefresh = 5056;
    // The item data of the Favorites row.
    static constexpr int kFavoritesRow = -1;

    // `icons`: the sets' own icons by their position in the listing (a set
    // without one shows the default icon and no mark in the bmp column).
    DeviceListDialog(const device::PoiListing& listing, const std::map<int, QImage>& icons,
                     const app::OpenDeviceSettings& size, QWidget* parent);

    // The set chosen for Accepted and kDelete, as the device names it.
    const std::u16string& chosen() const { return chosen_; }
    // The dialog's size when it closed.
    app::OpenDeviceSettings size_setting() const;

    QTreeWidget* list() const { return list_; }
    QPushButton* ok_button() const { return ok_; }
    QPushButton* delete_button() const { return delete_; }
    // Sorts by a column as a click on its header does.
    void sort_by(int column);
    int sort_column() const { return sort_column_; }
    bool ascending() const { return ascending_; }

  private:
    void fill(const device::PoiListing& listing, const std::map<int, QImage>& icons);
    void sort_rows();
    void update_buttons();
    void finish(int result);
    void ask_delete();
    bool favourites_selected() const;

    QTreeWidget* list_;
    QPushButton* ok_;
    QPushButton* delete_;
    QPushButton* refresh_;
    std::u16string chosen_;
    int sort_column_ = 0;
    bool ascending_ = true;
    bool sortable_ = false;
};

// Dialog 6003: ov2 always (and ticked at first); each other related file
// only when it exists beside the document's file.
class RelatedFilesDialog : public Faded<QDialog> {
    Q_OBJECT
  public:
    RelatedFilesDialog(const QString& document_path, QWidget* parent);
    unsigned mask() const;  // the ticked boxes that are enabled; bit 0 = ov2
    QCheckBox* box(int index) const { return boxes_[index]; }

  private:
    void update_ok();
    QCheckBox* boxes_[device::kRelatedFileCount] = {};
    QPushButton* ok_ = nullptr;
};

// The size of a cell of the size column in bytes ("900", "1k", "2.5 MB").
double listed_size_bytes(const QString& text);

}  // namespace orv::gui
