#pragma once

// Checks shared by the window tests: the main window's icon is offered at the
// sizes a desktop asks of a window, a dialog's at a title bar's sizes and no
// larger, each drawn from the program's icon as the desktop icons are.

#include "pictures/iconsizes.h"
#include "pictures/pictures.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <span>

#include <gtest/gtest.h>

namespace pelgor::fakes {

inline void expectIconAtSizes(const QIcon& icon, std::span<const int> wanted) {
    QList<QSize> sizes;
    for (int size : wanted)
        sizes.append(QSize(size, size));
    EXPECT_EQ(icon.availableSizes(), sizes);
    for (int size : wanted) {
        SCOPED_TRACE(size);
        const QImage offered =
            icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(offered, scaledIcon(pictures::icon(), size));
    }
}

inline void expectMainWindowIcon(const QIcon& icon) {
    expectIconAtSizes(icon, WindowIconSizes);
}

inline void expectDialogIcon(const QIcon& icon) {
    expectIconAtSizes(icon, DialogIconSizes);
}

} // namespace pelgor::fakes
