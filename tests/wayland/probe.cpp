// A window that tells what input it gets, for the tests of the Wayland
// harness: "Probe", a fixed size (so sway floats it) and one flat colour
// (#C8326E, PROBE_COLOUR in the test) that a screenshot finds. It prints a
// line for each event it receives, with a running count of that kind:
//   shown PLATFORM RATIO       once, when the window is up: wayland or xcb, and
//                              the device pixels to a logical one it paints at
//   enter COUNT X Y            the pointer came in, at X Y
//   move COUNT X Y TIME        pointer motion, in the window's logical pixels,
//                              with the event's time stamp in milliseconds
//   press COUNT BUTTON X Y     a button press (1 left, 2 right, 4 middle)
//   key COUNT KEYS             a key press, as Qt names it with its modifiers
//                              ("A", "Shift+A", "Alt+G", "Return")
// A key press also shows in the title, "Probe: KEYS", and Ctrl+C copies
// "probe clipboard PLATFORM" to the clipboard.

#include <QApplication>
#include <QClipboard>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <cstdio>

namespace {

constexpr QRgb probeColour = 0xC8326E;

class Probe : public QWidget {
  public:
    Probe() {
        setWindowTitle("Probe");
        setFixedSize(320, 240);
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
    }

  protected:
    void showEvent(QShowEvent*) override {
        say("shown %s %g", qPrintable(platform()), devicePixelRatioF());
    }

    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(probeColour)); }

    void enterEvent(QEnterEvent* event) override {
        const QPoint at = event->position().toPoint();
        say("enter %d %d %d", ++enters_, at.x(), at.y());
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        const QPoint at = event->position().toPoint();
        say("move %d %d %d %llu", ++moves_, at.x(), at.y(),
            static_cast<unsigned long long>(event->timestamp()));
    }

    void mousePressEvent(QMouseEvent* event) override {
        const QPoint at = event->position().toPoint();
        say("press %d %d %d %d", ++presses_, static_cast<int>(event->button()), at.x(), at.y());
    }

    void keyPressEvent(QKeyEvent* event) override {
        const QString keys = QKeySequence(event->keyCombination()).toString();
        say("key %d %s", ++keys_, qPrintable(keys));
        setWindowTitle("Probe: " + keys);
        if (event->matches(QKeySequence::Copy))
            QGuiApplication::clipboard()->setText("probe clipboard " + platform());
    }

  private:
    static QString platform() { return QGuiApplication::platformName(); }

    template <typename... Args> static void say(const char* format, Args... args) {
        std::printf(format, args...);
        std::printf("\n");
        std::fflush(stdout);
    }

    int enters_ = 0;
    int moves_ = 0;
    int presses_ = 0;
    int keys_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    // Every motion as it came: Qt's X11 platform would otherwise merge the
    // motions queued together into their last.
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
    QApplication app(argc, argv);
    Probe probe;
    probe.show();
    return app.exec();
}
