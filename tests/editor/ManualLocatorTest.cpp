/*
 * Tests how the manual is found: its path under vendor and product, the ordered folders to search
 * (the binary's bundle, XDG variables or their defaults, then the global applications folder), and
 * the choice of the first usable file among them. Variables come from a map-backed reader, so the
 * process environment is never read, and folder lists are compared as full path strings.
 */
#include "TempFolder.h"

#include <ManualLocator.h>

#include <gtest/gtest.h>

#include <map>

namespace
{
    ManualLocator::EnvironmentReader environment (std::map<std::string, std::string> values)
    {
        // The map is captured by value, so the reader outlives its argument; a name missing from
        // the map reads as an empty string, like an unset variable.
        return [values] (const char* name)
        {
            const auto found = values.find (name);
            return found != values.end() ? juce::String (found->second) : juce::String();
        };
    }

    juce::StringArray paths (const juce::Array<juce::File>& folders)
    {
        juce::StringArray result;

        for (const auto& folder : folders)
            result.add (folder.getFullPathName());

        return result;
    }
}

TEST (ManualLocator, RelativePathIsVendorProductAndManualName)
{
    EXPECT_EQ (ManualLocator::relativePath(), "Corvessa/Orvane K77R/Orvane K77R Manual.pdf");
}

TEST (ManualLocator, SearchesTheBundleThenXdgDataFoldersThenTheGlobalApplicationsFolder)
{
    const juce::File binary ("/opt/hosts/Orvane K77R.vst3/Contents/x86_64-linux/Orvane K77R.so");
    const juce::File home ("/home/user");
    const auto global = juce::File::getSpecialLocation (juce::File::globalApplicationsDirectory).getFullPathName();

    struct Case
    {
        const char* name;
        std::map<std::string, std::string> env;
        juce::StringArray expected;
    };

    // Example for the third case: "relative" is not absolute, so the home default is used instead;
    // "/a::rel:/b" splits into "/a", "", "rel" and "/b", of which only "/a" and "/b" are kept.
    const Case cases[] = {
        { "defaults", {},
          { "/opt/hosts/Orvane K77R.vst3/Contents/Resources", "/home/user/.local/share", "/usr/local/share", "/usr/share", global } },
        { "set variables", { { "XDG_DATA_HOME", "/data/home" }, { "XDG_DATA_DIRS", "/a:/b/c" } },
          { "/opt/hosts/Orvane K77R.vst3/Contents/Resources", "/data/home", "/a", "/b/c", global } },
        { "relative and empty entries are not used", { { "XDG_DATA_HOME", "relative" }, { "XDG_DATA_DIRS", "/a::rel:/b" } },
          { "/opt/hosts/Orvane K77R.vst3/Contents/Resources", "/home/user/.local/share", "/a", "/b", global } },
        { "empty variables take the defaults", { { "XDG_DATA_HOME", "" }, { "XDG_DATA_DIRS", "" } },
          { "/opt/hosts/Orvane K77R.vst3/Contents/Resources", "/home/user/.local/share", "/usr/local/share", "/usr/share", global } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (paths (ManualLocator::searchFolders (binary, environment (c.env), home)), c.expected) << c.name;

    // Pins the last expected entry to a concrete folder on this platform instead of trusting
    // whatever the special location returns.
    EXPECT_EQ (global, "/usr");
}

TEST (ManualLocator, TakesTheFirstUsableManualAndPassesOverFoldersAndExecutables)
{
    TempFolder first, second;
    const auto path = ManualLocator::relativePath();
    const juce::Array<juce::File> folders { first.folder, second.folder };

    // Neither folder holds the manual yet, so the result is the default-constructed file.
    EXPECT_EQ (ManualLocator::findManual (folders), juce::File()) << "nothing installed";

    const auto secondManual = second.write (path);
    setMode (secondManual, 0644);
    EXPECT_EQ (ManualLocator::findManual (folders), secondManual);

    const auto firstManual = first.write (path);
    setMode (firstManual, 0644);
    EXPECT_EQ (ManualLocator::findManual (folders), firstManual) << "earlier folders win";

    // Setting execute bits on the first copy makes the search fall through to the second folder.
    setMode (firstManual, 0755);
    EXPECT_EQ (ManualLocator::findManual (folders), secondManual) << "an executable is never the manual";

    firstManual.deleteFile();
    // A directory now sits at the manual's own path, so only its kind, not its name, rules it out.
    firstManual.createDirectory();
    EXPECT_EQ (ManualLocator::findManual (folders), secondManual) << "a folder is never the manual";

    // Only the group execute bit is set here; with both copies rejected the search ends empty.
    setMode (secondManual, 0654);
    EXPECT_EQ (ManualLocator::findManual (folders), juce::File()) << "group-executable counts as executable";
}

TEST (ManualLocator, OnlyNonExecutableRegularFilesAreOpenable)
{
    TempFolder temp;
    const auto document = temp.write ("manual.pdf");

    struct Case { mode_t mode; bool openable; };

    // 0645 sets only the others' execute bit and is still refused, while read-only 0400 counts as
    // openable.
    for (const auto& c : { Case { 0644, true }, Case { 0400, true }, Case { 0744, false }, Case { 0645, false }, Case { 0755, false } })
    {
        setMode (document, c.mode);
        EXPECT_EQ (ManualLocator::isOpenableDocument (document), c.openable) << std::oct << c.mode;
    }

    EXPECT_FALSE (ManualLocator::isOpenableDocument (temp.folder)) << "folder";
    EXPECT_FALSE (ManualLocator::isOpenableDocument (temp.folder.getChildFile ("missing.pdf"))) << "missing";
    EXPECT_FALSE (ManualLocator::isOpenableDocument ({})) << "no file";

    setMode (document, 0644);
    const auto link = temp.folder.getChildFile ("link.pdf");
    // The link sits beside the document, and the check follows it to the regular file behind it.
    ASSERT_TRUE (document.createSymbolicLink (link, true));
    EXPECT_TRUE (ManualLocator::isOpenableDocument (link)) << "a link to a document";
}

TEST (ManualLocator, ModuleFileIsTheBinaryThisCodeRunsIn)
{
    const auto binary = ManualLocator::moduleFile();
    EXPECT_TRUE (binary.existsAsFile()) << binary.getFullPathName();
    // Inside a test program the locator is linked into the test executable, so that executable is
    // the module.
    EXPECT_EQ (binary, juce::File::getSpecialLocation (juce::File::currentExecutableFile));
}
