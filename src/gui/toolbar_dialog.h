// Customising the toolbar: which buttons it has and in what order, and the
// spacing between them. Every change applies at once and is kept in the
// settings ("Toolbar Button", "Toolbar Spacing").
#pragma once

#include <QDialog>
#include <vector>

#include "app/command_table.h"
#include "gui/window_effects.h"

class QCloseEvent;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace orv::gui {

class ToolbarDialog : public Faded<QDialog> {
    Q_OBJECT
  public:
    ToolbarDialog(app::Settings& settings, QWidget* parent = nullptr);

    const std::vector<app::ToolbarButton>& buttons() const { return buttons_; }

    // Esc and Close refuse while no command button remains, so that the
    // toolbar cannot be left empty.
    void reject() override;

  protected:
    void closeEvent(QCloseEvent* event) override;

  Q_SIGNALS:
    void changed();

  private:
    void fill();
    void store();
    void add();
    void remove();
    void move(int delta);
    void reset();
    void update_buttons();
    bool may_close() const;
    void fit_lists();

    app::Settings& settings_;
    std::vector<app::ToolbarButton> buttons_;
    QListWidget* available_;
    QListWidget* current_;
    QPushButton* add_;
    QPushButton* remove_;
    QPushButton* up_;
    QPushButton* down_;
    QPushButton* reset_;
    QPushButton* close_;
    QSpinBox* spacing_;
};

}  // namespace orv::gui
