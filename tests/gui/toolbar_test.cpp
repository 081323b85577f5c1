// The toolbar's colour (command 1052) and its chevron: OK in the colour
// dialog colours the toolbar and writes the colour and the 16 custom colours
// to the settings file, with Apply right of Cancel; in one row the chevron
// shows only when buttons are cut off, and its menu lists exactly those
// buttons, separators included.
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QPushButton>

#include "window_fixture.h"

namespace {

QColor from_bgr(std::uint32_t c) {
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// The items of the chevron's menu: their texts, "-" for a separator.
QStringList chevron_menu(gui::ToolBar& bar) {
    QStringList items;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        for (QAction* a : menu->actions()) items << (a->isSeparator() ? QStringLiteral("-") : a->text());
        menu->close();
    });
    bar.chevron()->click();
    return items;
}

}  // namespace

class ToolbarTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void init() { strings::set_language(strings::Language::En); }

    // OK takes the chosen colour for the toolbar and writes it with the
    // custom colours; Apply sits right of Cancel, as wide as OK.
    void colourOkWritesColourAndCustomColours() {
        QTemporaryDir dir;
        const std::filesystem::path ini = dir.filePath(QStringLiteral("orvane.ini")).toStdString();
        gui::MainWindow::Options options;
        options.settings_file = ini;
        Window w(options);
        const QColor chosen(0x20, 0x40, 0x60);
        const QColor custom(0x0A, 0x0B, 0x0C);
        bool found = false;
        bool apply_right_of_cancel = false;
        bool apply_as_wide_as_ok = false;
        QTimer::singleShot(0, [&] {
            auto* dlg = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
            found = dlg != nullptr;
            if (!dlg) return;
            auto* box = dlg->findChild<QDialogButtonBox*>();
            QPushButton* apply = dlg->findChild<QPushButton*>(QStringLiteral("applyButton"));
            QPushButton* ok = box->button(QDialogButtonBox::Ok);
            QPushButton* cancel = box->button(QDialogButtonBox::Cancel);
            if (apply && ok && cancel) {
                apply_right_of_cancel = apply->geometry().left() > cancel->geometry().right();
                apply_as_wide_as_ok = apply->width() == ok->width();
            }
            QColorDialog::setCustomColor(3, custom);
            dlg->setCurrentColor(chosen);
            dlg->accept();
        });
        w.win.run_command(cmd::kToolbarBackground);
        QVERIFY(found);
        QVERIFY(apply_right_of_cancel);
        QVERIFY(apply_as_wide_as_ok);
        QCOMPARE(w.win.tool_bar()->background(), chosen);
        base::IniStore store;
        QVERIFY(store.load_file(ini));
        QCOMPARE(from_bgr(std::uint32_t(store.read_int("Options", "Toolbar Bkgnd", 0))), chosen);
        QCOMPARE(from_bgr(std::uint32_t(store.read_int("Options", "Toolbar Bkgnd 3", 0))), custom);
        // The next start reads them back.
        app::Settings again;
        again.read(store);
        QCOMPARE(from_bgr(again.custom_colours[3]), custom);
    }

    // In one row, buttons that fit the whole width all show without a
    // chevron; one pixel less cuts the last button off and the chevron's
    // menu offers exactly the buttons cut off.
    void chevronOnlyForButtonsCutOff() {
        QAction alpha(QStringLiteral("&Alpha"));
        QAction beta(QStringLiteral("B&eta\tCtrl+B"));
        QAction gamma(QStringLiteral("Gamma(&G)..."));
        QAction delta(QStringLiteral("&Delta"));
        gamma.setEnabled(false);
        gui::ToolBar bar;
        bar.set_actions({&alpha, &beta, nullptr, &gamma, nullptr, &delta});
        bar.set_wrap(false);
        bar.resize(800, 60);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        const int needed = bar.button_for(&delta)->geometry().right() + 1;
        struct Case {
            int width;
            std::vector<QAction*> hidden;
            QStringList menu;
        };
        const Case cases[] = {
            {needed + 20, {}, {}},
            {needed, {}, {}},
            {needed - 1, {&delta}, {QStringLiteral("Delta")}},
            {needed - 60,
             {&gamma, nullptr, &delta},
             {QStringLiteral("Gamma..."), QStringLiteral("-"), QStringLiteral("Delta")}},
        };
        for (const Case& c : cases) {
            bar.resize(c.width, bar.height());
            QApplication::processEvents();
            QCOMPARE(bar.width(), c.width);
            QCOMPARE(bar.hidden_actions(), c.hidden);
            QCOMPARE(bar.chevron()->isVisible(), !c.hidden.empty());
            if (c.hidden.empty()) continue;
            QVERIFY(bar.chevron()->geometry().right() < c.width);
            QCOMPARE(chevron_menu(bar), c.menu);
        }
    }
};

QTEST_MAIN(ToolbarTest)
#include "toolbar_test.moc"
