#include "AUEntryPoints.h"

#include "JuceAU.h"

extern "C" __attribute__ ((visibility ("default"))) AudioComponentPlugInInterface* OrvaneK77RAUFactory (const AudioComponentDescription* description)
{
    return AUPlugInFactory<JuceAU>::Factory (description);
}
