// The program's message boxes as the player sees them: a modal box over the
// main window with the program's icon at a title bar's sizes (not the main
// window's every size), the text's carriage returns as line breaks, and the
// answer of the button pressed.

#include "fakes/windowicon.h"
#include "pictures/iconsizes.h"
#include "pictures/pictures.h"
#include "windows/messageboxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

using namespace pelgor;

namespace {

class MessageBoxesTest : public testing::Test {
  protected:
    MessageBoxesTest() { owner.setWindowIcon(mainWindowIcon(pictures::icon())); }

    // Runs `look` on the box once it is up, then presses its button `press`.
    Dialogs::Answer answer(Dialogs::Buttons buttons, QMessageBox::StandardButton press,
                           std::function<void(QMessageBox&)> look = {}) {
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            seen = true;
            if (look)
                look(*box);
            box->button(press)->click();
        });
        const Dialogs::Answer given =
            boxes.message(QStringLiteral("First line") + CR + QStringLiteral("second line"),
                          buttons, Dialogs::Icon::Information, QStringLiteral("Goal !"));
        EXPECT_TRUE(seen) << "no box came up";
        return given;
    }

    QWidget owner;
    MessageBoxes boxes{&owner};
};

TEST_F(MessageBoxesTest, BoxShowsTheTextAndTheProgramsIconAtATitleBarsSizes) {
    answer(Dialogs::Buttons::Ok, QMessageBox::Ok, [this](QMessageBox& box) {
        EXPECT_EQ(box.parentWidget(), &owner);
        EXPECT_EQ(box.windowTitle(), "Goal !");
        EXPECT_EQ(box.text(), "First line\nsecond line");
        EXPECT_EQ(box.icon(), QMessageBox::Information);
        fakes::expectDialogIcon(box.windowIcon());
    });
}

TEST_F(MessageBoxesTest, AnswerIsTheButtonPressed) {
    struct Case {
        Dialogs::Buttons buttons;
        QMessageBox::StandardButton press;
        Dialogs::Answer expected;
    };
    const Case cases[] = {
        {Dialogs::Buttons::Ok, QMessageBox::Ok, Dialogs::Answer::Ok},
        {Dialogs::Buttons::YesNo, QMessageBox::Yes, Dialogs::Answer::Yes},
        {Dialogs::Buttons::YesNo, QMessageBox::No, Dialogs::Answer::No},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.press));
        EXPECT_EQ(answer(c.buttons, c.press), c.expected);
    }
}

} // namespace
