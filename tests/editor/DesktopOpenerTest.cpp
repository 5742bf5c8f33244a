#include "TempFolder.h"

#include <ExternalOpener.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
    /** Puts a stand-in xdg-open first on the PATH that appends each argument it receives, one per
        line, to a log file; restores the PATH afterwards. */
    class FakeXdgOpen : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            log = bin.folder.getChildFile ("opened.log");
            const auto script = bin.write ("xdg-open",
                                           "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '"
                                               + log.getFullPathName() + "'; done\n");
            setMode (script, 0755);

            const auto* path = std::getenv ("PATH");
            savedPath = path != nullptr ? path : "";
            ::setenv ("PATH", (bin.folder.getFullPathName() + ":" + juce::String (savedPath)).toRawUTF8(), 1);
        }

        void TearDown() override { ::setenv ("PATH", savedPath.c_str(), 1); }

        /** The lines logged once `expectedLines` have arrived (given up after half a minute). */
        juce::StringArray waitForLog (int expectedLines)
        {
            juce::StringArray lines;

            for (int i = 0; i < 3000; ++i)
            {
                lines = juce::StringArray::fromLines (log.loadFileAsString().trimEnd());
                lines.removeEmptyStrings();

                if (lines.size() >= expectedLines)
                    break;

                juce::Thread::sleep (10);
            }

            return lines;
        }

        TempFolder bin, documents;
        juce::File log;
        std::string savedPath;
        DesktopOpener opener;
    };
}

TEST_F (FakeXdgOpen, AddressIsHandedOverAsOneArgument)
{
    opener.openAddress (juce::URL ("https://www.corvessa.example/plugins/orvane_k77r"));
    EXPECT_EQ (waitForLog (1), juce::StringArray ("https://www.corvessa.example/plugins/orvane_k77r"));
}

TEST_F (FakeXdgOpen, DocumentPathReachesTheViewerVerbatimWithoutAShell)
{
    // A file name a shell would act on: it must arrive as plain text and run nothing.
    const auto marker = documents.folder.getChildFile ("shell-ran");
    const auto name = "Manual $(touch '" + marker.getFullPathName() + "') \"x\" ;.pdf";
    const auto document = documents.write (name);
    setMode (document, 0644);

    opener.openDocument (document);

    EXPECT_EQ (waitForLog (1), juce::StringArray (document.getFullPathName()));
    EXPECT_FALSE (marker.exists()) << "the path was interpreted by a shell";
}

TEST_F (FakeXdgOpen, ExecutablesFoldersAndOtherSchemesAreNeverHandedOver)
{
    const auto executable = documents.write ("Manual.pdf", "#!/bin/sh\necho ran\n");
    setMode (executable, 0755);

    opener.openDocument (executable);
    opener.openDocument (documents.folder);
    opener.openDocument (documents.folder.getChildFile ("missing.pdf"));
    opener.openAddress (juce::URL ("file:///bin/sh"));

    EXPECT_EQ (opener.getNumLaunched(), 0) << "a viewer was started";

    // Something harmless afterwards proves the log works: the one viewer started gets only it.
    opener.openAddress (juce::URL ("http://www.orvane-plugins.example/"));
    EXPECT_EQ (opener.getNumLaunched(), 1);
    EXPECT_EQ (waitForLog (1), juce::StringArray ("http://www.orvane-plugins.example/"));
}
