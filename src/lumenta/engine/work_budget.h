#pragma once

// Limits of one comparison. Inputs within them compare exactly as without them; inputs
// beyond them are refused with a CompareLimitError instead of running for hours.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace lumenta::engine {

// A comparison refused because an input exceeds a limit of the engine. what() is the
// user-facing text: what was too large and what to do.
class CompareLimitError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Most paragraphs one document may have: 2,000,000. Real documents stay far below it
// (a 1,000-page contract has some 10,000); beyond it the paragraph alignment alone would
// need several GB.
inline constexpr std::size_t MAX_PARAGRAPHS = 2'000'000;

// Work units one comparison may spend: 40,000,000,000, some minutes of one core. A unit is
// one elementary step of a search: a cell of the longest-match search, a posting visited
// in the paragraph pairing, one word of a candidate check. Every comparison of two ordinary
// documents (even 30,000 paragraphs each) stays far below it; what reaches it grows with
// the square of its size.
inline constexpr std::uint64_t WORK_LIMIT = 40'000'000'000ULL;

// Where the work was spent, for the message.
enum class WorkKind {
    alignment,  // paragraph alignment: many repeated paragraphs
    words,      // word comparison of one paragraph pair: very long paragraphs
    pairing,    // similar paragraphs within a block of changed paragraphs
    moves,      // moved text among deleted and inserted runs
};

// The work units left to one comparison, shared by its threads.
class WorkBudget {
  public:
    explicit WorkBudget(std::uint64_t limit = WORK_LIMIT)
        : left_(static_cast<std::int64_t>(limit)) {}

    // Takes `units` from the budget; throws CompareLimitError naming `kind` once it is spent.
    void charge(std::uint64_t units, WorkKind kind);

  private:
    std::atomic<std::int64_t> left_;
};

// The message for a comparison that reached the work limit in `kind`.
std::string work_limit_message(WorkKind kind);

}  // namespace lumenta::engine
