#pragma once

#include <cstdint>
#include <memory>
#include <vector>

/** The tests' own connection to the X server, to look at what a plug-in shows and to give it a
    host window. Xlib stays inside XScreen.cpp (its macros clash with the test framework's). */
class XScreen
{
public:
    /** An X window id. */
    using WindowId = unsigned long;

    /** What a window looks like to the window system. */
    struct Geometry
    {
        bool viewable = false;
        int width = 0;
        int height = 0;
    };

    /** Opens the display of $DISPLAY. */
    XScreen();
    ~XScreen();

    /** Whether the display is open. */
    bool isOpen() const noexcept;

    /** The pixels of a screen area as the user sees them, 0x00RRGGBB row by row; empty on failure. */
    std::vector<std::uint32_t> grab (int x, int y, int width, int height) const;

    /** A plain mapped top-level window with a black background, as a host's window for a view. */
    WindowId createHostWindow (int x, int y, int width, int height);

    /** Destroys a window made here. */
    void destroyWindow (WindowId window);

    /** The children of a window. */
    std::vector<WindowId> childrenOf (WindowId window) const;

    /** A window's state and size. */
    Geometry geometryOf (WindowId window) const;

private:
    struct Connection;
    std::unique_ptr<Connection> connection;
};

/** How many pixels differ between two grabs of one area (-1 when the sizes differ). */
int differingPixels (const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b);

/** How many different colours a grab holds. */
int distinctColours (const std::vector<std::uint32_t>& pixels);
