#include "Kivro/Platform/linux/XcbScreenCapture.h"

#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace kivro {

namespace {

template <typename T> struct FreeReply {
    void operator()(T* p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply<T>>;

class XcbGrabber final : public ScreenGrabber {
public:
    explicit XcbGrabber(const QRect& region) : m_region(region) {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            throw ScreenCaptureError(
                "There is no X11 display to record: the notch can only be recorded in an X11 "
                "session, not under Wayland");
        int screenNumber = 0;
        m_connection = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(m_connection)) {
            xcb_disconnect(m_connection);
            m_connection = nullptr;
            throw ScreenCaptureError("Cannot connect to the X11 display \"" +
                                     qEnvironmentVariable("DISPLAY").toStdString() + "\"");
        }
        const xcb_setup_t* setup = xcb_get_setup(m_connection);
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
        for (int i = 0; i < screenNumber && it.rem; ++i)
            xcb_screen_next(&it);
        if (!it.rem)
            throw ScreenCaptureError("The X11 display has no screen");
        m_root = it.data->root;
        if (region.isEmpty() || region.left() < 0 || region.top() < 0 ||
            region.right() >= it.data->width_in_pixels || region.bottom() >= it.data->height_in_pixels)
            throw ScreenCaptureError("The area to record is not on the screen");
        checkPixelFormat(setup, it.data->root_depth);
        setUpShm();
        const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(m_connection, &xcb_xfixes_id);
        if (xfixes && xfixes->present) {
            Reply<xcb_xfixes_query_version_reply_t> version(xcb_xfixes_query_version_reply(
                m_connection, xcb_xfixes_query_version(m_connection, 4, 0), nullptr));
            m_xfixes = version != nullptr;
        }
    }

    ~XcbGrabber() override {
        if (m_shmSegment)
            xcb_shm_detach(m_connection, m_shmSegment);
        if (m_shmAddress)
            shmdt(m_shmAddress);
        if (m_connection)
            xcb_disconnect(m_connection);
    }

    QImage grab() override {
        QImage image(m_region.size(), QImage::Format_RGB32);
        const std::size_t bytes = static_cast<std::size_t>(m_region.width()) * m_region.height() * 4;
        const auto x = static_cast<std::int16_t>(m_region.x());
        const auto y = static_cast<std::int16_t>(m_region.y());
        const auto w = static_cast<std::uint16_t>(m_region.width());
        const auto h = static_cast<std::uint16_t>(m_region.height());
        xcb_generic_error_t* error = nullptr;
        if (m_shmSegment) {
            Reply<xcb_shm_get_image_reply_t> reply(
                xcb_shm_get_image_reply(m_connection,
                                        xcb_shm_get_image(m_connection, m_root, x, y, w, h, ~0u,
                                                          XCB_IMAGE_FORMAT_Z_PIXMAP, m_shmSegment, 0),
                                        &error));
            failOn(reply == nullptr, error);
            std::memcpy(image.bits(), m_shmAddress, bytes);
        } else {
            Reply<xcb_get_image_reply_t> reply(xcb_get_image_reply(
                m_connection, xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, x, y, w, h, ~0u),
                &error));
            failOn(reply == nullptr, error);
            if (static_cast<std::size_t>(xcb_get_image_data_length(reply.get())) < bytes)
                throw ScreenCaptureError("The X server sent a short image");
            std::memcpy(image.bits(), xcb_get_image_data(reply.get()), bytes);
        }
        drawPointer(image);
        return image;
    }

private:
    static void failOn(bool failed, xcb_generic_error_t* error) {
        if (!failed) {
            std::free(error);
            return;
        }
        const int code = error ? error->error_code : 0;
        std::free(error);
        // BadMatch: the area is no longer inside the root window (a screen went away).
        throw ScreenCaptureError(
            code == XCB_MATCH ? "The recorded area left the screen (was a screen removed?)"
                              : "The X server refused the screen image (error " + std::to_string(code) + ")");
    }

    void checkPixelFormat(const xcb_setup_t* setup, std::uint8_t depth) {
        if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
            throw ScreenCaptureError("The X server's byte order is not supported");
        for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
            if (f.data->depth == depth && f.data->bits_per_pixel == 32 && (depth == 24 || depth == 32))
                return;
        throw ScreenCaptureError("Only 24-bit X11 screens can be recorded");
    }

    // Shared memory spares a copy of every frame through the socket; without it plain GetImage.
    void setUpShm() {
        const xcb_query_extension_reply_t* shm = xcb_get_extension_data(m_connection, &xcb_shm_id);
        if (!shm || !shm->present)
            return;
        const std::size_t bytes = static_cast<std::size_t>(m_region.width()) * m_region.height() * 4;
        const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (id < 0)
            return;
        void* address = shmat(id, nullptr, SHM_RDONLY);
        if (address == reinterpret_cast<void*>(-1)) {
            shmctl(id, IPC_RMID, nullptr);
            return;
        }
        const xcb_shm_seg_t segment = xcb_generate_id(m_connection);
        xcb_generic_error_t* error = xcb_request_check(
            m_connection, xcb_shm_attach_checked(m_connection, segment, static_cast<std::uint32_t>(id), 0));
        // Marked for removal at once: the segment goes when both sides detach, even after a crash.
        shmctl(id, IPC_RMID, nullptr);
        if (error) {
            std::free(error);
            shmdt(address);
            return;
        }
        m_shmSegment = segment;
        m_shmAddress = address;
    }

    void drawPointer(QImage& image) {
        if (!m_xfixes)
            return;
        Reply<xcb_xfixes_get_cursor_image_reply_t> cursor(xcb_xfixes_get_cursor_image_reply(
            m_connection, xcb_xfixes_get_cursor_image(m_connection), nullptr));
        if (!cursor || cursor->width == 0 || cursor->height == 0)
            return;
        // XFixes gives premultiplied ARGB, one 32-bit value per pixel.
        const std::uint32_t* pixels = xcb_xfixes_get_cursor_image_cursor_image(cursor.get());
        const int left = cursor->x - cursor->xhot - m_region.x();
        const int top = cursor->y - cursor->yhot - m_region.y();
        for (int cy = 0; cy < cursor->height; ++cy) {
            const int iy = top + cy;
            if (iy < 0 || iy >= image.height())
                continue;
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(iy));
            for (int cx = 0; cx < cursor->width; ++cx) {
                const int ix = left + cx;
                if (ix < 0 || ix >= image.width())
                    continue;
                const std::uint32_t s = pixels[cy * cursor->width + cx];
                const std::uint32_t a = s >> 24;
                if (a == 0)
                    continue;
                const QRgb d = line[ix];
                auto blend = [&](int shift) {
                    const std::uint32_t sc = (s >> shift) & 0xff;
                    const std::uint32_t dc = (d >> shift) & 0xff;
                    return std::min<std::uint32_t>(255, sc + dc * (255 - a) / 255);
                };
                line[ix] =
                    qRgb(static_cast<int>(blend(16)), static_cast<int>(blend(8)), static_cast<int>(blend(0)));
            }
        }
    }

    QRect m_region;
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_shm_seg_t m_shmSegment = 0;
    void* m_shmAddress = nullptr;
    bool m_xfixes = false;
};

} // namespace

std::unique_ptr<ScreenGrabber> XcbScreenCapture::open(const QRect& region) {
    return std::make_unique<XcbGrabber>(region);
}

namespace Platform::backend {
template <> std::unique_ptr<ScreenCapture> make<ScreenCapture>() {
    return std::make_unique<XcbScreenCapture>();
}
} // namespace Platform::backend

} // namespace kivro
