#pragma once

#include <functional>
#include <map>
#include <string>

class GameView;

// Base of every controller: the one initialisation step of the start-up chain, the game view
// and statistics events.
class ControllerBase {
public:
    virtual ~ControllerBase() = default;
    // Calls done exactly once; 0 means ready, anything else stops the start-up chain.
    virtual void init(const std::function<void(int)>& done);
    // The models were replaced (a load, a visit, going home), and every observer and timer went
    // with the old ones: a controller that watches posts for its own sake registers again here.
    virtual void modelsReplaced() {}

    GameView* getGameView();
    void addEvent(const std::string& eventId, int action, int arg, int arg2, int arg3);

    void addLog(int) {}
    void addLog(int, const std::map<std::string, std::string>&) {}
    void addLog(int, const std::string&, int) {}
    void addLog(int, const std::string&, long) {}
    void addLog(int, const std::string&, double) {}
    void addDefaultLog() {}
};
