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

// What the text dialog gives when `enter` puts text into its line, limited to
// `limit` characters.
std::optional<QString> textEntered(MessageBoxes& boxes, int limit,
                                   const std::function<void(QLineEdit&)>& enter) {
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        if (QLineEdit* line = dialog->findChild<QLineEdit*>())
            enter(*line);
        dialog->accept();
    });
    return boxes.text(QStringLiteral("Export Best Run"), QStringLiteral("A name:"), limit);
}

// The limit counts characters, a character outside the Basic Multilingual
// Plane (an emoji, two UTF-16 units) one like any other, whether typed one at
// a time or pasted at once: none is cut in half at the limit.
TEST_F(MessageBoxesTest, TheTextDialogsLimitIsInCharacters) {
    const QString emoji = QStringLiteral("\U0001F642");
    const auto times = [](int n, const QString& text) { return text.repeated(n); };
    const struct {
        const char* name;
        QString entered;
        QString given;
    } rows[] = {
        {"39 letters, an emoji at the 40th character, a letter",
         times(39, u"a"_qs) + emoji + u"b"_qs, times(39, u"a"_qs) + emoji},
        {"40 letters and an emoji", times(40, u"a"_qs) + emoji, times(40, u"a"_qs)},
        {"41 emoji", times(41, emoji), times(40, emoji)},
        {"25 emoji", times(25, emoji), times(25, emoji)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<QString> typed = textEntered(boxes, 40, [&](QLineEdit& line) {
            const QList<uint> characters = row.entered.toUcs4();
            for (const uint c : characters) {
                const char32_t character = c;
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier,
                                QString::fromUcs4(&character, 1));
                QApplication::sendEvent(&line, &press);
            }
        });
        EXPECT_EQ(typed.value_or(u"(none)"_qs).toStdString(), row.given.toStdString()) << "typed";
        const std::optional<QString> pasted =
            textEntered(boxes, 40, [&](QLineEdit& line) { line.insert(row.entered); });
        EXPECT_EQ(pasted.value_or(u"(none)"_qs).toStdString(), row.given.toStdString()) << "pasted";
    }
    // A full line takes nothing more where the cursor is, even before its end.
    const QString full = times(39, u"a"_qs) + emoji;
    const std::optional<QString> typed = textEntered(boxes, 40, [&](QLineEdit& line) {
        line.insert(full);
        line.setCursorPosition(3);
        line.insert(emoji + u"b"_qs);
    });
    EXPECT_EQ(typed.value_or(u"(none)"_qs).toStdString(), full.toStdString());
}

} // namespace
