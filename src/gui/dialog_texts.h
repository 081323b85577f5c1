// Texts of the program's own dialogs (their templates' captions, labels and
// buttons) and menu titles, in the languages of the string table.
#pragma once

#include <QString>

class QDialog;
class QDialogButtonBox;
class QPushButton;

namespace orv::gui {

enum class DialogText {
    DuplicateCaption,
    DuplicateExists,
    DuplicateQuestion,
    DuplicateKeepAll,
    DuplicateDrop,
    DuplicateDropAll,
    DuplicateKeep,
    AboutCaption,
    AboutVersion,
    AboutUsage,
    AboutCredit,
    MapPanePlaceholder,
    ToolbarAvailable,
    ToolbarCurrent,
    ToolbarAdd,
    ToolbarRemove,
    ToolbarUp,
    ToolbarDown,
    ToolbarReset,
    ToolbarSeparator,
    Ok,
    Cancel,
    Yes,
    No,
};

QString dialog_text(DialogText id);

// A text of a dialog of its own, given in both languages: the one of the
// current language.
QString in_language(const char* zh, const char* en);

// OK (the default button, named "okButton") and Cancel in a button box that
// accepts and rejects the dialog; *ok receives OK.
QDialogButtonBox* ok_cancel_buttons(QDialog* dialog, QPushButton** ok);

}  // namespace orv::gui
