// The device in the window: dialog 6004 and command 1011 over device file
// names, the screenshot conversion, and dialogs 6001, 6002 and 6003 driven
// against the device simulator on loopback.
#include <QBuffer>
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <functional>

#include "devsim/simulator.h"
#include "gui/device_dump_dialog.h"
#include "gui/device_image.h"
#include "gui/device_list_dialog.h"
#include "gui/device_names_dialog.h"
#include "gui/device_state.h"
#include "window_fixture.h"

namespace {

void write_file(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
// Typing as the keyboard does, any character (QTest::keyClicks takes Latin-1 only).
void type_text(QWidget* target, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &press);
    }
}
QByteArray read_file(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// The simulator on a free loopback port serving a folder, and a window whose
// settings point at it and that watches the device.
struct DeviceRig {
    QTemporaryDir root;
    QTemporaryDir config;
    std::unique_ptr<devsim::Simulator> sim;
    std::unique_ptr<Window> window;

    explicit DeviceRig(int kind = 2) {
        devsim::Options o;
        o.root = std::filesystem::path(root.path().toStdString());
        o.screenshot_kind = kind;
        sim = std::make_unique<devsim::Simulator>(o);
        if (!sim->bind()) return;
        sim->start();
    }
    bool open_window() {
        const QString ini = config.filePath(QStringLiteral("orvane.ini"));
        write_file(ini, QByteArray("[Device]\nAddress=") +
                            QByteArray::fromStdString(sim->address()) + "\n");
        gui::MainWindow::Options options;
        options.settings_file = ini.toStdString();
        options.watch_device = true;
        options.device_channel = config.filePath(QStringLiteral("channel"));
        window = std::make_unique<Window>(options);
        return QTest::qWaitFor([this] { return window->enabled(cmd::kOpenDevice); }, 20000);
    }
    QString file(const QString& name) const { return root.filePath(name); }
};

QByteArray sample_bytes() {
    return read_file(kSample);
}
int sample_rows() {
    app::AppState app;
    app.open_file(kSample.toStdString(), formats::kOv2);
    return app.table().size();
}

// A small BMP of w x h in the old core header (12 bytes) or the common one.
QByteArray tiny_bmp(bool core) {
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    image.save(&b, "BMP");
    if (!core) return bytes;
    QByteArray head = bytes.left(14);
    head[14 - 4] = 26;  // pixel data offset: 14 + 12
    QByteArray info(12, '\0');
    info[0] = 12;
    info[4] = 3;
    info[6] = 2;
    info[8] = 1;
    info[10] = 24;
    return head + info;
}

}  // namespace

class DeviceTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { gui::init_icons(); }

    // Typing in one box of dialog 6004 writes the other form into the other.
    void nameLookupAnswersBothWays() {
        Window w;
        QVERIFY(w.enabled(cmd::kQueryName));
        QString device_form;
        QString readable_form;
        auto seen = when_open<gui::NameLookupDialog>(&w.win, [&](gui::NameLookupDialog* dlg) {
            dlg->device_name()->setFocus();
            type_text(dlg->device_name(), QString::fromUtf8("中文.ov2"));
            device_form = dlg->file_name()->text();
            dlg->file_name()->setFocus();
            dlg->file_name()->clear();
            type_text(dlg->file_name(), QStringLiteral("Caf}5LT }zz"));
            readable_form = dlg->device_name()->text();
            dlg->reject();
        });
        w.win.run_command(cmd::kQueryName);
        QVERIFY(*seen);
        QCOMPARE(device_form, QStringLiteral("}J+O}O9W.ov2"));
        // An incomplete code stays as typed.
        QCOMPARE(readable_form, QString::fromUtf8("Caf\u0100 }zz"));
    }

    // Command 1011 renames the device files of a folder and reports the count;
    // a second run in the same direction finds nothing to do.
    void renameFolderConvertsDeviceFiles() {
        QTemporaryDir dir;
        write_file(dir.filePath(QString::fromUtf8("中文.ov2")), "x");
        write_file(dir.filePath(QString::fromUtf8("中文.bmp")), "x");
        write_file(dir.filePath(QString::fromUtf8("中文.txt")), "x");
        Window w;
        ScriptedPrompts prompts;
        for (int pass = 0; pass < 2; ++pass) {
            auto seen = when_open<gui::RenameFolderDialog>(&w.win, [&](gui::RenameFolderDialog* d) {
                d->set_folder(dir.path());
                d->set_to_device(true);
                d->accept();
            });
            w.win.run_command(cmd::kConvertNames);
            QVERIFY(*seen);
        }
        QCOMPARE(prompts.ids(), (std::vector<int>{str::kMsgNamesConverted, str::kMsgNamesConverted}));
        QVERIFY(prompts.seen[0].text.contains(QLatin1String("2")));
        QVERIFY(prompts.seen[1].text.contains(QLatin1String("0")));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name),
                 (QStringList{QStringLiteral("}J+O}O9W.bmp"), QStringLiteral("}J+O}O9W.ov2"),
                              QString::fromUtf8("中文.txt")}));
    }

    // Scaling happens before the turn; every format reads back at the size
    // written, GIF through its own header.
    void imageConversionSizesTurnsAndWritesEachFormat() {
        QImage image(48, 28, QImage::Format_RGB32);
        image.fill(Qt::white);
        for (int y = 0; y < 14; ++y)
            for (int x = 0; x < 24; ++x) image.setPixel(x, y + 14, qRgb(255, 0, 0));  // bottom left red
        gui::ImageConversion how;
        how.size = QSize(24, 14);
        how.rotation = 1;
        const QImage turned = gui::transform_image(image, how);
        QCOMPARE(turned.size(), QSize(14, 24));
        // Turned clockwise, the bottom-left quarter is now the top-left one.
        QCOMPARE(QColor(turned.pixel(2, 2)), QColor(Qt::red));
        QCOMPARE(QColor(turned.pixel(11, 20)), QColor(Qt::white));
        how.rotation = 2;
        QCOMPARE(QColor(gui::transform_image(image, how).pixel(20, 2)), QColor(Qt::red));
        how.rotation = 3;
        QCOMPARE(gui::transform_image(image, how).size(), QSize(14, 24));
        QCOMPARE(QColor(gui::transform_image(image, how).pixel(11, 20)), QColor(Qt::red));

        how.rotation = 1;
        for (int f = 0; f < gui::kImageFormatCount; ++f) {
            how.format = static_cast<gui::ImageFormat>(f);
            QByteArray source;
            QBuffer b(&source);
            b.open(QIODevice::WriteOnly);
            image.save(&b, "PNG");
            const QByteArray bytes = gui::convert_image(source, how);
            QVERIFY2(!bytes.isEmpty(), gui::image_extension(how.format));
            QBuffer in(const_cast<QByteArray*>(&bytes));
            in.open(QIODevice::ReadOnly);
            QImageReader reader(&in);
            const QImage back = reader.read();
            QVERIFY2(!back.isNull(), gui::image_extension(how.format));
            QCOMPARE(back.size(), QSize(14, 24));
            if (how.format != gui::ImageFormat::Jpeg)
                QCOMPARE(QColor(back.pixel(2, 2)), QColor(Qt::red));
            if (how.format == gui::ImageFormat::Gif) {
                QVERIFY(bytes.startsWith("GIF8"));
                QCOMPARE(static_cast<unsigned char>(bytes[6]), 14u);  // logical screen width
                QCOMPARE(static_cast<unsigned char>(bytes[8]), 24u);  // and height
                QVERIFY(bytes.endsWith(';'));
            }
        }
        QVERIFY(gui::convert_image("not a picture", how).isEmpty());
    }

    // The native size from either BMP header; a device icon whose file-size
    // and image-size fields are wrong still loads (Qt's reader passes over
    // those fields itself; the repair is the fallback for what it refuses).
    void bitmapHeadersAreReadAndRepaired() {
        QCOMPARE(gui::bmp_header_size(tiny_bmp(false)), std::optional<QSize>(QSize(3, 2)));
        QCOMPARE(gui::bmp_header_size(tiny_bmp(true)), std::optional<QSize>(QSize(3, 2)));
        QCOMPARE(gui::bmp_header_size("BM"), std::optional<QSize>());
        QByteArray broken = tiny_bmp(false);
        // A file size far beyond the file and a wrong image size.
        broken[2] = static_cast<char>(0xFF);
        broken[3] = static_cast<char>(0xFF);
        broken[4] = static_cast<char>(0x7F);
        broken[34] = static_cast<char>(0xFF);
        broken[35] = static_cast<char>(0xFF);
        broken[36] = static_cast<char>(0x7F);
        const QImage icon = gui::load_device_bitmap(broken);
        QCOMPARE(icon.size(), QSize(3, 2));
        QCOMPARE(QColor(icon.pixel(1, 1)), QColor(Qt::red));
    }

    // The size controls of dialog 6002: percent and pixels, kept proportions,
    // the settings clamped, the ranges checked by OK.
    void dumpDialogSizesFollowTheModes() {
        app::DumpDeviceSettings s;
        s.image_format = 7;
        s.rotate_image = -1;
        ScriptedPrompts prompts;
        gui::DumpDialog dlg(2, {{QStringLiteral("shot1"), QStringLiteral("05/03/2010 14:22")}},
                            QSize(480, 272), s, nullptr);
        QCOMPARE(dlg.format_box()->currentIndex(), 4);
        QCOMPARE(dlg.rotation_box()->currentIndex(), 0);
        QVERIFY(!dlg.width_box()->isEnabled());
        QCOMPARE(dlg.size_label()->text(), QStringLiteral("480 x 272"));
        dlg.specify_size()->setChecked(true);
        dlg.percent_radio()->setChecked(true);
        QCOMPARE(dlg.width_box()->value(), 100);
        dlg.width_box()->setValue(50);
        dlg.height_box()->setValue(50);
        QCOMPARE(dlg.size_label()->text(), QStringLiteral("240 x 136"));
        dlg.pixels_radio()->setChecked(true);
        QCOMPARE(dlg.width_box()->value(), 240);
        QCOMPARE(dlg.height_box()->value(), 136);
        dlg.keep_ratio()->setChecked(true);
        dlg.width_box()->setValue(300);
        QCOMPARE(dlg.height_box()->value(), 170);
        // OK with a folder, a row and a height out of range stays open.
        QTemporaryDir out;
        dlg.folder_edit()->setText(out.path());
        dlg.list()->selectAll();
        dlg.keep_ratio()->setChecked(false);
        dlg.height_box()->setValue(5);
        dlg.accept();
        QCOMPARE(prompts.ids(), std::vector<int>{str::kMsgBadPixels});
        QVERIFY(prompts.seen[0].text.contains(QLatin1String("[16, 4096]")));
        dlg.height_box()->setValue(200);
        dlg.accept();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.request().size, std::optional<QSize>(QSize(300, 200)));
        QCOMPARE(dlg.request().picked, std::vector<int>{0});
        QCOMPARE(dlg.settings().image_width, 300);
        QCOMPARE(gui::timestamp_suffix(QStringLiteral("05/03/2010 14:22")),
                 QStringLiteral("-20100305-1422"));
        QCOMPARE(gui::timestamp_suffix(QStringLiteral("05//03")), QStringLiteral("-0305"));
        QCOMPARE(gui::timestamp_suffix(QStringLiteral("05/03")), QString());
    }

    // Command 1004 against the simulator: the picked screenshots are fetched,
    // scaled to half, turned and written as GIF with the date in their names.
    void dumpsScreenshotsFromTheSimulator() {
        DeviceRig rig(2);
        QVERIFY(rig.open_window());
        Window& w = *rig.window;
        QVERIFY(QTest::qWaitFor([&] { return w.enabled(cmd::kDumpDevice); }, 20000));
        QTemporaryDir out;
        ScriptedPrompts prompts;
        int rows = 0;
        auto seen = when_open<gui::DumpDialog>(&w.win, [&](gui::DumpDialog* dlg) {
            rows = dlg->list()->topLevelItemCount();
            dlg->folder_edit()->setText(out.path());
            dlg->list()->selectAll();
            dlg->findChild<QCheckBox*>(QStringLiteral("appendTimestamp"))->setChecked(true);
            dlg->specify_size()->setChecked(true);
            dlg->percent_radio()->setChecked(true);
            dlg->keep_ratio()->setChecked(true);
            dlg->width_box()->setValue(50);
            dlg->rotation_box()->setCurrentIndex(1);
            dlg->format_box()->setCurrentIndex(1);
            shoot(*dlg, QStringLiteral("dump-dialog"));
            dlg->accept();
        });
        w.win.run_command(cmd::kDumpDevice);
        QVERIFY(*seen);
        QVERIFY(rows > 0);
        QCOMPARE(prompts.ids(), std::vector<int>{str::kMsgFilesConverted});
        const QStringList files = QDir(out.path()).entryList(QDir::Files, QDir::Name);
        QCOMPARE(files.size(), rows);
        for (const QString& f : files) {
            QVERIFY2(f.endsWith(QLatin1String(".gif")) && f.contains(QLatin1Char('-')), qPrintable(f));
            const QByteArray gif = read_file(out.filePath(f));
            QVERIFY(gif.startsWith("GIF8"));
            QCOMPARE(QImage::fromData(gif).size(), QSize(136, 240));
        }
        QVERIFY(prompts.seen[0].text.contains(QString::number(rows)));
    }

    // Command 1003 against the simulator: Favorites first and never
    // deletable, a set deleted after the question, the list read again, and
    // a set opened into the table under its name.
    void opensAndDeletesSetsOnTheSimulator() {
        DeviceRig rig;
        write_file(rig.file(QStringLiteral("Alpha.ov2")), sample_bytes());
        write_file(rig.file(QStringLiteral("Beta.ov2")), sample_bytes());
        write_file(rig.file(QStringLiteral("Beta.ogg")), "sound");
        write_file(rig.file(QStringLiteral("Favorites.ov2")), sample_bytes());
        write_file(rig.file(QStringLiteral("}J+O.ov2")), sample_bytes());
        QVERIFY(rig.open_window());
        Window& w = *rig.window;
        ScriptedPrompts prompts;
        prompts.answers = {PromptAnswer::Ok};
        QStringList first_names;
        QStringList second_names;
        bool favourites_deletable = true;
        auto first = when_open<gui::DeviceListDialog>(&w.win, [&](gui::DeviceListDialog* dlg) {
            for (int r = 0; r < dlg->list()->topLevelItemCount(); ++r)
                first_names << dlg->list()->topLevelItem(r)->text(0);
            dlg->sort_by(0);  // descending: Favorites stays first
            favourites_deletable = dlg->delete_button()->isEnabled();
            for (int r = 0; r < dlg->list()->topLevelItemCount(); ++r) {
                QTreeWidgetItem* item = dlg->list()->topLevelItem(r);
                if (item->text(0) == QLatin1String("Beta")) dlg->list()->setCurrentItem(item);
            }
            QCOMPARE(dlg->list()->currentItem()->text(4), tr_id(str::kDeviceMark));
            dlg->delete_button()->click();
            // The list comes back read anew; Alpha is opened from it.
            when_open<gui::DeviceListDialog>(&w.win, [&](gui::DeviceListDialog* again) {
                for (int r = 0; r < again->list()->topLevelItemCount(); ++r) {
                    QTreeWidgetItem* item = again->list()->topLevelItem(r);
                    second_names << item->text(0);
                    if (item->text(0) == QLatin1String("Alpha")) again->list()->setCurrentItem(item);
                }
                again->ok_button()->click();
            });
        });
        w.win.run_command(cmd::kOpenDevice);
        QVERIFY(*first);
        QCOMPARE(first_names.front(), QStringLiteral("Favorites"));
        QCOMPARE(first_names.mid(1), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta"),
                                                  QString::fromUtf8("中")}));
        QVERIFY(!favourites_deletable);
        QCOMPARE(prompts.ids().front(), str::kMsgDeviceDeleteConfirm);
        QVERIFY(prompts.seen.front().text.endsWith(QLatin1String("ov2 | ogg")));
        QVERIFY(!QFile::exists(rig.file(QStringLiteral("Beta.ov2"))));
        QVERIFY(!QFile::exists(rig.file(QStringLiteral("Beta.ogg"))));
        QVERIFY(!second_names.contains(QStringLiteral("Beta")));
        QCOMPARE(second_names.size(), 3);
        // The set is the document: its name, no file of its own.
        QCOMPARE(w.model()->rowCount(), sample_rows());
        QVERIFY(w.app.file().path.empty());
        QVERIFY(w.title().startsWith(QLatin1String("Alpha")));
        QCOMPARE(prompts.ids().size(), std::size_t{1});
    }

    // Command 1007: a CSV document named Favorites is written as OV2 beside
    // itself and uploaded; more than 96 rows are asked about; a set already
    // on the device is asked about before it is replaced.
    void savesTheDocumentToTheSimulator() {
        DeviceRig rig;
        QVERIFY(rig.open_window());
        Window& w = *rig.window;
        QTemporaryDir dir;
        QByteArray csv;
        for (int i = 0; i < 97; ++i)
            csv += "4." + QByteArray::number(i + 10) + ",52.3,Place " + QByteArray::number(i) + "\n";
        const QString path = dir.filePath(QStringLiteral("Favorites.csv"));
        write_file(path, csv);
        w.open(path);
        QCOMPARE(w.model()->rowCount(), 97);
        ScriptedPrompts prompts;
        // Cancel (the default answer) at the question: nothing is sent.
        w.win.run_command(cmd::kSaveDevice);
        QCOMPARE(prompts.ids(), std::vector<int>{str::kMsgDeviceFavoritesLimit});
        QVERIFY(prompts.seen[0].text.contains(QLatin1String("96")));
        QVERIFY(!QFile::exists(rig.file(QStringLiteral("Favorites.ov2"))));
        for (int pass = 0; pass < 2; ++pass) {
            prompts.seen.clear();
            prompts.answers = {PromptAnswer::Ok, PromptAnswer::Ok};
            unsigned offered = 0;
            auto seen = when_open<gui::RelatedFilesDialog>(&w.win, [&](gui::RelatedFilesDialog* d) {
                for (int k = 0; k < 5; ++k) offered |= d->box(k)->isEnabled() ? 1u << k : 0u;
                d->accept();
            });
            w.win.run_command(cmd::kSaveDevice);
            QVERIFY(*seen);
            QCOMPARE(offered, 1u);
            const std::vector<int> expected =
                pass == 0 ? std::vector<int>{str::kMsgDeviceFavoritesLimit}
                          : std::vector<int>{str::kMsgDeviceFavoritesLimit, str::kMsgOverwriteFiles};
            QCOMPARE(prompts.ids(), expected);
        }
        QVERIFY(prompts.seen[1].text.endsWith(QLatin1String("ov2")));
        const QString beside = dir.filePath(QStringLiteral("Favorites.ov2"));
        QVERIFY(QFile::exists(beside));
        QCOMPARE(read_file(rig.file(QStringLiteral("Favorites.ov2"))), read_file(beside));
    }

    // The device unplugged while dialog 6001 is open: the dialog closes and
    // the command says it cannot reach the device; the commands turn off.
    void deviceGoneWhileTheListIsOpen() {
        DeviceRig rig;
        write_file(rig.file(QStringLiteral("Alpha.ov2")), sample_bytes());
        QVERIFY(rig.open_window());
        Window& w = *rig.window;
        ScriptedPrompts prompts;
        auto seen = when_open<gui::DeviceListDialog>(&w.win, [&](gui::DeviceListDialog*) {
            rig.sim->stop();
        });
        w.win.run_command(cmd::kOpenDevice);
        QVERIFY(*seen);
        QCOMPARE(prompts.ids(), std::vector<int>{str::kMsgDeviceCannotConnect});
        QVERIFY(!w.enabled(cmd::kOpenDevice));
        QCOMPARE(w.model()->rowCount(), 0);
    }

    // A copy working on the device tells the others, which count it as gone
    // until the work is done.
    void otherCopiesHearTheDeviceInUse() {
        DeviceRig rig;
        QVERIFY(rig.open_window());
        gui::MainWindow::Options options;
        options.settings_file = rig.window->win.settings_file();
        options.watch_device = true;
        options.device_channel = rig.config.filePath(QStringLiteral("channel"));
        Window other(options);
        QVERIFY(QTest::qWaitFor([&] { return other.enabled(cmd::kOpenDevice); }, 20000));
        rig.window->win.device_monitor()->set_working(true);
        QVERIFY(QTest::qWaitFor([&] { return !other.enabled(cmd::kOpenDevice); }, 5000));
        QVERIFY(rig.window->enabled(cmd::kOpenDevice));
        rig.window->win.device_monitor()->set_working(false);
        QVERIFY(QTest::qWaitFor([&] { return other.enabled(cmd::kOpenDevice); }, 20000));
    }

    // Dialog 6001 in both languages, its texts fitting (looked at through
    // ORVANE_SCREENSHOTS).
    void listDialogInBothLanguages() {
        DeviceRig rig;
        write_file(rig.file(QStringLiteral("Alpha.ov2")), sample_bytes());
        write_file(rig.file(QStringLiteral("Speed cameras 2010.ov2")), sample_bytes());
        write_file(rig.file(QStringLiteral("Speed cameras 2010.ogg")), "x");
        write_file(rig.file(QStringLiteral("Favorites.ov2")), sample_bytes());
        write_file(rig.file(QStringLiteral("}J+O}O9W.ov2")), sample_bytes());
        QVERIFY(rig.open_window());
        Window& w = *rig.window;
        for (const auto lang : {strings::Language::En, strings::Language::ZhTW}) {
            strings::set_language(lang);
            QString header;
            auto seen = when_open<gui::DeviceListDialog>(&w.win, [&](gui::DeviceListDialog* d) {
                header = d->list()->headerItem()->text(0);
                shoot(*d, lang == strings::Language::En ? QStringLiteral("list-en")
                                                        : QStringLiteral("list-zh"));
                d->reject();
            });
            w.win.run_command(cmd::kOpenDevice);
            QVERIFY(*seen);
            QCOMPARE(header, tr_id(str::kDeviceColName));
        }
        strings::set_language(strings::Language::En);
    }

    // The device dialogs in both languages: every text fits its control
    // (looked at through ORVANE_SCREENSHOTS).
    void dialogTextsFitInBothLanguages() {
        QTemporaryDir dir;
        write_file(dir.filePath(QStringLiteral("Set.ov2")), "x");
        write_file(dir.filePath(QStringLiteral("Set.bmp")), "x");
        for (const auto lang : {strings::Language::En, strings::Language::ZhTW}) {
            strings::set_language(lang);
            const QString suffix = lang == strings::Language::En ? QStringLiteral("-en") : QStringLiteral("-zh");
            gui::NameLookupDialog lookup(nullptr);
            gui::RenameFolderDialog rename(nullptr);
            gui::RelatedFilesDialog related(dir.filePath(QStringLiteral("Set.ov2")), nullptr);
            gui::DumpDialog dump(1, {{QStringLiteral("screen0001"), QString()}}, QSize(480, 272),
                                 app::DumpDeviceSettings(), nullptr);
            const std::pair<QDialog*, const char*> dialogs[] = {
                {&lookup, "lookup"}, {&rename, "rename"}, {&related, "related"}, {&dump, "dump"}};
            for (const auto& [dlg, name] : dialogs) {
                dlg->show();
                QVERIFY(QTest::qWaitForWindowExposed(dlg));
                for (QWidget* child : dlg->findChildren<QWidget*>()) {
                    const bool texty = qobject_cast<QLabel*>(child) ||
                                       qobject_cast<QAbstractButton*>(child);
                    if (!texty || !child->isVisible()) continue;
                    QVERIFY2(child->width() >= child->minimumSizeHint().width(),
                             qPrintable(QString::fromLatin1(name) + ": " + child->objectName()));
                }
                shoot(*dlg, QString::fromLatin1(name) + suffix);
                dlg->hide();
            }
            QVERIFY(related.box(1)->isEnabled());
            QVERIFY(!related.box(2)->isEnabled());
        }
        strings::set_language(strings::Language::En);
    }

    private:
    static QString tr_id(int id) { return QString::fromStdString(strings::text(id)); }
};

QTEST_MAIN(DeviceTest)
#include "device_test.moc"
