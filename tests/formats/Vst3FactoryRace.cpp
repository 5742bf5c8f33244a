// A process that loads the built VST 3 module and asks for its factory from several threads at
// once, as a host that scans and opens plug-ins on several threads does. Run fresh for every try
// (Vst3FactoryRaceTest.cpp): the race that matters is the one of the process's first call.
//
//   orvane_vst3_factory_race <module> first   threads released together make the first call
//   orvane_vst3_factory_race <module> churn   threads get and release the factory over and over,
//                                              so that the last reference goes while others ask
//
// Exit status 0 when every thread got the same factory with both classes (first) or a live
// factory with both classes at every call (churn); 1 with the fault on stderr otherwise; 2 when the
// module cannot be loaded.

#include <pluginterfaces/base/ipluginbase.h>

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
using GetFactory = Steinberg::IPluginFactory*(PLUGIN_API*) ();

constexpr int threadCount = 8;

/** Runs `body(thread index)` on threadCount threads that start together. */
template <typename Body>
void runTogether (Body&& body)
{
    std::atomic<int> ready { 0 };
    std::atomic<bool> go { false };
    std::vector<std::thread> threads;

    for (int t = 0; t < threadCount; ++t)
        threads.emplace_back ([&, t]
                              {
                                  ++ready;

                                  while (! go.load())
                                      std::this_thread::yield();

                                  body (t); });

    while (ready.load() < threadCount)
        std::this_thread::yield();

    go = true;

    for (auto& thread : threads)
        thread.join();
}

int firstCalls (GetFactory getFactory)
{
    std::vector<Steinberg::IPluginFactory*> factories (threadCount, nullptr);
    runTogether ([&] (int t)
                 { factories[(size_t) t] = getFactory(); });

    for (int t = 0; t < threadCount; ++t)
    {
        if (factories[(size_t) t] == nullptr)
        {
            std::fprintf (stderr, "thread %d got no factory\n", t);
            return 1;
        }

        if (factories[(size_t) t] != factories[0])
        {
            std::fprintf (stderr, "threads 0 and %d got different factories\n", t);
            return 1;
        }
    }

    if (factories[0]->countClasses() != 2)
    {
        std::fprintf (stderr, "the factory has %d classes\n", (int) factories[0]->countClasses());
        return 1;
    }

    // Every call added one reference: the last release is the one that lets the factory go.
    for (int t = 0; t < threadCount; ++t)
    {
        const auto remaining = factories[(size_t) t]->release();

        if (remaining != (Steinberg::uint32) (threadCount - 1 - t))
        {
            std::fprintf (stderr, "release %d left %u references\n", t, (unsigned) remaining);
            return 1;
        }
    }

    return 0;
}

int churn (GetFactory getFactory)
{
    constexpr int rounds = 2000;
    std::atomic<int> faults { 0 };

    runTogether ([&] (int)
                 {
                     for (int i = 0; i < rounds; ++i)
                     {
                         auto* factory = getFactory();

                         if (factory == nullptr || factory->countClasses() != 2)
                             ++faults;

                         if (factory != nullptr)
                             factory->release();
                     } });

    if (faults.load() != 0)
    {
        std::fprintf (stderr, "%d calls got no factory or a factory without both classes\n", faults.load());
        return 1;
    }

    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3 || (std::strcmp (argv[2], "first") != 0 && std::strcmp (argv[2], "churn") != 0))
    {
        std::fprintf (stderr, "usage: %s <module> first|churn\n", argv[0]);
        return 2;
    }

    auto* module = dlopen (argv[1], RTLD_NOW | RTLD_LOCAL);

    if (module == nullptr)
    {
        std::fprintf (stderr, "%s\n", dlerror());
        return 2;
    }

    auto getFactory = reinterpret_cast<GetFactory> (dlsym (module, "GetPluginFactory"));

    if (getFactory == nullptr)
        return 2;

    // A host enters the module once, on its main thread, before anything else.
    if (auto* entry = reinterpret_cast<bool (*) (void*)> (dlsym (module, "ModuleEntry")))
        entry (module);

    const auto result = std::strcmp (argv[2], "first") == 0 ? firstCalls (getFactory) : churn (getFactory);

    if (auto* exitModule = reinterpret_cast<bool (*)()> (dlsym (module, "ModuleExit")))
        exitModule();

    return result;
}
