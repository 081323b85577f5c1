#include "gui/icons.h"

#include <QDir>
#include <QImage>
#include <QPainter>

static void load_icon_resources() {
    Q_INIT_RESOURCE(orvane_icons);
}

namespace orv::gui {

namespace {
struct ImageSource {
    const char* theme;  // icon theme name, or nullptr
    const char* own;    // our own image (resources/icons/<own>.svg), or nullptr
};

// By toolbar image index.
const ImageSource kImages[kImageCount] = {
    {"document-new", nullptr},                   // 0  new
    {"document-open", nullptr},                  // 1  open
    {"starred", nullptr},                        // 2  open favourites
    {"pda", nullptr},                            // 3  open from device
    {"camera-photo", nullptr},                   // 4  dump device screenshots
    {"document-save", nullptr},                  // 5  save
    {"document-save-as", nullptr},               // 6  save as
    {nullptr, "save_device"},                    // 7  save to device
    {nullptr, "import"},                         // 8  import
    {nullptr, "export"},                         // 9  export
    {nullptr, "query_name"},                     // 10 query device name
    {nullptr, "convert_names"},                  // 11 convert names
    {nullptr, "convert_format"},                 // 12 convert formats
    {"edit-undo", nullptr},                      // 13 undo
    {"edit-redo", nullptr},                      // 14 redo
    {"list-add", nullptr},                       // 15 add POI
    {nullptr, "insert"},                         // 16 insert POI
    {nullptr, "merge"},                          // 17 merge fields
    {"insert-text", nullptr},                    // 18 edit POI
    {"edit-delete", nullptr},                    // 19 delete POI
    {nullptr, "clear_fields"},                   // 20 clear fields
    {"edit-cut", nullptr},                       // 21 cut
    {"edit-copy", nullptr},                      // 22 copy
    {"edit-paste", nullptr},                     // 23 paste
    {nullptr, "query_coordinates"},              // 24 query coordinates
    {nullptr, "query_address"},                  // 25 query address
    {"edit-find", nullptr},                      // 26 find
    {nullptr, "find_next"},                      // 27 find next
    {"edit-find-replace", nullptr},              // 28 replace
    {nullptr, "replace_next"},                   // 29 replace next
    {nullptr, "adjust"},                         // 30 adjust coordinates
    {"tools-check-spelling", nullptr},           // 31 check POIs
    {"bookmark-new", nullptr},                   // 32 add favourite
    {nullptr, "add_route"},                      // 33 add to route
    {"go-up", nullptr},                          // 34 move up
    {"go-down", nullptr},                        // 35 move down
    {nullptr, "set_base_point"},                 // 36 set base point
    {nullptr, "my_base_points"},                 // 37 my base points
    {nullptr, "sort_ascending"},                 // 38 sort ascending
    {nullptr, "sort_descending"},                // 39 sort descending
    {nullptr, "map"},                            // 40 map
    {nullptr, "earth"},                          // 41 globe viewer
    {nullptr, "ephemeris"},                      // 42 ephemeris
    {"preferences-desktop-font", nullptr},       // 43 table font
    {"preferences-desktop-wallpaper", nullptr},  // 44 table background
    {"preferences-system", nullptr},             // 45 preferences
    {nullptr, "web_link"},                       // 46 device maker's site
    {nullptr, "forum"},                          // 47 forum
    {"go-home", nullptr},                        // 48 program home page
    {"mail-message-new", nullptr},               // 49 contact
    {"help-about", nullptr},                     // 50 about
};

QIcon own_icon(const char* name) {
    return QIcon(QStringLiteral(":/orvane/%1.svg").arg(QLatin1String(name)));
}

// The image of a disabled button: grey and faint, so that it cannot be taken
// for an enabled one (many theme images are grey already).
QPixmap disabled_pixmap(const QPixmap& normal) {
    QImage img = normal.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = line[x];
            const int grey = 128 + qGray(c) / 2;
            line[x] = qRgba(grey, grey, grey, qAlpha(c) * 2 / 5);
        }
    }
    QPixmap out = QPixmap::fromImage(img);
    out.setDevicePixelRatio(normal.devicePixelRatio());
    return out;
}

// The icon with its normal images at the toolbar's and the menus' sizes and a
// disabled image made from each.
QIcon with_disabled_images(const QIcon& icon) {
    QIcon out;
    for (int size : {16, 24, 32, 48}) {
        const QPixmap normal = icon.pixmap(QSize(size, size));
        if (normal.isNull()) continue;
        out.addPixmap(normal, QIcon::Normal);
        out.addPixmap(disabled_pixmap(normal), QIcon::Disabled);
    }
    return out.isNull() ? icon : out;
}

QIcon plain_toolbar_icon(int image_index) {
    const ImageSource& s = kImages[image_index];
    if (s.theme) {
        const QIcon themed = QIcon::fromTheme(QLatin1String(s.theme));
        if (!themed.isNull()) return themed;
    }
    if (s.own) return own_icon(s.own);
    // The theme lacks it: a plain numbered square keeps the button usable.
    QPixmap p(24, 24);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setPen(QColor(0x55, 0x55, 0x55));
    painter.drawRect(2, 2, 19, 19);
    painter.drawText(p.rect(), Qt::AlignCenter, QString::number(image_index));
    return QIcon(p);
}
}  // namespace

void init_icons() {
    load_icon_resources();
    // The desktop's icon folders, which some platforms do not report.
    QStringList paths = QIcon::themeSearchPaths();
    QStringList data_dirs =
        qEnvironmentVariable("XDG_DATA_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (data_dirs.isEmpty())
        data_dirs << QStringLiteral("/usr/local/share") << QStringLiteral("/usr/share");
    data_dirs.prepend(QDir::homePath() + QStringLiteral("/.local/share"));
    for (const QString& d : data_dirs) {
        const QString icons = d + QStringLiteral("/icons");
        if (!paths.contains(icons) && QDir(icons).exists()) paths << icons;
    }
    QIcon::setThemeSearchPaths(paths);
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor")) {
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    }
    QIcon::setFallbackThemeName(QStringLiteral("hicolor"));
}

QIcon toolbar_icon(int image_index) {
    if (image_index < 0 || image_index >= kImageCount) return {};
    return with_disabled_images(plain_toolbar_icon(image_index));
}

QPixmap file_icon_pixmap(FileIcon icon, int height) {
    const char* name = nullptr;
    switch (icon) {
        case FileIcon::PoiFile:
            name = "file_poi";
            break;
        case FileIcon::Favourites:
            name = "file_favourites";
            break;
        case FileIcon::SpeedCamera:
            name = "file_speed_camera";
            break;
        case FileIcon::Phonebook:
            name = "file_phonebook";
            break;
        case FileIcon::None:
            return {};
    }
    return own_icon(name).pixmap(height, height);
}

QIcon program_icon() {
    return own_icon("orvane");
}

}  // namespace orv::gui
