#include "windows/about.h"

#include "base/numbertext.h"
#include "base/twips.h"
#include "pictures/fonts.h"
#include "pictures/iconsizes.h"
#include "pictures/pictures.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace pelgor {

namespace {

QRect pixels(int left, int top, int width, int height) {
    return QRect(toPixels(left), toPixels(top), toPixels(width), toPixels(height));
}

// The client area in twips.
constexpr int ClientWidth = 3270;
constexpr int ClientHeight = 2730;
constexpr int ClientLeft = 1140; // on the screen
constexpr int ClientTop = 1515;

constexpr int LabelLeft = 120;
constexpr int LabelTops[About::LabelCount] = {240, 720, 1200, 1680};
constexpr int LabelWidth = 3015;
constexpr int LabelHeight = 375;

} // namespace

QString versionText(int major, int minor, int revision) {
    return QStringLiteral("Ver.") + numberText(major) + u'.' + numberText(minor) + u'.' +
           numberText(revision);
}

About::About(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint) {
    substituteFonts();
    setWindowTitle(QStringLiteral("About Pelgor"));
    setWindowIcon(dialogIcon(pictures::icon()));
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(toPixels(ClientWidth), toPixels(ClientHeight));
    // The client area at its designed place; the frame goes round it.
    setGeometry(QRect(QPoint(toPixels(ClientLeft), toPixels(ClientTop)), size()));
    setSizeGripEnabled(false);

    // The dialog colour (button face) behind the window and its opaque labels.
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::Button));
    colours.setColor(QPalette::WindowText, colours.color(QPalette::ButtonText));
    setPalette(colours);
    setAutoFillBackground(true);
    setFont(QFont(QStringLiteral("Arial"), 9));

    QFont labelFont(QStringLiteral("System"));
    labelFont.setPointSizeF(9.75);
    labelFont.setBold(true);
    const QString captions[LabelCount] = {
        QStringLiteral("Tamsel Sports Series"),
        QStringLiteral("Pelgor (with Lumo!)"),
        QString(), // the version, set below
        QStringLiteral("Sprint code and art: Tamsel"),
    };
    for (int i = 0; i < LabelCount; ++i) {
        auto* label = new QLabel(captions[i], this);
        label->setGeometry(pixels(LabelLeft, LabelTops[i], LabelWidth, LabelHeight));
        label->setFont(labelFont);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        label->setWordWrap(true);
        label->setFrameShape(QFrame::NoFrame);
        label->setAutoFillBackground(true);
        label->setFocusPolicy(Qt::NoFocus);
        labels_[i] = label;
    }

    command1_ = new QPushButton(QStringLiteral("Ok"), this);
    command1_->setGeometry(pixels(1200, 2280, 855, 375));
    QFont buttonFont(QStringLiteral(u"ＭＳ Ｐゴシック"));
    buttonFont.setPointSize(9);
    command1_->setFont(buttonFont);
    // Neither the default nor the cancel button: Enter and Esc do not press it.
    command1_->setAutoDefault(false);
    command1_->setDefault(false);
    command1_->setFocusPolicy(Qt::StrongFocus);
    command1_->setFocus();
    connect(command1_, &QPushButton::clicked, this, &QWidget::close);

    // The third label: the version.
    labels_[2]->setText(versionText());
}

About::~About() = default;

void About::run(QWidget* owner) {
    About about(owner);
    about.exec();
}

void About::keyPressEvent(QKeyEvent* event) {
    // No control is the cancel button, so Esc leaves the window open.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace pelgor
