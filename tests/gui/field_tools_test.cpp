// Merge fields, clear fields and adjust coordinates from the window: the
// dialogs' controls follow the choices and the list, and each command
// changes the table as one undo step.
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <algorithm>

#include "gui/field_dialogs.h"
#include "gui/qt_text.h"
#include "table/coord_text.h"
#include "tools/merge_fields.h"
#include "window_fixture.h"

namespace {

// Answers the next modal dialog of type D named `name`: `fill` works its
// controls (and accepts or rejects it). Returns the flag that tells it was seen.
template <class D>
std::shared_ptr<bool> answer_dialog(QObject* context, const char* name,
                                    std::function<void(D*)> fill) {
    auto seen = std::make_shared<bool>(false);
    auto* timer = new QTimer(context);
    timer->setInterval(10);
    const QString wanted = QString::fromLatin1(name);
    QObject::connect(timer, &QTimer::timeout, context, [timer, seen, fill, wanted] {
        auto* dlg = qobject_cast<D*>(QApplication::activeModalWidget());
        if (!dlg || dlg->objectName() != wanted) return;
        timer->stop();
        timer->deleteLater();
        *seen = true;
        fill(dlg);
    });
    timer->start();
    return seen;
}

template <class W>
W* child(QWidget* dlg, const char* name) {
    W* w = dlg->findChild<W*>(QString::fromLatin1(name));
    if (!w) qWarning("no control %s", name);
    return w;
}

std::vector<table::PoiFields> rows_of(Window& w) {
    std::vector<table::PoiFields> out;
    for (const table::PoiRow& r : w.app.table().rows()) out.push_back(r.fields);
    return out;
}

}  // namespace

class FieldToolsTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // Name prefix, serial suffix: the edit offers "01", takes digits only,
    // and OK follows the allowed combinations. Every name gets its number.
    void mergesASerialSuffixThroughTheDialog() {
        Window w;
        w.open(kSample);
        w.win.run_command(cmd::kSelectAll);
        const QStringList names = column_texts(w, table::kColName);
        const int n = names.size();
        QVERIFY(n >= 10);
        QVERIFY(!w.app.dirty());

        bool checked = false;
        auto seen = answer_dialog<gui::MergeFieldsDialog>(
            &w.win, "mergeFieldsDialog", [&](gui::MergeFieldsDialog* dlg) {
                auto* prefix = child<QComboBox>(dlg, "prefix");
                auto* suffix = child<QComboBox>(dlg, "suffix");
                auto* prefix_edit = child<QLineEdit>(dlg, "prefixText");
                auto* suffix_edit = child<QLineEdit>(dlg, "suffixText");
                auto* ok = child<QPushButton>(dlg, "okButton");
                // Text before the name; no text typed yet.
                QCOMPARE(prefix->currentIndex(), 0);
                QCOMPARE(suffix->currentIndex(), 0);
                QVERIFY(prefix_edit->isEnabled());
                QVERIFY(!suffix_edit->isEnabled());
                QVERIFY(!ok->isEnabled());
                QTest::keyClicks(prefix_edit, "x");
                QVERIFY(ok->isEnabled());
                // Name before name is not offered.
                prefix->setCurrentIndex(2);
                QVERIFY(!prefix_edit->isEnabled());
                QVERIFY(prefix_edit->text().isEmpty());
                QVERIFY(!ok->isEnabled());
                suffix->setCurrentIndex(4);
                QCOMPARE(suffix_edit->text(), QStringLiteral("01"));
                QVERIFY(suffix_edit->isEnabled());
                QCOMPARE(suffix_edit->maxLength(), 9);
                QVERIFY(ok->isEnabled());
                suffix_edit->clear();
                QVERIFY(!ok->isEnabled());
                QTest::keyClicks(suffix_edit, "0a1");
                QCOMPARE(suffix_edit->text(), QStringLiteral("01"));
                QVERIFY(ok->isEnabled());
                checked = true;
                QTest::mouseClick(ok, Qt::LeftButton);
            });
        w.win.run_command(cmd::kMergeFields);
        QVERIFY(*seen);
        QVERIFY(checked);

        const int width = tools::serial_width(u"01", static_cast<std::size_t>(n));
        for (int r = 0; r < n; ++r) {
            const QString number =
                gui::qs(tools::serial_text(static_cast<std::uint64_t>(r + 1), width));
            QCOMPARE(w.cell(r, table::kColName), names[r] + number);
        }
        QVERIFY(w.app.dirty());
        w.win.run_command(cmd::kUndo);
        QCOMPARE(column_texts(w, table::kColName), names);
        QVERIFY(!w.app.dirty());
    }

    // Every row moves by at most two units per axis; the cells show the
    // degrees-minutes-seconds notation when it is on; undo puts every row back.
    void adjustsCoordinatesThroughItsCommand() {
        Window w;
        w.open(kSample);
        w.win.run_command(cmd::kDmsFormat);
        w.win.run_command(cmd::kSelectAll);
        const auto before = rows_of(w);
        QVERIFY(w.enabled(cmd::kAdjustCoordinates));
        w.win.run_command(cmd::kAdjustCoordinates);
        const auto after = rows_of(w);
        QCOMPARE(after.size(), before.size());
        int moved = 0;
        for (std::size_t r = 0; r < before.size(); ++r) {
            if (before[r].lon == table::kNoCoord || before[r].lat == table::kNoCoord) {
                // A row without both coordinates is left alone.
                QVERIFY(after[r] == before[r]);
                continue;
            }
            QCOMPARE(after[r].text, before[r].text);
            QVERIFY(std::abs(after[r].lon - before[r].lon) <= 2);
            QVERIFY(std::abs(after[r].lat - before[r].lat) <= 2);
            if (after[r] != before[r]) ++moved;
            const QString shown = w.cell(static_cast<int>(r), table::kColLongitude);
            QVERIFY2(shown.contains(QChar(0x00B0)), qPrintable(shown));
            QCOMPARE(table::read_cell_units(gui::u16(shown), w.app.notation()), after[r].lon);
        }
        // Every row left in place would be one chance in 25 per row.
        QVERIFY(moved > 0);
        QVERIFY(w.app.dirty());
        w.win.run_command(cmd::kUndo);
        QVERIFY(rows_of(w) == before);
        QVERIFY(!w.app.dirty());
    }

    // In a phonebook only the phone and memo boxes are offered; OK waits for
    // a tick; the ticked field is emptied in every row.
    void clearDialogFollowsTheList() {
        ScriptedPrompts prompts;  // the nameless row of the file is reported
        Window w;
        w.open(kPhonebook);
        QCOMPARE(w.app.table().kind(), table::TableKind::Phonebook);
        w.app.table().select_all(false);
        const QStringList memos = column_texts(w, table::kColMemo);
        auto seen = answer_dialog<
            gui::ClearFieldsDialog>(&w.win, "clearFieldsDialog", [&](gui::ClearFieldsDialog* dlg) {
            for (const char* name : {"leadingSerial", "trailingSerial", "longitude", "latitude"})
                QVERIFY2(!child<QCheckBox>(dlg, name)->isEnabled(), name);
            auto* phone = child<QCheckBox>(dlg, "phone");
            auto* ok = child<QPushButton>(dlg, "okButton");
            QVERIFY(phone->isEnabled());
            QVERIFY(!ok->isEnabled());
            phone->setChecked(true);
            QVERIFY(ok->isEnabled());
            QTest::mouseClick(ok, Qt::LeftButton);
        });
        w.win.run_command(cmd::kClearFields);
        QVERIFY(*seen);
        for (const QString& phone : column_texts(w, table::kColPhone)) QVERIFY(phone.isEmpty());
        QCOMPARE(column_texts(w, table::kColMemo), memos);
        QVERIFY(w.app.dirty());
    }
    // The header menu's clear commands act on the column it was opened on:
    // the addresses only from the memo column, the whole column from the
    // others too; one undo step each.
    void headerMenuClearsAColumnAndTheAddresses() {
        Window w;
        w.open(kSample);
        w.app.doc().begin_command();
        w.app.doc().set_text(1, table::kColMemo, u"Tower => 7 Road");
        const QStringList phones = column_texts(w, table::kColPhone);
        QVERIFY(std::any_of(phones.begin(), phones.end(),
                            [](const QString& p) { return !p.isEmpty(); }));

        w.app.doc().set_current_column(table::kColPhone);
        QVERIFY(!w.enabled(cmd::kClearMemoColumn));
        QVERIFY(w.enabled(cmd::kClearColumn));
        w.app.doc().set_current_column(table::kColMemo);
        QVERIFY(w.enabled(cmd::kClearMemoColumn));
        w.win.action(cmd::kClearMemoColumn)->trigger();
        QCOMPARE(w.cell(1, table::kColMemo), QStringLiteral("Tower"));

        w.app.doc().set_current_column(table::kColPhone);
        w.win.action(cmd::kClearColumn)->trigger();
        for (const QString& phone : column_texts(w, table::kColPhone)) QVERIFY(phone.isEmpty());
        w.win.run_command(cmd::kUndo);
        QCOMPARE(column_texts(w, table::kColPhone), phones);
        QCOMPARE(w.cell(1, table::kColMemo), QStringLiteral("Tower"));
    }
};

QTEST_MAIN(FieldToolsTest)
#include "field_tools_test.moc"
