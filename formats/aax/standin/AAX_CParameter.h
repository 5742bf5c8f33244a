#pragma once

// Stand-in: one parameter as an AAX host sees it. Not the vendor's SDK.

#include <cstdint>
#include <string>

/** A parameter of an effect: its ID, name, default, step count and whether the host treats it as
    discrete (a list of values) or continuous, with its current normalised value. */
struct AAX_CParameter
{
    std::string identifier; ///< the ID the host addresses it by
    std::string name; ///< the name shown to the user
    double defaultValue = 0.0; ///< normalised, 0 ... 1
    std::int32_t numberOfSteps = 0;
    bool discrete = false;
    double value = 0.0; ///< normalised, 0 ... 1
};
