#pragma once

// Stand-in for the Audio Unit base classes' scopes: the elements of the global, input or output
// scope. Written for this project; not the vendor's code.

#include "AUElement.h"

#include <memory>
#include <vector>

/** The elements of one scope. */
class AUScope
{
public:
    /** Number of elements. */
    UInt32 GetNumberOfElements() const noexcept { return (UInt32) elements.size(); }

    /** The element at an index, or null. */
    AUElement* GetElement (UInt32 index) const noexcept
    {
        return index < elements.size() ? elements[index].get() : nullptr;
    }

    /** The input or output element at an index, or null. */
    AUIOElement* GetIOElement (UInt32 index) const noexcept { return dynamic_cast<AUIOElement*> (GetElement (index)); }

    /** The element at an index; throws kAudioUnitErr_InvalidElement when there is none. */
    AUElement* SafeGetElement (UInt32 index) const
    {
        if (auto* element = GetElement (index))
            return element;

        throw (OSStatus) kAudioUnitErr_InvalidElement;
    }

    /** Adds an element. */
    void AddElement (std::unique_ptr<AUElement> element) { elements.push_back (std::move (element)); }

private:
    std::vector<std::unique_ptr<AUElement>> elements;
};
