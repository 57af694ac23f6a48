// The start-up makes and prepares the main window one step per pass of the
// event loop, so that no pass holds up the splash (or anything else waiting
// for the loop) for the whole of it.

#include "gamesession.h"

#include "race/form1.h"

#include <QAction>
#include <QApplication>

#include <array>
#include <functional>

namespace pelgor {
namespace {

Form1* madeForm() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<Form1*>(widget))
            return form;
    return nullptr;
}

// What can be seen of the main window's start-up from outside, in the order
// the steps do it.
struct Stage {
    const char* name;
    std::function<bool(Form1&)> reached;
};

const Stage stages[] = {
    {"made", [](Form1&) { return true; }},
    // The data file's options: the third character, the sound off.
    {"the options read shown", [](Form1& form) { return form.M_C[2]->isChecked(); }},
    {"its icon set", [](Form1& form) { return form.testAttribute(Qt::WA_SetWindowIcon); }},
    {"on the display", [](Form1& form) { return form.testAttribute(Qt::WA_WState_Created); }},
    {"shown", [](Form1& form) { return form.isVisible(); }},
};

constexpr int StageCount = int(std::size(stages));

using StartUpSteps = fixtures::GameSession;

TEST_F(StartUpSteps, OnePerPassOfTheEventLoop) {
    writeDataFile("lf-line-ends.dat");
    makeGame();

    // A pass of the event loop posts the next one, as each step posts the
    // step after it: every pass notes the stages reached by then.
    std::array<int, StageCount> firstSeen{};
    int pass = 0;
    std::function<void()> look = [&] {
        ++pass;
        if (Form1* form = madeForm())
            for (int k = 0; k < StageCount; ++k)
                if (firstSeen[k] == 0 && stages[k].reached(*form))
                    firstSeen[k] = pass;
        if (firstSeen.back() == 0)
            QTimer::singleShot(0, look);
    };
    startGame([&] {
        EXPECT_EQ(madeForm(), nullptr) << "the main window was made at once";
        QTimer::singleShot(0, look);
    });

    for (int k = 0; k < StageCount; ++k) {
        SCOPED_TRACE(stages[k].name);
        EXPECT_GT(firstSeen[k], 0) << "not seen by the time the window showed";
        if (k > 0) {
            EXPECT_GT(firstSeen[k], firstSeen[k - 1])
                << "in the pass that was " << stages[k - 1].name;
        }
    }
}

} // namespace
} // namespace pelgor
