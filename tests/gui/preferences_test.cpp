// The preferences dialog (command 1057) in the window: every option it
// changes reaches the window, the table, the menus or the settings the core
// consults; the two number fields report values out of range and keep the
// dialog open; the dependent controls follow their boxes; the region list
// names the map regions; the dialog's texts fit in both languages.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <functional>

#include "app/preferences.h"
#include "gui/preferences_dialog.h"
#include "gui/qt_text.h"
#include "gui/window_effects.h"
#include "map/map_region.h"

#include "window_fixture.h"

using app::Flag;

namespace {

using Edit = std::function<void(gui::PreferencesDialog&)>;

// Runs command 1057, lets `edit` work on the dialog while it is open and
// presses OK (when `ok`) or Cancel. False when the dialog did not open.
bool with_preferences(Window& w, const Edit& edit, bool ok = true) {
    bool found = false;
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* dlg = qobject_cast<gui::PreferencesDialog*>(modal);
        found = dlg != nullptr;
        if (!dlg) {
            if (modal) modal->close();
            return;
        }
        edit(*dlg);
        if (!dlg->isVisible()) return;
        if (ok) {
            QTest::mouseClick(dlg->findChild<QPushButton*>(QStringLiteral("okButton")),
                              Qt::LeftButton);
        } else {
            dlg->reject();
        }
    });
    w.win.run_command(cmd::kPreferences);
    return found;
}

void click(QCheckBox* box) {
    QVERIFY(box->isEnabled());
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(6, box->height() / 2));
}

void type_into(gui::UpDownEdit* field, const QString& text) {
    field->edit()->selectAll();
    QTest::keyClick(field->edit(), Qt::Key_Delete);
    QTest::keyClicks(field->edit(), text);
}

QStringList coordinate_texts(Window& w) {
    return column_texts(w, table::kColLatitude) + column_texts(w, table::kColLongitude);
}

}  // namespace

class PreferencesTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void init() { strings::set_language(strings::Language::En); }

    // Each option changed alone through the dialog: the window shows the
    // change (or the core's settings hold it for the next time they are
    // consulted), and the flag's menu item follows.
    void eachOptionReachesTheWindow() {
        struct Case {
            Flag flag;
            std::function<void(Window&)> setup;  // may be empty
            std::function<bool(Window&)> shown;  // the window's state of the option
        };
        const auto none = std::function<void(Window&)>();
        const auto stored = [](Flag f) {
            return [f](Window& w) { return w.app.settings().flag(f); };
        };
        const auto distance_shown = [](Window& w) {
            if (!w.app.table().show_distance()) w.win.run_command(cmd::kShowDistance);
        };
        const Case cases[] = {
            {Flag::ShowMenuBar, none, [](Window& w) { return w.win.menuBar()->isVisible(); }},
            {Flag::ShowToolbar, none, [](Window& w) { return w.win.tool_bar()->isVisible(); }},
            {Flag::LargeToolbar, none, [](Window& w) { return w.win.tool_bar()->large(); }},
            {Flag::WrapToolbar, none, [](Window& w) { return w.win.tool_bar()->wrap(); }},
            {Flag::LngFirst, none,
             [](Window& w) {
                 const QHeaderView* h = w.view()->horizontalHeader();
                 return h->visualIndex(table::kColLongitude) < h->visualIndex(table::kColLatitude);
             }},
            {Flag::DmsFormat, none,
             [](Window& w) { return w.cell(0, table::kColLatitude).contains(QChar(0xB0)); }},
            {Flag::CompassDirection, none,
             [](Window& w) {
                 const QString t = w.cell(0, table::kColLatitude);
                 return t.contains(QLatin1Char('N')) || t.contains(QLatin1Char('S'));
             }},
            // Switched on, the columns are fitted at once.
            {Flag::AutoColumn,
             [](Window& w) {
                 w.app.settings().set_flag(Flag::AutoColumn, false);
                 w.view()->setColumnWidth(table::kColName, 4);
             },
             [](Window& w) { return w.view()->columnWidth(table::kColName) > 4; }},
            {Flag::ShowDistance, none,
             [](Window& w) { return !w.view()->isColumnHidden(table::kColDistance); }},
            {Flag::MetricUnit, distance_shown,
             [](Window& w) {
                 const QString t = column_texts(w, table::kColDistance).join(QString());
                 return !t.contains(QStringLiteral("mi")) && !t.contains(QStringLiteral("ft"));
             }},
            {Flag::RecentFile, none, [](Window& w) { return !w.win.recent_actions().empty(); }},
            {Flag::FadeWindow, none, [](Window&) { return gui::fade_enabled(); }},
            {Flag::ShowStatusBar, none, [](Window& w) { return w.win.status()->isVisible(); }},
            {Flag::SignalMark, none, [](Window& w) { return w.app.format_options().signal_mark; }},
            {Flag::OptimisePoi, none, [](Window& w) { return w.app.format_options().optimise; }},
            {Flag::CheckName, none, [](Window& w) { return w.app.edit_options().check_name; }},
            {Flag::AutoBp, distance_shown, stored(Flag::AutoBp)},
            {Flag::OpenLast, none, stored(Flag::OpenLast)},
            {Flag::TranslateName, none, stored(Flag::TranslateName)},
            {Flag::BackupFile, none, stored(Flag::BackupFile)},
            {Flag::GoogleMapsCookie, none, stored(Flag::GoogleMapsCookie)},
            {Flag::GoogleMapsMemo, none, stored(Flag::GoogleMapsMemo)},
            {Flag::GoogleMapsRoute, none, stored(Flag::GoogleMapsRoute)},
        };
        for (const Case& c : cases) {
            const QByteArray what(app::flag_key(c.flag).data(),
                                  static_cast<int>(app::flag_key(c.flag).size()));
            Window w;
            w.open(kSample);
            if (c.setup) c.setup(w);
            w.win.refresh_now();
            const bool before = w.app.settings().flag(c.flag);
            QVERIFY2(c.shown(w) == before, what.constData());
            const int restarts = w.win.auto_save_restarts();
            QVERIFY(with_preferences(w, [&](gui::PreferencesDialog& d) { click(d.option(c.flag)); }));
            QApplication::processEvents();
            QVERIFY2(w.app.settings().flag(c.flag) == !before, what.constData());
            QVERIFY2(c.shown(w) == !before, what.constData());
            if (const int id = app::toggle_command(c.flag)) {
                w.win.update_command_states();
                QVERIFY2(w.win.action(id)->isChecked() == !before, what.constData());
            }
            QCOMPARE(w.win.auto_save_restarts() - restarts, c.flag == Flag::BackupFile ? 1 : 0);
        }
        gui::set_fade_settings(nullptr);
    }

    // Changing only the coordinate notation rewrites every coordinate as the
    // menu command does, as one change of the display (no undo step).
    void dmsChangeRewritesCoordinatesAsTheCommandDoes() {
        QStringList by_command;
        QStringList before;
        {
            Window w;
            w.open(kSample);
            before = coordinate_texts(w);
            w.win.run_command(cmd::kDmsFormat);
            by_command = coordinate_texts(w);
        }
        Window w;
        w.open(kSample);
        QVERIFY(with_preferences(
            w, [](gui::PreferencesDialog& d) { click(d.option(Flag::DmsFormat)); }));
        QCOMPARE(coordinate_texts(w), by_command);
        QVERIFY(by_command != before);
        QVERIFY(!w.app.doc().can_undo());
    }

    // A count or an interval out of range is reported (only while its box is
    // checked) and keeps the dialog open with the text selected in the
    // focused field; a good value closes it and is stored.
    void rangeMessagesKeepTheDialogOpen() {
        struct Case {
            const char* what;
            bool interval;  // else the file count
            bool box_on;
            const char* text;
            int message;  // 0: accepted
            int stored;   // the value afterwards
        };
        const Case cases[] = {
            {"count 0", false, true, "0", str::kMsgBadFileCount, 7},
            {"count empty", false, true, "", str::kMsgBadFileCount, 7},
            {"count 9", false, true, "9", 0, 9},
            {"count 1", false, true, "1", 0, 1},
            {"count 0 with the list off", false, false, "0", 0, 7},
            {"interval 0", true, true, "0", str::kMsgBadBackupInterval, 10},
            {"interval 00", true, true, "00", str::kMsgBadBackupInterval, 10},
            {"interval empty", true, true, "", str::kMsgBadBackupInterval, 10},
            {"interval 99", true, true, "99", 0, 99},
            {"interval 0 with auto-save off", true, false, "0", 0, 10},
        };
        for (const Case& c : cases) {
            Window w;
            ScriptedPrompts prompts;
            const Flag box = c.interval ? Flag::BackupFile : Flag::RecentFile;
            bool stayed = false;
            bool focused = false;
            QString selected;
            QVERIFY(with_preferences(w, [&](gui::PreferencesDialog& d) {
                gui::UpDownEdit* field = c.interval ? d.backup_interval() : d.file_count();
                type_into(field, QString::fromLatin1(c.text));
                QCOMPARE(field->text(), QString::fromLatin1(c.text));
                if (!c.box_on) click(d.option(box));
                QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("okButton")),
                                  Qt::LeftButton);
                stayed = d.isVisible();
                focused = d.focusWidget() == field;
                selected = field->edit()->selectedText();
                if (stayed) d.reject();
            }));
            QVERIFY2(stayed == (c.message != 0), c.what);
            if (c.message != 0) {
                QCOMPARE(prompts.ids(), std::vector<int>{c.message});
                QCOMPARE(prompts.seen[0].icon, gui::PromptIcon::Information);
                QVERIFY2(focused, c.what);
                QCOMPARE(selected, QString::fromLatin1(c.text));
            } else {
                QVERIFY2(prompts.seen.empty(), c.what);
                QCOMPARE(w.app.settings().flag(box), c.box_on);
            }
            const app::Settings& s = w.app.settings();
            QCOMPARE(c.interval ? s.backup_interval : s.file_count, c.stored);
        }
    }

    // A smaller count takes the File menu's extra recent files away at once.
    void smallerCountShortensTheRecentMenu() {
        Window w;
        ScriptedPrompts prompts;  // the phonebook's row without a name is reported
        w.app.settings().recent.clear();
        const QString sample = QFileInfo(kSample).absoluteFilePath();
        w.open(kPhonebook);
        w.open(sample);
        w.open(kPhonebook);
        QCOMPARE(int(w.win.recent_actions().size()), 2);
        QVERIFY(with_preferences(w, [](gui::PreferencesDialog& d) {
            type_into(d.file_count(), QStringLiteral("1"));
        }));
        QCOMPARE(int(w.win.recent_actions().size()), 1);
        QCOMPARE(w.app.settings().recent.size(), std::size_t(1));
    }

    // The controls that depend on a box follow it at once; the distance box
    // is off for a phonebook, the shading box always (rows are not shaded in
    // this look); Cancel changes nothing.
    void dependentControlsFollowTheirBoxes() {
        Window w;
        ScriptedPrompts prompts;  // the phonebook's row without a name is reported
        const app::Preferences before = app::preferences_of(w.app.settings());
        QVERIFY(with_preferences(
            w,
            [](gui::PreferencesDialog& d) {
                const auto enabled = [&d](Flag f) { return d.option(f)->isEnabled(); };
                QVERIFY(enabled(Flag::LargeToolbar) && enabled(Flag::WrapToolbar));
                click(d.option(Flag::ShowToolbar));
                QVERIFY(!enabled(Flag::LargeToolbar) && !enabled(Flag::WrapToolbar));
                click(d.option(Flag::ShowToolbar));
                QVERIFY(enabled(Flag::LargeToolbar) && enabled(Flag::WrapToolbar));

                QVERIFY(!d.option(Flag::ShowDistance)->isChecked() && !enabled(Flag::AutoBp));
                click(d.option(Flag::ShowDistance));
                QVERIFY(enabled(Flag::AutoBp));

                QVERIFY(d.file_count()->isEnabled() && enabled(Flag::OpenLast));
                click(d.option(Flag::RecentFile));
                QVERIFY(!d.file_count()->isEnabled() && !enabled(Flag::OpenLast));

                QVERIFY(d.backup_interval()->isEnabled());
                click(d.option(Flag::BackupFile));
                QVERIFY(!d.backup_interval()->isEnabled());

                QVERIFY(!enabled(Flag::ShadeTable));
                QVERIFY(enabled(Flag::ShowDistance));
            },
            false));
        QVERIFY(app::preferences_of(w.app.settings()) == before);

        w.open(kPhonebook);
        QVERIFY(with_preferences(
            w, [](gui::PreferencesDialog& d) { QVERIFY(!d.option(Flag::ShowDistance)->isEnabled()); },
            false));
    }

    // The region list names the nine map regions; the chosen one is stored.
    void regionListNamesTheMapRegions() {
        Window w;
        QStringList names;
        int shown = -1;
        QVERIFY(with_preferences(w, [&](gui::PreferencesDialog& d) {
            for (int i = 0; i < d.region()->count(); ++i) names << d.region()->itemText(i);
            shown = d.region()->currentIndex();
            d.region()->setCurrentIndex(7);
        }));
        QStringList expected;
        for (const map::MapRegion& r : map::map_regions()) expected << gui::tr_id(r.name_id);
        QCOMPARE(names, expected);
        QCOMPARE(shown, 0);
        QCOMPARE(w.app.settings().google_maps_lang, 7);
    }

    // Every text of the dialog fits its control in both languages. With
    // ORVANE_SCREENSHOTS set to a folder the dialog is also saved there as
    // preferences-<language>.png.
    void textsFitInBothLanguages() {
        for (const auto lang : {strings::Language::ZhTW, strings::Language::En}) {
            strings::set_language(lang);
            gui::PreferencesDialog d(app::preferences_of(app::Settings()), false);
            d.show();
            QVERIFY(QTest::qWaitForWindowExposed(&d));
            for (QCheckBox* box : d.findChildren<QCheckBox*>())
                QVERIFY2(box->width() >= box->sizeHint().width(), qPrintable(box->text()));
            for (QLabel* label : d.findChildren<QLabel*>())
                QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
            for (QGroupBox* group : d.findChildren<QGroupBox*>())
                QVERIFY2(group->width() >= group->minimumSizeHint().width(), qPrintable(group->title()));
            QVERIFY(d.region()->width() >= d.region()->sizeHint().width());
            QVERIFY(d.file_count()->width() >= d.file_count()->sizeHint().width());
            shoot(d, lang == strings::Language::ZhTW ? QStringLiteral("preferences-zh_TW")
                                                     : QStringLiteral("preferences-en"));
            d.reject();
        }
    }
};

QTEST_MAIN(PreferencesTest)
#include "preferences_test.moc"
