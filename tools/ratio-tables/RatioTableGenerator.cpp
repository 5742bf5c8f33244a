// Builds the five compiled-in compression-ratio tables from their knots.
//
// Usage: orvane_ratio_table_generator <knots.csv> <output.cpp>
//
// The knots file has the columns ratio,entry,value (lines starting with '#' are comments). Each
// table gets every entry from 0 to 32767: a knot's own entry takes the float nearest the knot's
// decimal text, every other entry the linear interpolation between the knots around it, computed
// in double and rounded to float once. The output defines CompRatio1_5::cCompTable and its four
// siblings, declared in dsp/RatioTable.h.

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
    constexpr int tableSize = 32768;

    struct Curve
    {
        const char* ratio;     // name in the knots file
        const char* nameSpace; // namespace of its table in the program
    };

    const Curve curves[] = {
        { "1.5:1", "CompRatio1_5" },
        { "2:1", "CompRatio2" },
        { "3:1", "CompRatio3" },
        { "4:1", "CompRatio4" },
        { "6:1", "CompRatio6" },
    };

    struct Knot
    {
        double value;      // for interpolation
        float exactValue;  // the float nearest the knot's decimal text
    };

    using KnotsByEntry = std::map<int, Knot>;

    bool fail (const std::string& message)
    {
        std::cerr << "orvane_ratio_table_generator: " << message << '\n';
        return false;
    }

    bool parseNumber (const std::string& text, double& value, float& exactValue)
    {
        if (text.empty())
            return false;

        char* end = nullptr;
        errno = 0;
        value = std::strtod (text.c_str(), &end);
        if (errno != 0 || *end != '\0' || ! std::isfinite (value))
            return false;

        exactValue = std::strtof (text.c_str(), &end);
        return errno == 0 && std::isfinite (exactValue);
    }

    bool readKnots (const char* path, std::map<std::string, KnotsByEntry>& knots)
    {
        std::ifstream file (path);
        if (! file)
            return fail (std::string ("cannot read ") + path);

        std::string line;
        int lineNumber = 0;
        bool headerSeen = false;

        while (std::getline (file, line))
        {
            ++lineNumber;
            if (! line.empty() && line.back() == '\r')
                line.pop_back();

            if (line.empty() || line[0] == '#')
                continue;

            if (! headerSeen)
            {
                if (line != "ratio,entry,value")
                    return fail ("expected the header ratio,entry,value at line " + std::to_string (lineNumber));
                headerSeen = true;
                continue;
            }

            std::stringstream fields (line);
            std::string ratio, entryText, valueText;
            std::getline (fields, ratio, ',');
            std::getline (fields, entryText, ',');
            std::getline (fields, valueText);

            const auto where = " at line " + std::to_string (lineNumber);
            char* end = nullptr;
            const long entry = std::strtol (entryText.c_str(), &end, 10);
            if (entryText.empty() || *end != '\0' || entry < 0 || entry >= tableSize)
                return fail ("bad entry '" + entryText + "'" + where);

            Knot knot {};
            if (! parseNumber (valueText, knot.value, knot.exactValue) || knot.value <= 0.0)
                return fail ("bad value '" + valueText + "'" + where);

            bool known = false;
            for (const auto& curve : curves)
                known = known || ratio == curve.ratio;
            if (! known)
                return fail ("unknown ratio '" + ratio + "'" + where);

            if (! knots[ratio].emplace ((int) entry, knot).second)
                return fail ("second knot for entry " + entryText + where);
        }

        for (const auto& curve : curves)
        {
            const auto& table = knots[curve.ratio];
            if (table.count (0) == 0 || table.count (tableSize - 1) == 0)
                return fail (std::string ("the ") + curve.ratio + " curve needs knots at its first and last entries");
        }

        return true;
    }

    std::vector<float> interpolate (const KnotsByEntry& knots)
    {
        std::vector<float> table ((size_t) tableSize);
        auto right = knots.begin();

        for (int entry = 0; entry < tableSize; ++entry)
        {
            if (right->first == entry)
            {
                table[(size_t) entry] = right->second.exactValue;
                ++right;
                continue;
            }

            const auto left = std::prev (right);
            const double position = (double) (entry - left->first) / (double) (right->first - left->first);
            const double value = left->second.value + (right->second.value - left->second.value) * position;
            table[(size_t) entry] = (float) value;
        }

        return table;
    }

    bool writeTables (const char* path, const std::map<std::string, KnotsByEntry>& knots)
    {
        std::ofstream out (path);
        if (! out)
            return fail (std::string ("cannot write ") + path);

        out << "// Generated by orvane_ratio_table_generator from resources/ratio-curve-knots.csv.\n"
               "// Do not edit: change the knots instead.\n\n"
               "#include \"RatioTable.h\"\n";

        char number[32];

        for (const auto& curve : curves)
        {
            const auto table = interpolate (knots.at (curve.ratio));

            out << "\nnamespace " << curve.nameSpace << "\n{\n"
                << "    // " << curve.ratio << "\n"
                << "    const float cCompTable[RatioTable::tableSize] = {\n";

            for (int entry = 0; entry < tableSize; ++entry)
            {
                if (entry % 8 == 0)
                    out << "        ";

                // Nine significant digits bring every float back exactly; a whole number needs a
                // decimal point to be a float literal.
                std::snprintf (number, sizeof (number), "%.9g", (double) table[(size_t) entry]);
                const std::string text (number);
                out << text << (text.find_first_of (".e") == std::string::npos ? ".f," : "f,")
                    << (entry % 8 == 7 ? "\n" : " ");
            }

            out << "    };\n}\n";
        }

        out.close();
        if (! out)
            return fail (std::string ("failed writing ") + path);

        return true;
    }
}

int main (int argc, char* argv[])
{
    if (argc != 3)
    {
        std::cerr << "usage: orvane_ratio_table_generator <knots.csv> <output.cpp>\n";
        return 2;
    }

    std::map<std::string, KnotsByEntry> knots;

    if (! readKnots (argv[1], knots) || ! writeTables (argv[2], knots))
    {
        std::remove (argv[2]);
        return 1;
    }

    return 0;
}
