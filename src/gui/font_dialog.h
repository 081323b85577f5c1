// The table font dialog: face, style and size, the text colour, a sample,
// and OK, Cancel and Apply. Strike-out and underline are shown but cannot be
// chosen (the table draws neither); there is no script choice.
#pragma once

#include <QColor>
#include <QDialog>
#include <QFont>

#include "gui/window_effects.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;

namespace orv::gui {

class FontDialog : public Faded<QDialog> {
    Q_OBJECT
  public:
    FontDialog(const QFont& font, const QColor& colour, QWidget* parent = nullptr);

    QFont selected_font() const;
    QColor selected_colour() const;

  Q_SIGNALS:
    // Apply was pressed: the caller shows the chosen font and colour now.
    void applied();

  private:
    void fill_styles();
    void fill_sizes();
    void update_sample();

    QString family_;
    QListWidget* families_;
    QListWidget* styles_;
    QListWidget* sizes_;
    QComboBox* colours_;
    QCheckBox* strikeout_;
    QCheckBox* underline_;
    QLabel* sample_;
};

}  // namespace orv::gui
