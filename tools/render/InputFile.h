#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/**
    An audio file read whole for the renderer: WAV (WavFileReader), AIFF or FLAC.

    Only a regular file is read: a folder, a named pipe or a device is refused before it is opened.
    A file that holds fewer samples than its header promises (a copy cut short) is refused with a
    message naming how much of the promised length it holds: the readers would fill the missing
    part with silence, and a render of it would look complete. A streamed WAV file, whose header
    gives no length, is read to its end.
*/
struct InputFile
{
    juce::AudioBuffer<float> samples; ///< every channel, the whole length
    double rate = 0.0; ///< sample rate in Hz
    bool lengthFromFile = false; ///< the header gave no length (a streamed WAV file): the samples ran to the file's end
    juce::String error; ///< empty when the file was read whole

    /** Reads a file with the renderer's WAV reader or one of the formats' readers. */
    static InputFile read (juce::AudioFormatManager& formats, const juce::File& file);
};
