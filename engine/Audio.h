#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace engine {

// Records music and effects; nothing sounds. A play ends by finish(id) or, not looping, when its
// play time reaches the duration in the sound file ({"duration": seconds}; an empty file has none).
class Audio {
public:
    enum class State { Error = -1, Playing = 0, Paused = 1 };
    using FinishHandler = std::function<void(int id, const std::string& file)>;

    // Ids 0, 1, 2 ..., never reused; -1 when the file is not found.
    static int play(const std::string& file, bool loop = false, float volume = 1.0F);
    static void stop(int id);
    static void pause(int id);
    static void resume(int id);
    static void stopAll();
    static void uncacheAll();
    static State state(int id);
    // Runs via the queue on a later frame when the play ends (not after stop).
    static void setFinishHandler(int id, FinishHandler fn);
    // Ends a play as if it reached its end.
    static void finish(int id);

    // The last kCallLogSize calls, oldest first (test hook): a game that runs for days plays
    // without end.
    static constexpr std::size_t kCallLogSize = 512;
    static const std::vector<std::string>& calls();
    // Empties the record, nothing else (a fuzz target between inputs).
    static void clearCalls();
    static std::vector<int> playing();
    static void reset();
};

}  // namespace engine
