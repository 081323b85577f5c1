// Draws the cells of the POI table: the selection as the core holds it, rows
// without coordinates in red, and the distance column with its units lined
// up and the base point marked by a blue glyph.
#pragma once

#include <QStyledItemDelegate>

namespace orv::app {
class AppState;
}

namespace orv::gui {

class PoiDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    PoiDelegate(app::AppState& app, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // The glyphs that mark the base-point row: the user's own pinned base
    // point, and any other row chosen as base point.
    static QString pinned_glyph();
    static QString base_glyph();

  protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

  private:
    void paint_distance(QPainter* painter, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const;
    app::AppState& app_;
};

}  // namespace orv::gui
