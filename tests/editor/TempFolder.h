#pragma once

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

/** Sets a file's permission bits. */
inline void setMode (const juce::File& file, mode_t mode)
{
    ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), mode), 0) << file.getFullPathName();
}

/** A fresh folder under the system's temporary folder, deleted with everything in it. */
struct TempFolder
{
    TempFolder() : folder (juce::File::createTempFile ("orvane-editor-test"))
    {
        folder.createDirectory();
    }

    ~TempFolder() { folder.deleteRecursively(); }

    /** Creates a file (and its folders) at a relative path with the given text. */
    juce::File write (const juce::String& relativePath, const juce::String& text = "%PDF-1.4") const
    {
        const auto file = folder.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text, false, false, "\n");
        return file;
    }

    juce::File folder;
};
