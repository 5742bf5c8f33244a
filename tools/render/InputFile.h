#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/**
    An audio file read whole for the renderer (WAV, AIFF or FLAC).

    A file that holds fewer samples than its header promises (a copy cut short) is refused with a
    message naming how much of the promised length it holds: the readers would fill the missing
    part with silence, and a render of it would look complete.
*/
struct InputFile
{
    juce::AudioBuffer<float> samples; ///< every channel, the whole length
    double rate = 0.0; ///< sample rate in Hz
    juce::String error; ///< empty when the file was read whole

    /** Reads a file with one of the formats' readers. */
    static InputFile read (juce::AudioFormatManager& formats, const juce::File& file);
};
