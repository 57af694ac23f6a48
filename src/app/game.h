#pragma once

#include "records/records.h"
#include "sound/backgroundmusic.h"
#include "sound/sdlmmcontrol.h"
#include "windows/messageboxes.h"

#include <functional>
#include <memory>

namespace pelgor {

class Form1;
class HelpViewer;
class MenuCommands;
struct Program;

// The whole program put together: the main window with its players, the table
// and the menu commands, loaded in the order the start-up needs.
class Game {
  public:
    struct Options {
        bool splash = true; // tests start without the splash window
        // Ends the program at once; the real one does not return.
        std::function<void()> endProgram;
    };

    Game(Program& program, Options options);
    ~Game();

    // The main window's load: start-up steps 1 to 8, then the window is shown.
    void load();

    Form1& form() { return *form_; }
    Records& records() { return *records_; }
    MessageBoxes& dialogs() { return dialogs_; }

  private:
    void readDataFile();      // step 5
    void menusAfterReading(); // step 6
    DataFileValues currentValues() const;
    QString helpFile() const;

    Program& program_;
    Options options_;
    SdlMMControl effects_;
    SdlMMControl music_;
    MessageBoxes dialogs_;
    std::unique_ptr<Form1> form_;
    std::unique_ptr<Records> records_;
    std::unique_ptr<BackgroundMusic> backgroundMusic_;
    HelpViewer* help_ = nullptr;       // owned by the main window
    MenuCommands* commands_ = nullptr; // owned by the main window
};

} // namespace pelgor
