#pragma once

#include <QObject>

#include <functional>

namespace pelgor {

class Form1;
struct Program;

// The handlers of the main window's menu items. None of them looks at the race
// state: every command runs whatever the race is doing.
class MenuCommands final : public QObject {
    Q_OBJECT
  public:
    // What the commands reach beyond the main window, filled in by the start-up wiring.
    struct Hooks {
        std::function<void()> HighScoreDisp;
        std::function<void()> copyToClipboard;
        std::function<void()> ExitProcess;
        std::function<void()> helpContents;
        std::function<void()> helpFinder;
        std::function<void()> about;
    };

    // Connects every menu item of `form` to its handler.
    MenuCommands(Form1& form, Program& program, Hooks hooks);

    void retry();
    void audio();
    void clockwise();
    void anticlockwise();
    void rotateSize(int multiplier); // 1 to 5
    void character(int k);           // 0 to 5

  private:
    static void call(const std::function<void()>& hook);

    Form1& form_;
    Program& program_;
    Hooks hooks_;
};

} // namespace pelgor
