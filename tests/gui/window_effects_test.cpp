// Fading and centring of the program's windows. The alpha values are caught
// where the fades set them, so the tests do not depend on whether the
// platform plugin can show translucent windows.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <vector>

#include "app/settings.h"
#include "base/string_ids.h"
#include "base/strings.h"
#include "gui/about_dialog.h"
#include "gui/icons.h"
#include "gui/prompts.h"
#include "gui/window_effects.h"

using namespace orv;

namespace {

// Records every alpha value a fade sets, per window.
struct OpacityRecorder {
    std::vector<std::pair<QWidget*, int>> calls;
    OpacityRecorder() {
        // Every alpha a fade sets lands here instead of on the window, so the recorded steps are
        // the same whether or not the platform plugin can show translucent windows.
        gui::set_opacity_setter([this](QWidget* w, int alpha) { calls.emplace_back(w, alpha); });
    }
    // Removes the hook so that no later fade writes into a recorder that no longer exists.
    ~OpacityRecorder() { gui::set_opacity_setter(nullptr); }
    // Keeps only this window's values, in the order they were set, so fades of other windows
    // cannot mix into the sequence.
    std::vector<int> alphas(const QWidget* w) const {
        std::vector<int> out;
        for (const auto& [window, a] : calls)
            if (window == w) out.push_back(a);
        return out;
    }
};

// `a` is taken by value, so the caller's vector stays as it was; used to build the full fade-in
// followed by fade-out sequence.
std::vector<int> concat(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

class WindowEffectsTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() {
        strings::set_language(strings::Language::En);
        gui::init_icons();
    }
    // Each fading test hands over a pointer to its own local `Settings`; clearing it keeps a
    // dangling pointer out of the next test.
    void cleanup() { gui::set_fade_settings(nullptr); }

    void stepsOfTheFades() {
        // The fade-in rises by 16 from 0 and ends on the target alpha itself, here 243 after 240.
        const std::vector<int> to_dialog = {0,   16,  32,  48,  64,  80,  96,  112, 128,
                                            144, 160, 176, 192, 208, 224, 240, 243};
        QCOMPARE(gui::fade_in_steps(gui::kDialogAlpha), to_dialog);
        std::vector<int> to_main = to_dialog;
        // The main window's fade differs only in its last step, which ends fully opaque at 255.
        to_main.back() = 255;
        QCOMPARE(gui::fade_in_steps(gui::kMainWindowAlpha), to_main);
        // The fade-out falls by 16 from 243 down to 3 and then ends on 0.
        const std::vector<int> out = {243, 227, 211, 195, 179, 163, 147, 131, 115,
                                      99,  83,  67,  51,  35,  19,  3,   0};
        QCOMPARE(gui::fade_out_steps(), out);
    }

    void centredInsideTheWorkArea_data() {
        QTest::addColumn<QRect>("owner");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("expected");
        // Work area: (0, 30) to (1280, 1000).
        QTest::newRow("centred") << QRect(200, 200, 600, 400) << QSize(200, 100)
                                 << QPoint(400, 350);
        // Each expected point sits 7 pixels inside the work area: (0, 30) becomes (7, 37); on the
        // right, 1280 - 200 - 7 = 1073, and below, 1000 - 100 - 7 = 893.
        QTest::newRow("owner off the left and top")
            << QRect(-500, -300, 400, 400) << QSize(200, 100) << QPoint(7, 37);
        QTest::newRow("owner off the right and bottom")
            << QRect(1200, 900, 400, 400) << QSize(200, 100) << QPoint(1073, 893);
        QTest::newRow("larger than the area keeps its top left on it")
            << QRect(0, 30, 1280, 970) << QSize(1400, 1100) << QPoint(7, 37);
    }
    void centredInsideTheWorkArea() {
        QFETCH(QRect, owner);
        QFETCH(QSize, size);
        QFETCH(QPoint, expected);
        // For the centred row, x = 200 + (600 - 200) / 2 = 400 and y = 200 + (400 - 100) / 2 =
        // 350.
        QCOMPARE(gui::centred_position(owner, size, QRect(0, 30, 1280, 970)), expected);
    }

    // With "Fade Window" on, a message box fades in to 243 and out to 0.
    void messageBoxFadesInAndOut() {
        app::Settings settings;
        settings.set_flag(app::Flag::FadeWindow, true);
        gui::set_fade_settings(&settings);
        OpacityRecorder rec;
        QWidget owner;
        owner.resize(500, 400);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));

        QMessageBox* seen = nullptr;
        std::vector<int> at_close;
        // Clicks OK once the box has faded in completely.
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Waits until the box's last recorded alpha is the dialog alpha, meaning its fade-in
            // has finished, before clicking.
            if (!box || rec.alphas(box).empty() || rec.alphas(box).back() != gui::kDialogAlpha)
                return;
            poll.stop();
            seen = box;
            // Copies the values before the click, so this can be checked against the full fade-in
            // without the fade-out's values.
            at_close = rec.alphas(box);
            box->buttons().front()->click();
        });
        poll.start(10);
        // The checks that follow rely on this call returning only after the poll has clicked the
        // box's button.
        gui::show_message(&owner, str::kMsgOnlyOneFile, QString(), gui::PromptIcon::Information);
        QVERIFY(seen != nullptr);
        QCOMPARE(at_close, gui::fade_in_steps(gui::kDialogAlpha));
        QCOMPARE(rec.alphas(seen),
                 concat(gui::fade_in_steps(gui::kDialogAlpha), gui::fade_out_steps()));
    }

    // The About box fades in; a click fades it out and closes it.
    void aboutBoxFadesOutOnClick() {
        app::Settings settings;
        settings.set_flag(app::Flag::FadeWindow, true);
        gui::set_fade_settings(&settings);
        OpacityRecorder rec;
        gui::AboutDialog about;
        about.show();
        // The steps are set over time by the fade, so this comparison keeps retrying until the
        // whole sequence is there.
        QTRY_COMPARE(rec.alphas(&about), gui::fade_in_steps(gui::kDialogAlpha));
        QTest::mouseClick(&about, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        // The click fades the box out, and it is already hidden once the click returns.
        QVERIFY(!about.isVisible());
        QCOMPARE(rec.alphas(&about),
                 concat(gui::fade_in_steps(gui::kDialogAlpha), gui::fade_out_steps()));
    }

    // The main window fades in to fully opaque.
    void mainWindowFadesInToOpaque() {
        app::Settings settings;
        settings.set_flag(app::Flag::FadeWindow, true);
        gui::set_fade_settings(&settings);
        OpacityRecorder rec;
        QWidget window;
        gui::show_fading(&window, gui::kMainWindowAlpha);
        QTRY_COMPARE(rec.alphas(&window), gui::fade_in_steps(gui::kMainWindowAlpha));
    }

    // With the flag off nothing is ever translucent, and dialogs are still
    // centred over their owner.
    void nothingTranslucentWithTheFlagOff() {
        app::Settings settings;
        settings.set_flag(app::Flag::FadeWindow, false);
        gui::set_fade_settings(&settings);
        OpacityRecorder rec;
        QWidget owner;
        owner.setGeometry(100, 120, 600, 450);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        gui::AboutDialog about(&owner);
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        // Waits three fade intervals, so any step a fade would set has had time to arrive.
        QTest::qWait(3 * gui::kFadeIntervalMs);
        QCOMPARE(about.windowOpacity(), 1.0);
        const QRect work = owner.screen()->availableGeometry();
        QCOMPARE(about.pos(),
                 gui::centred_position(owner.frameGeometry(), about.frameGeometry().size(), work));
        about.accept();
        QVERIFY(!about.isVisible());
        // With the flag off, the recorder never receives a single call, not even an opaque one.
        QVERIFY(rec.calls.empty());
    }
};

QTEST_MAIN(WindowEffectsTest)
#include "window_effects_test.moc"
