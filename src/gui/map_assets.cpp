/*
 * Finds the map page's asset folder by trying candidates in order and returning the first that
 * holds the page script.
 */
#include "gui/map_assets.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace orv::gui {
namespace {

bool holds_page(const QString& dir) {
    return !dir.isEmpty() && QFileInfo(QDir(dir).filePath(QStringLiteral("orvane-map.js"))).isFile();
}

}  // namespace

QString map_assets_dir() {
    QStringList candidates;
    const QString env = qEnvironmentVariable("ORVANE_MAP_DIR");
    if (!env.isEmpty()) candidates << env;
    if (QCoreApplication::instance()) {
        candidates << QDir(QCoreApplication::applicationDirPath())
                          .filePath(QStringLiteral("../share/orvane/map"));
    }
#ifdef ORVANE_MAP_BUILD_DIR
    candidates << QStringLiteral(ORVANE_MAP_BUILD_DIR);
#endif
    for (const QString& dir : candidates) {
        // canonicalPath resolves the relative ../share step, so the returned folder is absolute.
        if (holds_page(dir)) return QDir(dir).canonicalPath();
    }
    return {};
}

QUrl map_assets_url() {
    const QString dir = map_assets_dir();
    if (dir.isEmpty()) return {};
    // The trailing slash makes relative asset names resolve inside the folder, not beside it.
    QUrl url = QUrl::fromLocalFile(dir + QLatin1Char('/'));
    return url;
}

}  // namespace orv::gui
