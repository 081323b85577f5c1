// The About box: the program title, its version, a note on how to use it and
// the credits. Any button or a click closes it.
#pragma once

#include <QDialog>

namespace orv::gui {

class AboutDialog : public QDialog {
    Q_OBJECT
  public:
    explicit AboutDialog(QWidget* parent = nullptr);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace orv::gui
