// The colour dialog of the toolbar background: the full colour dialog with an
// Apply button right of Cancel that shows the colour in the red, green and
// blue fields at once, without closing.
#pragma once

#include <QColorDialog>

#include "gui/window_effects.h"

namespace orv::gui {

class ColourDialog : public Faded<QColorDialog> {
    Q_OBJECT
  public:
    ColourDialog(const QColor& initial, QWidget* parent = nullptr);

  Q_SIGNALS:
    // Apply was pressed: the caller shows currentColor() now.
    void applied(const QColor& colour);
};

}  // namespace orv::gui
