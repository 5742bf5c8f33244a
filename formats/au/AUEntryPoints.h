#pragma once

#include "standin/ComponentBase.h"

/** The unit's plug-in interface record for a host: open, close and method lookup, then the
    class's construct and destruct functions. The host closes it when done. */
extern "C" __attribute__ ((visibility ("default"))) AudioComponentPlugInInterface* OrvaneK77RAUFactory (const AudioComponentDescription* description);
