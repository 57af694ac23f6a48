// The help window opens within the screen's available area. Run twice: at the
// screen's own scale, where it has room for the window's usual size, and at 2x
// (QT_SCALE_FACTOR=2), where it has not.

#include "windows/helpviewer.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

namespace pelgor {
namespace {

const QString HelpFile = QStringLiteral(PELGOR_HELP_FILE);
constexpr QSize UsualSize(780, 540);

TEST(HelpViewerOnScreen, OpensWithinTheAvailableArea) {
    ASSERT_TRUE(QFileInfo(HelpFile).isFile()) << "the build makes " << HelpFile.toStdString();
    QWidget owner;
    owner.resize(300, 200);
    owner.show();
    HelpViewer viewer(&owner);
    QStringList errors;
    QObject::connect(&viewer, &HelpViewer::error,
                     [&](const QString& text) { errors.append(text); });
    ASSERT_TRUE(viewer.contents(HelpFile));
    ASSERT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();

    const QRect area = viewer.screen()->availableGeometry();
    const QRect window = viewer.frameGeometry();
    const bool roomy =
        area.width() >= UsualSize.width() + 20 && area.height() >= UsualSize.height() + 40;
    SCOPED_TRACE(QStringLiteral("area %1x%2+%3+%4, window %5x%6+%7+%8")
                     .arg(area.width())
                     .arg(area.height())
                     .arg(area.x())
                     .arg(area.y())
                     .arg(window.width())
                     .arg(window.height())
                     .arg(window.x())
                     .arg(window.y())
                     .toStdString());
    EXPECT_TRUE(area.contains(window));
    EXPECT_TRUE(area.contains(viewer.geometry()));
    if (roomy)
        EXPECT_EQ(viewer.size(), UsualSize) << "shrunk where the screen has room";
    else
        EXPECT_TRUE(viewer.width() < UsualSize.width() || viewer.height() < UsualSize.height());
}

} // namespace
} // namespace pelgor
