#pragma once

// The framework's editor view behind the same interfaces, guarding the calls a host may get wrong
// before the framework's view sees them.

#include "Vst3ObjectBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wnon-virtual-dtor", "-Wunused-parameter", "-Wshadow", "-Wextra-semi")
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/gui/iplugviewcontentscalesupport.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

namespace OrvaneVst3
{
/** The framework's editor view behind the interfaces it offers hosts, each call passed on, an
    exception answered with kInternalError. The editor has one size, editorWidth x editorHeight:
    every size constraint is answered with it, another size is refused before the framework would
    resize its window (and the image it draws into) to it, and so is a content scale other than 1,
    which would scale the editor to another size. The framework's view sees the host's frame
    through this view's own, so that its resize requests reach the host as requests of this view,
    the one the host holds. */
class GuardedView final : public IPlugView,
                          public IPlugViewContentScaleSupport
{
public:
    /** The editor's one size, in the host's pixels. */
    static const int32 editorWidth, editorHeight;

    /** Wraps a view, taking over the reference passed in; null for no view, or when the view
        lacks content scaling (the reference is then released). */
    static GuardedView* wrap (IPlugView* view);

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

    /** Only the editor's size passes on, wherever the host places it; any other is refused
        (kResultFalse) untouched. */
    tresult PLUGIN_API onSize (ViewRect* newSize) override;
    tresult PLUGIN_API onFocus (TBool state) override;

    /** The host's frame reaches the framework's view as this view's own frame. */
    tresult PLUGIN_API setFrame (IPlugFrame* frame) override;
    tresult PLUGIN_API canResize() override;

    /** The editor's size, with the rectangle's top-left corner kept (moved only where the editor
        would not fit the coordinates); the framework is not asked. */
    tresult PLUGIN_API checkSizeConstraint (ViewRect* rect) override;

    //==============================================================================
    /** A factor of 1 passes on; any other is refused (kResultFalse) untouched. */
    tresult PLUGIN_API setContentScaleFactor (ScaleFactor factor) override;

private:
    /** The frame the framework's view is given: the host's, except that a resize request names
        the guarded view. Counted with the view it belongs to. */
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

    explicit GuardedView (IPlugView* wrapped);

    /** Whether a rectangle has the editor's size. */
    static bool isEditorSize (const ViewRect& rect) noexcept;

    RefCounted<GuardedView> references;
    IPlugView* const view;
    IPlugViewContentScaleSupport* const scaling;
    Frame frame { *this };

    /** The window the framework's view put on the desktop when it was attached. */
    juce::Component::SafePointer<juce::Component> frameworkWindow;
};
} // namespace OrvaneVst3
