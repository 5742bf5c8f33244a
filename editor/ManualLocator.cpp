/*
 * Builds an ordered folder list from the binary's location, the XDG variables and the home folder,
 * then probes each folder for the manual's relative path with stat. The first overload takes the
 * binary, environment reader and home folder as arguments. The argument-free overload fills them
 * in from the running process with getenv, dladdr and the framework's home-folder lookup.
 */
#include "ManualLocator.h"

#include <OrvaneK77RIdentity.h>

#include <cstdlib>
#include <dlfcn.h>
#include <sys/stat.h>

namespace ManualLocator
{
    juce::String relativePath()
    {
        const juce::String name (OrvaneK77RIdentity::pluginName);
        return juce::String (OrvaneK77RIdentity::vendor) + "/" + name + "/" + name + " Manual.pdf";
    }

    namespace
    {
        bool isAbsolute (const juce::String& path)
        {
            return path.startsWithChar ('/');
        }
    }

    juce::Array<juce::File> searchFolders (const juce::File& binary, const EnvironmentReader& environment,
                                           const juce::File& homeFolder)
    {
        juce::Array<juce::File> folders;

        // Inside a VST3 bundle the binary lies in Contents/<architecture>/, beside Contents/Resources.
        if (binary != juce::File())
            folders.add (binary.getParentDirectory().getSiblingFile ("Resources"));

        // An unset, empty or relative XDG_DATA_HOME falls back to ~/.local/share, and only when a
        // home folder is known.
        const auto dataHome = environment ("XDG_DATA_HOME");

        if (isAbsolute (dataHome))
            folders.add (juce::File (dataHome));
        else if (homeFolder != juce::File())
            folders.add (homeFolder.getChildFile (".local/share"));

        // Empty entries, such as the one between "a::b", are dropped; if none remain, the standard
        // default pair is used.
        auto dataDirs = juce::StringArray::fromTokens (environment ("XDG_DATA_DIRS"), ":", {});
        dataDirs.removeEmptyStrings();

        if (dataDirs.isEmpty())
            dataDirs = { "/usr/local/share", "/usr/share" };

        for (const auto& dir : dataDirs)
            if (isAbsolute (dir))
                folders.add (juce::File (dir));

        folders.add (juce::File::getSpecialLocation (juce::File::globalApplicationsDirectory));
        return folders;
    }

    juce::Array<juce::File> searchFolders()
    {
        const auto environment = [] (const char* name)
        {
            const auto* value = std::getenv (name);
            return value != nullptr ? juce::String::fromUTF8 (value) : juce::String();
        };

        return searchFolders (moduleFile(), environment, juce::File::getSpecialLocation (juce::File::userHomeDirectory));
    }

    juce::File findManual (const juce::Array<juce::File>& folders)
    {
        const auto path = relativePath();

        for (const auto& folder : folders)
        {
            const auto candidate = folder.getChildFile (path);

            if (isOpenableDocument (candidate))
                return candidate;
        }

        return {};
    }

    bool isOpenableDocument (const juce::File& file)
    {
        if (file == juce::File())
            return false;

        struct stat info {};

        // stat follows links, so a link to a regular file counts. Any stat failure, such as a
        // missing file, rejects the candidate.
        if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
            return false;

        return S_ISREG (info.st_mode) && (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) == 0;
    }

    namespace
    {
        // Only this variable's address is used, as a point that dladdr can trace back to the
        // binary holding this code.
        const char moduleAnchor = 0;
    }

    juce::File moduleFile()
    {
        Dl_info info {};

        if (dladdr (&moduleAnchor, &info) == 0 || info.dli_fname == nullptr)
            return {};

        // dli_fname may be relative to the working directory; getChildFile keeps an absolute name
        // as it is and resolves a relative one.
        return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (info.dli_fname));
    }
}
