#pragma once

// Whether a label shows a text as plain text: judged by what it draws, against
// a label that is given the same text as plain text.

#include <QImage>
#include <QLabel>
#include <QString>

#include <gtest/gtest.h>

namespace pelgor::fixtures {

// `label` draws `text` as a plain-text label with its font, size, wrapping and
// alignment draws it, and asks for the room that one does: markup is not drawn
// as markup, a picture not shown, no control turns the words around.
inline void expectShownAsText(QLabel& label, const QString& text) {
    QLabel plain;
    plain.setTextFormat(Qt::PlainText);
    plain.setFont(label.font());
    plain.setPalette(label.palette());
    plain.setWordWrap(label.wordWrap());
    plain.setAlignment(label.alignment());
    plain.setMargin(label.margin());
    plain.setIndent(label.indent());
    plain.setContentsMargins(label.contentsMargins());
    plain.setMinimumSize(label.minimumSize());
    plain.setMaximumSize(label.maximumSize());
    plain.setSizePolicy(label.sizePolicy());
    // A label that lets the text be selected lays it out through a text
    // control, whose line height may round another way.
    plain.setTextInteractionFlags(label.textInteractionFlags());
    plain.setText(text);
    plain.resize(label.size());
    // A wrapped label asks for the height its text takes at its width.
    if (label.wordWrap()) {
        EXPECT_EQ(label.heightForWidth(label.width()), plain.heightForWidth(label.width()))
            << text.toStdString();
    } else {
        EXPECT_EQ(label.sizeHint(), plain.sizeHint()) << text.toStdString();
        EXPECT_EQ(label.minimumSizeHint(), plain.minimumSizeHint()) << text.toStdString();
    }
    const auto drawn = [](QLabel& shown) {
        return shown.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    };
    EXPECT_TRUE(drawn(label) == drawn(plain))
        << "the label draws other than the plain text " << text.toStdString();
}

} // namespace pelgor::fixtures
