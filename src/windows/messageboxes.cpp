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
#include <QValidator>

namespace pelgor {

namespace {

// Holds a line edit's text to a number of characters (Unicode code points, a
// surrogate pair one), where QLineEdit's own maximum counts UTF-16 units and
// may keep half of a pair. As the maximum does, it keeps the start of what was
// typed or pasted: the characters over the limit go from the end of the text
// just put in, which ends at the cursor.
class CharacterLimit final : public QValidator {
  public:
    CharacterLimit(int limit, QObject* parent) : QValidator(parent), limit_(limit) {}

    State validate(QString& input, int& pos) const override {
        qsizetype characters = 0;
        for (qsizetype i = 0; i < input.size(); i += unitsAt(input, i))
            ++characters;
        for (qsizetype over = characters - limit_; over > 0; --over) {
            // The last character before the cursor, or the text's last.
            const qsizetype end = pos > 0 ? pos : input.size();
            const qsizetype units =
                end >= 2 && input[end - 1].isLowSurrogate() && input[end - 2].isHighSurrogate() ? 2
                                                                                                : 1;
            input.remove(end - units, units);
            if (pos > 0)
                pos -= int(units);
        }
        return Acceptable;
    }

  private:
    // 2 where a surrogate pair begins at `i`, else 1.
    static qsizetype unitsAt(const QString& text, qsizetype i) {
        return i + 1 < text.size() && text[i].isHighSurrogate() && text[i + 1].isLowSurrogate() ? 2
                                                                                                : 1;
    }

    int limit_;
};

} // namespace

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
    for (QLineEdit* line : dialog.findChildren<QLineEdit*>()) {
        // Room for the limit's characters at two units each; the validator
        // holds the text to the limit.
        line->setMaxLength(2 * maxLength);
        line->setValidator(new CharacterLimit(maxLength, line));
    }
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

} // namespace pelgor
