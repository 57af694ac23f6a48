#include "base/program.h"
#include "fakes/fakeplayer.h"
#include "fakes/mainwindow.h"
#include "fakes/windowicon.h"
#include "pictures/pictures.h"
#include "race/form1.h"
#include "race/padinput.h"
#include "race/playfield.h"
#include "race/racesession.h"
#include "sound/backgroundmusic.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace pelgor;

namespace {

class Form1Test : public testing::Test, protected fakes::MainWindow {
  protected:
    struct Place {
        float left, top;
    };
    void expectQuadrants(const std::vector<Place>& places, float size) {
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            EXPECT_FLOAT_EQ(form.pad().quadrant(i).left, places[i].left);
            EXPECT_FLOAT_EQ(form.pad().quadrant(i).top, places[i].top);
            EXPECT_FLOAT_EQ(form.pad().quadrant(i).width, size);
            EXPECT_FLOAT_EQ(form.pad().quadrant(i).height, size);
        }
    }
    std::vector<bool> sizeChecks() const {
        std::vector<bool> checks;
        for (QAction* item : form.M_RS)
            checks.push_back(item->isChecked());
        return checks;
    }
    // The window's height with no client area: here, without a window manager,
    // the menu bar alone.
    int noClientHeight() const {
        return form.frameGeometry().height() - form.geometry().height() +
               form.menuBar()->sizeHint().height();
    }
};

// The icon is made before the window first shows, by the steps the start-up
// runs while the splash shows or else by the showing.
TEST_F(Form1Test, WindowIconAtAWindowsSizesOnceShown) {
    form.show();
    fakes::expectMainWindowIcon(form.windowIcon());
}

TEST_F(Form1Test, PreparationStepsGiveTheIconBeforeTheWindowShows) {
    for (const Form1::PreparationStep step : Form1::preparationSteps())
        step(form);
    EXPECT_FALSE(form.isVisible());
    fakes::expectMainWindowIcon(form.windowIcon());
    EXPECT_TRUE(form.testAttribute(Qt::WA_WState_Created)) << "the window is on the display";
}

TEST_F(Form1Test, StartUpPlacesTheQuadrantsExactlyAdjacentAndTheRunnerOnTheField) {
    expectQuadrants({{120, 1080}, {870, 1080}, {870, 1830}, {120, 1830}}, 750);
    EXPECT_FLOAT_EQ(form.field().runnerTop(), 255);
    EXPECT_FLOAT_EQ(form.field().runnerLeft(), 240);
    EXPECT_TRUE(form.M_Clockwise->isChecked());
    EXPECT_FALSE(form.M_Anticlockwise->isChecked());
    EXPECT_EQ(sizeChecks(), (std::vector<bool>{true, false, false, false, false}));
}

TEST_F(Form1Test, AnticlockwiseMirrorsTheIndexOrderAndClockwiseRestoresIt) {
    form.Anticlockwise();
    expectQuadrants({{120, 1080}, {120, 1830}, {870, 1830}, {870, 1080}}, 750);
    EXPECT_FALSE(form.M_Clockwise->isChecked());
    EXPECT_TRUE(form.M_Anticlockwise->isChecked());
    form.Clockwise();
    expectQuadrants({{120, 1080}, {870, 1080}, {870, 1830}, {120, 1830}}, 750);
    EXPECT_TRUE(form.M_Clockwise->isChecked());
    EXPECT_FALSE(form.M_Anticlockwise->isChecked());
}

TEST_F(Form1Test, SizesRearrangeThePadFitTheHeightAndKeepTheWidth) {
    const int width = form.width();
    for (bool clockwise : {true, false}) {
        clockwise ? form.Clockwise() : form.Anticlockwise();
        for (float v : {1.f, 2.f, 3.f, 4.f, 5.f, 7.f}) {
            SCOPED_TRACE(testing::Message() << "size " << v << (clockwise ? " cw" : " acw"));
            form.MS_SizeChange(v);
            form.MS_Check(v);
            const float s = v * 750, l = 120, t = 1080;
            if (clockwise)
                expectQuadrants({{l, t}, {l + s, t}, {l + s, t + s}, {l, t + s}}, s);
            else
                expectQuadrants({{l, t}, {l, t + s}, {l + s, t + s}, {l + s, t}}, s);
            std::vector<bool> expected(5, false);
            if (v <= 5)
                expected[int(v) - 1] = true;
            EXPECT_EQ(sizeChecks(), expected);
            EXPECT_EQ(form.width(), width);
            EXPECT_EQ(form.frameGeometry().height(), toPixels(t + 2 * s) + 2 * noClientHeight());
            // Direction checks are not touched by a size change.
            EXPECT_EQ(form.M_Clockwise->isChecked(), clockwise);
        }
    }
}

TEST_F(Form1Test, OutlandishSizesFromADataFileLeaveAUsableWindow) {
    for (float v : {0.f, 1e30f, -3.f}) {
        SCOPED_TRACE(v);
        form.MS_SizeChange(v);
        // The read-outs stay in view and the window fits a screen's limits.
        EXPECT_GE(form.height() - form.menuBar()->sizeHint().height(), (1560 + 375) / 15);
        EXPECT_LE(form.height(), 20000);
        // Quadrant 0 stays anchored: a huge one covers the field below it, a
        // quadrant of no size catches nothing.
        EXPECT_EQ(form.field().quadrantAt({200 / 15, 1200 / 15}), v > 1 ? 0 : -1);
    }
}

TEST_F(Form1Test, CharacterChoiceShowsTheStandingSpriteAndChecksOneItem) {
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        form.setCharacter(4 * k);
        EXPECT_EQ(program.options.CharacterNumber, 4 * k);
        for (int j = 0; j < 6; ++j)
            EXPECT_EQ(form.M_C[j]->isChecked(), j == k);
    }
}

TEST_F(Form1Test, MenuBarHasEveryItemWithItsShortcutAndInitialCheck) {
    struct Item {
        QAction* action;
        const char* caption;
        QKeySequence shortcut;
        bool checked;
    };
    const std::vector<Item> items = {
        {form.M_Retry, "&Retry", Qt::Key_F2, false},
        {form.M_HighScore, "&HighScore...", {}, false},
        {form.M_ClipBoard, "HighScore -> &ClipBoard", {}, false},
        {form.M_Quit, "&Quit", Qt::Key_F9, false},
        {form.M_Audio, "&Audio", {}, true},
        {form.M_Clockwise, "&Clockwise", {}, true},
        {form.M_Anticlockwise, "&Anticlockwise", {}, false},
        {form.M_RS[0], "x&1", {}, true},
        {form.M_RS[4], "x&5", {}, false},
        {form.M_C[0], "&Original", {}, true},
        {form.M_C[4], "&Splited Ball", {}, false},
        {form.M_C[5], "&Dora", {}, false},
        {form.M_Contents, "Help Index", Qt::Key_F1, false},
        {form.M_Help_Finder, "Help Finder", QKeySequence(Qt::SHIFT | Qt::Key_F1), false},
        {form.M_About, "&About Pelgor...", {}, false},
    };
    for (const Item& item : items) {
        SCOPED_TRACE(item.caption);
        EXPECT_EQ(item.action->text(), item.caption);
        EXPECT_EQ(item.action->shortcut(), item.shortcut);
        EXPECT_EQ(item.action->isChecked(), item.checked);
        EXPECT_TRUE(item.action->isEnabled());
    }
    QStringList menus;
    for (QAction* menu : form.menuBar()->actions())
        menus << menu->text();
    EXPECT_EQ(menus, (QStringList{"&Game", "&Option", "&?"}));
    EXPECT_EQ(form.windowTitle(), "Pelgor with Lumo!");
}

// The record's items join the designed ones: Last Race and Export Best Run
// after the clipboard item, Last Race disabled until a race has finished;
// Ghost, unchecked, then Ghost From File last in the Option menu.
TEST_F(Form1Test, RecordItemsFollowTheDesignedOnes) {
    const QList<QAction*> gameItems = form.menuBar()->actions()[0]->menu()->actions();
    const QList<QAction*> optionItems = form.menuBar()->actions()[1]->menu()->actions();
    EXPECT_EQ(gameItems, (QList<QAction*>{form.M_Retry, form.M_HighScore, form.M_ClipBoard,
                                          form.M_LastRace, form.M_ExportRun, form.M_Quit}));
    ASSERT_GE(optionItems.size(), 2);
    EXPECT_EQ(optionItems.mid(optionItems.size() - 2),
              (QList<QAction*>{form.M_Ghost, form.M_GhostFile}));
    EXPECT_EQ(form.M_ExportRun->text(), "&Export Best Run...");
    EXPECT_EQ(form.M_GhostFile->text(), "Ghost From &File...");
    EXPECT_TRUE(form.M_GhostFile->isCheckable());
    EXPECT_FALSE(form.M_GhostFile->isChecked());
    EXPECT_EQ(form.M_LastRace->text(), "&Last Race...");
    EXPECT_FALSE(form.M_LastRace->isEnabled());
    EXPECT_EQ(form.M_Ghost->text(), "&Ghost");
    EXPECT_TRUE(form.M_Ghost->isCheckable());
    EXPECT_FALSE(form.M_Ghost->isChecked());

    form.setLastRaceAvailable(true);
    EXPECT_TRUE(form.M_LastRace->isEnabled());
    std::vector<bool> switched;
    QObject::connect(&form, &Form1::ghostSwitched, [&](bool on) { switched.push_back(on); });
    form.M_Ghost->trigger();
    form.M_Ghost->trigger();
    EXPECT_EQ(switched, (std::vector<bool>{true, false}));
}

// In each menu, no two items share an access key.
TEST_F(Form1Test, AccessKeysDoNotClashWithinAMenu) {
    std::vector<QMenu*> menus;
    for (QAction* menu : form.menuBar()->actions())
        menus.push_back(menu->menu());
    for (std::size_t i = 0; i < menus.size(); ++i)
        for (QAction* item : menus[i]->actions())
            if (item->menu())
                menus.push_back(item->menu());
    for (QMenu* menu : menus) {
        SCOPED_TRACE(menu->title().toStdString());
        QStringList keys;
        for (QAction* item : menu->actions()) {
            const qsizetype at = item->text().indexOf(u'&');
            if (at >= 0 && at + 1 < item->text().size())
                keys << item->text().mid(at + 1, 1).toLower();
        }
        QStringList unique = keys;
        unique.removeDuplicates();
        EXPECT_EQ(keys.size(), unique.size()) << keys.join(' ').toStdString();
    }
}

// A ghost of a run whose metre k was counted at k / 10 s.
std::vector<float> tenthsRun() {
    std::vector<float> times;
    for (int k = 1; k <= 100; ++k)
        times.push_back(float(k) / 10);
    return times;
}

TEST_F(Form1Test, TheGhostRunsTheBestRunAtTheRacesClockOnlyWhenWanted) {
    PlayField& field = form.field();
    RaceEngine& engine = race.engine();
    program.options.AudioOn = false;
    form.setCharacter(8);
    race.setGhostRun(tenthsRun(), false);

    // Unchecked: the window looks as it always has.
    engine.padClick(0);
    engine.timer2Tick();
    emit engine.ticked(2.55f);
    EXPECT_FALSE(field.ghostShown());

    race.setGhostWanted(true);
    EXPECT_TRUE(form.M_Ghost->isChecked());
    EXPECT_FALSE(form.M_GhostFile->isChecked());
    const struct {
        float elapsed;
        int metres;
        int sprite;
    } rows[] = {{0, 0, 8}, {0.05f, 0, 8}, {2.55f, 25, 10}, {5.0f, 50, 9}, {12.0f, 100, 11}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.elapsed);
        emit engine.ticked(row.elapsed);
        ASSERT_TRUE(field.ghostShown());
        EXPECT_FLOAT_EQ(field.ghostLeft(), Track::runnerLeft(row.metres));
    }
    // Drawn half transparent: where only the ghost stands (at 50 m, away from
    // the runner at the start), the field shows through it by half.
    emit engine.ticked(5.0f);
    const QImage shot = field.grab().toImage();
    const QPoint ghostAt(toPixels(Track::runnerLeft(50)) + 16, toPixels(Track::runnerTop()) + 16);
    const QColor fieldColour(0x00, 0xFF, 0x00);
    const QColor ghostPixel = shot.pixelColor(ghostAt);
    const QColor spritePixel = pictures::runner(9).pixelColor(16, 16);
    ASSERT_NE(spritePixel, fieldColour) << "pick a point of the figure, not its ground";
    const auto half = [](int a, int b) { return (a + b) / 2; };
    EXPECT_NEAR(ghostPixel.red(), half(spritePixel.red(), fieldColour.red()), 2);
    EXPECT_NEAR(ghostPixel.green(), half(spritePixel.green(), fieldColour.green()), 2);
    EXPECT_NEAR(ghostPixel.blue(), half(spritePixel.blue(), fieldColour.blue()), 2);

    engine.Retry();
    EXPECT_FALSE(field.ghostShown()) << "gone after Retry";
    engine.padClick(0);
    engine.timer2Tick();
    EXPECT_TRUE(field.ghostShown()) << "back at GO";
    engine.padClick(0); // a click in a running race does nothing
    EXPECT_TRUE(field.ghostShown());
    form.M_Ghost->trigger(); // unchecked mid-race
    EXPECT_FALSE(race.ghostWanted());
    EXPECT_FALSE(form.M_Ghost->isChecked());
    EXPECT_FALSE(field.ghostShown());
    emit engine.ticked(3.0f);
    EXPECT_FALSE(field.ghostShown());

    race.setGhostWanted(true);
    race.setGhostRun({}, false);
    emit engine.ticked(3.0f);
    EXPECT_FALSE(field.ghostShown()) << "no best run, no ghost";
}

// A screen reader finds the read-outs by name with their texts as they change,
// and the pad's four quadrants with their place and whether the pointer is there.
TEST_F(Form1Test, ReadOutsAndQuadrantsAreAccessible) {
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(&form.field());
    ASSERT_NE(field, nullptr);
    QStringList names;
    QStringList values;
    QStringList descriptions;
    for (int i = 0; i < field->childCount(); ++i) {
        QAccessibleInterface* child = field->child(i);
        ASSERT_NE(child, nullptr) << i;
        EXPECT_EQ(field->indexOfChild(child), i);
        names << child->text(QAccessible::Name);
        descriptions << child->text(QAccessible::Description);
    }
    EXPECT_EQ(names, (QStringList{"Distance", "Time", "Pad quadrant 1", "Pad quadrant 2",
                                  "Pad quadrant 3", "Pad quadrant 4"}));
    EXPECT_EQ(descriptions.mid(2),
              (QStringList{"upper left", "upper right", "lower right", "lower left"}));

    program.options.AudioOn = false;
    race.engine().padClick(0);
    race.engine().timer2Tick();
    const QRect quadrant2 = form.field().quadrantRect(2);
    padInput.pointerAt(quadrant2.center());
    padInput.pointerAt(form.field().quadrantRect(3).center());
    for (int i = 0; i < 4; ++i)
        values << field->child(2 + i)->text(QAccessible::Value);
    EXPECT_EQ(values, (QStringList{"", "", "", "pointer here"}));
    EXPECT_EQ(field->child(2 + 2)->rect(),
              QRect(form.field().mapToGlobal(quadrant2.topLeft()), quadrant2.size()));
    // The read-outs' texts are their values: the pointer's moves anchored the
    // count at quadrant 2 and ran a metre into 3; two more follow.
    race.engine().padMove(0);
    race.engine().padMove(1);
    EXPECT_EQ(field->child(0)->text(QAccessible::Value), " 3m");
    EXPECT_EQ(field->child(1)->text(QAccessible::Value), "0.000");
}

TEST_F(Form1Test, PointerOverTheFieldMapsToTheQuadrantUnderIt) {
    const PlayField& field = form.field();
    EXPECT_EQ(field.quadrantAt({120 / 15 + 5, 1080 / 15 + 5}), 0);
    EXPECT_EQ(field.quadrantAt({870 / 15 + 5, 1080 / 15 + 5}), 1);
    EXPECT_EQ(field.quadrantAt({870 / 15 + 5, 1830 / 15 + 5}), 2);
    EXPECT_EQ(field.quadrantAt({120 / 15 + 5, 1830 / 15 + 5}), 3);
    EXPECT_EQ(field.quadrantAt({300, 20}), -1);
}

// The centre of a quadrant, in the play field's pixels.
QPoint centreOf(const Form1& form, int quadrant) {
    const TwipRect q = form.pad().quadrant(quadrant);
    return QPoint(static_cast<int>((q.left + q.width / 2) / 15),
                  static_cast<int>((q.top + q.height / 2) / 15));
}

void send(QWidget& widget, QEvent::Type type, QPoint at, Qt::MouseButton button,
          Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, widget.mapToGlobal(at), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &event);
}

// A click on the pad, sent straight to the field as the window system would.
void click(PlayField& field, QPoint at) {
    send(field, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    send(field, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

struct Blocker {
    const char* name;
    std::function<std::unique_ptr<QWidget>(QWidget& main, QWidget& other)> open;
    bool blocks;
};

std::unique_ptr<QWidget> dialog(QWidget* owner, Qt::WindowModality modality) {
    auto box = std::make_unique<QDialog>(owner);
    box->setWindowModality(modality);
    box->show();
    return box;
}

// Qt keeps its own events from a window that a modal window blocks, but the
// window's own X connection is no Qt event: the field applies the same rule to
// every click and motion, whichever path it came by, and takes none while a
// menu is open either.
TEST_F(Form1Test, NoPadInputReachesTheRaceWhileAModalWindowOrAMenuIsOpen) {
    form.show();
    QWidget other;
    other.show();
    const std::vector<Blocker> blockers{
        {"application-modal box over the window",
         [](QWidget& main, QWidget&) { return dialog(&main, Qt::ApplicationModal); }, true},
        {"application-modal box with no owner",
         [](QWidget&, QWidget&) { return dialog(nullptr, Qt::ApplicationModal); }, true},
        {"window-modal box of the window",
         [](QWidget& main, QWidget&) { return dialog(&main, Qt::WindowModal); }, true},
        {"open menu",
         [](QWidget&, QWidget&) {
             auto menu = std::make_unique<QMenu>();
             menu->addAction(QStringLiteral("item"));
             menu->popup(QPoint(700, 500));
             return std::unique_ptr<QWidget>(std::move(menu));
         },
         true},
        {"window-modal box of another window",
         [](QWidget&, QWidget& another) { return dialog(&another, Qt::WindowModal); }, false},
        {"box that is not modal",
         [](QWidget& main, QWidget&) { return dialog(&main, Qt::NonModal); }, false},
    };
    PlayField& field = form.field();
    RaceEngine& engine = race.engine();
    for (const Blocker& blocker : blockers) {
        SCOPED_TRACE(blocker.name);
        for (const bool tapped : {false, true}) {
            SCOPED_TRACE(tapped ? "motion from the window's own connection" : "Qt's motion");
            padInput.setTapped(tapped);
            const auto move = [&](int quadrant) {
                if (tapped)
                    padInput.pointerAt(centreOf(form, quadrant));
                else
                    send(field, QEvent::MouseMove, centreOf(form, quadrant), Qt::NoButton,
                         Qt::NoButton);
            };

            // A click: starts a race only when nothing blocks the window.
            engine.Retry();
            {
                const std::unique_ptr<QWidget> box = blocker.open(form, other);
                ASSERT_EQ(padInput.blocked(), blocker.blocks);
                click(field, centreOf(form, 0));
                EXPECT_EQ(engine.state(), blocker.blocks ? RaceState::Idle : RaceState::Ready);
            }

            // Motion during READY: off the start quadrant it is a false start,
            // unless the window is blocked.
            engine.Retry();
            click(field, centreOf(form, 0));
            ASSERT_EQ(engine.state(), RaceState::Ready);
            {
                const std::unique_ptr<QWidget> box = blocker.open(form, other);
                move(1);
                EXPECT_EQ(engine.state(), blocker.blocks ? RaceState::Ready : RaceState::Idle);
            }
            EXPECT_FALSE(padInput.blocked());
        }
    }
    padInput.setTapped(false);
}

// A modal box already open when the window first shows blocks the pad from
// the start, and no longer once it has closed.
TEST_F(Form1Test, AModalBoxOpenBeforeTheWindowShowsBlocksThePad) {
    {
        const std::unique_ptr<QWidget> box = dialog(nullptr, Qt::ApplicationModal);
        form.show();
        EXPECT_TRUE(padInput.blocked());
        click(form.field(), centreOf(form, 0));
        EXPECT_EQ(race.engine().state(), RaceState::Idle);
    }
    EXPECT_FALSE(padInput.blocked());
    click(form.field(), centreOf(form, 0));
    EXPECT_EQ(race.engine().state(), RaceState::Ready);
}

} // namespace
