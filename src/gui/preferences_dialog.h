// The preferences dialog: the 24 option flags, the number of recent files,
// the automatic save's interval and the map region. It only edits a copy of
// the values; the main window takes them over after OK (app/preferences.h).
#pragma once

#include <QAbstractSpinBox>
#include <QDialog>
#include <array>
#include <optional>

#include "app/preferences.h"
#include "gui/window_effects.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace orv::gui {

// A short number field with an up-down control. Unlike a spin box it keeps
// whatever digits are typed, so that a number out of range can be reported
// when the dialog is confirmed instead of being corrected silently.
class UpDownEdit : public QAbstractSpinBox {
  public:
    UpDownEdit(int minimum, int maximum, QWidget* parent = nullptr);

    void set_value(int value);
    // The typed number; nullopt when the text is not a number in range.
    std::optional<int> value() const;
    QLineEdit* edit() const { return lineEdit(); }

    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    StepEnabled stepEnabled() const override;

  private:
    std::optional<int> typed() const;

    int minimum_;
    int maximum_;
    int digits_;
};

class PreferencesDialog : public Faded<QDialog> {
    Q_OBJECT
  public:
    // `phonebook`: the open list is a phonebook, which has no distance column.
    PreferencesDialog(const app::Preferences& current, bool phonebook, QWidget* parent = nullptr);

    // The values as confirmed by OK.
    const app::Preferences& chosen() const { return chosen_; }

    QCheckBox* option(app::Flag f) const { return boxes_[static_cast<std::size_t>(f)]; }
    UpDownEdit* file_count() const { return file_count_; }
    UpDownEdit* backup_interval() const { return interval_; }
    QComboBox* region() const { return region_; }

  protected:
    // OK: a file count or an interval out of range (read only while its box
    // is checked) is reported and the dialog stays, its text selected.
    void accept() override;

  private:
    QWidget* build_general();
    QWidget* build_map();
    void update_enabling();
    bool read_number(UpDownEdit* field, int message_id, int& out);

    app::Preferences chosen_;
    bool phonebook_;
    std::array<QCheckBox*, app::kFlagCount> boxes_{};
    UpDownEdit* file_count_ = nullptr;
    UpDownEdit* interval_ = nullptr;
    QLabel* minutes_ = nullptr;
    QComboBox* region_ = nullptr;
};

}  // namespace orv::gui
