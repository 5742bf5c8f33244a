// The VST 3 module's factory asked for from several threads at once, each try in a fresh process
// (Vst3FactoryRace.cpp): the first calls get one factory, and a last release racing new calls
// never frees a factory another thread is handed.

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <string>

extern char** environ;

namespace
{
/** Runs the race program once in a mode; its exit status, or 128 + the signal that ended it. */
int runRace (const char* mode)
{
    std::string program = ORVANE_VST3_FACTORY_RACE, module = ORVANE_VST3_BINARY, modeText = mode;
    char* arguments[] = { program.data(), module.data(), modeText.data(), nullptr };

    pid_t child = 0;

    if (posix_spawn (&child, program.c_str(), nullptr, nullptr, arguments, environ) != 0)
        return -1;

    int status = 0;

    if (waitpid (child, &status, 0) != child)
        return -1;

    return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
}

/** Runs the race program a number of times; how many runs failed, and how the first failed. */
struct Runs
{
    Runs (const char* mode, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            const auto status = runRace (mode);

            if (status != 0 && failed++ == 0)
                firstFailure = "run " + std::to_string (i) + " ended with " + (status > 128 ? "signal " + std::to_string (status - 128) : "status " + std::to_string (status));
        }
    }

    int failed = 0;
    std::string firstFailure;
};
} // namespace

TEST (Vst3FactoryRace, FirstCallsFromSeveralThreadsGetOneFactory)
{
    // Eight threads released together, in each of 200 fresh processes.
    const Runs runs ("first", 200);
    EXPECT_EQ (runs.failed, 0) << runs.firstFailure;
}

TEST (Vst3FactoryRace, ALastReleaseRacingNewCallsNeverFreesAFactoryInUse)
{
    // Eight threads getting and releasing the factory 2000 times each, holding no other
    // reference: the count reaches zero over and over while other threads ask.
    const Runs runs ("churn", 10);
    EXPECT_EQ (runs.failed, 0) << runs.firstFailure;
}
