/*
 * Draws a window's background and one picture with xcb requests over Qt's own connection. attach()
 * accepts the window only if its pixels are laid out as QImage's RGB32, so images can later be
 * sent without conversion by the server. The background is the window's back pixel; the picture is
 * scaled here, uploaded in bands to a pixmap and made the background of a child window. Requests
 * are buffered, so the drawing calls flush after sending theirs. The background colour should be
 * set before a transparent picture is shown, as the two are blended at that moment.
 */
#include "windows/serverdrawing.h"

#include <QGuiApplication>
#include <QPainter>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace pelgor {

namespace {

// Whether the server keeps pixels of `depth` through `visual` as Qt's RGB32
// does: 0x00RRGGBB in 32-bit words, in this processor's byte order.
bool plainColourWords(xcb_connection_t* connection, std::uint8_t depth, std::uint32_t visual) {
    if (depth != 24)
        return false;
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const bool lsbFirst = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
    // Pixels are sent as they lie in memory. With differing byte orders 0x00FF8000, stored as 00
    // 80 FF 00 on a little-endian machine, would be read as 0x0080FF00.
    if (lsbFirst != (Q_BYTE_ORDER == Q_LITTLE_ENDIAN))
        return false;
    bool wordPixels = false;
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem;
         xcb_format_next(&formats)) {
        // A server may also pack 24-bit pixels into three bytes. Four bytes a pixel with rows
        // padded to 32 bits gives rows of width x 4 bytes, the same as an RGB32 image's.
        if (formats.data->depth == depth)
            wordPixels = formats.data->bits_per_pixel == 32 && formats.data->scanline_pad == 32;
    }
    if (!wordPixels)
        return false;
    // The window reports its visual only as an id, so the id is looked up through the depths of
    // each screen to reach its colour masks.
    for (auto screens = xcb_setup_roots_iterator(setup); screens.rem; xcb_screen_next(&screens)) {
        for (auto depths = xcb_screen_allowed_depths_iterator(screens.data); depths.rem;
             xcb_depth_next(&depths)) {
            for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem;
                 xcb_visualtype_next(&visuals)) {
                const xcb_visualtype_t* type = visuals.data;
                if (type->visual_id == visual)
                    return type->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
                           type->red_mask == 0xFF0000 && type->green_mask == 0x00FF00 &&
                           type->blue_mask == 0x0000FF;
            }
        }
    }
    return false;
}

} // namespace

std::unique_ptr<ServerDrawing> ServerDrawing::attach(QWidget& window) {
    // These checks come before winId(), which would create a native window, so a refused platform
    // leaves the widget untouched.
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb") || !window.isWindow())
        return nullptr;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return nullptr;
    const auto id = static_cast<std::uint32_t>(window.winId());
    // A failed request gives a null reply, which the test below treats as a refusal.
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr);
    xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, id), nullptr);
    std::unique_ptr<ServerDrawing> drawing;
    if (geometry && attributes && plainColourWords(connection, geometry->depth, attributes->visual))
        drawing.reset(new ServerDrawing(connection, id, geometry->depth, attributes->visual,
                                        window.devicePixelRatioF()));
    // xcb allocates replies with malloc and leaves them to the caller; free() accepts the null of
    // a failed one.
    std::free(geometry);
    std::free(attributes);
    // Updates go off only on success; otherwise Qt must go on painting the window.
    if (drawing)
        window.setUpdatesEnabled(false);
    return drawing;
}

ServerDrawing::ServerDrawing(xcb_connection_t* connection, std::uint32_t window, std::uint8_t depth,
                             std::uint32_t visual, qreal ratio)
    : connection_(connection), window_(window), depth_(depth), visual_(visual), ratio_(ratio) {
    gc_ = xcb_generate_id(connection_);
    // xcb_put_image needs a graphics context of the same depth as its target. Made on the window,
    // this one also fits the pixmaps, which are created with the window's depth.
    xcb_create_gc(connection_, gc_, window_, 0, nullptr);
}

ServerDrawing::~ServerDrawing() {
    // Only the child window and the graphics context are released; the connection and the main
    // window belong to Qt.
    if (picture_)
        xcb_destroy_window(connection_, picture_);
    xcb_free_gc(connection_, gc_);
    xcb_flush(connection_);
}

void ServerDrawing::setBackground(const QColor& colour) {
    background_ = colour;
    // Drops the alpha byte: opaque red 0xFFFF0000 becomes 0x00FF0000, which is the pixel value
    // itself because attach() has checked the masks.
    const std::uint32_t pixel = colour.rgb() & 0xFFFFFF;
    xcb_change_window_attributes(connection_, window_, XCB_CW_BACK_PIXEL, &pixel);
    // A new back pixel does not repaint what is already showing, so the window is cleared; a width
    // and height of 0 reach to its right and bottom edges.
    xcb_clear_area(connection_, 0, window_, 0, 0, 0, 0);
    xcb_flush(connection_);
}

void ServerDrawing::showPicture(const QImage& picture, const QRect& place) {
    const auto device = [this](int logical) {
        return static_cast<int>(std::lround(logical * ratio_));
    };
    // Each value is rounded on its own, halves away from zero: at a ratio of 1.5 an x of 101 gives
    // 152 and a width of 333 gives 500.
    const QRect pixels(device(place.x()), device(place.y()), device(place.width()),
                       device(place.height()));
    // X11 sizes are 16-bit and a window may not be empty, so a place outside these limits takes
    // down the old picture instead.
    if (picture.isNull() || pixels.isEmpty() || pixels.width() > 0xFFFF ||
        pixels.height() > 0xFFFF) {
        hidePicture();
        return;
    }
    QImage stretched =
        picture.scaled(pixels.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (stretched.hasAlphaChannel()) {
        // Over the window's colour, as it would be painted there.
        QImage over(stretched.size(), QImage::Format_RGB32);
        over.fill(background_);
        QPainter(&over).drawImage(0, 0, stretched);
        stretched = over;
    } else {
        stretched = stretched.convertToFormat(QImage::Format_RGB32);
    }

    const std::uint32_t pixmap = xcb_generate_id(connection_);
    xcb_create_pixmap(connection_, depth_, pixmap, window_,
                      static_cast<std::uint16_t>(pixels.width()),
                      static_cast<std::uint16_t>(pixels.height()));
    // The pixmap is filled before any window uses it, so a half-sent picture never shows.
    putImage(pixmap, stretched);
    if (!picture_) {
        picture_ = xcb_generate_id(connection_);
        // The child selects no events: clicks on it go to the window, as
        // clicks on the picture do where Qt draws it.
        xcb_create_window(
            connection_, depth_, picture_, window_, static_cast<std::int16_t>(pixels.x()),
            static_cast<std::int16_t>(pixels.y()), static_cast<std::uint16_t>(pixels.width()),
            static_cast<std::uint16_t>(pixels.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, visual_,
            XCB_CW_BACK_PIXMAP, &pixmap);
    } else {
        // The server reads the values in the order of the mask's bits: x, y, width, height.
        const std::uint32_t geometry[] = {static_cast<std::uint32_t>(pixels.x()),
                                          static_cast<std::uint32_t>(pixels.y()),
                                          static_cast<std::uint32_t>(pixels.width()),
                                          static_cast<std::uint32_t>(pixels.height())};
        xcb_configure_window(connection_, picture_,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                 XCB_CONFIG_WINDOW_HEIGHT,
                             geometry);
        xcb_change_window_attributes(connection_, picture_, XCB_CW_BACK_PIXMAP, &pixmap);
        // The new background pixmap appears only once the child is cleared.
        xcb_clear_area(connection_, 0, picture_, 0, 0, 0, 0);
    }
    // The window holds the pixmap as its background from here on.
    xcb_free_pixmap(connection_, pixmap);
    // Needed for a new child and after hidePicture(); on a child already mapped it does nothing.
    xcb_map_window(connection_, picture_);
    xcb_flush(connection_);
}

void ServerDrawing::hidePicture() {
    if (!picture_)
        return;
    // The child is kept unmapped, and the next showPicture() reuses it.
    xcb_unmap_window(connection_, picture_);
    xcb_flush(connection_);
}

void ServerDrawing::putImage(std::uint32_t pixmap, const QImage& image) {
    // The longest request the server takes, less the request's own header.
    const std::size_t longest = xcb_get_maximum_request_length(connection_) * 4u - 24u;
    const auto stride = static_cast<std::size_t>(image.bytesPerLine());
    // With a longest request of 262116 bytes and an image 1024 pixels wide (4096 bytes a row) a
    // band is 63 rows, so 768 rows take 12 full bands and one of 12. At least one row keeps the
    // loop advancing.
    const int band = std::max(1, static_cast<int>(longest / stride));
    for (int top = 0; top < image.height(); top += band) {
        const int rows = std::min(band, image.height() - top);
        xcb_put_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc_,
                      static_cast<std::uint16_t>(image.width()), static_cast<std::uint16_t>(rows),
                      0, static_cast<std::int16_t>(top), 0, depth_,
                      static_cast<std::uint32_t>(stride * static_cast<std::size_t>(rows)),
                      image.constScanLine(top));
    }
}

} // namespace pelgor
