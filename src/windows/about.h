#pragma once

#include "base/version.h"

#include <QDialog>

#include <array>

class QKeyEvent;
class QLabel;
class QPushButton;

namespace pelgor {

// "Ver." followed by the three numbers as number texts, joined by '.':
// "Ver. 4. 1. 45".
QString versionText(int major = VersionMajor, int minor = VersionMinor,
                    int revision = VersionRevision);

// The About window: the series, the game's name, the version and the credits
// over an Ok button, in a small window of fixed size.
class About final : public QDialog {
    Q_OBJECT
  public:
    explicit About(QWidget* owner = nullptr);
    ~About() override;

    // Shows the window modally over `owner` and returns once it has closed.
    static void run(QWidget* owner);

    // The four labels (series, name, version, credits) and the Ok button.
    QLabel& Label1(int index) { return *labels_.at(index); }
    QPushButton& Command1() { return *command1_; }

    static constexpr int LabelCount = 4;

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    std::array<QLabel*, LabelCount> labels_{};
    QPushButton* command1_;
};

} // namespace pelgor
