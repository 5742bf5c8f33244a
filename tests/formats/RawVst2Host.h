#pragma once

// A VST 2 host of our own, as small as a host can be: it opens the built plug-in library, calls
// its entry point with a host callback that records every call, and drives the effect through its
// record alone. No framework code stands between the test and the plug-in.

#include <pluginterfaces/fst/fst.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <dlfcn.h>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace RawVst2
{
/** One call of the plug-in into the host, with the effect's initial delay at that moment. */
struct HostCall
{
    AEffect* effect = nullptr;
    int opcode = 0;
    int index = 0;
    t_fstPtrInt value = 0;
    float opt = 0.0f;
    int initialDelay = 0;
};

/** The host's side: the callback every instance gets, and what it has been called with. */
class HostCallback
{
public:
    static HostCallback& get()
    {
        static HostCallback instance;
        return instance;
    }

    /** The answer to the process-level query (2 real time, 4 offline). */
    std::atomic<int> processLevel { 2 };

    /** Whether calls are recorded (a benchmark counts the plug-in's work only). */
    std::atomic<bool> recording { true };

    /** A host opcode the callback answers by throwing (a host that fails badly), or -1. */
    std::atomic<int> throwingOpcode { -1 };

    std::vector<HostCall> calls() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return recorded;
    }

    void clear()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        recorded.clear();
    }

    /** Waits up to the time-out for a recorded call matching the predicate. */
    bool waitFor (const std::function<bool (const HostCall&)>& matches, std::chrono::milliseconds timeOut = std::chrono::milliseconds (3000)) const
    {
        const auto end = std::chrono::steady_clock::now() + timeOut;

        for (;;)
        {
            for (const auto& call : calls())
                if (matches (call))
                    return true;

            if (std::chrono::steady_clock::now() > end)
                return false;

            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    }

    static t_fstPtrInt callback (AEffect* effect, int opcode, int index, t_fstPtrInt value, void*, float opt)
    {
        auto& host = get();

        if (host.recording.load())
        {
            const std::lock_guard<std::mutex> lock (host.mutex);
            host.recorded.push_back ({ effect, opcode, index, value, opt, effect != nullptr ? effect->initialDelay : 0 });
        }

        if (opcode == host.throwingOpcode.load())
            throw std::runtime_error ("the host failed");

        switch (opcode)
        {
            case audioMasterVersion:
                return 2400;
            case audioMasterGetCurrentProcessLevel:
                return host.processLevel.load();
            default:
                return 0;
        }
    }

private:
    mutable std::mutex mutex;
    std::vector<HostCall> recorded;
};

/** The plug-in library, opened once for the program. */
inline void* library()
{
    static void* handle = dlopen (ORVANE_VST2_BINARY, RTLD_NOW | RTLD_LOCAL);
    return handle;
}

using EntryPoint = AEffect* (*) (audioMasterCallback);

/** One instance of the plug-in, closed at the end of its scope. */
class Instance
{
public:
    /** Creates an instance through the entry point and, unless told not to, opens it. */
    explicit Instance (bool open = true)
    {
        if (library() == nullptr)
            throw std::runtime_error (dlerror());

        auto entry = reinterpret_cast<EntryPoint> (dlsym (library(), "VSTPluginMain"));

        if (entry == nullptr || (effect = entry (&HostCallback::callback)) == nullptr)
            throw std::runtime_error ("no effect");

        if (open)
            dispatch (effOpen);
    }

    ~Instance()
    {
        dispatch (effMainsChanged, 0, 0);
        dispatch (effClose);
    }

    Instance (const Instance&) = delete;
    Instance& operator= (const Instance&) = delete;

    t_fstPtrInt dispatch (int opcode, int index = 0, t_fstPtrInt value = 0, void* ptr = nullptr, float opt = 0.0f)
    {
        return effect->dispatcher (effect, opcode, index, value, ptr, opt);
    }

    /** Sets the rate and block size and resumes. */
    void resume (float rate, int blockSize)
    {
        dispatch (effSetSampleRate, 0, 0, nullptr, rate);
        dispatch (effSetBlockSize, 0, blockSize);
        dispatch (effMainsChanged, 0, 1);
    }

    void process (float** inputs, float** outputs, int numSamples)
    {
        effect->processReplacing (effect, inputs, outputs, numSamples);
    }

    void setParameter (int index, float value) { effect->setParameter (effect, index, value); }
    float getParameter (int index) { return effect->getParameter (effect, index); }

    /** The state block the host would store (effGetChunk for the whole bank). */
    std::vector<char> chunk()
    {
        void* data = nullptr;
        const auto size = dispatch (effGetChunk, 0, 0, &data);

        if (data == nullptr || size <= 0)
            return {};

        const auto* bytes = static_cast<const char*> (data);
        return { bytes, bytes + size };
    }

    void setChunk (std::vector<char> data)
    {
        dispatch (effSetChunk, 0, (t_fstPtrInt) data.size(), data.data());
    }

    AEffect* effect = nullptr;
};

/** A state block (the "VC2!" head, the text's length, the text and a zero byte) with its
    oversampling factor replaced; unchanged when it has none. */
inline std::vector<char> withOversampling (const std::vector<char>& state, int factor)
{
    if (state.size() < 9)
        return state;

    std::string text (state.begin() + 8, state.end() - 1);
    const std::string key = "Oversampling=\"";
    const auto start = text.find (key);

    if (start == std::string::npos)
        return state;

    const auto valueStart = start + key.size();
    text.replace (valueStart, text.find ('"', valueStart) - valueStart, std::to_string (factor));

    std::vector<char> result (state.begin(), state.begin() + 8);
    const auto length = (std::uint32_t) text.size();

    for (int i = 0; i < 4; ++i)
        result[(size_t) (4 + i)] = (char) ((length >> (8 * i)) & 0xff);

    result.insert (result.end(), text.begin(), text.end());
    result.push_back (0);
    return result;
}

/** A speaker arrangement with room for eight speakers (FST declares the array without a size). */
struct SpeakerArrangement
{
    int type = 0;
    int numChannels = 0;
    VstSpeakerProperties speakers[8] {};

    static SpeakerArrangement of (int type, int numChannels)
    {
        SpeakerArrangement arrangement;
        arrangement.type = type;
        arrangement.numChannels = numChannels;
        return arrangement;
    }
};

/** Host-owned channel buffers and the pointer lists a block call takes. */
struct Buffers
{
    Buffers (int numChannels, int numSamples)
        : samples ((size_t) numChannels, std::vector<float> ((size_t) numSamples)),
          pointers ((size_t) numChannels)
    {
        for (size_t c = 0; c < samples.size(); ++c)
            pointers[c] = samples[c].data();
    }

    std::vector<std::vector<float>> samples;
    std::vector<float*> pointers;
};
} // namespace RawVst2
