#include "windows/messageboxes.h"

#include "base/showntext.h"
#include "pictures/iconsizes.h"
#include "pictures/pictures.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QStyle>

namespace pelgor {

void MessageBoxes::prepare() {
    const QStyle* style = parent_ ? parent_->style() : QApplication::style();
    const int size = style->pixelMetric(QStyle::PM_MessageBoxIconSize);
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
    box.setWindowTitle(shownText(title));
    // The texts break lines with a carriage return.
    box.setTextFormat(Qt::PlainText);
    box.setText(shownText(text).replace(CR, u'\n'));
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
    if (buttons == Buttons::Ok)
        return Answer::Ok;
    return answer == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

QString MessageBoxes::saveFileName(const QString& title, const QString& suggested,
                                   const QString& filter) {
    return QFileDialog::getSaveFileName(parent_, title, suggested, filter);
}

QString MessageBoxes::openFileName(const QString& title, const QString& folder,
                                   const QString& filter) {
    return QFileDialog::getOpenFileName(parent_, title, folder, filter);
}

std::optional<QString> MessageBoxes::text(const QString& title, const QString& label,
                                          int maxLength) {
    QInputDialog dialog(parent_);
    dialog.setWindowIcon(boxIcon());
    dialog.setWindowTitle(shownText(title));
    dialog.setInputMode(QInputDialog::TextInput); // makes its line edit
    dialog.setLabelText(shownText(label));
    for (QLabel* text : dialog.findChildren<QLabel*>())
        text->setTextFormat(Qt::PlainText);
    for (QLineEdit* line : dialog.findChildren<QLineEdit*>())
        line->setMaxLength(maxLength);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

} // namespace pelgor
