// The About box: the program title, its version, a note on how to use it and
// the credits. Any button or a click closes it (fading out when windows fade).
#pragma once

#include <QDialog>

#include "gui/window_effects.h"

namespace orv::gui {

class AboutDialog : public Faded<QDialog> {
    Q_OBJECT
  public:
    explicit AboutDialog(QWidget* parent = nullptr);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace orv::gui
