/*
 * Keeps each dialog text in Traditional Chinese and English and picks one by strings::language():
 * ZhTW gives the Chinese text, any other language the English one. dialog_text covers the
 * enumerated texts and in_language applies the same choice to a pair passed in by the caller.
 * ok_cancel_buttons builds on dialog_text for a button box wired to accept and reject its dialog.
 */
#include "gui/dialog_texts.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

#include "base/strings.h"

namespace orv::gui {

namespace {
// Both members point to string literals, so an Entry returned by value stays valid for the whole
// run.
struct Entry {
    const char* zh;
    const char* en;
};

// A DialogText with no case here falls through to the empty pair at the end, so dialog_text
// returns an empty string for it rather than failing.
Entry entry(DialogText id) {
    switch (id) {
        case DialogText::DuplicateCaption:
            return {"景點名稱相同", "Same POI Name"};
        case DialogText::DuplicateExists:
            return {"景點的名稱已經存在", "The POI name already exists"};
        case DialogText::DuplicateQuestion:
            return {"要如何處理相同的景點資料？", "What should be done with the identical POI?"};
        case DialogText::DuplicateKeepAll:
            // The '&' before a letter makes that letter the button's Alt mnemonic in Qt; the
            // Chinese texts carry the same letter in brackets after the words.
            return {"全部保留(&N)", "Keep All (&N)"};
        case DialogText::DuplicateDrop:
            return {"剔除(&E)", "L&eave Out"};
        case DialogText::DuplicateDropAll:
            return {"全部剔除(&A)", "Leave Out &All"};
        case DialogText::DuplicateKeep:
            return {"保留(&R)", "Keep (&R)"};
        case DialogText::AboutCaption:
            return {"關於 Orvane", "About Orvane"};
        // The %1 is left in place for QString::arg to fill.
        case DialogText::AboutVersion:
            return {"版本 %1", "Version %1"};
        case DialogText::AboutUsage:
            return {
                "在表格中編輯導航裝置的景點檔案：連按兩下儲存格即可修改，"
                "拖曳列可以移動景點，按住 Ctrl 拖曳可以複製。",
                "Edit the POI files of navigation devices in a table: double-click a cell "
                "to change it, drag rows to move POIs, hold Ctrl while dragging to copy."};
        case DialogText::AboutCredit:
            return {"由 Orvane 開發團隊撰寫", "Written by the Orvane developers"};
        case DialogText::MapPanePlaceholder:
            return {"地圖窗格", "Map pane"};
        case DialogText::ToolbarAvailable:
            return {"可用的按鈕(&V):", "A&vailable buttons:"};
        case DialogText::ToolbarCurrent:
            return {"工具列的按鈕(&T):", "&Toolbar buttons:"};
        case DialogText::ToolbarAdd:
            return {"新增(&A) ->", "&Add ->"};
        case DialogText::ToolbarRemove:
            return {"<- 移除(&R)", "<- &Remove"};
        case DialogText::ToolbarUp:
            return {"上移(&U)", "Move &Up"};
        case DialogText::ToolbarDown:
            return {"下移(&D)", "Move &Down"};
        case DialogText::ToolbarReset:
            return {"重設(&E)", "R&eset"};
        case DialogText::ToolbarSeparator:
            return {"分隔線", "Separator"};
        case DialogText::Ok:
            return {"確定", "OK"};
        case DialogText::Cancel:
            return {"取消", "Cancel"};
        case DialogText::Yes:
            return {"是(&Y)", "&Yes"};
        case DialogText::No:
            return {"否(&N)", "&No"};
    }
    return {"", ""};
}
}  // namespace

// The literals are UTF-8 source text, so they are decoded with fromUtf8 rather than as Latin-1.
QString dialog_text(DialogText id) {
    const Entry e = entry(id);
    return QString::fromUtf8(strings::language() == strings::Language::ZhTW ? e.zh : e.en);
}

// The same language test as dialog_text, for texts that have no DialogText value.
QString in_language(const char* zh, const char* en) {
    return QString::fromUtf8(strings::language() == strings::Language::ZhTW ? zh : en);
}

// The box is created with the dialog as parent, so the dialog owns and deletes it; the caller
// still has to place it in a layout.
QDialogButtonBox* ok_cancel_buttons(QDialog* dialog, QPushButton** ok) {
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* button = buttons->addButton(dialog_text(DialogText::Ok), QDialogButtonBox::AcceptRole);
    // The object name lets code find the button with findChild; setDefault makes Enter press OK.
    button->setObjectName(QStringLiteral("okButton"));
    button->setDefault(true);
    buttons->addButton(dialog_text(DialogText::Cancel), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // `ok` may be null when the caller does not need the button.
    if (ok != nullptr) *ok = button;
    return buttons;
}

}  // namespace orv::gui
