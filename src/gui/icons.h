// The program's images: the toolbar and menu image of each toolbar image
// index (0..50), the document icons of the status bar and the window icon.
// Images come from the desktop icon theme where it has a fitting one, else
// from our own drawings compiled into the program.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace orv::gui {

// Makes the compiled-in images available and picks an icon theme when the
// platform names none.
void init_icons();

inline constexpr int kImageCount = 51;
// The image of a toolbar image index, with a greyed, faint image for the
// disabled state; a null icon for other numbers.
QIcon toolbar_icon(int image_index);

enum class FileIcon { None, PoiFile, Favourites, SpeedCamera, Phonebook };
QPixmap file_icon_pixmap(FileIcon icon, int height);

QIcon program_icon();

}  // namespace orv::gui
