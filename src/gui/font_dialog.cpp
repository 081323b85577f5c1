/*
 * Builds the font dialog's three lists, colour box and sample from the font database and keeps
 * them consistent. family_ holds the chosen face. Changing it refills the style and size lists and
 * keeps the previous style and size by their text, falling back to each list's first entry. Each
 * change of face, style, size or colour rebuilds the sample from selected_font and
 * selected_colour, which are also what the caller reads after OK or applied.
 */
#include "gui/font_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/string_ids.h"
#include "base/strings.h"
#include "gui/dialog_texts.h"
#include "gui/qt_text.h"

namespace orv::gui {

namespace {

struct Text {
    const char* zh;
    const char* en;
};

// Both texts are passed, and in_language decides which one is shown.
QString text(Text t) {
    return in_language(t.zh, t.en);
}

// The sixteen colours offered for the text, with their names.
struct NamedColour {
    QRgb rgb;
    Text name;
};
// The colour box lists these in this order; a colour given to the dialog that equals none of them
// is added after them as Custom.
constexpr NamedColour kColours[] = {
    {0x000000, {"黑色", "Black"}},  {0x800000, {"褐紫紅色", "Maroon"}},
    {0x008000, {"綠色", "Green"}},  {0x808000, {"橄欖綠", "Olive"}},
    {0x000080, {"深藍色", "Navy"}}, {0x800080, {"紫色", "Purple"}},
    {0x008080, {"藍綠色", "Teal"}}, {0x808080, {"灰色", "Gray"}},
    {0xC0C0C0, {"銀色", "Silver"}}, {0xFF0000, {"紅色", "Red"}},
    {0x00FF00, {"萊姆綠", "Lime"}}, {0xFFFF00, {"黃色", "Yellow"}},
    {0x0000FF, {"藍色", "Blue"}},   {0xFF00FF, {"桃紅色", "Fuchsia"}},
    {0x00FFFF, {"水藍色", "Aqua"}}, {0xFFFFFF, {"白色", "White"}},
};

QIcon swatch(const QColor& c) {
    QPixmap p(24, 12);
    p.fill(c);
    QPainter painter(&p);
    painter.setPen(Qt::darkGray);
    // The frame is drawn at width - 1 and height - 1 so that its right and bottom lines fall
    // inside the 24×12 pixmap.
    painter.drawRect(0, 0, p.width() - 1, p.height() - 1);
    return QIcon(p);
}

QListWidget* make_list(QWidget* parent, const char* name) {
    auto* list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    return list;
}

void select_text(QListWidget* list, const QString& wanted) {
    // Case-insensitive whole-text match; when nothing matches the first item is chosen, and on an
    // empty list item(0) is null and nothing becomes current.
    const auto found = list->findItems(wanted, Qt::MatchFixedString);
    list->setCurrentItem(found.isEmpty() ? list->item(0) : found.front());
    if (list->currentItem()) list->scrollToItem(list->currentItem());
}

}  // namespace

FontDialog::FontDialog(const QFont& font, const QColor& colour, QWidget* parent)
    : Faded<QDialog>(parent), family_(font.family()) {
    setObjectName(QStringLiteral("fontDialog"));
    families_ = make_list(this, "families");
    styles_ = make_list(this, "styles");
    sizes_ = make_list(this, "sizes");
    families_->addItems(QFontDatabase::families());
    colours_ = new QComboBox(this);
    colours_->setObjectName(QStringLiteral("colours"));
    for (const NamedColour& c : kColours)
        colours_->addItem(swatch(QColor(c.rgb)), text(c.name), QColor(c.rgb));
    // findData compares colours by value: 0x800000 finds Maroon at 1, while 0x123456 finds nothing
    // and gets a Custom entry at 16.
    int at = colours_->findData(colour);
    if (at < 0) {
        colours_->addItem(swatch(colour), text({"自訂", "Custom"}), colour);
        at = colours_->count() - 1;
    }
    colours_->setCurrentIndex(at);
    strikeout_ = new QCheckBox(text({"刪除線(&K)", "Stri&keout"}), this);
    underline_ = new QCheckBox(text({"底線(&U)", "&Underline"}), this);
    // Neither box is read by selected_font, so the sample never shows them.
    strikeout_->setEnabled(false);
    underline_->setEnabled(false);
    sample_ = new QLabel(QStringLiteral("AaBbYyZz"), this);
    sample_->setObjectName(QStringLiteral("sample"));
    sample_->setAlignment(Qt::AlignCenter);
    sample_->setMinimumSize(180, 60);

    auto* effects = new QGroupBox(text({"效果", "Effects"}), this);
    auto* effects_layout = new QVBoxLayout(effects);
    effects_layout->addWidget(strikeout_);
    effects_layout->addWidget(underline_);
    auto* colour_label = new QLabel(text({"色彩(&C):", "&Colour:"}), effects);
    colour_label->setBuddy(colours_);
    effects_layout->addWidget(colour_label);
    effects_layout->addWidget(colours_);
    auto* sample_box = new QGroupBox(text({"範例", "Sample"}), this);
    (new QVBoxLayout(sample_box))->addWidget(sample_);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(dialog_text(DialogText::Ok), QDialogButtonBox::AcceptRole);
    buttons->addButton(dialog_text(DialogText::Cancel), QDialogButtonBox::RejectRole);
    // An ApplyRole button fires neither accepted nor rejected, so it is wired to applied through
    // its own clicked, and the dialog stays open.
    QPushButton* apply = buttons->addButton(tr_id(str::kButtonApply), QDialogButtonBox::ApplyRole);
    apply->setObjectName(QStringLiteral("applyButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(apply, &QPushButton::clicked, this, &FontDialog::applied);

    // The grid has the three lists in row 1, stretched 3:2:1, then the effects under the faces,
    // the sample across the style and size columns, and the buttons across all three.
    auto* grid = new QGridLayout(this);
    const Text heads[] = {
        {"字型(&F):", "&Font:"}, {"字型樣式(&Y):", "Font st&yle:"}, {"大小(&S):", "&Size:"}};
    QListWidget* lists[] = {families_, styles_, sizes_};
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(text(heads[i]), this);
        label->setBuddy(lists[i]);
        grid->addWidget(label, 0, i);
        grid->addWidget(lists[i], 1, i);
    }
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(2, 1);
    grid->addWidget(effects, 2, 0);
    grid->addWidget(sample_box, 2, 1, 1, 2);
    grid->addWidget(buttons, 3, 0, 1, 3);

    // The first selection runs before the change handlers are connected, so it causes no refill;
    // it goes face, styles, sizes because each list is filled for family_.
    select_text(families_, family_);
    fill_styles();
    select_text(styles_, QFontDatabase::styleString(font));
    fill_sizes();
    // pointSize is -1 for a font set in pixels; QFontInfo then gives the point size it resolves
    // to, and a size absent from the list falls back to its first entry.
    const int points = font.pointSize() > 0 ? font.pointSize() : QFontInfo(font).pointSize();
    select_text(sizes_, QString::number(points));
    update_sample();

    connect(families_, &QListWidget::currentTextChanged, this, [this](const QString& family) {
        // Style and size are read before the refill clears both lists, then looked up by text in
        // the new lists, so Bold at 12 stays when the new face has them.
        const QString style = styles_->currentItem() ? styles_->currentItem()->text() : QString();
        const QString size = sizes_->currentItem() ? sizes_->currentItem()->text() : QString();
        family_ = family;
        fill_styles();
        select_text(styles_, style);
        fill_sizes();
        select_text(sizes_, size);
        update_sample();
    });
    connect(styles_, &QListWidget::currentTextChanged, this, &FontDialog::update_sample);
    connect(sizes_, &QListWidget::currentTextChanged, this, &FontDialog::update_sample);
    connect(colours_, &QComboBox::currentIndexChanged, this, &FontDialog::update_sample);
    resize(520, 440);
}

void FontDialog::fill_styles() {
    // The blocker keeps clear and addItems from sending currentTextChanged to update_sample while
    // the list is half-filled; the selection that follows, outside the blocker, does signal.
    const QSignalBlocker block(styles_);
    styles_->clear();
    styles_->addItems(QFontDatabase::styles(family_));
}

void FontDialog::fill_sizes() {
    const QSignalBlocker block(sizes_);
    sizes_->clear();
    QList<int> sizes = QFontDatabase::pointSizes(family_);
    // A face that reports no point sizes gets the standard sizes instead.
    if (sizes.isEmpty()) sizes = QFontDatabase::standardSizes();
    for (int s : sizes) sizes_->addItem(QString::number(s));
}

QFont FontDialog::selected_font() const {
    const QString style = styles_->currentItem() ? styles_->currentItem()->text() : QString();
    // 9 points is used when no size is current or its text does not parse to a positive number,
    // since toInt gives 0 then.
    const int size = sizes_->currentItem() ? sizes_->currentItem()->text().toInt() : 9;
    QFont f = QFontDatabase::font(family_, style, size > 0 ? size : 9);
    // The family is set again so that the returned font always names family_, whatever
    // QFontDatabase::font resolved.
    f.setFamily(family_);
    return f;
}

QColor FontDialog::selected_colour() const {
    // Each item, Custom included, stores its QColor as item data, so this is the exact colour that
    // was listed.
    return colours_->currentData().value<QColor>();
}

void FontDialog::update_sample() {
    sample_->setFont(selected_font());
    QPalette p = sample_->palette();
    p.setColor(QPalette::WindowText, selected_colour());
    sample_->setPalette(p);
}

}  // namespace orv::gui
