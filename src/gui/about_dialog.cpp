/*
 * Builds the About box: the program icon on the left, and beside it the title, version, usage note
 * and credit as fixed labels, with one OK button below. The constructor does all the work, and
 * nothing changes afterwards. The version label is filled from the AboutVersion text with the
 * ORVANE_VERSION macro. Disabling the credit label draws it greyed. A left mouse press on the
 * dialog accepts it, just as OK does.
 */
#include "gui/about_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/command_table.h"
#include "app/commands.h"
#include "gui/dialog_texts.h"
#include "gui/icons.h"
#include "gui/qt_text.h"

namespace orv::gui {

AboutDialog::AboutDialog(QWidget* parent) : Faded<QDialog>(parent) {
    setObjectName(QStringLiteral("aboutDialog"));
    setWindowTitle(dialog_text(DialogText::AboutCaption));
    setWindowIcon(toolbar_icon(app::command_image(app::cmd::kAbout)));

    auto* icon = new QLabel(this);
    icon->setPixmap(program_icon().pixmap(64, 64));
    auto* title = new QLabel(program_title(), this);
    QFont big = title->font();
    // The title scales the label's own font rather than setting a fixed size, so 9 pt becomes 13.5
    // pt.
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    title->setFont(big);
    auto* version =
        new QLabel(dialog_text(DialogText::AboutVersion).arg(QStringLiteral(ORVANE_VERSION)), this);
    auto* usage = new QLabel(dialog_text(DialogText::AboutUsage), this);
    usage->setWordWrap(true);
    auto* credit = new QLabel(dialog_text(DialogText::AboutCredit), this);
    credit->setEnabled(false);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(dialog_text(DialogText::Ok), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* text = new QVBoxLayout;
    text->addWidget(title);
    text->addWidget(version);
    text->addSpacing(8);
    text->addWidget(usage);
    text->addSpacing(8);
    text->addWidget(credit);
    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addSpacing(12);
    top->addLayout(text, 1);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addWidget(buttons);
    setMinimumWidth(380);
}

// Only a left press closes the dialog; other buttons do nothing here.
void AboutDialog::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) accept();
}

}  // namespace orv::gui
