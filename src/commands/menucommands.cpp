/*
 * Turns menu triggers into calls on the main window, its race or the hooks given at start-up. The
 * constructor makes the connections once, so the form's actions must exist before it runs. The
 * object is a child of the form, which deletes it, and a command whose hook was left empty does
 * nothing.
 */
#include "commands/menucommands.h"

#include "base/program.h"
#include "race/form1.h"

#include <QAction>

namespace pelgor {

MenuCommands::MenuCommands(Form1& form, Program& program, Hooks hooks)
    : QObject(&form), form_(form), program_(program), hooks_(std::move(hooks)) {
    auto on = [this](QAction* item, auto handler) {
        connect(item, &QAction::triggered, this, handler);
    };
    on(form.M_Retry, [this] { retry(); });
    on(form.M_HighScore, [this] { call(hooks_.HighScoreDisp); });
    on(form.M_ClipBoard, [this] { call(hooks_.copyToClipboard); });
    on(form.M_Quit, [this] { call(hooks_.ExitProcess); });
    on(form.M_Audio, [this] { audio(); });
    on(form.M_Clockwise, [this] { clockwise(); });
    on(form.M_Anticlockwise, [this] { anticlockwise(); });
    // The number is captured by value, as the handler outlives the loop; multiplier 3 sits at
    // M_RS[2].
    for (int n = 1; n <= 5; ++n)
        on(form.M_RS[n - 1], [this, n] { rotateSize(n); });
    for (int k = 0; k < 6; ++k)
        on(form.M_C[k], [this, k] { character(k); });
    on(form.M_Contents, [this] { call(hooks_.helpContents); });
    on(form.M_Help_Finder, [this] { call(hooks_.helpFinder); });
    on(form.M_About, [this] { call(hooks_.about); });
}

void MenuCommands::call(const std::function<void()>& hook) {
    // Calling an empty std::function would throw std::bad_function_call.
    if (hook)
        hook();
}

void MenuCommands::retry() {
    form_.setWindowTitle(QStringLiteral("Pelgor"));
    form_.race().Retry();
}

// The menu item has already toggled its own check mark. Nothing that plays is
// stopped or started: the switch only decides about new player commands.
void MenuCommands::audio() {
    program_.AudioOn = form_.M_Audio->isChecked();
}

void MenuCommands::clockwise() {
    form_.Clockwise();
}

void MenuCommands::anticlockwise() {
    form_.Anticlockwise();
}

void MenuCommands::rotateSize(int multiplier) {
    form_.MSSize = static_cast<float>(multiplier);
    form_.MS_SizeChange(form_.MSSize);
    form_.MS_Check(form_.MSSize);
}

void MenuCommands::character(int k) {
    // Four sprites a character: k = 5 gives first sprite 20.
    form_.setCharacter(4 * k);
}

} // namespace pelgor
