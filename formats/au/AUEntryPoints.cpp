/*
 * Exports the unit's two C entry points with default visibility, each forwarding to the plug-in
 * factory template instantiated for JuceAU.
 */
#include "AUEntryPoints.h"

#include "JuceAU.h"

extern "C" __attribute__ ((visibility ("default"))) AudioComponentPlugInInterface* OrvaneK77RAUFactory (const AudioComponentDescription* description)
{
    return AUPlugInFactory<JuceAU>::Factory (description);
}

extern "C" __attribute__ ((visibility ("default"))) ComponentResult OrvaneK77RAUEntry (ComponentParameters* params, void*)
{
    return AUPlugInFactory<JuceAU>::ComponentEntryDispatch (params);
}
