#include "Vst3GuardedView.h"

#include "PluginEditor.h"
#include "Vst3ExceptionGuard.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <optional>
#include <utility>
#include <vector>

namespace
{
/** The module's windows on the desktop; the caller holds the message manager's lock (which the
    host's UI thread has whenever the framework runs its messages on it). */
std::vector<juce::Component*> desktopWindows()
{
    auto& desktop = juce::Desktop::getInstance();
    std::vector<juce::Component*> windows;

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        windows.push_back (desktop.getComponent (i));

    return windows;
}
} // namespace

namespace OrvaneVst3
{
const int32 GuardedView::editorWidth = OrvaneK77RAudioProcessorEditor::editorWidth;
const int32 GuardedView::editorHeight = OrvaneK77RAudioProcessorEditor::editorHeight;

GuardedView* GuardedView::wrap (IPlugView* view, std::shared_ptr<float> lastScale)
{
    if (view == nullptr)
        return nullptr;

    if (lastScale == nullptr)
    {
        view->release();
        return nullptr;
    }

    auto* guarded = new (std::nothrow) GuardedView (view, std::move (lastScale));

    if (guarded == nullptr)
    {
        view->release();
        return nullptr;
    }

    if (! guarded->scaling)
    {
        guarded->release();
        return nullptr;
    }

    // The framework's new view is at a scale of 1 until it is attached, when it takes the scale
    // its controller's views last had; given that scale now, it answers every size at it.
    guarded->passScale (*guarded->lastScale);
    return guarded;
}

GuardedView::GuardedView (IPlugView* wrapped, std::shared_ptr<float> last)
    : view (wrapped),
      scaling (interfaceOf<IPlugViewContentScaleSupport> (*wrapped, IPlugViewContentScaleSupport_iid)),
      lastScale (std::move (last))
{
}

GuardedView::~GuardedView()
{
    // The framework's view must not keep this view's frame past it.
    guardedCall ([&]
                 { return view->setFrame (nullptr); });
}

int32 GuardedView::scaled (int32 length) const noexcept
{
    const auto pixels = (float) length * scale;
    return (int32) std::ceil (pixels);
}

bool GuardedView::isEditorSize (const ViewRect& rect) const noexcept
{
    return (int64) rect.right - rect.left == scaled (editorWidth) && (int64) rect.bottom - rect.top == scaled (editorHeight);
}

tresult GuardedView::passScale (float factor)
{
    const auto previous = std::exchange (scale, factor);
    const auto result = guardedCall ([&]
                                     { return scaling->setContentScaleFactor (factor); });

    if (result == kResultTrue)
    {
        *lastScale = factor;
        return result;
    }

    // The framework takes a factor before it scales the editor to it: given the previous one
    // again, it scales the editor back, and its sizes and this view's agree.
    scale = previous;
    guardedCall ([&]
                 { return scaling->setContentScaleFactor (previous); });
    return result;
}

tresult PLUGIN_API GuardedView::queryInterface (const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;

    if (sameId (iid, FUnknown_iid) || sameId (iid, IPlugView_iid))
        *obj = static_cast<IPlugView*> (this);
    else if (sameId (iid, IPlugViewContentScaleSupport_iid))
        *obj = static_cast<IPlugViewContentScaleSupport*> (this);
    else
    {
        *obj = nullptr;
        return kNoInterface;
    }

    addRef();
    return kResultOk;
}

//==============================================================================
tresult PLUGIN_API GuardedView::isPlatformTypeSupported (FIDString type)
{
    return guardedCall ([&]
                        { return view->isPlatformTypeSupported (type); });
}

tresult PLUGIN_API GuardedView::attached (void* parent, FIDString type)
{
    std::optional<std::vector<juce::Component*>> before;
    guardedCall ([&]
                 {
                     const juce::MessageManagerLock lock;

                     if (lock.lockWasGained())
                         before = desktopWindows();

                     return kResultOk; });

    const auto result = guardedCall ([&]
                                     { return view->attached (parent, type); });

    // Attaching, the framework scales the editor to the scale its controller last changed to: in
    // the hosts it lets open several editors at once, maybe another view's.
    guardedCall ([&]
                 { return scaling->setContentScaleFactor (scale); });

    // The window the framework put on the desktop for this view, also when attaching failed on
    // the way.
    guardedCall ([&]
                 {
                     const juce::MessageManagerLock lock;

                     if (lock.lockWasGained() && before)
                         for (auto* window : desktopWindows())
                             if (std::find (before->begin(), before->end(), window) == before->end())
                                 frameworkWindow = window;

                     return kResultOk; });

    return result;
}

tresult PLUGIN_API GuardedView::removed()
{
    // The framework takes its window off the desktop in the window's destructor, where the window
    // makes itself a new accessibility handler: an allocation that fails there would end the
    // process. A window that is not accessible makes none.
    guardedCall ([&]
                 {
                     const juce::MessageManagerLock lock;

                     if (lock.lockWasGained() && frameworkWindow != nullptr)
                         frameworkWindow->setAccessible (false);

                     return kResultOk; });

    return guardedCall ([&]
                        { return view->removed(); });
}

tresult PLUGIN_API GuardedView::onWheel (float distance)
{
    return guardedCall ([&]
                        { return view->onWheel (distance); });
}

tresult PLUGIN_API GuardedView::onKeyDown (char16 key, int16 keyCode, int16 modifiers)
{
    return guardedCall ([&]
                        { return view->onKeyDown (key, keyCode, modifiers); });
}

tresult PLUGIN_API GuardedView::onKeyUp (char16 key, int16 keyCode, int16 modifiers)
{
    return guardedCall ([&]
                        { return view->onKeyUp (key, keyCode, modifiers); });
}

tresult PLUGIN_API GuardedView::getSize (ViewRect* size)
{
    if (size == nullptr)
        return kInvalidArgument;

    return guardedCall ([&]
                        { return view->getSize (size); });
}

tresult PLUGIN_API GuardedView::onSize (ViewRect* newSize)
{
    if (newSize == nullptr)
        return kInvalidArgument;

    // The framework would size its window, and the image it paints into, to whatever it is given,
    // and size the editor from it.
    if (! isEditorSize (*newSize))
        return kResultFalse;

    return guardedCall ([&]
                        { return view->onSize (newSize); });
}

tresult PLUGIN_API GuardedView::onFocus (TBool state)
{
    return guardedCall ([&]
                        { return view->onFocus (state); });
}

tresult PLUGIN_API GuardedView::setFrame (IPlugFrame* hostFrame)
{
    frame.host = hostFrame;
    return guardedCall ([&]
                        { return view->setFrame (hostFrame != nullptr ? &frame : nullptr); });
}

tresult PLUGIN_API GuardedView::canResize()
{
    return guardedCall ([&]
                        { return view->canResize(); });
}

tresult PLUGIN_API GuardedView::checkSizeConstraint (ViewRect* rect)
{
    if (rect == nullptr)
        return kInvalidArgument;

    const auto width = scaled (editorWidth), height = scaled (editorHeight);
    constexpr auto largest = std::numeric_limits<int32>::max();
    rect->left = std::min (rect->left, largest - width);
    rect->top = std::min (rect->top, largest - height);
    rect->right = rect->left + width;
    rect->bottom = rect->top + height;
    return kResultTrue;
}

//==============================================================================
tresult PLUGIN_API GuardedView::setContentScaleFactor (ScaleFactor factor)
{
    // Beyond these the editor's window, and the image it draws into, would grow without bound (or
    // vanish); NaN fails both comparisons.
    if (! (factor >= smallestScale && factor <= largestScale))
        return kResultFalse;

    return passScale (factor);
}

//==============================================================================
tresult PLUGIN_API GuardedView::Frame::queryInterface (const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;

    if (sameId (iid, FUnknown_iid) || sameId (iid, IPlugFrame_iid))
    {
        *obj = static_cast<IPlugFrame*> (this);
        addRef();
        return kResultOk;
    }

    *obj = nullptr;

    if (host == nullptr)
        return kNoInterface;

    return guardedCall ([&]
                        { return host->queryInterface (iid, obj); });
}

tresult PLUGIN_API GuardedView::Frame::resizeView (IPlugView*, ViewRect* newSize)
{
    if (host == nullptr || newSize == nullptr || ! view.isEditorSize (*newSize))
        return kResultFalse;

    return guardedCall ([&]
                        { return host->resizeView (&view, newSize); });
}
} // namespace OrvaneVst3
