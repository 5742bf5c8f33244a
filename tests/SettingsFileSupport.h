#pragma once

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

/** Writing the user settings file in the tests that link the plug-in's code and in those that
    only load the built plug-ins. */
namespace SettingsFileSupport
{
/** Writes a settings file as the framework's XML properties file holds it: one value per name,
        in order; empty values are left out. */
inline void write (const juce::File& file, std::initializer_list<std::pair<const char*, juce::String>> values)
{
    juce::XmlElement root ("PROPERTIES");

    for (const auto& [name, text] : values)
    {
        if (text.isEmpty())
            continue;

        auto* value = root.createNewChildElement ("VALUE");
        value->setAttribute ("name", name);
        value->setAttribute ("val", text);
    }

    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (root.writeTo (file));
}
} // namespace SettingsFileSupport
