#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Node.h"
#include "engine/Sprite.h"

namespace engine {

struct ArmatureData {
    struct Bone {
        std::string name;
        Vec2 position;
    };
    struct Movement {
        std::string name;
        int frames = 1;
        bool loop = false;
        int blend = 0;
    };
    std::string name;
    Rect box;
    std::vector<Bone> bones;
    std::vector<Movement> movements;
};

// The armature data manager.
class Armatures {
public:
    // The project's JSON armature description {"armatures": [...]}; false (logged, counted) when
    // missing or broken, nothing registered. A name registered twice keeps the first.
    static bool load(const std::string& dataFile);
    // Texture, sprite sheet and description, all at once.
    static bool loadFiles(const std::string& image, const std::string& sheet, const std::string& data);
    // fn(1.0) on a later frame via the queue, also after a failure.
    static void loadFilesAsync(const std::string& image, const std::string& sheet, const std::string& data,
                               std::function<void(float progress)> fn);
    static const ArmatureData* find(const std::string& name);
    static std::vector<std::string> names();
    static void remove(const std::string& name);

    // Parses a description; empty with the JSON path and problem in *error when off the format.
    static std::vector<ArmatureData> parse(std::string_view json, std::string* error);
    static void reset();
};

class Bone : public Node {
public:
    const char* typeName() const override { return "Bone"; }
    // Retained; replaces a display at that index.
    void addDisplay(Node* display, int index);
    // -1 = none; only the current one shows.
    void showDisplay(int index, bool force = false);
    int displayIndex() const { return current_; }
    Node* display(int index) const;
    int displayCount() const { return int(displays_.size()); }

private:
    void refresh();
    std::vector<Retained<Node>> displays_;
    int current_ = 0;
};

// A display made from a sheet frame.
class Skin : public Sprite {
public:
    // Null, quietly, for an unknown frame.
    static Skin* fromFrame(const std::string& frameName);
    const char* typeName() const override { return "Skin"; }
};

enum class MovementEvent { Start = 0, Complete = 1, LoopComplete = 2 };

// Plays its data's movements on a 60-frames-a-second clock in frame step 4.
class Armature : public Node {
public:
    using Handler = std::function<void(Armature*, MovementEvent, const std::string&)>;

    static Armature* create(const std::string& name);
    Armature();
    ~Armature() override;
    const char* typeName() const override { return "Armature"; }
    const std::string& armatureName() const { return data_.name; }

    // loop < 0: the data's flag, 0 once, > 0 loop; blend < 0: the data's (recorded only).
    void play(const std::string& movement, int blend = -1, int loop = -1);
    void playIndex(int index, int blend = -1, int loop = -1);
    void stop();
    void pause();
    void resume();
    void pauseAtFrame(float frame);
    void setSpeed(float speed) { speed_ = speed; }
    float speed() const { return speed_; }
    // "" when none plays.
    const std::string& currentMovement() const;
    bool isPlaying() const { return playing_; }
    bool isPaused() const { return paused_; }
    bool isLooping() const { return loop_; }
    int blendFrames() const { return blend_; }
    double currentFrame() const { return time_; }
    void setMovementHandler(Handler h) { handler_ = std::move(h); }
    const std::vector<std::string>& movementNames() const { return movementNames_; }

    // At once, events inside.
    void advance(float dt);
    // Ends the movement at the next step.
    void forceComplete() { forceComplete_ = true; }

    Bone* bone(const std::string& name) const;
    // The data's box in the parent's space.
    Rect boundingBox() const;

    // Frame step 4 (used by the phase).
    void frameStep(float dt);

    struct PlayRecord {
        std::string armature, movement;
        bool loop;
    };
    // The latest plays, oldest first (test hook).
    static const std::vector<PlayRecord>& playLog();
    // Empties the record, nothing else (a fuzz target between inputs).
    static void clearPlayLog();

private:
    void startMovement(int index, int blend, int loop);
    void send(MovementEvent e, const std::string& movement);

    ArmatureData data_;
    std::vector<std::string> movementNames_;
    int movement_ = -1;
    bool playing_ = false;
    bool paused_ = false;
    bool loop_ = false;
    int blend_ = 0;
    bool startPending_ = false;
    bool forceComplete_ = false;
    bool playedInFrame_ = false;
    std::uint64_t playFrame_ = 0;
    double time_ = 0;
    float speed_ = 1;
    Handler handler_;
};

}  // namespace engine
