/*
 * Opens an X display connection when constructed and closes it when destroyed, hiding the Display
 * pointer in Connection so that Xlib headers stay inside this file. grab reads the root window's
 * pixels into 24-bit values row by row, createHostWindow maps a top-level window at a requested
 * place, and childrenOf and geometryOf query the window tree and a window's attributes. Apart from
 * isOpen and the destructor, the methods use the display without checking it, so callers check
 * isOpen first. The two free functions compare and summarise grabs.
 */
#include "XScreen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <set>

struct XScreen::Connection
{
    Display* display = nullptr;
};

XScreen::XScreen() : connection (std::make_unique<Connection>())
{
    // A null name makes Xlib use the DISPLAY environment variable; with no reachable server this
    // stays null, which isOpen reports.
    connection->display = XOpenDisplay (nullptr);
}

XScreen::~XScreen()
{
    if (connection->display != nullptr)
        XCloseDisplay (connection->display);
}

bool XScreen::isOpen() const noexcept
{
    return connection->display != nullptr;
}

std::vector<std::uint32_t> XScreen::grab (int x, int y, int width, int height) const
{
    std::vector<std::uint32_t> pixels;
    auto* display = connection->display;
    // Waits until the server has handled every earlier request, so windows mapped or drawn before
    // the call show in the grab.
    XSync (display, False);
    auto* image = XGetImage (display, DefaultRootWindow (display), x, y, (unsigned int) width, (unsigned int) height, AllPlanes, ZPixmap);

    if (image == nullptr)
        return pixels;

    // Keeping the low 24 bits drops anything above RGB, so each pixel reads as 0x00RRGGBB in
    // row-major order.
    pixels.reserve ((size_t) (width * height));

    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            pixels.push_back ((std::uint32_t) (XGetPixel (image, column, row) & 0xffffff));

    XDestroyImage (image);
    return pixels;
}

XScreen::WindowId XScreen::createHostWindow (int x, int y, int width, int height)
{
    auto* display = connection->display;
    // Border width 0, and pixel value 0 for both the border and the background.
    const auto window = XCreateSimpleWindow (display, DefaultRootWindow (display), x, y, (unsigned int) width, (unsigned int) height, 0, 0, 0);
    XStoreName (display, window, "host");

    // Placed where asked: without a position hint a window manager may wait for the user to place
    // the window by hand, holding the server meanwhile.
    XSizeHints hints {};
    hints.flags = USPosition | PPosition | USSize | PSize;
    hints.x = x;
    hints.y = y;
    hints.width = width;
    hints.height = height;
    XSetWMNormalHints (display, window, &hints);
    XMapWindow (display, window);
    // Flushes the creation, hints and map request to the server before the id is handed back.
    XSync (display, False);
    return window;
}

void XScreen::destroyWindow (WindowId window)
{
    XDestroyWindow (connection->display, window);
    XSync (connection->display, False);
}

std::vector<XScreen::WindowId> XScreen::childrenOf (WindowId window) const
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<WindowId> result;

    // A zero status means the query failed; children is null when there are none, so the result
    // stays empty and nothing is freed.
    if (XQueryTree (connection->display, window, &root, &parent, &children, &count) != 0 && children != nullptr)
    {
        result.assign (children, children + count);
        XFree (children);
    }

    return result;
}

XScreen::Geometry XScreen::geometryOf (WindowId window) const
{
    XWindowAttributes attributes {};

    // On failure the default Geometry comes back: not viewable, 0 by 0.
    if (XGetWindowAttributes (connection->display, window, &attributes) == 0)
        return {};

    // Only IsViewable counts, so a mapped window with an unmapped ancestor reads as not viewable.
    return { attributes.map_state == IsViewable, attributes.width, attributes.height };
}

int differingPixels (const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b)
{
    // -1 tells a size mismatch apart from zero differences; two empty grabs give 0.
    if (a.size() != b.size())
        return -1;

    int count = 0;

    for (size_t i = 0; i < a.size(); ++i)
        count += a[i] != b[i] ? 1 : 0;

    return count;
}

int distinctColours (const std::vector<std::uint32_t>& pixels)
{
    // Counts unique values through a set, e.g. {1, 2, 1} gives 2; an empty grab gives 0.
    return (int) std::set<std::uint32_t> (pixels.begin(), pixels.end()).size();
}
