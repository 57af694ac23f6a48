/*
 * Checks the About window: its version text, fixed look, labels, and the ways its button and the
 * keys close it. The version tests call plain functions, while most window tests share a fixture
 * that builds a new, not yet shown window for each test. Where closing matters, a test shows the
 * window, counts the dialog's finished signal and compares that count with the window's
 * visibility. The last test goes through the modal entry point instead, so what drives the dialog
 * must be queued before that call.
 */
#include "windows/about.h"

#include "fakes/windowicon.h"

#include <QApplication>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

using namespace pelgor;

namespace {

// Each number is written with one place in front for its sign, a space when it is zero or more, so
// 4, 1, 45 gives "Ver. 4. 1. 45" with a dot and a space between the parts.
TEST(AboutVersion, NumbersAsNumberTexts) {
    struct Case {
        int major, minor, revision;
        const char* text;
    };
    const Case cases[] = {
        {4, 1, 45, "Ver. 4. 1. 45"},
        {0, 0, 0, "Ver. 0. 0. 0"},
        {10, 2, 7, "Ver. 10. 2. 7"},
        {-1, 0, 3, "Ver.-1. 0. 3"}, // a negative number has its sign instead of the space
    };
    for (const Case& c : cases)
        EXPECT_EQ(versionText(c.major, c.minor, c.revision), QString(c.text)) << c.text;
}

// The version is the build's: the header made from the project's version,
// which CMake hands this test too.
TEST(AboutVersion, TheProgramsOwn) {
    EXPECT_EQ(VersionMajor, PELGOR_PROJECT_VERSION_MAJOR);
    EXPECT_EQ(VersionMinor, PELGOR_PROJECT_VERSION_MINOR);
    EXPECT_EQ(VersionRevision, PELGOR_PROJECT_VERSION_PATCH);
    EXPECT_STREQ(VersionText, PELGOR_PROJECT_VERSION);
    // The form without arguments must agree with the one given the build's numbers, so the two
    // cannot drift apart in layout.
    EXPECT_EQ(versionText(), versionText(PELGOR_PROJECT_VERSION_MAJOR, PELGOR_PROJECT_VERSION_MINOR,
                                         PELGOR_PROJECT_VERSION_PATCH));
}

// Sends a key press and release to the widget with the focus (or the window),
// letting an ignored key travel up to the window as it would from the keyboard.
void typeKey(QWidget& window, int key) {
    // A window's focusWidget() is the child that last asked for focus, even while the window
    // itself is inactive, so this needs no window manager to activate the window.
    QWidget* target = window.focusWidget() ? window.focusWidget() : &window;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    // A button pressed with Space clicks on the release, so the press alone would close nothing.
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

class AboutTest : public testing::Test {
  protected:
    About about;
};

TEST_F(AboutTest, CaptionSizeAndFont) {
    EXPECT_EQ(about.windowTitle(), "About Pelgor");
    EXPECT_FALSE(about.windowIcon().isNull());
    // Equal minimum and maximum sizes are what keep the window from being resized.
    EXPECT_EQ(about.minimumSize(), QSize(218, 182));
    EXPECT_EQ(about.maximumSize(), QSize(218, 182));
    const Qt::WindowFlags flags = about.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::MSWindowsFixedSizeDialogHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(about.isSizeGripEnabled());

    EXPECT_EQ(about.palette().color(QPalette::Window), about.palette().color(QPalette::Button));
    EXPECT_EQ(about.font().family(), "Arial");
    EXPECT_EQ(about.font().pointSize(), 9);
    // QFontInfo tells the font really used, not the one asked for: Arial is requested and the
    // system's match for it is Liberation Sans.
    EXPECT_EQ(QFontInfo(about.font()).family(), "Liberation Sans");
}

TEST_F(AboutTest, WindowIconAtATitleBarsSizes) {
    fakes::expectDialogIcon(about.windowIcon());
}

TEST_F(AboutTest, Labels) {
    struct Case {
        const char* text;
        QRect place;
    };
    // More rows than LabelCount would not compile, but fewer would leave null texts and empty
    // rectangles. The rows lie 32 pixels apart: 16, 48, 80, 112.
    const Case cases[About::LabelCount] = {
        {"Tamsel Sports Series", {8, 16, 201, 25}},
        {"Pelgor (with Lumo!)", {8, 48, 201, 25}},
        {"(the version)", {8, 80, 201, 25}},
        {"Sprint code and art: Tamsel", {8, 112, 201, 25}},
    };
    for (int i = 0; i < About::LabelCount; ++i) {
        SCOPED_TRACE(i);
        const QLabel& label = about.Label1(i);
        // Row 2 of the table only marks the place; that label is compared with the computed
        // version text.
        EXPECT_EQ(label.text(), i == 2 ? versionText() : QString(cases[i].text));
        EXPECT_EQ(label.geometry(), cases[i].place);
        // The mask drops the vertical flags, so only the centring across the label is checked.
        EXPECT_EQ(label.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        EXPECT_EQ(label.focusPolicy(), Qt::NoFocus);
        EXPECT_EQ(label.frameShape(), QFrame::NoFrame);
        EXPECT_TRUE(label.autoFillBackground());
        EXPECT_EQ(label.palette().color(QPalette::Window), about.palette().color(QPalette::Button));
        EXPECT_TRUE(label.font().bold());
        EXPECT_DOUBLE_EQ(label.font().pointSizeF(), 9.75);
        const QString family = QFontInfo(label.font()).family();
        EXPECT_TRUE(family == "Liberation Sans" || family == "DejaVu Sans") << family.toStdString();
    }
}

TEST_F(AboutTest, OkButton) {
    QPushButton& ok = about.Command1();
    EXPECT_EQ(ok.text(), "Ok");
    EXPECT_EQ(ok.geometry(), QRect(80, 152, 57, 25));
    EXPECT_EQ(QFontInfo(ok.font()).family(), "IPAPGothic");
    EXPECT_EQ(ok.font().pointSize(), 9);

    // An auto-default button becomes the default one when it gets focus in a dialog, so the flags
    // are read only after showing and focusing it.
    about.show();
    ok.setFocus();
    EXPECT_FALSE(ok.isDefault());
    EXPECT_FALSE(ok.autoDefault());
}

TEST_F(AboutTest, OnlyTheButtonTakesFocus) {
    const auto children = about.findChildren<QWidget*>();
    ASSERT_FALSE(children.isEmpty());
    for (QWidget* child : children) {
        const bool isOk = child == &about.Command1();
        // The comparison works both ways: the button must accept focus, and every other child,
        // nested ones included, must refuse it.
        EXPECT_EQ(child->focusPolicy() != Qt::NoFocus, isOk) << child->metaObject()->className();
    }
}

TEST_F(AboutTest, KeysThatPressOk) {
    struct Case {
        const char* name;
        int key;
        bool closes;
    };
    const Case cases[] = {
        {"Enter", Qt::Key_Return, false}, // Ok is not the default button
        {"keypad Enter", Qt::Key_Enter, false},
        {"Esc", Qt::Key_Escape, false}, // nor the cancel button
        {"Space", Qt::Key_Space, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each key gets its own window, since a key that closes it would spoil the next case.
        About window;
        window.show();
        window.Command1().setFocus();
        int finished = 0;
        QObject::connect(&window, &QDialog::finished, [&] { ++finished; });
        typeKey(window, c.key);
        EXPECT_EQ(window.isVisible(), !c.closes);
        EXPECT_EQ(finished, c.closes ? 1 : 0);
    }
}

TEST_F(AboutTest, OkCloses) {
    about.show();
    int finished = 0;
    QObject::connect(&about, &QDialog::finished, [&] { ++finished; });
    about.Command1().click();
    EXPECT_FALSE(about.isVisible());
    EXPECT_EQ(finished, 1);
}

TEST(AboutRun, ModalOverItsOwnerUntilOk) {
    QWidget owner;
    owner.show();
    bool seen = false, overOwner = false;
    // The timer is set first because run() holds this thread until the dialog ends; the lambda
    // then fires from the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto* about = qobject_cast<About*>(QApplication::activeModalWidget());
        if (!about) {
            // Not shown modally: end the wait all the same so that the test fails, not hangs.
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* found = qobject_cast<About*>(widget))
                    found->close();
            return;
        }
        seen = about->isVisible();
        overOwner = about->parentWidget() == &owner;
        // The click ends the modal loop and lets run() return, so the findings are stored before
        // it and checked afterwards.
        about->Command1().click();
    });
    About::run(&owner);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(overOwner);
    EXPECT_TRUE(QApplication::topLevelWidgets().contains(&owner));
    // The list of top-level widgets includes hidden ones, so a dialog that was closed but not
    // destroyed is found too.
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<About*>(widget), nullptr) << "About left behind";
}

} // namespace
