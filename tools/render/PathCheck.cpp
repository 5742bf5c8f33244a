/*
 * Asks the standard filesystem library for the status of the path, without opening it, and names
 * what stands there when it is something other than a regular file.
 */
#include "PathCheck.h"

#include <filesystem>

namespace PathCheck
{
juce::String notAFile (const juce::File& path)
{
    namespace fs = std::filesystem;
    // With the error-code overload a failed lookup gives a status type (not_found, or none for
    // other failures) instead of throwing, so every path gets an answer.
    std::error_code ignored;

    switch (fs::status (path.getFullPathName().toStdString(), ignored).type())
    {
        case fs::file_type::directory:
            return "a folder";
        case fs::file_type::fifo:
            return "a named pipe";
        case fs::file_type::block:
        case fs::file_type::character:
            return "a device";
        case fs::file_type::socket:
            return "a socket";
        case fs::file_type::regular:
        // A missing path and a lookup that failed for another reason both give an empty text, as a
        // regular file does.
        case fs::file_type::not_found:
        case fs::file_type::none:
            return {};
        case fs::file_type::symlink:
        case fs::file_type::unknown:
        default:
            return "something other than a file";
    }
}
} // namespace PathCheck
