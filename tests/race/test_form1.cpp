#include "app/program.h"
#include "fakes/fakeplayer.h"
#include "fakes/windowicon.h"
#include "race/form1.h"
#include "race/playfield.h"

#include <QAction>
#include <QMenuBar>

#include <gtest/gtest.h>

#include <vector>

using namespace pelgor;

namespace {

class Form1Test : public testing::Test {
  protected:
    Program program{"/game/", true};
    fakes::FakePlayer effects, music;
    Form1 form{program, effects, music};

    Form1Test() { form.startupPlacement(); }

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

TEST_F(Form1Test, WindowIconAtEverySize) {
    fakes::expectIconAtEverySize(form.windowIcon());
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
        EXPECT_EQ(form.CharacterNumber(), 4 * k);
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

TEST_F(Form1Test, PointerOverTheFieldMapsToTheQuadrantUnderIt) {
    const PlayField& field = form.field();
    EXPECT_EQ(field.quadrantAt({120 / 15 + 5, 1080 / 15 + 5}), 0);
    EXPECT_EQ(field.quadrantAt({870 / 15 + 5, 1080 / 15 + 5}), 1);
    EXPECT_EQ(field.quadrantAt({870 / 15 + 5, 1830 / 15 + 5}), 2);
    EXPECT_EQ(field.quadrantAt({120 / 15 + 5, 1830 / 15 + 5}), 3);
    EXPECT_EQ(field.quadrantAt({300, 20}), -1);
}

} // namespace
