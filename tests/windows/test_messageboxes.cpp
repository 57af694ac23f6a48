// The program's message boxes as the player sees them: a modal box over the
// main window with the program's icon at a title bar's sizes (not the main
// window's every size), the text's carriage returns as line breaks, and the
// answer of the button pressed.

#include "fakes/windowicon.h"
#include "pictures/iconsizes.h"
#include "pictures/pictures.h"
#include "shownastext.h"
#include "windows/messageboxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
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

// A box naming a file or a run shows the name as text: its markup as typed,
// and no control in it turns the box's own words around.
TEST_F(MessageBoxesTest, NamesInABoxAreShownAsText) {
    const QString name = QStringLiteral("/home/lumo/<b>\u202enur-rogelp.Lumo</b>");
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen = true;
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        EXPECT_NE(label, nullptr);
        if (label)
            fixtures::expectShownAsText(*label, QStringLiteral("/home/lumo/<b>nur-rogelp.Lumo</b> "
                                                               "could not be saved:\nNo room"));
        EXPECT_EQ(box->windowTitle(), "Pelgor Lumo");
        box->button(QMessageBox::Ok)->click();
    });
    boxes.message(name + QStringLiteral(" could not be saved:") + CR + QStringLiteral("No room"),
                  Dialogs::Buttons::Ok, Dialogs::Icon::Critical,
                  QStringLiteral("Pelgor \u2067Lumo"));
    EXPECT_TRUE(seen) << "no box came up";
}

// The text dialog shows its prompt as text and takes no more characters than
// it allows, however many are typed.
TEST_F(MessageBoxesTest, TheTextDialogTakesNoMoreThanItsLimit) {
    const QString prompt = QStringLiteral("A <i>name</i>, up to 12 characters:");
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        seen = true;
        EXPECT_EQ(dialog->parentWidget(), &owner);
        EXPECT_EQ(dialog->windowTitle(), "Export Best Run");
        fakes::expectDialogIcon(dialog->windowIcon());
        for (QLabel* label : dialog->findChildren<QLabel*>())
            fixtures::expectShownAsText(*label, prompt);
        QLineEdit* line = dialog->findChild<QLineEdit*>();
        EXPECT_NE(line, nullptr);
        if (line)
            for (QChar c : QStringLiteral("Lumo's <b>fastest</b> run")) {
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
                QApplication::sendEvent(line, &press);
            }
        dialog->accept();
    });
    const std::optional<QString> typed = boxes.text(QStringLiteral("Export Best Run"), prompt, 12);
    EXPECT_TRUE(seen) << "no dialog came up";
    EXPECT_EQ(typed, QStringLiteral("Lumo's <b>fa"));
}

} // namespace
