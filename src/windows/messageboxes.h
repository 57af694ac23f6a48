#pragma once

#include "base/dialogs.h"

#include <QIcon>

class QWidget;

namespace pelgor {

// The program's message boxes as real modal boxes over a parent window, and
// Qt's standard file and text dialogs. Every text a box or the text dialog
// shows is plain text, without bidirectional controls.
class MessageBoxes final : public Dialogs {
  public:
    explicit MessageBoxes(QWidget* parent = nullptr) : parent_(parent) {}
    void setParent(QWidget* parent) { parent_ = parent; }
    Answer message(const QString& text, Buttons buttons, Icon icon, const QString& title) override;
    QString saveFileName(const QString& title, const QString& suggested,
                         const QString& filter) override;
    QString openFileName(const QString& title, const QString& folder,
                         const QString& filter) override;
    std::optional<QString> text(const QString& title, const QString& label, int maxLength) override;
    // Loads the style's icon of the race's result box, so that the first box
    // does not wait for it when the race ends, and the boxes' window icon.
    void prepare();

  private:
    const QIcon& boxIcon();

    QWidget* parent_;
    // The program's icon at a title bar's sizes: a box would otherwise take
    // its parent's, at every size a desktop may ask of a main window.
    QIcon windowIcon_;
};

} // namespace pelgor
