/*
 * Builds the main window and joins input, race and display. Clicks and motion from the field, the
 * pointer tap and the touch input reach the race engine as signals, and the engine answers through
 * the private RaceView overrides, which write to the read-outs and the field. Menu commands change
 * the options shared through `program_`, then bring the pad, the pictures and the check marks into
 * line with them. startupPlacement comes before showOptions, which relies on the clockwise pad
 * being in place. The window's height follows the pad's size and the window manager's frame, so it
 * is fitted again whenever either changes.
 */
#include "race/form1.h"

#include "base/program.h"
#include "pictures/fonts.h"
#include "pictures/iconsizes.h"
#include "pictures/pictures.h"
#include "race/fieldaccessible.h"
#include "race/ghost.h"
#include "race/playfield.h"
#include "race/pointertap.h"
#include "race/touchinput.h"
#include "race/touchtap.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPixmap>
#include <QTimer>

#include <xcb/xcb.h>

namespace pelgor {

namespace {

// The read-outs' font; Linux has no MS Gothic, so its names map to IPAGothic.
QFont readoutFont() {
    substituteFonts();
    QFont font(QStringLiteral(u"ＭＳ ゴシック"));
    font.setPointSize(12);
    font.setBold(true);
    return font;
}

// The label belongs to `parent` and is placed in its coordinates. `name` becomes the object name
// by which the accessibility code knows a read-out.
QLabel* makeReadout(QWidget* parent, const TwipRect& place, const char* name, const QString& text) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setText(text);
    label->setGeometry(toPixels(place));
    label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    label->setFont(readoutFont());
    label->setAutoFillBackground(true);
    // A label fills its background with the palette's Window colour, so the button colours are
    // copied into the Window roles to give the read-out a button's face.
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    palette.setColor(QPalette::WindowText, palette.color(QPalette::ButtonText));
    label->setPalette(palette);
    // Mouse events over a read-out go to the field beneath it, as if the label were not there.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// Left, top, width and height in twips, relative to the field. The right edge is 8160 + 1215 =
// 9375, just inside the ClientWidth of 9450.
constexpr TwipRect Label1Place{8160, 1080, 1215, 375};
constexpr TwipRect Label2Place{8160, 1560, 1215, 375};
constexpr int ClientWidth = 9450; // twips; the window's width never changes
constexpr int ClientLeft = 90;    // twips on the screen
constexpr int ClientTop = 1785;

// With `checked` false the item is left uncheckable, not merely unchecked; createActions makes the
// remaining check items checkable afterwards.
QAction* addItem(QMenu* menu, const QString& caption, const QKeySequence& shortcut = {},
                 bool checked = false) {
    QAction* action = menu->addAction(caption);
    action->setShortcut(shortcut);
    if (checked) {
        action->setCheckable(true);
        action->setChecked(true);
    }
    return action;
}

} // namespace

Form1::Form1(Program& program, MMControl& effects, BackgroundMusic& music, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                              Qt::MSWindowsFixedSizeDialogHint),
      program_(program), effects_(effects), music_(music) {
    setWindowTitle(QStringLiteral("Pelgor with Lumo!"));
    // The icon, scaled to every size, is made before the window first shows
    // (preparationSteps, or the showing itself).

    installFieldAccessibility();
    field_ = new PlayField(this);
    setCentralWidget(field_);
    label1_ = makeReadout(field_, Label1Place, DistanceReadoutName, QStringLiteral("0m"));
    label2_ = makeReadout(field_, Label2Place, TimeReadoutName, QStringLiteral("0"));
    // The actions have to exist before the race reports anything, because showGhost reads M_Ghost.
    createActions();

    // The race's initial values; its events come from the pad, the timers and
    // the effects player.
    race_ = std::make_unique<RaceEngine>(
        RaceEngine::Collaborators{program_, *this, timer1_, timer2_, effects_, music_, clock_});
    // Mouse and touch end in the same two engine slots, so the race does not know which of them a
    // click or a motion came from.
    connect(field_, &PlayField::padClicked, race_.get(), &RaceEngine::padClick);
    connect(field_, &PlayField::padMoved, race_.get(), &RaceEngine::padMove);
    pointerTap_ = new PointerTap(field_);
    connect(pointerTap_, &PointerTap::motion, field_, &PlayField::pointerMoved);
    connect(pointerTap_, &PointerTap::lost, field_, [this] { field_->setMotionTapped(false); });
    touch_ = new TouchInput(*field_);
    connect(touch_, &TouchInput::padClicked, race_.get(), &RaceEngine::padClick);
    connect(touch_, &TouchInput::padMoved, race_.get(), &RaceEngine::padMove);
    touchTap_ = new TouchTap(field_);
    connect(touchTap_, &TouchTap::touched, touch_, &TouchInput::rawTouch);
    connect(touchTap_, &TouchTap::lost, touch_, [this] { touch_->setTouchTapped(false); });
    connect(&timer1_.timer(), &QTimer::timeout, race_.get(), &RaceEngine::timer1Tick);
    connect(&timer2_.timer(), &QTimer::timeout, race_.get(), &RaceEngine::timer2Tick);
    // A new race puts the ghost at its place for 0 seconds at once, without waiting for the first
    // tick.
    connect(race_.get(), &RaceEngine::started, this, [this] { showGhost(0); });
    connect(race_.get(), &RaceEngine::ticked, this, &Form1::showGhost);
    connect(race_.get(), &RaceEngine::reset, this, &Form1::hideGhost);

    field_->setQuadrants(pad_);
    clientHeight_ = toPixels(3015);
    // The fixed size of a main window includes its menu bar, so the bar's height is added to the
    // client height. This size holds only until fitHeight first runs.
    setFixedSize(toPixels(ClientWidth), clientHeight_ + menuBar()->sizeHint().height());
    // The client area, below the menu bar, at its designed place near the top
    // left of the screen. The window manager's frame goes round it.
    setGeometry(
        QRect(QPoint(toPixels(ClientLeft), toPixels(ClientTop) - menuBar()->sizeHint().height()),
              size()));
}

// Members are destroyed in reverse order of declaration, so the race goes before the timers and
// the clock it refers to. The field and the read-outs, being child widgets, are deleted later by
// the base class.
Form1::~Form1() = default;

void Form1::createActions() {
    QMenu* game = menuBar()->addMenu(QStringLiteral("&Game"));
    M_Retry = addItem(game, QStringLiteral("&Retry"), Qt::Key_F2);
    M_HighScore = addItem(game, QStringLiteral("&HighScore..."));
    M_ClipBoard = addItem(game, QStringLiteral("HighScore -> &ClipBoard"));
    M_LastRace = addItem(game, QStringLiteral("&Last Race..."));
    // Stays disabled until setLastRaceAvailable(true).
    M_LastRace->setEnabled(false);
    M_ExportRun = addItem(game, QStringLiteral("&Export Best Run..."));
    M_Quit = addItem(game, QStringLiteral("&Quit"), Qt::Key_F9);

    QMenu* option = menuBar()->addMenu(QStringLiteral("&Option"));
    M_Audio = addItem(option, QStringLiteral("&Audio"), {}, true);
    QMenu* rotate = option->addMenu(QStringLiteral("&Rotate direction"));
    M_Clockwise = addItem(rotate, QStringLiteral("&Clockwise"), {}, true);
    M_Anticlockwise = addItem(rotate, QStringLiteral("&Anticlockwise"));
    QMenu* size = option->addMenu(QStringLiteral("Rotate &Size"));
    // Slot n - 1 holds multiplier n: M_RS[0] is x1, checked at the start, and M_RS[4] is x5.
    for (int n = 1; n <= 5; ++n)
        M_RS[n - 1] = addItem(size, QStringLiteral("x&%1").arg(n), {}, n == 1);
    QMenu* character = option->addMenu(QStringLiteral("&Character"));
    // The order matters: name k stands for the character whose first sprite is 4 * k.
    const QString names[] = {QStringLiteral("&Original"),     QStringLiteral("&Tevanis"),
                             QStringLiteral("&Manekineko"),   QStringLiteral("&Rabbit"),
                             QStringLiteral("&Splited Ball"), QStringLiteral("&Dora")};
    for (int k = 0; k < 6; ++k)
        M_C[k] = addItem(character, names[k], {}, k == 0);
    M_Ghost = addItem(option, QStringLiteral("&Ghost"));
    M_GhostFile = addItem(option, QStringLiteral("Ghost From &File..."));

    QMenu* help = menuBar()->addMenu(QStringLiteral("&?"));
    M_Contents = addItem(help, QStringLiteral("Help Index"), Qt::Key_F1);
    M_Help_Finder =
        addItem(help, QStringLiteral("Help Finder"), QKeySequence(Qt::SHIFT | Qt::Key_F1));
    help->addSeparator();
    M_About = addItem(help, QStringLiteral("&About Pelgor..."));

    // Every item that carries a check mark can carry one; the commands set them.
    for (QAction* action : {M_Audio, M_Clockwise, M_Anticlockwise, M_Ghost, M_GhostFile})
        action->setCheckable(true);
    for (QAction* action : M_RS)
        action->setCheckable(true);
    for (QAction* action : M_C)
        action->setCheckable(true);

    // The commands hang on `triggered`, which setChecked does not emit. Code can therefore set
    // check marks freely without running a command again or looping back into the handler that set
    // them.
    connect(M_Retry, &QAction::triggered, this, &Form1::retry);
    connect(M_HighScore, &QAction::triggered, this, &Form1::highScoreRequested);
    connect(M_ClipBoard, &QAction::triggered, this, &Form1::clipboardRequested);
    connect(M_LastRace, &QAction::triggered, this, &Form1::lastRaceRequested);
    connect(M_Quit, &QAction::triggered, this, &Form1::quitRequested);
    connect(M_ExportRun, &QAction::triggered, this, &Form1::exportRunRequested);
    connect(M_GhostFile, &QAction::triggered, this, &Form1::ghostFileRequested);
    connect(M_Audio, &QAction::triggered, this, &Form1::switchAudio);
    // Switching off clears the ghost here. Switching on draws nothing yet: the ghost appears with
    // the next start or tick of a race.
    connect(M_Ghost, &QAction::triggered, this, [this](bool on) {
        if (!on)
            hideGhost();
        emit ghostSwitched(on);
    });
    connect(M_Clockwise, &QAction::triggered, this, &Form1::Clockwise);
    connect(M_Anticlockwise, &QAction::triggered, this, &Form1::Anticlockwise);
    // `n` is captured by value, since the loop variable is gone by the time the item is chosen.
    for (int n = 1; n <= 5; ++n)
        connect(M_RS[n - 1], &QAction::triggered, this, [this, n] { chooseRotateSize(n); });
    for (int k = 0; k < 6; ++k)
        connect(M_C[k], &QAction::triggered, this, [this, k] { chooseCharacter(k); });
    connect(M_Contents, &QAction::triggered, this, &Form1::helpContentsRequested);
    connect(M_Help_Finder, &QAction::triggered, this, &Form1::helpFinderRequested);
    connect(M_About, &QAction::triggered, this, &Form1::aboutRequested);
}

void Form1::retry() {
    // The caption is set first, so that one the race may set during Retry is not overwritten.
    setWindowTitle(QStringLiteral("Pelgor"));
    race_->Retry();
}

// The item has already toggled its own check mark. Nothing that plays is
// stopped or started: the switch only decides about new player commands.
void Form1::switchAudio() {
    program_.options.AudioOn = M_Audio->isChecked();
}

// For n = 3 the quadrants become 3 x 750 = 2250 twips wide and high. The option is stored before
// the signal goes out, so listeners read the new size.
void Form1::chooseRotateSize(int n) {
    program_.options.MSSize = static_cast<float>(n);
    MS_SizeChange(program_.options.MSSize);
    // Choosing a checkable item toggles it, so picking the size already in use would clear its
    // mark; this puts it back.
    MS_Check(program_.options.MSSize);
    emit categoryChanged();
}

// Character 2, for example, becomes number 8, and its frames are sprites 8 to 11.
void Form1::chooseCharacter(int k) {
    setCharacter(4 * k);
}

// The clockwise case only sets a mark because startupPlacement has already laid the pad out that
// way. The anticlockwise case does the full switch and so also emits categoryChanged.
void Form1::showOptions(bool applySize) {
    const Options& options = program_.options;
    if (options.direction == Direction::Anticlockwise)
        Anticlockwise();
    else
        M_Clockwise->setChecked(true);
    M_Audio->setChecked(options.AudioOn);
    if (applySize) {
        MS_Check(options.MSSize);
        MS_SizeChange(options.MSSize);
    }
    setCharacter(options.CharacterNumber);
}

void Form1::showHighScoreItems(bool visible) {
    M_HighScore->setVisible(visible);
    M_ClipBoard->setVisible(visible);
}

// Does not emit ghostSwitched, which comes only from the user choosing the item.
void Form1::setGhostChecked(bool on) {
    M_Ghost->setChecked(on);
    if (!on)
        hideGhost();
}

// Keeps a copy of the run. A ghost already on the track changes at the next showGhost, and an
// empty run makes that call hide it.
void Form1::setGhostRun(const std::vector<float>& metreTimes) {
    ghostRun_ = metreTimes;
}

void Form1::setLastRaceAvailable(bool available) {
    M_LastRace->setEnabled(available);
}

void Form1::showGhost(float elapsed) {
    if (!M_Ghost->isChecked() || ghostRun_.empty()) {
        hideGhost();
        return;
    }
    // With metre times 0.5, 0.9 and 1.4, an elapsed time of 1.0 gives 2 metres. That count picks
    // both the frame and the place on the track.
    const int metres = metresAt(ghostRun_, elapsed);
    // The ghost wears the player's current character, whichever one its run was made with.
    field_->setGhost(sprite(Track::runnerSprite(program_.options.CharacterNumber, metres)),
                     Track::runnerLeft(metres));
}

void Form1::hideGhost() {
    // An empty picture takes the ghost off the track.
    field_->setGhost({}, Track::Runner.left);
}

void Form1::setPadPictures(Direction direction) {
    // Besides the normal picture, the field gets a function that yields the sharper drawing for a
    // given scale. It captures the direction and index by value, so it stays valid after this
    // loop.
    for (int i = 0; i < 4; ++i)
        field_->setQuadrantPicture(i, pictures::pad(direction, i), [direction, i](int scale) {
            return pictures::sharperPad(direction, i, scale);
        });
}

// `pad_` only works out positions; the callers run this after arranging or resizing it so that the
// field shows the result.
void Form1::layoutPad() {
    field_->setQuadrants(pad_);
}

// Uses showSprite rather than setCharacter, and arranges the pad directly rather than through
// Clockwise, so the options just read are not overwritten and no signal is sent.
void Form1::startupPlacement() {
    setPadPictures(Direction::Clockwise);
    showSprite(0);
    field_->setRunnerTop(Track::runnerTop());
    pad_.arrange(Direction::Clockwise);
    layoutPad();
    fitHeight();
}

// Both marks are set outright because the chosen item has toggled itself. The signal goes last,
// when the option already holds the new direction.
void Form1::Clockwise() {
    setPadPictures(Direction::Clockwise);
    pad_.arrange(Direction::Clockwise);
    layoutPad();
    program_.options.direction = Direction::Clockwise;
    M_Clockwise->setChecked(true);
    M_Anticlockwise->setChecked(false);
    emit categoryChanged();
}

void Form1::Anticlockwise() {
    setPadPictures(Direction::Anticlockwise);
    pad_.arrange(Direction::Anticlockwise);
    layoutPad();
    program_.options.direction = Direction::Anticlockwise;
    M_Clockwise->setChecked(false);
    M_Anticlockwise->setChecked(true);
    emit categoryChanged();
}

// Takes the direction from the options, so that must be current before the call. The multiplier is
// not stored here; chooseRotateSize does that.
void Form1::MS_SizeChange(float multiplier) {
    pad_.resize(multiplier, program_.options.direction);
    layoutPad();
    fitHeight();
}

// Whole numbers from 1 to 5 are exact as floats, so comparing with == works. A multiplier such as
// 2.5 leaves all five items unchecked.
void Form1::MS_Check(float multiplier) {
    for (int n = 1; n <= 5; ++n)
        M_RS[n - 1]->setChecked(multiplier == n);
}

// Gives 0 while the window has no frame, since both geometries are then the same.
int Form1::frameHeight() const {
    return frameGeometry().height() - geometry().height();
}

void Form1::fitHeight() {
    // The height of the window with no client area: the window system's frame
    // (title bar and borders, known once a window manager has framed the
    // window) and the menu bar.
    const int frame = frameHeight();
    // Remembered so that nativeEvent can tell a new frame from one already allowed for. The
    // initial -1 matches no real frame height.
    fittedFrame_ = frame;
    const int noClient = frame + menuBar()->sizeHint().height();
    // Keep the window usable whatever size a data file asks for: never shorter
    // than the read-outs, never taller than any screen could hold.
    const int shortest = toPixels(Label2Place.bottom());
    constexpr int Largest = 16000;
    const int bottom = std::clamp(toPixels(pad_.bottom()), shortest, Largest);
    // With a pad bottom of 200 pixels, a frame of 30 and a menu bar of 20, `noClient` is 50 and
    // the client height 250. The menu bar makes that 270 and the frame 300, which is 200 + 2 x 50.
    clientHeight_ = bottom + noClient;
    setFixedSize(toPixels(ClientWidth), clientHeight_ + menuBar()->sizeHint().height());
}

// The number is the index of the character's standing sprite: 0, 4, 8 up to 20. Another number is
// stored all the same but checks no item, and outside 0 to 23 the picture stays as it was.
void Form1::setCharacter(int characterNumber) {
    program_.options.CharacterNumber = characterNumber;
    showSprite(characterNumber);
    for (int k = 0; k < 6; ++k)
        M_C[k]->setChecked(4 * k == characterNumber);
}

std::vector<Form1::PreparationStep> Form1::preparationSteps() {
    // The order counts: winId creates the native window, and only then is the pointer tap
    // attached. The lambdas capture nothing, which lets them convert to plain function pointers.
    return {
        [](Form1& form) { form.setIcon(); },
        [](Form1& form) { form.ensurePolished(); },
        [](Form1& form) { form.winId(); },
        [](Form1& form) { form.pointerTap_->attach(); },
    };
}

void Form1::setIcon() {
    if (iconSet_)
        return;
    // Set before the loading, so the icon is tried once only, whether the preparation or the
    // showing comes first.
    iconSet_ = true;
    setWindowIcon(mainWindowIcon(pictures::icon()));
}

void Form1::showEvent(QShowEvent* event) {
    setIcon();
    QMainWindow::showEvent(event);
    fitHeight(); // the frame is known now
    pointerTap_->attach();
    // Attaching may not succeed, so the field is told what the tap reports afterwards; the touch
    // input is told in the same way below.
    field_->setMotionTapped(pointerTap_->isActive());
    touchTap_->attach();
    touch_->setTouchTapped(touchTap_->isActive());
}

// A window manager frames the window after it is shown: it reparents it into
// its frame and says how thick the frame is. The client area keeps its place,
// so no move follows; the height is fitted again once the frame is known.
bool Form1::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
    if (eventType == "xcb_generic_event_t") {
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit of the type marks an event sent by another client, as window managers do
        // with ConfigureNotify. Masked off, 150 (128 + 22) is read as the ordinary type 22.
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_REPARENT_NOTIFY || type == XCB_PROPERTY_NOTIFY ||
            type == XCB_CONFIGURE_NOTIFY) {
            // The zero delay lets Qt handle the event first, so the frame's geometry is up to date
            // when compared. Fitting resizes the window and brings further such events; the
            // comparison with `fittedFrame_` ends that cycle.
            QTimer::singleShot(0, this, [this] {
                if (isVisible() && frameHeight() != fittedFrame_)
                    fitHeight();
            });
        }
    }
    // The event is only watched, so it is passed on for normal handling.
    return QMainWindow::nativeEvent(eventType, message, result);
}

void Form1::closeEvent(QCloseEvent* event) {
    // Closing the window by any means leaves the way Quit does.
    event->ignore();
    emit quitRequested();
}

// This and the overrides after it are private, yet the race reaches them through the RaceView it
// was given in the constructor.
void Form1::setCaption(const QString& caption) {
    setWindowTitle(caption);
}

void Form1::setDistanceText(const QString& text) {
    label1_->setText(text);
}

void Form1::setTimeText(const QString& text) {
    label2_->setText(text);
}

void Form1::setRunnerVisible(bool visible) {
    field_->setRunnerVisible(visible);
}

void Form1::setRunnerLeft(float twips) {
    field_->setRunnerLeft(twips);
}

// Each sprite is read when it is first shown: a race shows the four of one
// character, of the twenty-four.
const QImage& Form1::sprite(int index) {
    // Shared by all calls for the rest of the run. The array never changes size, so a returned
    // reference stays valid.
    static std::array<QImage, pictures::SpriteCount> sprites;
    static const QImage none;
    if (index < 0 || index >= pictures::SpriteCount)
        return none;
    QImage& sprite = sprites[static_cast<std::size_t>(index)];
    // A null image means not read yet. A sprite that failed to load is also null and is tried
    // again at the next call.
    if (sprite.isNull())
        sprite = pictures::runner(index);
    return sprite;
}

void Form1::showSprite(int index) {
    // An index out of range keeps the picture now shown; without this test the runner would get
    // the null image that sprite() returns.
    if (index >= 0 && index < pictures::SpriteCount)
        field_->setRunnerPicture(sprite(index));
}

} // namespace pelgor
