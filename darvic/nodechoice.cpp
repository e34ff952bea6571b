/*
 * Picks one node index from probe results in up to three passes, each looser than the one before
 * and reached only when the earlier ones found nothing.
 */
#include "darvic/nodechoice.h"

namespace darvic {

namespace {
constexpr int ENOUGH_ANSWERS = 20;
constexpr int GOOD_VALUE = 10;
constexpr int WEIGHT_BOUND = 100000;
}

int NodeChoice::Choose(const std::vector<Outcome>& outcomes)
{
    int best = -1;
    for (size_t i = 0; i < outcomes.size(); ++i) {
        const Outcome& o = outcomes[i];
        // The strict comparison keeps the earlier of equals: weights 300, 120, 120 give index 1.
        if (o.answers > ENOUGH_ANSWERS && o.value > GOOD_VALUE && o.weight < WEIGHT_BOUND
            && (best < 0 || o.weight < outcomes[size_t(best)].weight))
            best = int(i);
    }
    if (best >= 0)
        return best;
    for (size_t i = 0; i < outcomes.size(); ++i) {
        const Outcome& o = outcomes[i];
        if (o.value > GOOD_VALUE && o.answers >= 1 && (best < 0 || o.answers > outcomes[size_t(best)].answers))
            best = int(i);
    }
    if (best >= 0)
        return best;
    return outcomes.empty() ? -1 : 0;
}

} // namespace darvic
