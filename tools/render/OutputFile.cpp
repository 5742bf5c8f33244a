#include "OutputFile.h"

#include "PathCheck.h"

#include <cmath>
#include <filesystem>
#include <optional>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;

/** The full scale of 24-bit integers: 2^23 steps on either side of zero. */
constexpr double integerFullScale = 8388608.0;

/** The file a chain of symbolic links leads to (which need not exist), or nothing when the chain
    goes round in a circle or cannot be read. */
std::optional<fs::path> followLinks (fs::path path)
{
    for (int hops = 0; hops < 40; ++hops)
    {
        std::error_code error;

        if (! fs::is_symlink (fs::symlink_status (path, error)))
            return path;

        const auto next = fs::read_symlink (path, error);

        if (error)
            return std::nullopt;

        path = next.is_absolute() ? next : path.parent_path() / next;
    }

    return std::nullopt;
}

/** Whether nobody may write an existing file: no write permission for anyone, which even the
    superuser's tools respect, or none for this user. */
bool isReadOnly (const fs::path& path)
{
    std::error_code error;
    const auto permissions = fs::status (path, error).permissions();
    const auto writable = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    return (permissions & writable) == fs::perms::none || access (path.c_str(), W_OK) != 0;
}
} // namespace

OutputFile OutputFile::prepare (const juce::File& path)
{
    OutputFile result;
    const auto cannotWrite = [&] (const juce::String& why)
    {
        result.error = "cannot write " + path.getFullPathName() + ": " + why;
        return std::move (result);
    };

    const auto followed = followLinks (path.getFullPathName().toStdString());

    if (! followed.has_value())
        return cannotWrite ("its symbolic links go round in a circle");

    result.target = juce::File (juce::String (followed->string()));

    if (const auto what = PathCheck::notAFile (result.target); what.isNotEmpty())
        return cannotWrite ("it is " + what + ", not a file");

    if (! result.target.getParentDirectory().isDirectory())
        return cannotWrite ("there is no folder " + result.target.getParentDirectory().getFullPathName());

    if (result.target.existsAsFile() && isReadOnly (*followed))
        return cannotWrite ("the file is read-only");

    // The file's own name decides its format, also behind a link.
    const auto extension = result.target.getFileExtension().toLowerCase();

    if (extension == ".wav")
        result.format = std::make_unique<juce::WavAudioFormat>();
    else if (extension == ".flac")
        result.format = std::make_unique<juce::FlacAudioFormat>();
    else if (extension == ".aif" || extension == ".aiff")
        result.format = std::make_unique<juce::AiffAudioFormat>();
    else
    {
        result.error = "no writer for " + result.target.getFileName() + ": the renderer writes lossless files only, .wav (32-bit float), .flac, .aif or .aiff (24-bit)";
        return result;
    }

    result.floatingPoint = extension == ".wav";
    return result;
}

juce::String OutputFile::describe() const
{
    return floatingPoint ? "32-bit float " + format->getFormatName() : "24-bit " + format->getFormatName();
}

void OutputFile::hold (juce::AudioBuffer<float>& samples) const
{
    if (floatingPoint)
        return;

    for (int c = 0; c < samples.getNumChannels(); ++c)
    {
        auto* channel = samples.getWritePointer (c);

        for (int i = 0; i < samples.getNumSamples(); ++i)
        {
            const auto step = std::isnan (channel[i]) ? 0.0 : std::round ((double) channel[i] * integerFullScale);
            channel[i] = (float) (juce::jlimit (-integerFullScale, integerFullScale - 1.0, step) / integerFullScale);
        }
    }
}

juce::String OutputFile::write (const juce::AudioBuffer<float>& held, double rate) const
{
    const auto cannotWrite = "cannot write " + target.getFullPathName();
    const auto channels = held.getNumChannels();
    juce::TemporaryFile temporary (target);
    auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());

    if (stream->failedToOpen())
        return cannotWrite + ": " + stream->getStatus().getErrorMessage();

    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream.get(), rate, (unsigned int) channels, floatingPoint ? 32 : 24, {}, 0));

    if (writer == nullptr)
        return cannotWrite;

    stream.release();
    auto written = true;

    if (floatingPoint)
    {
        written = writer->writeFromAudioSampleBuffer (held, 0, held.getNumSamples());
    }
    else
    {
        // The integer writers take 32-bit samples and keep their top 24 bits: the held steps go
        // in whole, so that the file holds exactly the samples the summary measured.
        constexpr int blockLength = 4096;
        juce::HeapBlock<int> integers ((size_t) (channels * blockLength));
        std::vector<const int*> pointers ((size_t) channels + 1, nullptr);

        for (int c = 0; c < channels; ++c)
            pointers[(size_t) c] = integers.get() + c * blockLength;

        for (int start = 0; start < held.getNumSamples() && written; start += blockLength)
        {
            const auto length = juce::jmin (blockLength, held.getNumSamples() - start);

            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < length; ++i)
                    integers[c * blockLength + i] = (int) (held.getSample (c, start + i) * integerFullScale) * 256;

            written = writer->write (pointers.data(), length);
        }
    }

    writer.reset(); // completes the file

    // The new file keeps the permissions of the one it replaces.
    std::error_code ignored;

    if (target.existsAsFile())
        fs::permissions (temporary.getFile().getFullPathName().toStdString(), fs::status (target.getFullPathName().toStdString(), ignored).permissions(), ignored);

    if (! written || ! temporary.overwriteTargetFileWithTemporary())
        return cannotWrite;

    return {};
}
