// A window that tells what touch, pen and mouse input it gets, for the tests
// of the touch compositor: "Touch probe", 320x240, one flat colour. It prints
// a line for each event, with a running count of that kind:
//   shown PLATFORM                 once, when the window is up
//   touch COUNT TYPE DEVICE POINTS a touch event: begin, update, end or cancel,
//                                  the device's type (screen, pad), then each
//                                  point as ID:X,Y:STATE (pressed, moved,
//                                  stationary, released)
//   mouse COUNT KIND X Y SOURCE    a mouse press, move or release, and whether
//                                  Qt made it from a touch (synth) or not (real)
//   tablet COUNT TYPE X Y          a pen's press, move or release
// Given --mouse, the window takes no touch events, so that Qt turns touch
// into mouse events for it. As in the game, Qt merges no high-frequency events.

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTabletEvent>
#include <QTouchEvent>
#include <QWidget>

#include <cstdio>
#include <cstring>

namespace {

const char* touchType(QEvent::Type type) {
    switch (type) {
    case QEvent::TouchBegin:
        return "begin";
    case QEvent::TouchUpdate:
        return "update";
    case QEvent::TouchEnd:
        return "end";
    default:
        return "cancel";
    }
}

const char* pointState(QEventPoint::State state) {
    switch (state) {
    case QEventPoint::Pressed:
        return "pressed";
    case QEventPoint::Updated:
        return "moved";
    case QEventPoint::Stationary:
        return "stationary";
    case QEventPoint::Released:
        return "released";
    default:
        return "unknown";
    }
}

class Probe : public QWidget {
  public:
    explicit Probe(bool touch) {
        setWindowTitle("Touch probe");
        setFixedSize(320, 240);
        setMouseTracking(true);
        setAttribute(Qt::WA_AcceptTouchEvents, touch);
    }

  protected:
    bool event(QEvent* event) override {
        switch (event->type()) {
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel: {
            auto* touch = static_cast<QTouchEvent*>(event);
            QByteArray points;
            for (const QEventPoint& point : touch->points()) {
                const QPoint at = point.position().toPoint();
                points += QByteArray::number(point.id()) + ':' + QByteArray::number(at.x()) + ',' +
                          QByteArray::number(at.y()) + ':' + pointState(point.state()) + ' ';
            }
            const bool screen = touch->device()->type() == QInputDevice::DeviceType::TouchScreen;
            say("touch %d %s %s %s", ++touches_, touchType(event->type()),
                screen ? "screen" : "pad", points.trimmed().constData());
            event->accept();
            return true;
        }
        default:
            return QWidget::event(event);
        }
    }

    void showEvent(QShowEvent*) override {
        say("shown %s", qPrintable(QGuiApplication::platformName()));
    }

    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(0x3264C8)); }

    void mousePressEvent(QMouseEvent* event) override { mouse("press", event); }
    void mouseMoveEvent(QMouseEvent* event) override { mouse("move", event); }
    void mouseReleaseEvent(QMouseEvent* event) override { mouse("release", event); }

    void tabletEvent(QTabletEvent* event) override {
        const QPoint at = event->position().toPoint();
        say("tablet %d %d %d %d", ++tablets_, static_cast<int>(event->type()), at.x(), at.y());
        event->accept();
    }

  private:
    void mouse(const char* kind, QMouseEvent* event) {
        const QPoint at = event->position().toPoint();
        const bool synth = event->source() != Qt::MouseEventNotSynthesized ||
                           event->device()->type() == QInputDevice::DeviceType::TouchScreen;
        say("mouse %d %s %d %d %s", ++mice_, kind, at.x(), at.y(), synth ? "synth" : "real");
    }

    template <typename... Args> static void say(const char* format, Args... args) {
        std::printf(format, args...);
        std::printf("\n");
        std::fflush(stdout);
    }

    int touches_ = 0;
    int mice_ = 0;
    int tablets_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    // As the game does: every motion and touch update is delivered as it came.
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
    QApplication app(argc, argv);
    const bool mouseOnly = argc > 1 && std::strcmp(argv[1], "--mouse") == 0;
    Probe probe(!mouseOnly);
    probe.show();
    return app.exec();
}
