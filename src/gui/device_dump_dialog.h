// Dialog 6002: the screenshots on the device, the ones to fetch, where they
// go, and how they are converted (size in pixels or percent of the screen,
// kept proportions, a clockwise turn, one of five formats).
#pragma once

#include <QDialog>
#include <QSize>
#include <QString>
#include <optional>
#include <vector>

#include "app/settings.h"
#include "gui/device_image.h"
#include "gui/window_effects.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;
class QTreeWidget;

namespace orv::gui {

// One screenshot of the listing: its base name and the date the device shows.
struct ScreenshotEntry {
    QString name;
    QString date;
};

// What the dialog hands back with OK.
struct DumpRequest {
    QString folder;
    std::vector<int> picked;     // positions in the listing, in listing order
    bool append_timestamp = false;
    std::optional<QSize> size;   // pixels; none when the native size is kept
    int rotation = 0;            // 0..3
    ImageFormat format = ImageFormat::Jpeg;
};

// The sizes of the dialog: a value in one mode turned into the other and the
// height that keeps the native proportions, rounded as the dialog shows them.
namespace dump_size {
inline constexpr int kMinPixels = 16, kMaxPixels = 4096;
inline constexpr int kMinPercent = 10, kMaxPercent = 1000;
int follow_pixels(int value, int this_native, int other_native);  // (v·o·10 / t + 5) / 10
int percent_to_pixels(int percent, int native);                    // (p·n + 50) / 100
int pixels_to_percent(int pixels, int native);                     // (px·1000 / n + 5) / 10
}  // namespace dump_size

// The date a screenshot's name gets with "append timestamp": the date's runs
// of digits in five slots (a non-digit ends a slot, so two in a row leave
// one empty); "-" year month day, and "-" hour minute when there are five.
// 05/03/2010 14:22 gives "-20100305-1422"; fewer than three runs give "".
QString timestamp_suffix(const QString& date);

class DumpDialog : public Faded<QDialog> {
    Q_OBJECT
  public:
    // Results besides Accepted (dump) and Rejected.
    static constexpr int kDeleteAll = 5055;
    static constexpr int kRefresh = 5056;

    // kind 1: BMP screenshots that can be deleted all at once; kind 2: PNG
    // screenshots with dates.
    DumpDialog(int kind, const std::vector<ScreenshotEntry>& entries, QSize native,
               const app::DumpDeviceSettings& settings, QWidget* parent);

    // After OK: the request and the settings to store.
    const DumpRequest& request() const { return request_; }
    const app::DumpDeviceSettings& settings() const { return settings_; }

    QTreeWidget* list() const { return list_; }
    QLineEdit* folder_edit() const { return folder_; }
    QCheckBox* specify_size() const { return specify_; }
    QSpinBox* width_box() const { return width_; }
    QSpinBox* height_box() const { return height_; }
    QRadioButton* pixels_radio() const { return pixels_; }
    QRadioButton* percent_radio() const { return percent_; }
    QCheckBox* keep_ratio() const { return keep_; }
    QLabel* size_label() const { return size_label_; }
    QComboBox* rotation_box() const { return rotation_; }
    QComboBox* format_box() const { return format_; }
    QPushButton* ok_button() const { return ok_; }

  public:
    void accept() override;

  private:
    void build(int kind);
    void lay_out(QLabel* rotation_label, QLabel* format_label, QLabel* folder_label);
    void connect_controls();
    void fill(const std::vector<ScreenshotEntry>& entries);
    void apply_settings(int kind);
    void size_ticked(bool on);
    void mode_changed();
    void value_edited(QSpinBox* edited);
    void keep_ticked(bool on);
    void update_size_label();
    void update_ok();
    void browse();
    bool make_folder();
    bool check_range(QSpinBox* box);
    std::optional<QSize> pixel_size() const;

    QSize native_;
    app::DumpDeviceSettings settings_;
    DumpRequest request_;
    bool pixel_mode_ = true;
    bool following_ = false;

    QTreeWidget* list_;
    QCheckBox* timestamp_;
    QPushButton* select_all_;
    QPushButton* delete_all_;
    QPushButton* refresh_;
    QLineEdit* folder_;
    QToolButton* browse_;
    QCheckBox* specify_;
    QLabel* width_label_;
    QLabel* height_label_;
    QSpinBox* width_;
    QSpinBox* height_;
    QRadioButton* pixels_;
    QRadioButton* percent_;
    QCheckBox* keep_;
    QLabel* size_label_;
    QComboBox* rotation_;
    QComboBox* format_;
    QPushButton* ok_;
};

}  // namespace orv::gui
