// The rules that pick a call node from what its probes saw.
#pragma once

#include <cstddef>
#include <vector>

namespace darvic {

class NodeChoice
{
public:
    // What the rules compare for one node.
    struct Outcome {
        int answers = 0;
        int value = 0;
        int weight = 0;
    };

    // The index of the chosen node (-1 for none): among those with more than
    // 20 answers and a value above 10 the smallest weight below 100000; else
    // among those with a value above 10 the most answers (at least one);
    // else the first. Ties go to the earlier node.
    static int Choose(const std::vector<Outcome>& outcomes);
};

} // namespace darvic
