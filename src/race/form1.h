#pragma once

#include "race/pad.h"
#include "race/qtracetimer.h"
#include "race/raceengine.h"

#include <QImage>
#include <QMainWindow>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QLabel;
class QMenu;

namespace pelgor {

class BackgroundMusic;
class MMControl;
class PlayField;
class PointerTap;
class TouchInput;
class TouchTap;
struct Program;

// The main window: the field and track with the runner, the read-outs, the
// rotation pad and the menu bar. It owns the race, shows the options (kept in
// the program's `options`) and changes them from its menu, whose items and
// handlers it creates here. What it cannot do itself it asks for through its
// signals.
class Form1 final : public QMainWindow, private RaceView {
    Q_OBJECT
  public:
    // The effects player and the music are owned by the caller and outlive the window.
    Form1(Program& program, MMControl& effects, BackgroundMusic& music, QWidget* parent = nullptr);
    ~Form1() override;

    RaceEngine& race() { return *race_; }
    QtRaceTimer& Timer1() { return timer1_; }

    // Start-up placement: clockwise pictures, the standing runner on the field,
    // the clockwise arrangement and the height fitted to the pad.
    void startupPlacement();
    // Work the first showing of the window would otherwise do at once, done
    // beforehand while the splash shows, one step at a time: the window's
    // icon, its style, then the window on the display (not shown), then the
    // pointer tap's connection. Each step does nothing once done, by itself
    // or by the showing.
    using PreparationStep = void (*)(Form1&);
    static std::vector<PreparationStep> preparationSteps();

    // Shows the program's options as read at start-up: direction, character and
    // sound switch with their pictures and check marks, and, when `applySize`,
    // the pad's size (a data file that failed part-way keeps the designed pad).
    void showOptions(bool applySize);

    // Pad arrangement.
    void Clockwise(); // pictures, positions and menu checks
    void Anticlockwise();
    void MS_SizeChange(float multiplier);
    void MS_Check(float multiplier);
    // Outer height = bottom of quadrant 2 + 2 x the height of the window with
    // no client area (title bar, menu bar and borders).
    void fitHeight();

    // Shows the chosen character's standing sprite and checks its menu item.
    void setCharacter(int characterNumber);

    // The table's two menu items, hidden while the table is empty.
    void showHighScoreItems(bool visible);

    // The ghost: whether the player wants it, and the run it shows (the time
    // each of its metres was counted; none shows no ghost).
    void setGhostChecked(bool on);
    // The run the ghost runs, metre by metre; empty for none.
    const std::vector<float>& ghostRun() const { return ghostRun_; }
    void setGhostRun(const std::vector<float>& metreTimes);
    // "Last Race..." can be chosen once a race has finished.
    void setLastRaceAvailable(bool available);

    const Pad& pad() const { return pad_; }
    PlayField& field() { return *field_; }
    // The finger and the pen on the pad.
    TouchInput& touch() { return *touch_; }

    // Menu items.
    QAction *M_Retry, *M_HighScore, *M_ClipBoard, *M_LastRace, *M_Quit;
    QAction *M_Audio, *M_Clockwise, *M_Anticlockwise, *M_Ghost;
    // Sharing a best run: Game > Export Best Run..., Option > Ghost From File...
    // (checked while a run from a file is the ghost).
    QAction *M_ExportRun, *M_GhostFile;
    std::array<QAction*, 5> M_RS; // x1 .. x5
    std::array<QAction*, 6> M_C;  // the six characters
    QAction *M_Contents, *M_Help_Finder, *M_About;

  public slots:
    // The menu's own commands. None of them looks at the race state.
    void retry();                 // caption "Pelgor", then the race's Retry
    void switchAudio();           // the sound switch follows M_Audio's check
    void chooseRotateSize(int n); // 1 to 5
    void chooseCharacter(int k);  // 0 to 5

  signals:
    // Commands for the rest of the program.
    void highScoreRequested();
    void clipboardRequested();
    void lastRaceRequested();
    void ghostSwitched(bool on); // the Ghost item's new check
    // The pad's size or direction was chosen: the race's category may be another.
    void categoryChanged();
    void exportRunRequested();
    void ghostFileRequested(); // Ghost From File... chosen, whatever its check
    void quitRequested();      // the Quit command or the window's close
    void helpContentsRequested();
    void helpFinderRequested();
    void aboutRequested();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;

  private:
    // Gives the window its icon at every size, once.
    void setIcon();
    // RaceView
    void setCaption(const QString& caption) override;
    void setDistanceText(const QString& text) override;
    void setTimeText(const QString& text) override;
    void setRunnerVisible(bool visible) override;
    void setRunnerLeft(float twips) override;
    void showSprite(int index) override;

    void createActions();
    // The ghost where the ghost run had got to `elapsed` seconds after GO, or
    // off the track when it is not wanted or there is no run to show.
    void showGhost(float elapsed);
    void hideGhost();
    static const QImage& sprite(int index);
    int frameHeight() const; // title bar and borders, pixels
    void setPadPictures(Direction direction);
    void layoutPad();

    Program& program_;
    MMControl& effects_;
    BackgroundMusic& music_;
    QtRaceTimer timer1_{RaceTickMs, Qt::PreciseTimer};
    QtRaceTimer timer2_{1000, Qt::CoarseTimer};
    SteadyClock clock_;
    Pad pad_;
    PlayField* field_;
    PointerTap* pointerTap_;
    TouchInput* touch_;
    TouchTap* touchTap_;
    QLabel* label1_;
    QLabel* label2_;
    std::unique_ptr<RaceEngine> race_;
    std::vector<float> ghostRun_;
    int clientHeight_ = 0; // pixels
    int fittedFrame_ = -1; // the frame height the last fitting used
    bool iconSet_ = false;
};

} // namespace pelgor
