/*
 * Puts messages, file choosers and a text prompt on screen as modal Qt dialogs, each blocking
 * until the user is done and handing the answer back as a plain value. A call to prepare()
 * beforehand is optional: the window icon is built on first use by whichever of prepare() and
 * message() comes first, then kept.
 */
#include "windows/messageboxes.h"

#include "pictures/iconsizes.h"
#include "pictures/pictures.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QStyle>

namespace pelgor {

void MessageBoxes::prepare() {
    const QStyle* style = parent_ ? parent_->style() : QApplication::style();
    const int size = style->pixelMetric(QStyle::PM_MessageBoxIconSize);
    // The pixmap is thrown away; it is requested at the size a message box uses so that the style
    // loads the icon now.
    style->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(size, size);
    boxIcon();
}

const QIcon& MessageBoxes::boxIcon() {
    if (windowIcon_.isNull())
        windowIcon_ = dialogIcon(pictures::icon());
    return windowIcon_;
}

Dialogs::Answer MessageBoxes::message(const QString& text, Buttons buttons, Icon icon,
                                      const QString& title) {
    QMessageBox box(parent_);
    box.setWindowIcon(boxIcon());
    box.setWindowTitle(title);
    // The texts break lines with a carriage return.
    box.setText(QString(text).replace(CR, u'\n'));
    box.setTextFormat(Qt::PlainText);
    box.setIcon(icon == Icon::Information ? QMessageBox::Information
                : icon == Icon::Critical  ? QMessageBox::Critical
                                          : QMessageBox::NoIcon);
    if (buttons == Buttons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    const int answer = box.exec();
    // With Ok alone, closing the box by Escape or its title bar also counts as Ok.
    if (buttons == Buttons::Ok)
        return Answer::Ok;
    // Escape gives No as well, since No is the box's only negative button.
    return answer == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

QString MessageBoxes::saveFileName(const QString& title, const QString& suggested,
                                   const QString& filter) {
    return QFileDialog::getSaveFileName(parent_, title, suggested, filter);
}

QString MessageBoxes::openFileName(const QString& title, const QString& filter) {
    return QFileDialog::getOpenFileName(parent_, title, {}, filter);
}

std::optional<QString> MessageBoxes::text(const QString& title, const QString& label) {
    bool ok = false;
    const QString typed = QInputDialog::getText(parent_, title, label, QLineEdit::Normal, {}, &ok);
    // The flag tells a cancelled prompt (nullopt) from an empty text confirmed with OK (an empty
    // string).
    return ok ? std::optional<QString>(typed) : std::nullopt;
}

} // namespace pelgor
