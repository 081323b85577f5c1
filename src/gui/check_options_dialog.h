// The options of the POI check: which of the three checks run (similar
// names, near distances, empty coordinates) and the distance that counts as
// near, typed in the large or the small unit of the current unit system.
#pragma once

#include <QDialog>

#include "app/app_state.h"
#include "gui/window_effects.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace orv::gui {

class CheckOptionsDialog : public Faded<QDialog> {
    Q_OBJECT
  public:
    // Starts from the choices last confirmed; the list kind and the row count
    // of `app` decide which checks are offered.
    explicit CheckOptionsDialog(const app::AppState& app, QWidget* parent = nullptr);

    // The choices as confirmed by OK.
    const app::CheckChoices& choices() const { return choices_; }

  protected:
    // OK: the distance must be a number when near distances are ticked;
    // otherwise the message is shown and the dialog stays with the text
    // selected.
    void accept() override;

  private:
    void update_enabling();

    app::CheckChoices choices_;
    QCheckBox* similar_;
    QCheckBox* near_;
    QCheckBox* empty_;
    QLineEdit* distance_;
    QRadioButton* large_;
    QRadioButton* small_;
    QPushButton* ok_;
};

}  // namespace orv::gui
