#pragma once

#include "standin/ComponentBase.h"

/** The legacy component entry: opens and closes the unit for a component instance (which the host
    then calls through its plug-in interface record) and answers the version. */
extern "C" __attribute__ ((visibility ("default"))) ComponentResult OrvaneK77RAUEntry (ComponentParameters* params, void* storage);

/** The unit's plug-in interface record for a host: open, close and method lookup, then the
    class's construct and destruct functions. The host closes it when done. */
extern "C" __attribute__ ((visibility ("default"))) AudioComponentPlugInInterface* OrvaneK77RAUFactory (const AudioComponentDescription* description);
