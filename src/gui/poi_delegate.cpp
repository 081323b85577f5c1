/*
 * Draws the POI table's cells so that they follow the core rather than the view: initStyleOption
 * takes the selected state from the model's SelectedRole and drops the focus frame, and paint
 * hands the distance column to paint_distance while the base class draws every other column.
 * paint_distance lets the style draw the background and selection with the text removed, then
 * draws either a blue bold glyph for the base-point row or the distance text right-aligned, moved
 * left for whole-unit values so that their units line up with the decimal rows.
 */
#include "gui/poi_delegate.h"

#include <QApplication>
#include <QPainter>
#include <QRegularExpression>

#include "app/app_state.h"
#include "gui/poi_model.h"

namespace orv::gui {

namespace {
// Space kept free at the cell's left and right edges; fitted_width in the view adds the same 6 and
// 8 pixels for this column.
constexpr int kDistanceLeftInset = 6;
constexpr int kDistanceRightMargin = 8;
const QColor kBaseBlue(0, 0, 0xFF);
}  // namespace

PoiDelegate::PoiDelegate(app::AppState& app, QObject* parent)
    : QStyledItemDelegate(parent), app_(app) {}

QString PoiDelegate::pinned_glyph() {
    return QString(QChar(0x2605));  // black star
}
QString PoiDelegate::base_glyph() {
    return QString(QChar(0x2295));  // circled plus
}

void PoiDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    // The core holds the selection; draw what it says.
    if (index.data(PoiModel::SelectedRole).toBool()) {
        // The view's own selection state is replaced in both directions, so a row the view has
        // selected but the core has not is drawn unselected.
        option->state |= QStyle::State_Selected;
    } else {
        option->state &= ~QStyle::State_Selected;
    }
    option->state &= ~QStyle::State_HasFocus;
}

void PoiDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const {
    if (index.column() == table::kColDistance) {
        paint_distance(painter, option, index);
        return;
    }
    QStyledItemDelegate::paint(painter, option, index);
}

void PoiDelegate::paint_distance(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // The text is kept for drawing below and cleared in the option, so the style draws only the
    // background and the selection.
    const QString text = opt.text;
    opt.text.clear();
    // Background and selection as for any cell.
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    QRect r = opt.rect.adjusted(kDistanceLeftInset, 0, -kDistanceRightMargin, 0);
    // When the insets leave no room, only the background is drawn.
    if (r.width() <= 0) return;
    painter->save();
    painter->setFont(opt.font);
    const QFontMetrics fm(opt.font);
    const bool selected = opt.state & QStyle::State_Selected;
    QColor pen =
        selected ? opt.palette.color(QPalette::HighlightedText) : opt.palette.color(QPalette::Text);
    // Rows without coordinates get a red foreground from the model; a selected row keeps the
    // highlighted text colour instead.
    if (index.data(Qt::ForegroundRole).canConvert<QBrush>() && !selected) {
        pen = index.data(Qt::ForegroundRole).value<QBrush>().color();
    }

    if (index.data(PoiModel::BasePointRole).toBool()) {
        // One glyph where the unit words of the other rows end.
        const bool pinned = index.data(PoiModel::PinnedRole).toBool();
        QFont f = opt.font;
        const double scale = pinned ? 1.2 : 1.1;
        // A font is set either in points or in pixels, and the unused size is not positive. A
        // 13-pixel font scaled by 1.1 gives 14.3, rounded to 14.
        if (f.pointSizeF() > 0) {
            f.setPointSizeF(f.pointSizeF() * scale);
        } else if (f.pixelSize() > 0) {
            f.setPixelSize(static_cast<int>(f.pixelSize() * scale + 0.5));
        }
        f.setBold(true);
        painter->setFont(f);
        painter->setPen(kBaseBlue);
        painter->drawText(r, Qt::AlignRight | Qt::AlignVCenter,
                          pinned ? pinned_glyph() : base_glyph());
        painter->restore();
        return;
    }
    painter->setPen(pen);
    QString shown = text;
    int right_shift = 0;
    // Without a decimal point the unit is "m" or "ft". The text is right-aligned, so shrinking its
    // rect by advance("km") minus advance("m") puts the start of "m" where "km" starts in the
    // other rows.
    if (!shown.contains(QLatin1Char('.'))) {
        // Whole metres or feet: two blanks before the unit, and the unit moved
        // so that it begins where "km" or "mi" begins in the other rows.
        static const QRegularExpression blanks(QStringLiteral(" {2,}"));
        // Any run of two or more blanks becomes exactly two.
        shown.replace(blanks, QStringLiteral("  "));
        const bool metric = app_.metric();
        right_shift = metric ? fm.horizontalAdvance(QStringLiteral("km")) -
                                   fm.horizontalAdvance(QStringLiteral("m"))
                             : fm.horizontalAdvance(QStringLiteral("mi")) -
                                   fm.horizontalAdvance(QStringLiteral("ft"));
    }
    QRect tr = r.adjusted(0, 0, -right_shift, 0);
    // Text too wide for the shifted rect is drawn left-aligned and elided to the full rect, with
    // no shift.
    if (fm.horizontalAdvance(shown) > tr.width()) {
        painter->drawText(r, Qt::AlignLeft | Qt::AlignVCenter,
                          fm.elidedText(shown, Qt::ElideRight, r.width()));
    } else {
        painter->drawText(tr, Qt::AlignRight | Qt::AlignVCenter, shown);
    }
    painter->restore();
}

}  // namespace orv::gui
