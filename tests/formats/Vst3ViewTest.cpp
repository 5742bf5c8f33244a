// The editor's view of the built VST 3 plug-in as a Linux host embeds it, through the SDK's
// interfaces alone (run under a virtual X server): the host's frame with its run loop, a window of
// the host's to attach to, a HiDPI host's content scales, and the calls a careless or hostile host
// makes: sizes other than the editor's size at its scale, huge ones among them, scales no desktop
// has, and every step of attaching, resizing, scaling and removing the view with an allocation
// failing on the calling thread.

#include "HeapBytesInUse.h"
#include "ThreadAllocationCounter.h"
#include "Vst3RawHost.h"
#include "XScreen.h"

#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/gui/iplugviewcontentscalesupport.h>

#include <gtest/gtest.h>

#include <poll.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace Vst3RawHost;

namespace
{
constexpr int32 editorWidth = 540;
constexpr int32 editorHeight = 573;

/** The plug-in's module, loaded once for the program. */
Module& module()
{
    static Module loaded (ORVANE_VST3_BINARY);
    return loaded;
}

/** The program's own connection to the X server, and the host window views are attached to. */
XScreen& screen()
{
    static XScreen opened;
    return opened;
}

XScreen::WindowId hostWindow()
{
    static const auto window = screen().createHostWindow (40, 40, editorWidth, editorHeight);
    return window;
}

//==============================================================================
/** The host's frame around a view, with the run loop a Linux host offers through it: it calls the
    plug-in's handlers when their file descriptors are readable, and its timers, while pumped. It
    keeps every resize request, and answers a request for the view it holds by telling the view
    its new size, as a host that resizes its window does (unless told not to follow). */
class Frame final : public HostObject<Frame, IPlugFrame>,
                    public Linux::IRunLoop
{
public:
    uint32 PLUGIN_API addRef() override { return HostObject::addRef(); }
    uint32 PLUGIN_API release() override { return HostObject::release(); }

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (sameId (iid, FUnknown_iid) || sameId (iid, IPlugFrame_iid))
            *obj = static_cast<IPlugFrame*> (this);
        else if (sameId (iid, Linux::IRunLoop_iid))
            *obj = static_cast<Linux::IRunLoop*> (this);
        else
        {
            *obj = nullptr;
            return kNoInterface;
        }

        addRef();
        return kResultOk;
    }

    tresult PLUGIN_API resizeView (IPlugView* view, ViewRect* newSize) override
    {
        if (newSize == nullptr)
            return kInvalidArgument;

        resizes.push_back ({ view, *newSize });

        if (view != heldView)
            return kInvalidArgument;

        if (follows)
            view->onSize (newSize);

        return kResultTrue;
    }

    tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        handlers.push_back ({ handler, fd });
        return kResultTrue;
    }

    tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
    {
        handlers.erase (std::remove_if (handlers.begin(), handlers.end(), [&] (const Handler& h)
                                        { return h.handler == handler; }),
                        handlers.end());
        return kResultTrue;
    }

    tresult PLUGIN_API registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval) override
    {
        timers.push_back (handler);
        return kResultTrue;
    }

    tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler* handler) override
    {
        timers.erase (std::remove (timers.begin(), timers.end(), handler), timers.end());
        return kResultTrue;
    }

    /** Runs the loop for a while: handlers of readable descriptors, then the timers. */
    void pump (int milliseconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);

        do
        {
            const auto current = handlers; // a handler may register or unregister others
            std::vector<pollfd> fds;

            for (const auto& h : current)
                fds.push_back ({ h.fd, POLLIN, 0 });

            if (poll (fds.data(), (nfds_t) fds.size(), 5) > 0)
                for (size_t i = 0; i < fds.size(); ++i)
                    if ((fds[i].revents & POLLIN) != 0 && isRegistered (current[i]))
                        current[i].handler->onFDIsSet (current[i].fd);

            for (auto* timer : std::vector<Linux::ITimerHandler*> (timers))
                timer->onTimer();
        } while (std::chrono::steady_clock::now() < end);
    }

    struct Resize
    {
        IPlugView* view;
        ViewRect size;
    };

    struct Handler
    {
        Linux::IEventHandler* handler;
        Linux::FileDescriptor fd;
    };

    IPlugView* heldView = nullptr;
    bool follows = true; ///< whether the host resizes its window as the view asks
    std::vector<Resize> resizes;
    std::vector<Handler> handlers;
    std::vector<Linux::ITimerHandler*> timers;

private:
    bool isRegistered (const Handler& h) const
    {
        return std::any_of (handlers.begin(), handlers.end(), [&] (const Handler& other)
                            { return other.handler == h.handler && other.fd == h.fd; });
    }
};

/** One instance of the plug-in with its edit controller connected, and the controller's editor
    view in the host's frame (not yet attached). */
struct ViewHost
{
    ViewHost()
        : component (*module().factory.get(), componentClass),
          controller (*module().factory.get(), controllerClass)
    {
        if (! component.initialised || ! controller.initialised || ! screen().isOpen())
            return;

        hostWindow(); // made before any test counts or fails allocations

        // The controller hands itself over to the component through the host's relay.
        auto componentConnection = Ref<Vst::IConnectionPoint> (query<Vst::IConnectionPoint> (component.component.get(), Vst::IConnectionPoint_iid));

        if (auto* handOver = controller.handOver())
            componentConnection->notify (handOver);

        view.reset (controller.controller->createView (Vst::ViewType::kEditor));

        if (view)
        {
            frame->heldView = view.get();
            view->setFrame (frame);
        }
    }

    ~ViewHost()
    {
        if (view)
        {
            if (attached)
                view->removed();

            view->setFrame (nullptr);
            view.reset();
        }

        frame->release();
    }

    tresult attach()
    {
        const auto result = view->attached (reinterpret_cast<void*> (hostWindow()), kPlatformTypeX11EmbedWindowID);
        attached = result == kResultTrue;
        return result;
    }

    tresult remove()
    {
        attached = false;
        return view->removed();
    }

    /** The view's size answer. */
    ViewRect size() const
    {
        ViewRect rect;
        view->getSize (&rect);
        return rect;
    }

    /** The view's answer to a size constraint check of a rectangle at the origin. */
    ViewRect constraint() const
    {
        ViewRect rect { 0, 0, 1, 1 };
        view->checkSizeConstraint (&rect);
        return rect;
    }

    /** Sets the view's content scale, as a HiDPI host does. */
    tresult scale (float factor) const
    {
        auto scaling = Ref<IPlugViewContentScaleSupport> (query<IPlugViewContentScaleSupport> (view.get(), IPlugViewContentScaleSupport_iid));
        return scaling ? scaling->setContentScaleFactor (factor) : kNoInterface;
    }

    /** Closes the view and lets it go, then holds a new one of the same controller in the frame
        (not yet attached), as a host that closes and reopens the editor. */
    void reopen()
    {
        if (attached)
            remove();

        view->setFrame (nullptr);
        view.reset (controller.controller->createView (Vst::ViewType::kEditor));
        frame->resizes.clear();
        frame->heldView = view.get();

        if (view)
            view->setFrame (frame);
    }

    Component component;
    Controller controller;
    Frame* frame = new Frame();
    Ref<IPlugView> view;
    bool attached = false;
};

/** Bytes of the System V shared memory segments the process has attached: the framework draws
    a window into an image in such a segment where the X server offers it (MIT-SHM), otherwise on
    the heap. */
double sharedImageBytes()
{
    std::ifstream maps ("/proc/self/maps");
    double bytes = 0.0;

    for (std::string line; std::getline (maps, line);)
    {
        if (line.find ("/SYSV") == std::string::npos)
            continue;

        const auto dash = line.find ('-');
        const auto space = line.find (' ');
        bytes += (double) (std::stoull (line.substr (dash + 1, space - dash - 1), nullptr, 16) - std::stoull (line.substr (0, dash), nullptr, 16));
    }

    return bytes;
}

std::string text (const ViewRect& r)
{
    return "(" + std::to_string (r.left) + ", " + std::to_string (r.top) + ") to (" + std::to_string (r.right) + ", " + std::to_string (r.bottom) + ")";
}

/** A content scale and the editor's size in the host's pixels at it: its 540 x 573 scaled, each
    rounded up to whole pixels, as the framework measures its scaled editor. */
struct Scaled
{
    float factor;
    int32 width, height;
};

std::string text (const Scaled& s)
{
    return "scale " + std::to_string (s.factor) + " (" + std::to_string (s.width) + " x " + std::to_string (s.height) + ")";
}

constexpr Scaled unscaled { 1.0f, editorWidth, editorHeight };
constexpr Scaled doubled { 2.0f, 1080, 1146 };
} // namespace

//==============================================================================
TEST (Vst3View, TheEditorOpensInTheHostWindowAtItsOneSizeAndCloses)
{
    ASSERT_TRUE (module().factory) << module().error;
    ASSERT_TRUE (screen().isOpen());

    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        ViewHost host;
        ASSERT_TRUE (host.view) << "the controller makes an editor view";

        auto& view = *host.view.get();
        EXPECT_EQ (view.isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID), kResultTrue);
        EXPECT_EQ (view.isPlatformTypeSupported ("HWND"), kResultFalse);
        EXPECT_EQ (view.canResize(), kResultFalse);

        EXPECT_EQ (host.size().getWidth(), editorWidth);
        EXPECT_EQ (host.size().getHeight(), editorHeight);

        ASSERT_EQ (host.attach(), kResultTrue);
        host.frame->pump (300);

        // The plug-in's window is a child of the host's, at the editor's size.
        const auto children = screen().childrenOf (hostWindow());
        ASSERT_EQ (children.size(), 1u);
        const auto geometry = screen().geometryOf (children[0]);
        EXPECT_TRUE (geometry.viewable);
        EXPECT_EQ (geometry.width, editorWidth);
        EXPECT_EQ (geometry.height, editorHeight);

        // Every resize request names the view the host holds.
        EXPECT_FALSE (host.frame->resizes.empty()) << "the view asks its frame for its size";

        for (const auto& resize : host.frame->resizes)
        {
            EXPECT_EQ (resize.view, host.view.get()) << "a resize request for another view than the host's";
            EXPECT_EQ (resize.size.getWidth(), editorWidth);
            EXPECT_EQ (resize.size.getHeight(), editorHeight);
        }

        EXPECT_EQ (host.remove(), kResultTrue);
        host.frame->pump (100);
        EXPECT_TRUE (screen().childrenOf (hostWindow()).empty());
    }
}

TEST (Vst3View, EverySizeConstraintAnswersTheEditorsSizeAtItsScale)
{
    ViewHost host;
    ASSERT_TRUE (host.view);
    ASSERT_EQ (host.attach(), kResultTrue);

    for (const auto& scaled : { unscaled, Scaled { 1.75f, 945, 1003 }, doubled })
    {
        SCOPED_TRACE (text (scaled));
        ASSERT_EQ (host.scale (scaled.factor), kResultTrue);

        const ViewRect asked[] = {
            { 0, 0, editorWidth, editorHeight },
            { 0, 0, 0, 0 },
            { 0, 0, 1, 1 },
            { 100, 50, 700, 650 },
            { 0, 0, 30000, 30000 },
            { 0, 0, 100000, 100000 },
            { -5000, -5000, 5000, 5000 },
            { 10, 10, -10, -10 },
            { 0, 0, std::numeric_limits<int32>::max(), std::numeric_limits<int32>::max() },
            { std::numeric_limits<int32>::max() - 10, std::numeric_limits<int32>::max() - 10, std::numeric_limits<int32>::max(), std::numeric_limits<int32>::max() },
        };

        for (auto rect : asked)
        {
            const auto before = rect;
            EXPECT_EQ (host.view->checkSizeConstraint (&rect), kResultTrue) << text (before);

            // The corner stays where the host put it, as far as the editor fits there.
            if (before.left <= std::numeric_limits<int32>::max() - scaled.width && before.top <= std::numeric_limits<int32>::max() - scaled.height)
            {
                EXPECT_EQ (rect.left, before.left) << text (before);
                EXPECT_EQ (rect.top, before.top) << text (before);
            }

            EXPECT_EQ (rect.getWidth(), scaled.width) << text (before);
            EXPECT_EQ (rect.getHeight(), scaled.height) << text (before);
        }
    }

    EXPECT_NE (host.view->checkSizeConstraint (nullptr), kResultTrue);
}

TEST (Vst3View, AnySizeButTheEditorsAtItsScaleIsRefusedWithoutAllocatingForIt)
{
    ViewHost host;
    ASSERT_TRUE (host.view);
    ASSERT_EQ (host.attach(), kResultTrue);
    host.frame->pump (200);

    const auto window = screen().childrenOf (hostWindow());
    ASSERT_EQ (window.size(), 1u);

    EXPECT_EQ (host.view->onSize (nullptr), kInvalidArgument);

    for (const auto& scaled : { unscaled, doubled })
    {
        SCOPED_TRACE (text (scaled));
        ASSERT_EQ (host.scale (scaled.factor), kResultTrue);
        host.frame->pump (200);

        // The editor's size at its scale is taken, wherever the host places it.
        ViewRect own { 0, 0, scaled.width, scaled.height };
        EXPECT_EQ (host.view->onSize (&own), kResultTrue);
        ViewRect placed { 20, 30, 20 + scaled.width, 30 + scaled.height };
        EXPECT_EQ (host.view->onSize (&placed), kResultTrue);
        host.frame->pump (200);

        const auto heldBefore = heapBytesInUse();
        const auto other = scaled.factor == 1.0f ? doubled : unscaled;

        const ViewRect refused[] = {
            { 0, 0, 30000, 30000 },
            { 0, 0, 100000, 100000 },
            { 0, 0, std::numeric_limits<int32>::max(), std::numeric_limits<int32>::max() },
            { 0, 0, scaled.width + 1, scaled.height },
            { 0, 0, scaled.width, scaled.height - 1 },
            { 0, 0, other.width, other.height },
            { 0, 0, 600, 400 },
            { 0, 0, 0, 0 },
            { 10, 10, -10, -10 },
            { std::numeric_limits<int32>::min(), std::numeric_limits<int32>::min(), std::numeric_limits<int32>::max(), std::numeric_limits<int32>::max() },
        };

        for (auto rect : refused)
        {
            const auto asked = rect;
            ThreadAllocationCounter allocations;
            EXPECT_EQ (host.view->onSize (&rect), kResultFalse) << text (asked);
            EXPECT_EQ (allocations.count(), 0) << text (asked);

            // The window stays at the editor's size, and drawing it takes no memory for the size
            // asked.
            host.frame->pump (150);
            const auto geometry = screen().geometryOf (window[0]);
            EXPECT_EQ (geometry.width, scaled.width) << text (asked);
            EXPECT_EQ (geometry.height, scaled.height) << text (asked);
            EXPECT_EQ (host.size().getWidth(), scaled.width) << text (asked);
            EXPECT_EQ (host.size().getHeight(), scaled.height) << text (asked);
        }

        const auto grown = (double) heapBytesInUse() - (double) heldBefore;
        RecordProperty ("heapGrowthBytes at scale " + std::to_string (scaled.factor), std::to_string ((long long) grown));
        EXPECT_LT (grown, 16.0e6) << "the view took memory for a size it refused";
    }
}

TEST (Vst3View, TheEditorTakesTheHostsContentScaleAtItsOneSize)
{
    ViewHost host;
    ASSERT_TRUE (host.view);
    ASSERT_EQ (host.attach(), kResultTrue);
    host.frame->pump (100);

    const auto window = screen().childrenOf (hostWindow());
    ASSERT_EQ (window.size(), 1u);

    // Up and down, back to scales taken before: the editor's size follows the scale alone (the
    // framework grows it by a pixel with each change of scale, where a scaled size is not whole).
    const Scaled taken[] = {
        unscaled,
        { 1.25f, 675, 717 },
        doubled,
        { 1.25f, 675, 717 },
        { 1.75f, 945, 1003 },
        { 1.5f, 810, 860 },
        { 1.1f, 594, 631 },
        { 0.5f, 270, 287 },
        { 3.0f, 1620, 1719 },
        { 1.75f, 945, 1003 },
        { 5.0f, 2700, 2865 },
        { 1.25f, 675, 717 },
        unscaled,
        doubled,
    };

    for (const auto& scaled : taken)
    {
        SCOPED_TRACE (text (scaled));
        host.frame->resizes.clear();
        ASSERT_EQ (host.scale (scaled.factor), kResultTrue);
        host.frame->pump (100);

        EXPECT_EQ (host.size().getWidth(), scaled.width);
        EXPECT_EQ (host.size().getHeight(), scaled.height);
        EXPECT_EQ (host.constraint().getWidth(), scaled.width);
        EXPECT_EQ (host.constraint().getHeight(), scaled.height);

        // The view asks the host for its new size (when it changes), and the host's window takes it.
        for (const auto& resize : host.frame->resizes)
        {
            EXPECT_EQ (resize.view, host.view.get());
            EXPECT_EQ (resize.size.getWidth(), scaled.width);
            EXPECT_EQ (resize.size.getHeight(), scaled.height);
        }

        const auto geometry = screen().geometryOf (window[0]);
        EXPECT_EQ (geometry.width, scaled.width);
        EXPECT_EQ (geometry.height, scaled.height);

        ViewRect own { 10, 20, 10 + scaled.width, 20 + scaled.height };
        EXPECT_EQ (host.view->onSize (&own), kResultTrue);
        ViewRect wider { 0, 0, scaled.width + 1, scaled.height };
        EXPECT_EQ (host.view->onSize (&wider), kResultFalse);
        ViewRect shorter { 0, 0, scaled.width, scaled.height - 1 };
        EXPECT_EQ (host.view->onSize (&shorter), kResultFalse);
    }

    // No desktop has these: each is refused, and the editor stays at the scale it had.
    host.frame->resizes.clear();

    for (auto factor : { 0.0f, -0.0f, -1.0f, -2.0f, 0.49f, 5.01f, 1000.0f, std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest(), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() })
    {
        EXPECT_EQ (host.scale (factor), kResultFalse) << factor;
        host.frame->pump (20);
        EXPECT_EQ (host.size().getWidth(), doubled.width) << factor;
        EXPECT_EQ (host.size().getHeight(), doubled.height) << factor;
        EXPECT_EQ (host.constraint().getWidth(), doubled.width) << factor;
        EXPECT_EQ (host.constraint().getHeight(), doubled.height) << factor;
    }

    EXPECT_TRUE (host.frame->resizes.empty()) << "a refused scale resized the view";
}

TEST (Vst3View, AReopenedEditorTakesTheScaleTheHostSetLast)
{
    ViewHost host;
    ASSERT_TRUE (host.view);
    ASSERT_EQ (host.attach(), kResultTrue);
    ASSERT_EQ (host.scale (2.0f), kResultTrue);

    const auto windowSize = [&]
    {
        host.frame->pump (100);
        const auto windows = screen().childrenOf (hostWindow());
        return windows.size() == 1u ? screen().geometryOf (windows[0]) : XScreen::Geometry {};
    };

    // A new view of the controller opens at the scale the host set on the last one, before and
    // after it is attached.
    host.reopen();
    ASSERT_TRUE (host.view);
    EXPECT_EQ (host.size().getWidth(), doubled.width);
    EXPECT_EQ (host.size().getHeight(), doubled.height);
    EXPECT_EQ (host.constraint().getWidth(), doubled.width);
    ASSERT_EQ (host.attach(), kResultTrue);
    EXPECT_EQ (windowSize().width, doubled.width);
    EXPECT_EQ (host.size().getWidth(), doubled.width);
    EXPECT_EQ (host.size().getHeight(), doubled.height);

    // A scale the host sets on the new view before attaching holds (the framework alone would
    // reopen it at the last scale it changed to).
    host.reopen();
    ASSERT_TRUE (host.view);
    ASSERT_EQ (host.scale (1.0f), kResultTrue);
    ASSERT_EQ (host.attach(), kResultTrue);
    EXPECT_EQ (windowSize().width, editorWidth);
    EXPECT_EQ (host.size().getWidth(), editorWidth);
    EXPECT_EQ (host.size().getHeight(), editorHeight);
    EXPECT_EQ (host.constraint().getWidth(), editorWidth);

    for (const auto& resize : host.frame->resizes)
        EXPECT_EQ (resize.size.getWidth(), editorWidth) << "a resize request at another scale than the view's";
}

TEST (Vst3View, AtTheLargestScaleTheEditorTakesMemoryForItsOwnSizeOnly)
{
    ViewHost host;
    ASSERT_TRUE (host.view);
    ASSERT_EQ (host.attach(), kResultTrue);
    host.frame->pump (300);

    const auto window = screen().childrenOf (hostWindow());
    ASSERT_EQ (window.size(), 1u);
    const auto heldBefore = heapBytesInUse();
    const auto sharedBefore = sharedImageBytes();

    // The host follows the view's resize request; the editor is drawn at that size.
    ASSERT_EQ (host.scale (5.0f), kResultTrue);
    host.frame->pump (500);
    EXPECT_EQ (screen().geometryOf (window[0]).width, 2700);
    EXPECT_EQ (screen().geometryOf (window[0]).height, 2865);

    for (auto side : { 30000, 100000 })
    {
        ViewRect huge { 0, 0, side, side };
        EXPECT_EQ (host.view->onSize (&huge), kResultFalse) << side;
    }

    host.frame->pump (200);

    // The window's image, 2700 x 2865 pixels of four bytes, is 30.9 MB, on the heap or shared
    // with the X server.
    const auto heapGrown = (double) heapBytesInUse() - (double) heldBefore;
    const auto sharedGrown = sharedImageBytes() - sharedBefore;
    RecordProperty ("heapGrowthBytesAtScale5", std::to_string ((long long) heapGrown));
    RecordProperty ("sharedImageGrowthBytesAtScale5", std::to_string ((long long) sharedGrown));
    EXPECT_GT (heapGrown + sharedGrown, 25.0e6) << "the editor was not drawn at scale 5";
    EXPECT_LT (heapGrown + sharedGrown, 48.0e6) << "the editor at scale 5 took more than its image";
}

TEST (Vst3View, TheViewIsTheOneObjectTheHostSees)
{
    ViewHost host;
    ASSERT_TRUE (host.view);

    auto* view = host.view.get();
    auto asView = Ref<IPlugView> (query<IPlugView> (view, IPlugView_iid));
    auto asUnknown = Ref<FUnknown> (query<FUnknown> (view, FUnknown_iid));
    auto asScaling = Ref<IPlugViewContentScaleSupport> (query<IPlugViewContentScaleSupport> (view, IPlugViewContentScaleSupport_iid));
    EXPECT_EQ (asView.get(), view);
    EXPECT_EQ (static_cast<FUnknown*> (asUnknown.get()), static_cast<FUnknown*> (view));
    ASSERT_TRUE (asScaling);
    EXPECT_EQ (query<IPlugView> (asScaling.get(), IPlugView_iid), view);
    view->release(); // the reference of the query just made

    void* none = nullptr;
    EXPECT_EQ (view->queryInterface (Vst::IEditController_iid, &none), kNoInterface);
    EXPECT_EQ (none, nullptr);
    EXPECT_EQ (view->queryInterface (IPlugView_iid, nullptr), kInvalidArgument);

    // The calls a host may make before, between and after everything else.
    EXPECT_EQ (view->onWheel (1.0f), kResultFalse);
    EXPECT_EQ (view->onKeyDown ('a', 0, 0), kResultFalse);
    EXPECT_EQ (view->onKeyUp ('a', 0, 0), kResultFalse);
    EXPECT_EQ (view->onFocus (true), kResultFalse);
    EXPECT_EQ (view->attached (nullptr, kPlatformTypeX11EmbedWindowID), kResultFalse);
    EXPECT_EQ (view->attached (reinterpret_cast<void*> (hostWindow()), nullptr), kResultFalse);
    EXPECT_EQ (view->attached (reinterpret_cast<void*> (hostWindow()), "HWND"), kResultFalse);
    EXPECT_EQ (view->isPlatformTypeSupported (nullptr), kResultFalse);
    EXPECT_EQ (view->getSize (nullptr), kInvalidArgument);
}

//==============================================================================
namespace
{
/** One step of a view's life as a host takes it, made with an allocation failing. */
struct Step
{
    const char* name;
    std::function<tresult (ViewHost&)> prepare; ///< what the host did before, with every allocation succeeding
    std::function<tresult (ViewHost&)> take;
    tresult answer; ///< with every allocation succeeding
    bool takenAgain = false; ///< whether the host takes the step again after it failed
};

tresult nothing (ViewHost&)
{
    return kResultTrue;
}

tresult attached (ViewHost& host)
{
    return host.attach();
}

tresult attachedAtScale2 (ViewHost& host)
{
    const auto scaled = host.scale (2.0f);
    return scaled == kResultTrue ? host.attach() : scaled;
}

tresult sizeTo (ViewHost& host, int32 width, int32 height)
{
    ViewRect rect { 0, 0, width, height };
    return host.view->onSize (&rect);
}

} // namespace

TEST (Vst3View, AnAllocationFailingAtAnyStepOfTheViewsLifeNeverEscapes)
{
    const Step steps[] = {
        { "attached", nothing, [] (ViewHost& host)
          { return host.attach(); },
          kResultTrue },
        { "attached at scale 2", [] (ViewHost& host)
          { return host.scale (2.0f); },
          [] (ViewHost& host)
          { return host.attach(); },
          kResultTrue },
        { "onSize at the editor's size", attached, [] (ViewHost& host)
          { return sizeTo (host, editorWidth, editorHeight); },
          kResultTrue },
        { "onSize at the editor's size at scale 2, by a host that had not followed the view's resize request", [] (ViewHost& host)
          {
              const auto result = host.attach();
              host.frame->follows = false;
              return result == kResultTrue ? host.scale (2.0f) : result; },
          [] (ViewHost& host)
          { return sizeTo (host, doubled.width, doubled.height); },
          kResultTrue },
        { "onSize at another size", attached, [] (ViewHost& host)
          { return sizeTo (host, 700, 500); },
          kResultFalse },
        { "setContentScaleFactor 1", attached, [] (ViewHost& host)
          { return host.scale (1.0f); },
          kResultTrue,
          true },
        { "setContentScaleFactor 2", attached, [] (ViewHost& host)
          { return host.scale (2.0f); },
          kResultTrue,
          true },
        { "setContentScaleFactor 1.25 from 2", attachedAtScale2, [] (ViewHost& host)
          { return host.scale (1.25f); },
          kResultTrue,
          true },
        { "setContentScaleFactor 2 before attaching", nothing, [] (ViewHost& host)
          { return host.scale (2.0f); },
          kResultTrue,
          true },
        { "removed", attached, [] (ViewHost& host)
          { return host.remove(); },
          kResultTrue },
        { "removed at scale 2", attachedAtScale2, [] (ViewHost& host)
          { return host.remove(); },
          kResultTrue },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        int failures = 0;

        // The k-th allocation of the step fails, for every k until the step makes fewer than k.
        for (int k = 1;; ++k)
        {
            ViewHost host;
            ASSERT_TRUE (host.view);
            ASSERT_EQ (step.prepare (host), kResultTrue);

            bool escaped = false, reached = false;
            tresult result = kResultOk;

            {
                ThreadAllocationFailure failure (k);

                try
                {
                    result = step.take (host);
                }
                catch (...)
                {
                    escaped = true;
                }

                reached = failure.happened();
            }

            EXPECT_FALSE (escaped) << "an exception left " << step.name << " at allocation " << k;

            if (! reached)
            {
                EXPECT_EQ (result, step.answer) << step.name << " with every allocation succeeding";
                break;
            }

            ++failures;

            // Whatever the step answered, the host can go on with the view and close it, and the
            // view's size is the one it answers size constraints with: the framework's editor is
            // at the scale the view says.
            host.frame->pump (10);
            const auto sizesAgree = [&] (const char* when)
            {
                ViewRect size;

                if (host.view->getSize (&size) == kResultTrue)
                {
                    const auto constraint = host.constraint();
                    EXPECT_EQ (size.getWidth(), constraint.getWidth()) << step.name << " at allocation " << k << when;
                    EXPECT_EQ (size.getHeight(), constraint.getHeight()) << step.name << " at allocation " << k << when;
                }
            };

            sizesAgree ("");

            // Taken again, the step succeeds.
            if (step.takenAgain && result != step.answer)
            {
                EXPECT_EQ (step.take (host), step.answer) << step.name << " again after failing at allocation " << k;
                host.frame->pump (10);
                sizesAgree (", taken again");
            }

            ASSERT_LT (k, 20000) << "no end to the allocations of " << step.name;
        }

        RecordProperty (std::string ("failedAllocations ") + step.name, std::to_string (failures));
    }
}
