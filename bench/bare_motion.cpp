// The yardstick for a race's cost: the least a Qt Widgets program does to show
// pointer motion the way a race shows it. A window of the main window's size
// moves a label a step and changes a second label's text on every motion
// event over it, with Qt's motion compression off as the game has it.

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QWidget>

namespace {

class MotionWindow final : public QWidget {
  public:
    MotionWindow() {
        setWindowTitle(QStringLiteral("Bare motion"));
        setFixedSize(630, 275);
        setMouseTracking(true);
        mover_ = new QLabel(QStringLiteral("runner"), this);
        mover_->setGeometry(16, 16, 32, 32);
        text_ = new QLabel(QStringLiteral("0m"), this);
        text_->setGeometry(544, 72, 81, 25);
        text_->setAlignment(Qt::AlignRight | Qt::AlignTop);
    }

  protected:
    void mouseMoveEvent(QMouseEvent*) override {
        ++motions_;
        mover_->move(16 + (motions_ % 100) * 5, 16);
        text_->setText(QString::number(motions_ % 100) + u'm');
    }

  private:
    QLabel* mover_ = nullptr;
    QLabel* text_ = nullptr;
    int motions_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
    QApplication app(argc, argv);
    MotionWindow window;
    window.move(6, 440); // below the game's window
    window.show();
    return app.exec();
}
