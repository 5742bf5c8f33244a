#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

/**
    The in-house base of a plug-in's main panel, over the processor class it edits.

    It keeps the two-way map between parameter indices and the controls bound to them, which the
    window needs to answer a host's questions about its controls ("which parameter is under the
    mouse?"), and it draws the control highlights a host asks for (a control surface showing which
    knobs its encoders hold) as four corner brackets over each highlighted control.

    Everything here runs on the message thread. The maps hold plain pointers: the controls belong to
    the derived panel, which outlives its entries.
*/
template <class P>
class TQRUI : public juce::Component
{
public:
    /** A control highlight the host switched on. */
    struct ControlHighlight
    {
        juce::Rectangle<int> bounds; ///< the control's bounds in the panel, taken when the highlight came on
        juce::Colour colour; ///< the colour the host asked for
    };

    ~TQRUI() override = default;

    /** Binds a control to a parameter index, replacing earlier entries of either. */
    void registerParamControl (int parameterIndex, juce::Component* control)
    {
        paramToControl[parameterIndex] = control;
        controlToParam[control] = parameterIndex;
    }

    /** The parameter index bound to a control, or -1. */
    int getParameterIndexFor (const juce::Component* control) const
    {
        const auto found = controlToParam.find (const_cast<juce::Component*> (control));
        return found != controlToParam.end() ? found->second : -1;
    }

    /** The control bound to a parameter index, or null. */
    juce::Component* getControlFor (int parameterIndex) const
    {
        const auto found = paramToControl.find (parameterIndex);
        return found != paramToControl.end() ? found->second : nullptr;
    }

    /** Switches off the wish for keyboard focus of every descendant of parent, depth first;
        parent itself is left alone. A plug-in's editor must leave the keys to the host. */
    static void disableFocus (juce::Component* parent)
    {
        for (auto* child : parent->getChildren())
        {
            child->setWantsKeyboardFocus (false);
            disableFocus (child);
        }
    }

    /** The four corner brackets of a highlight as filled one-pixel rectangles, in drawing order;
        a line whose start is not below its end is left out. Arms are a fifth of the height
        (vertical) and of the width (horizontal); the right and bottom brackets lie on x + w and
        y + h, just outside the control. */
    static juce::Array<juce::Rectangle<float>> highlightLines (juce::Rectangle<int> bounds)
    {
        juce::Array<juce::Rectangle<float>> lines;
        const auto x = (float) bounds.getX();
        const auto y = (float) bounds.getY();
        const auto w = (float) bounds.getWidth();
        const auto h = (float) bounds.getHeight();

        const auto vertical = [&lines] (float lineX, float top, float bottom)
        {
            if (top < bottom)
                lines.add ({ lineX, top, 1.0f, bottom - top });
        };
        const auto horizontal = [&lines] (float lineY, float left, float right)
        {
            if (left < right)
                lines.add ({ left, lineY, right - left, 1.0f });
        };

        const auto a = 0.2f * h;
        vertical (x, y, y + a);
        vertical (x + w, y, y + a);
        vertical (x, (y + h) - a, y + h);
        vertical (x + w, (y + h) - a, y + h);

        const auto b = 0.2f * w;
        horizontal (y, x, x + b);
        horizontal (y + h, x, x + b);
        horizontal (y, (x + w) - b, x + w);
        horizontal (y + h, (x + w) - b, x + w);
        return lines;
    }

    /** Draws the highlight brackets over the controls, in ascending parameter index. */
    void paintOverChildren (juce::Graphics& g) override
    {
        for (const auto& [index, highlight] : highlights)
        {
            juce::ignoreUnused (index);
            g.setColour (highlight.colour);

            for (const auto& line : highlightLines (highlight.bounds))
                g.fillRect (line);
        }
    }

    /** The processor the panel edits; not owned. */
    P* processor = nullptr;
    /** The host's highlights by parameter index; the window fills them and repaints. */
    std::map<int, ControlHighlight> highlights;
    /** The control of each bound parameter index. */
    std::map<int, juce::Component*> paramToControl;
    /** The parameter index of each bound control. */
    std::map<juce::Component*, int> controlToParam;
};
