#pragma once

/**
    Values of the VST 2 interface that the free FST headers leave unnamed: FST gives these opcodes
    made-up numbers and defines the pin flags as 0, so a host would never see them as meant. They
    are defined here once, by their values in the VST 2 interface.
*/
namespace Vst2InterfaceValues
{
/** Opcodes a host sends to the plug-in's dispatcher. */
namespace PluginOpcode
{
    constexpr int setBypass = 44; ///< the host's own bypass: value 1 on, 0 off
    constexpr int getTailSize = 52; ///< the effect's tail in samples
} // namespace PluginOpcode

/** Opcodes the plug-in sends to the host's callback. */
namespace HostOpcode
{
    constexpr int ioChanged = 13; ///< pins or initial delay changed: the host re-reads them
    constexpr int updateDisplay = 42; ///< parameter or program texts changed
} // namespace HostOpcode

/** Bits of a pin's flags (VstPinProperties::flags). */
namespace PinFlag
{
    constexpr int isActive = 1; ///< the pin is in use
    constexpr int isStereo = 2; ///< the pin is the first of a stereo pair (or part of one)
    constexpr int useSpeaker = 4; ///< the pin's arrangement type is meaningful
} // namespace PinFlag
} // namespace Vst2InterfaceValues
