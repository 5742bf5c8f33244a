#pragma once

// The framework's editor view behind the same interfaces, guarding the calls a host may get wrong
// before the framework's view sees them.

#include "Vst3ObjectBase.h"

#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wnon-virtual-dtor", "-Wunused-parameter", "-Wshadow", "-Wextra-semi")
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/gui/iplugviewcontentscalesupport.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

namespace OrvaneVst3
{
/** The framework's editor view behind the interfaces it offers hosts, each call passed on, an
    exception answered with kInternalError. The editor has one size, editorWidth x editorHeight;
    the host's pixels hold it at the content scale the host set (its HiDPI setting), from 0.5 to
    5. Every size constraint is answered with the editor's size at that scale, another size is
    refused before the framework would resize its window (and the image it draws into) to it, and
    so is a content scale outside that range. The framework's view sees the host's frame through
    this view's own, so that its resize requests reach the host as requests of this view, the one
    the host holds.

    A new view of a controller opens at the scale the host last set on one of that controller's
    views, as the framework reopens its editor; a scale the host sets on the view itself holds
    from then on, also where the framework would reopen the editor at another when attaching. */
class GuardedView final : public IPlugView,
                          public IPlugViewContentScaleSupport
{
public:
    /** The editor's one size, in its own pixels (the host's at a content scale of 1). */
    static const int32 editorWidth, editorHeight;

    /** The content scales taken: every desktop scaling setting. At the largest the editor's
        window, and the image it draws into, is 2700 x 2865 pixels. */
    static constexpr float smallestScale = 0.5f, largestScale = 5.0f;

    /** Wraps a view, taking over the reference passed in; null for no view, or when the view
        lacks content scaling (the reference is then released). `lastScale` is the scale the host
        last set on a view of the same controller, which the view opens at and which it keeps up
        to date. */
    static GuardedView* wrap (IPlugView* view, std::shared_ptr<float> lastScale);

    virtual ~GuardedView();

    uint32 PLUGIN_API addRef() override { return references.addReference(); }
    uint32 PLUGIN_API release() override { return references.releaseReference (this); }
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override;

    //==============================================================================
    tresult PLUGIN_API isPlatformTypeSupported (FIDString type) override;
    tresult PLUGIN_API attached (void* parent, FIDString type) override;

    /** Nothing thrown while the framework takes its window down leaves the view, and nothing
        allocated in the window's destructor can fail: the window has no accessibility handler to
        make there. */
    tresult PLUGIN_API removed() override;
    tresult PLUGIN_API onWheel (float distance) override;
    tresult PLUGIN_API onKeyDown (char16 key, int16 keyCode, int16 modifiers) override;
    tresult PLUGIN_API onKeyUp (char16 key, int16 keyCode, int16 modifiers) override;
    tresult PLUGIN_API getSize (ViewRect* size) override;

    /** Only the editor's size at the current scale passes on, wherever the host places it; any
        other is refused (kResultFalse) untouched. */
    tresult PLUGIN_API onSize (ViewRect* newSize) override;
    tresult PLUGIN_API onFocus (TBool state) override;

    /** The host's frame reaches the framework's view as this view's own frame. */
    tresult PLUGIN_API setFrame (IPlugFrame* frame) override;
    tresult PLUGIN_API canResize() override;

    /** The editor's size at the current scale, with the rectangle's top-left corner kept (moved
        only where the editor would not fit the coordinates); the framework is not asked. */
    tresult PLUGIN_API checkSizeConstraint (ViewRect* rect) override;

    //==============================================================================
    /** A factor from smallestScale to largestScale passes on; any other (NaN, infinite, zero,
        negative or out of range) is refused (kResultFalse) untouched. When the framework fails to
        take a factor, it is given the previous one again and the view stays at that. */
    tresult PLUGIN_API setContentScaleFactor (ScaleFactor factor) override;

private:
    /** The frame the framework's view is given: the host's, except that a resize request names
        the guarded view and passes only for the editor's size at the current scale (the one size
        the view would take). Counted with the view it belongs to. */
    class Frame final : public IPlugFrame
    {
    public:
        explicit Frame (GuardedView& owner) : view (owner) {}
        virtual ~Frame() = default;

        uint32 PLUGIN_API addRef() override { return view.addRef(); }
        uint32 PLUGIN_API release() override { return view.release(); }

        /** Itself as a frame; any other interface is the host frame's (a Linux host's run loop). */
        tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override;
        tresult PLUGIN_API resizeView (IPlugView* requester, ViewRect* newSize) override;

        /** The host's frame; null while the host gives none. */
        IPlugFrame* host = nullptr;

    private:
        GuardedView& view;
    };

    GuardedView (IPlugView* wrapped, std::shared_ptr<float> lastScale);

    /** A length of the editor in the host's pixels at the current scale, measured as the
        framework measures its scaled editor: the editor's bounds scaled in single precision, then
        the smallest whole-pixel rectangle holding them. */
    int32 scaled (int32 length) const noexcept;

    /** Whether a rectangle has the editor's size at the current scale. */
    bool isEditorSize (const ViewRect& rect) const noexcept;

    /** Passes a content scale on, which becomes the current one; when the framework fails to take
        it, the previous scale is passed on again and stays the current one. */
    tresult passScale (float factor);

    RefCounted<GuardedView> references;
    const Held<IPlugView> view;
    const Held<IPlugViewContentScaleSupport> scaling;
    Frame frame { *this };

    /** The content scale the framework's view was last given successfully. */
    float scale = 1.0f;

    /** The scale the host last set on a view of this view's controller. */
    const std::shared_ptr<float> lastScale;

    /** The window the framework's view put on the desktop when it was attached. */
    juce::Component::SafePointer<juce::Component> frameworkWindow;
};
} // namespace OrvaneVst3
