#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/**
    The file the renderer writes, and the samples it holds.

    .wav is written as 32-bit float, so every sample the channel produced is kept, above full scale
    included; .flac, .aif and .aiff hold 24-bit integers: a sample beyond full scale is held at full
    scale and every other is rounded to the nearest step. Lossy formats are not written: a render is
    for listening closely.

    The path is checked before anything is rendered: a folder, a read-only file or anything else
    that is not a regular file standing there is refused and left as it is. A symbolic link is
    written through: the file it leads to gets the render and the link stays. The file is written
    through a temporary file that replaces the target only once it is complete, so that a failure
    leaves no file (and an existing one untouched).
*/
struct OutputFile
{
    juce::File target; ///< where the samples go: the path, or the file its symbolic links lead to
    std::unique_ptr<juce::AudioFormat> format;
    bool floatingPoint = false; ///< 32-bit float samples, else 24-bit integers
    juce::String error; ///< why the path cannot be written; empty when it can

    /** Checks a path and the format its extension names. */
    static OutputFile prepare (const juce::File& path);

    /** The kind of file: "32-bit float WAV file", "24-bit FLAC file". */
    juce::String describe() const;

    /** Turns samples into those the file holds, in place: floats stay as they are; for 24-bit
        integers they are clipped at full scale and rounded to 24 bits. */
    void hold (juce::AudioBuffer<float>& samples) const;

    /** Writes samples as hold leaves them. Returns an error, or nothing. */
    juce::String write (const juce::AudioBuffer<float>& held, double rate) const;
};
