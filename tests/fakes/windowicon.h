#pragma once

// Checks shared by the window tests: a window's icon is offered at every size a
// desktop asks for, each drawn from the program's icon as the desktop icons are.

#include "pictures/iconsizes.h"
#include "pictures/pictures.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

namespace pelgor::fakes {

inline void expectIconAtEverySize(const QIcon& icon) {
    const QList<QSize> sizes = icon.availableSizes();
    for (int size : IconSizes) {
        SCOPED_TRACE(size);
        EXPECT_TRUE(sizes.contains(QSize(size, size))) << "no " << size << " x " << size;
        const QImage offered =
            icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(offered, scaledIcon(pictures::icon(), size));
    }
}

} // namespace pelgor::fakes
