#pragma once

namespace korvalin
{

/** The tally of one tempo estimate: candidates are offered in ascending BPM order with their scores, the
    best one wins and the mean score tells whether it stands out.
*/
struct TempoVote
{
    /** The least ratio of the best score to the mean score for an estimate to be kept. */
    static constexpr double minimumDistinctness = 1.2;

    /** Offers one candidate. Only a strictly higher score replaces the best, so on a tie the slower tempo,
        offered first, stays. */
    void offer (int bpm, double score) noexcept
    {
        sum += score;
        ++count;

        if (score > best)
        {
            best = score;
            bestBpm = bpm;
        }
    }

    /** True when some candidate scored above zero. */
    bool hasWinner() const noexcept { return count > 0 && best > 0.0; }

    /** The best score over the mean score, or 0 when the mean is (almost) zero. */
    double distinctness() const noexcept
    {
        const auto mean = count > 0 ? sum / count : 0.0;
        return mean > 1.0e-12 ? best / mean : 0.0;
    }

    /** True when the winner is worth keeping. */
    bool isAccepted() const noexcept { return hasWinner() && distinctness() >= minimumDistinctness; }

    double best = -1.0;
    int bestBpm = 0;
    double sum = 0.0;
    int count = 0;
};

} // namespace korvalin
